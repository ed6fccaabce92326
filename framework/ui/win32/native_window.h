// The Win32 side of a framework window: the system's window (HWND) that shows
// it, the window procedures that hand the system's messages to the framework,
// and what the Win32 window system's files share. Private to
// framework/ui/win32.
//
// A framework window's handle is the system's handle of its window. The
// system's messages reach the framework's object through the window
// procedure of the window classes registered here (frames and views) or
// through the dialog procedure (dialogs and form views): WM_COMMAND from a
// menu, an accelerator or a push button is routed as a command, WM_CLOSE and
// the program's own messages (from WM_APP up) go to the object's WindowProc,
// and a window the system destroys by itself (a modal dialog's at its end)
// is destroyed as a framework window too. Everything else is the system's
// default handling. The framework's object is attached to its window while
// the system creates it: WM_CREATE (WM_INITDIALOG for a dialog) carries a
// CNativeCreation, whose step attaches the object and sends the framework's
// WM_CREATE with the framework's creation structure; a refusal fails the
// creation. No exception ever leaves a procedure: one that a handler lets out
// is reported in a message box, as at every entry from the system.
#pragma once

#include <exception>
#include <functional>

#include "framework/core/win32/windows_api.h"
#include "framework/ui/window_system.h"

// A window's native part on Win32: the system's window, with the work of its
// kind. Every native part of the Win32 window system is one.
class CWin32Window : public CNativeWindow {
public:
  explicit CWin32Window(HWND hWnd) : m_hWnd(hWnd) {}
  // Destroys the system's window, unless the system is creating or
  // destroying it itself.
  ~CWin32Window() override;
  CWin32Window(const CWin32Window&) = delete;
  CWin32Window& operator=(const CWin32Window&) = delete;

  KEM_NATIVE_WINDOW_OPERATIONS

  // Handles a message of the system's before the framework's routing sees
  // it; true when it is handled, with the answer in rResult. Kinds of windows
  // with work of their own (frames, scrolled views) replace it.
  virtual bool OnMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& rResult);
  // Carries out the message when it is a key of the window's accelerators
  // (a frame's); true when it was one.
  virtual bool TranslateShortcut(MSG& /*msg*/) { return false; }
  // True for a dialog that runs without a modal loop of its own (a form
  // view): the message loop gives it its keyboard handling.
  virtual bool IsModelessDialog() const { return false; }

  // Where the window is in its life: messages reach the framework only while
  // it is Alive.
  enum class Life {
    Creating,        // being created: it is the system's until its creation succeeds
    Alive,           // made; the framework destroys it when the native part goes
    SystemDestroys,  // the system is destroying it (a modal dialog's end): nothing left to destroy
  };

  HWND m_hWnd;                      // the system's window
  Life m_eLife = Life::Creating;    // where the window is in its life
};

// What a window's creation carries to its procedure and brings back.
struct CNativeCreation {
  std::function<BOOL(HWND)> attach;   // attaches the framework's object and its native part to the new window; FALSE when OnCreate refused
  bool bModal = false;                // a modal dialog: a refusal ends it at once
  bool bAttached = false;             // the object was attached and took its creation
  std::exception_ptr pException;      // what OnCreate let out; the creator throws it again
};

// The module whose resources (menus, accelerators, icons, dialog templates)
// the windows are made from: the program's own.
HINSTANCE AfxResourceInstance();

// Registers the window classes of frames and views; false when the system refuses.
bool AfxRegisterWindowClasses();
void AfxUnregisterWindowClasses();
// The class of frames and of views.
inline constexpr wchar_t kFrameClassName[] = L"KemFrame";
inline constexpr wchar_t kViewClassName[] = L"KemView";

// Creates a window of one of the classes above, handing the creation to its
// procedure; nullptr when it could not be made or OnCreate refused.
HWND AfxCreateNativeWindow(DWORD dwExStyle, const wchar_t* pszClassName, const wchar_t* pszTitle, DWORD dwStyle,
                           POINT position, SIZE size, HWND hParent, CNativeCreation& creation);
// The dialog procedure of every dialog and form view.
INT_PTR CALLBACK AfxDialogProcedure(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The native part of a framework window; nullptr when it has none.
CWin32Window* NativeOf(const CWnd& wnd);

// Lets the message loop take the message as a keyboard command: first an
// accelerator of the frame it belongs to, then the keyboard handling of a
// form view it is for (which would take every key of its own windows, the
// frame's accelerators among them). True when it did; it goes no further.
bool AfxPreTranslateMessage(MSG& msg);
