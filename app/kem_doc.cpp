#include "app/kem_doc.h"

KEM_IMPLEMENT_DYNCREATE(CKemDoc, CDocument)

// Close, Save and Save As are the framework's document commands.
const CMessageMap* CKemDoc::GetThisMessageMap() {
  static const CMessageEntry entries[] = {EndMessageMap()};
  static const CMessageMap map = {&CDocument::GetThisMessageMap, entries};
  return &map;
}

const CMessageMap* CKemDoc::GetMessageMap() const { return GetThisMessageMap(); }
