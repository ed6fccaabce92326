#include "app/main_frame.h"

KEM_IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

const CMessageMap* CMainFrame::GetThisMessageMap() {
  static const CMessageEntry entries[] = {EndMessageMap()};
  static const CMessageMap map = {&CFrameWnd::GetThisMessageMap, entries};
  return &map;
}

const CMessageMap* CMainFrame::GetMessageMap() const { return GetThisMessageMap(); }
