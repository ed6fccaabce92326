#include "framework/core/document.h"

KEM_IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

const CMessageMap* CDocument::GetThisMessageMap() {
  static const CMessageEntry entries[] = {EndMessageMap()};
  static const CMessageMap map = {&CCmdTarget::GetThisMessageMap, entries};
  return &map;
}

const CMessageMap* CDocument::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::DeleteContents() {}
