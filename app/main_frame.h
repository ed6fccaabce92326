// CMainFrame: Kem's main window. A plain frame: no tool bar, no status bar,
// no splitter; the menu, accelerators and icon come from resource 128. Its
// creation is the framework frame's.
#pragma once

#include "framework/ui/frame_wnd.h"

class CMainFrame : public CFrameWnd {
  KEM_DECLARE_RUNTIME_CLASS(CMainFrame)
};
