#include "engine/go1.h"

KEM_IMPLEMENT_DYNCREATE(Go1, CDocument)

const CMessageMap* Go1::GetThisMessageMap() {
  static const CMessageEntry entries[] = {EndMessageMap()};
  static const CMessageMap map = {&CDocument::GetThisMessageMap, entries};
  return &map;
}

const CMessageMap* Go1::GetMessageMap() const { return GetThisMessageMap(); }

BOOL Go1::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }
