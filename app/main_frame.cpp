#include "app/main_frame.h"

KEM_IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

const CMessageMap* CMainFrame::GetThisMessageMap() {
  static const CMessageEntry entries[] = {
      OnCreateEntry(&CMainFrame::OnCreate),
      EndMessageMap(),
  };
  static const CMessageMap map = {&CFrameWnd::GetThisMessageMap, entries};
  return &map;
}

const CMessageMap* CMainFrame::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs) ? TRUE : FALSE; }

int CMainFrame::OnCreate(CREATESTRUCT* lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
    return -1;
  return 0;
}
