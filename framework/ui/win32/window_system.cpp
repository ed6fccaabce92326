// The window system on Win32: the window classes, the thread's message loop
// with the frames' accelerators, the message boxes of the system, and the
// process's start as the system tells it. On Windows it is the one choice.
#include "framework/ui/win32/win32_window_system.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/message_box.h"
#include "framework/core/messages.h"
#include "framework/ui/win32/native_window.h"
#include "framework/ui/win32/windows_text.h"
#include "framework/ui/win_app.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

// True when the process's window station is one a person sees: not so for
// a service's, whose boxes nobody could ever answer.
bool IsInteractiveWindowStation() {
  USEROBJECTFLAGS flags{};
  HWINSTA hStation = GetProcessWindowStation();
  if (!hStation || !GetUserObjectInformationW(hStation, UOI_FLAGS, &flags, sizeof flags, nullptr))
    return true;  // nothing says otherwise: a desktop, as always on Windows
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

CWindowSystem& AfxChooseWindowSystem(const char* pszProgram) {
  static CWin32WindowSystem system;
  system.Start(pszProgram);
  return system;
}

void CWin32WindowSystem::Start(const char* /*pszProgram*/) {
  // The common controls of version 6, which the program's manifest asks for:
  // the system's buttons and texts in the look of the user's Windows.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  if (!AfxRegisterWindowClasses()) {
    AfxWriteMessageLineUtf8(AfxGetAppTitle(), MessageUtf8(MessageId::NoWindowSystem));
    std::_Exit(1);
  }
}

void CWin32WindowSystem::End() { AfxUnregisterWindowClasses(); }

BOOL CWin32WindowSystem::HasDisplay() { return IsInteractiveWindowStation(); }

int CWin32WindowSystem::GetStartupShowState() {
  // The show state the process was started with (a shortcut's "minimized",
  // a script's hidden start) is the main window's first.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
}

std::vector<std::string> CWin32WindowSystem::GetProcessArguments(int /*argc*/, char* /*argv*/[]) {
  // The runtime's argv went through the ANSI code page, which loses every
  // character it lacks: the wide command line holds them all.
  std::vector<std::string> arguments;
  int nCount = 0;
  LPWSTR* ppArguments = CommandLineToArgvW(GetCommandLineW(), &nCount);
  if (!ppArguments)
    return arguments;
  for (int i = 1; i < nCount; ++i)
    arguments.push_back(Utf8FromWide(ppArguments[i]));
  LocalFree(ppArguments);
  return arguments;
}

CMessagePresenter* CWin32WindowSystem::GetMessagePresenter() { return HasDisplay() ? &m_windowsPresenter : nullptr; }

void CWin32WindowSystem::RunEventLoop(CWinApp& /*app*/) {
  MSG msg{};
  while (!AfxIsQuitting()) {
    BOOL bGot = GetMessageW(&msg, nullptr, 0, 0);
    if (bGot == 0) {
      // The quit, with the exit code it was posted with.
      AfxDispatchPostedMessage(nullptr, WM_QUIT, msg.wParam, 0);
      break;
    }
    if (bGot == -1)
      break;  // the queue is gone: nothing more can arrive
    if (!msg.hwnd)
      AfxDispatchPostedMessage(nullptr, msg.message, msg.wParam, msg.lParam);  // a message to the thread itself
    else if (AfxPreTranslateMessage(msg))
      continue;
    TranslateMessage(&msg);
    // A window's message to its window; a timer of the thread runs its procedure.
    DispatchMessageW(&msg);
  }
}
