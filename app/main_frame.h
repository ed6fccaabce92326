// CMainFrame: Kem's main window. A plain frame: no tool bar, no status bar,
// no splitter; the menu, accelerators and icon come from resource 128.
#pragma once

#include "framework/ui/frame_wnd.h"

class CMainFrame : public CFrameWnd {
  KEM_DECLARE_RUNTIME_CLASS(CMainFrame)

public:
  CMainFrame() = default;
  ~CMainFrame() override = default;

  const CMessageMap* GetMessageMap() const override;
  static const CMessageMap* GetThisMessageMap();

  // Leaves the creation structure as the frame makes it.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // WM_CREATE: the frame's own creation; -1 when it failed, else 0.
  int OnCreate(CREATESTRUCT* lpCreateStruct);
};
