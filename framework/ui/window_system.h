// The seam between the portable window side and its backend, the toolkit or
// system that makes the windows: framework/ui/qt/ on Linux, framework/ui/win32/
// on Windows. Private to framework/ui.
//
// The window classes declare the members their backend defines in their own
// headers (marked as the backend's); the free functions here are the rest of
// what a backend gives, and what the portable side gives it in return. The
// build links exactly one backend.
#pragma once

#include <string>
#include <vector>

#include "framework/core/cstring.h"
#include "framework/core/types.h"
#include "framework/ui/wnd.h"

class CWinApp;

// ---- defined by the backend ----

// Starts the window system for the program pszProgram (the name it was
// started by, which the window system may show) and installs the presenter of
// message boxes that suits it: real boxes with a display, lines on standard
// error without one. A window system that cannot start ends the process with
// one message and exit code 1, so this returns only with it running.
void AfxStartWindowSystem(const char* pszProgram);
// How the process was asked to show its first window, where the system tells
// (Windows: a shortcut's "minimized", a script's hidden start); -1 where it
// does not.
int AfxStartupShowState();
// The process arguments from the first after the program's name, as the
// system spells them: main's argv on Linux; on Windows the wide command line
// in UTF-8, since argv there holds only what the ANSI code page can.
std::vector<std::string> AfxProcessArguments(int argc, char* argv[]);
// Ends the window system, freeing first what destroyed windows left behind.
void AfxEndWindowSystem();
// Runs the event loop until the quit has been delivered (AfxIsQuitting). A
// display that goes away meanwhile ends it too: what is queued is delivered,
// and a main window still open is closed as at the end of a session.
void AfxRunEventLoop(CWinApp& app);
// Puts the message at the end of the event loop's queue, which hands it to
// AfxDispatchPostedMessage in its turn; FALSE when there is no event loop yet.
BOOL AfxQueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// A filter of a file dialog.
struct CFileFilter {
  CString m_strName;     // what the person reads, code page 932
  CString m_strPattern;  // the names it shows, such as "*.txt"
};
// Shows the system's Open (bOpenFileDialog) or Save As dialog, captioned with
// string nIDSTitle, owned by the main window while that is shown, with the
// filters and then the all-files filter; strFileName, when not empty, is
// chosen first. On OK strFileName is the chosen path, as the system spells
// it. FALSE when the person cancels, or nobody can answer.
BOOL AfxPromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog, const std::vector<CFileFilter>& filters);

// ---- defined once, for the backend ----

// Delivers a message the event loop took from its queue: to its window when
// that still exists, and dropped when the window has gone since. Returns TRUE
// for the quit (WM_QUIT to no window), with which the loop ends; from then on
// AfxIsQuitting and AfxGetQuitCode tell of it.
BOOL AfxDispatchPostedMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers one message to a window from the event loop or from the toolkit:
// an exception the handler lets out is reported in a message box and goes no
// further, since it must never cross the toolkit's own code.
void AfxCallWndProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the message of the exception being handled.
// REQUIRES: called inside a catch block (checked in debug builds).
void AfxReportCurrentException();
