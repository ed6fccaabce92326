// The window system on the Windows API. Private to framework/ui/win32.
//
// Windows are the system's own; messages go through the thread's queue and
// the window procedures (native_window.h); modal dialogs are the dialog
// manager's, message boxes MessageBoxW and the file dialogs the system's.
// On a window station nobody sees (a service's) there is no display: boxes
// go to standard error, and dialogs nobody could answer end as cancelled
// without being made.
#pragma once

#include <string>
#include <vector>

#include "framework/ui/win32/message_presenter.h"
#include "framework/ui/window_system.h"

class CWin32WindowSystem : public CWindowSystem {
public:
  KEM_WINDOW_SYSTEM_OPERATIONS

private:
  CWindowsMessagePresenter m_windowsPresenter;  // the system's boxes
};
