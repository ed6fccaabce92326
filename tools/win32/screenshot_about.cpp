// screenshot_about (Windows): opens Kem's About box on its main frame and
// keeps it up for a picture taken from outside.
//
// Usage: screenshot_about.exe    (no arguments: the application would take
//                                  them for its own, as kem.exe does)
//
// kem.exe's own start-up never leaves a window up: it converts and ends.
// This tool is linked from kem.exe's own parts, the application's classes and
// the compiled resources, and takes that start-up's steps up to the batch run:
// the first document with its main frame, shown. It then chooses the About
// command from the frame's menu as a click would, and once the box is on the
// screen and drawn, writes one line to standard output:
//   about <left> <top> <width> <height>
// the box's window on the screen (frame and caption included), in pixels.
// The box stays until it is closed as a person closes it (OK, Enter, Escape);
// then the tool closes the main window and ends with exit code 0. A box
// that does not show up within 30 seconds ends it with exit code 1. It
// reads the settings of the user running it as kem.exe's start-up does (and
// writes nothing back): for pictures, run it in a Wine prefix of its own, as
// scripts/screenshots-windows.sh does.
#include <cstdio>
#include <iterator>
#include <string>

#include "app/kem_app.h"
#include "framework/core/command_ids.h"
#include "framework/core/win32/windows_api.h"
#include "framework/ui/resources.h"
#include "framework/ui/win_app.h"
#include "res/kem_resources.h"

namespace {

constexpr UINT kPollMs = 50;        // how often the box is looked for
constexpr int kGiveUpTicks = 600;   // thirty seconds

bool IsDialogClass(HWND hWnd) {
  wchar_t name[16] = L"";
  GetClassNameW(hWnd, name, static_cast<int>(std::size(name)));
  return std::wstring(name) == L"#32770";
}

// The first shown dialog box among this thread's top-level windows.
HWND FindShownDialog() {
  HWND hFound = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        if (!IsDialogClass(hWnd) || !IsWindowVisible(hWnd))
          return TRUE;
        *reinterpret_cast<HWND*>(lParam) = hWnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&hFound));
  return hFound;
}

// What the watch over the modal loop found.
struct CWatch {
  UINT_PTR nTimer = 0;   // the thread's timer that looks for the box
  int nTicks = 0;        // how often it looked
  bool bSeen = false;    // the box showed up and was reported
};
CWatch g_watch;

// Runs inside the box's modal loop: reports the box once it is shown and
// drawn; gives up (ending the modal loop) when none comes in time.
void CALLBACK WatchForBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND hBox = FindShownDialog();
  if (!hBox) {
    if (++g_watch.nTicks > kGiveUpTicks) {
      std::fprintf(stderr, "screenshot_about: the About box did not show up\n");
      KillTimer(nullptr, g_watch.nTimer);
      PostQuitMessage(1);
    }
    return;
  }
  KillTimer(nullptr, g_watch.nTimer);
  // The box and its controls drawn before anyone looks.
  RedrawWindow(hBox, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
  RECT rect{};
  GetWindowRect(hBox, &rect);
  std::printf("about %ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  std::fflush(stdout);
  g_watch.bSeen = true;
}

// The position of the About command in the frame's menu bar (the popup's
// place), brought up to date as when the popup opens; -1 when no enabled
// item carries it.
int FindAboutCommand(HWND hFrame) {
  HMENU hMenu = GetMenu(hFrame);
  int nPopups = hMenu ? GetMenuItemCount(hMenu) : 0;
  for (int i = 0; i < nPopups; ++i) {
    HMENU hPopup = GetSubMenu(hMenu, i);
    if (!hPopup)
      continue;
    SendMessageW(hFrame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), MAKELPARAM(i, FALSE));
    for (int j = 0; j < GetMenuItemCount(hPopup); ++j)
      if (GetMenuItemID(hPopup, j) == ID_APP_ABOUT && !(GetMenuState(hPopup, j, MF_BYPOSITION) & MF_GRAYED))
        return i;
  }
  return -1;
}

// Starts the application as CKemApp::InitInstance does, up to the batch
// run; the main window is left shown.
HWND StartApplication() {
  theApp.RegisterServices();
  if (!theApp.ProcessCommandLine() || !AfxGetMainWnd())
    return nullptr;
  return AfxGetMainWnd()->m_hWnd;
}

int Run() {
  if (!AfxHasDisplay()) {
    std::fprintf(stderr, "screenshot_about: no display to show the box on\n");
    return 2;
  }
  HWND hFrame = StartApplication();
  if (!hFrame) {
    std::fprintf(stderr, "screenshot_about: the application did not start\n");
    return 1;
  }
  UpdateWindow(hFrame);
  if (FindAboutCommand(hFrame) < 0) {
    std::fprintf(stderr, "screenshot_about: no About command in the menu\n");
    return 1;
  }
  g_watch.nTimer = SetTimer(nullptr, 0, kPollMs, WatchForBox);
  // As a click on the menu item: returns when the box is closed, the watch
  // having run inside its modal loop.
  SendMessageW(hFrame, WM_COMMAND, MAKEWPARAM(ID_APP_ABOUT, 0), 0);
  KillTimer(nullptr, g_watch.nTimer);
  if (!g_watch.bSeen) {
    std::fprintf(stderr, "screenshot_about: the About command showed no box\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s   (no arguments)\n", argv[0]);
    return 2;
  }
  AfxSetResourceModule(&KemResources());
  AfxWinInit(argc, argv);
  int nResult = Run();
  if (CWnd* pMainWnd = AfxGetMainWnd())
    pMainWnd->SendMessage(WM_CLOSE);
  AfxWinTerm();
  return nResult;
}
