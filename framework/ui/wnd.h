// CWnd: a window of the framework, with its handle, its message map and its
// native part, the window the window system makes for it (framework/ui/
// window_system.h: a headless record, a Qt widget, a window of the system).
//
// Every window has a handle (HWND) that no other window has while it exists
// and that does not come back soon after it is gone (the headless and the Qt
// window systems count handles up and never reuse one; Win32's are the
// system's, whose slot comes back only with a new use count, after tens of
// thousands of windows): a message posted to a window that is gone by the
// time it arrives is dropped, never delivered to a stranger. Messages go
// through WindowProc: WM_COMMAND is routed as a command (OnCommand,
// OnCmdMsg), other messages find their handler in the message map, and what
// no entry takes goes to DefWindowProc. Posted messages wait in the event
// loop's queue and are delivered, in the order they were posted, by the
// event loop.
//
// The handle map, the routing, the delivery of posted messages, the
// destruction and what a window does on the screen are written here once,
// through the native part; the window system makes that part and keeps the
// event loop's queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/cmd_target.h"
#include "framework/core/cstring.h"

class CFrameWnd;
class CNativeWindow;  // the window system's part of a window (window_system.h)

struct HWND__;
using HWND = HWND__*;  // a window's handle; nullptr for none
using INT_PTR = std::intptr_t;

// Show states for ShowWindow.
inline constexpr int SW_HIDE = 0;        // hidden
inline constexpr int SW_SHOWNORMAL = 1;  // shown in its normal size and place, not minimized or maximized
inline constexpr int SW_SHOW = 5;        // shown as it is

// The framework's own message: a view's first update after it is connected
// to its document and frame.
inline constexpr UINT WM_INITIALUPDATE = 0x0364;

struct CSize {
  int cx = 0;  // width
  int cy = 0;  // height
  friend bool operator==(const CSize&, const CSize&) = default;
};

class CWnd : public CCmdTarget {
  KEM_DECLARE_RUNTIME_CLASS(CWnd)

public:
  CWnd();
  // Destroys the window if it still exists.
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The window object of a handle; nullptr when the window is gone.
  static CWnd* FromHandle(HWND hWnd);

  // Destroys the window and its child windows: each gets WM_DESTROY, loses
  // its handle and then PostNcDestroy. Returns FALSE when there was no window.
  BOOL DestroyWindow();

  // What the window looks like on the screen. Each does nothing (and
  // returns FALSE, or an empty size) when there is no window.
  // Shows or hides the window (SW_ states); returns whether it was visible.
  // On a screen, a top-level window that is shown becomes the active one.
  BOOL ShowWindow(int nCmdShow);
  // Repaints what is pending at once.
  void UpdateWindow();
  // Asks for the window to be repainted on a later pass of the event loop
  // (where a window system paints: headless, nothing is painted).
  void Invalidate();
  BOOL IsWindowVisible() const;
  // Enables or disables input to the window; returns whether it was disabled.
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  // Sets the caption; it is shown exactly as given.
  void SetWindowText(const CString& strText);
  // The window's size in pixels. For a top-level window that is what lies
  // inside the window system's frame: the menu bar and the client area.
  CSize GetWindowSize() const;
  void SetWindowSize(CSize size);

  // Handles the message at once and returns the handler's result.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Queues the message for the event loop; FALSE when there is no window (or
  // it could not be queued, CWindowSystem::QueueMessage).
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // The nearest frame window among the parents; nullptr when there is none.
  CFrameWnd* GetParentFrame() const;

  // Dispatches one message: commands to OnCommand, others to the map, the rest
  // to DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Routes the command in the low word of wParam; TRUE when someone took it.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // What a window does with a message no handler took: WM_CLOSE destroys it.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Called last when the window is destroyed; windows that own themselves
  // (frames, views) delete themselves here.
  virtual void PostNcDestroy();

  // The native part; deleting it takes the window off the screen and frees
  // it. Owned by the window while the window exists.
  using CNativePtr = std::unique_ptr<CNativeWindow>;
  // What the window system calls once it has made a window's native part,
  // with the handle it gives the window: attaches the part and sends
  // WM_CREATE. FALSE, with nothing left attached (the part freed), when
  // OnCreate refuses.
  using CAttach = std::function<BOOL(HWND hWnd, CNativePtr pNative)>;

  // The native part, for the window system; nullptr when there is no window.
  CNativeWindow* GetNative() const { return m_pNative.get(); }

  HWND m_hWnd = nullptr;  // the handle; nullptr while there is no window

protected:
  // The attach of this window, created with cs and as a child of
  // pParentWnd (nullptr: a top-level window), for the window system that
  // makes its native part (AttachNative).
  CAttach Attacher(CCreateStruct& cs, CWnd* pParentWnd);
  // The child windows, in the order they were made.
  const std::vector<CWnd*>& GetChildren() const { return m_children; }

private:
  // Gives the window its handle and native part, and sends WM_CREATE with cs.
  // Returns FALSE, with no window left behind, when OnCreate refuses.
  // REQUIRES: no window yet; hWnd is no living window's handle, and pNative
  // is not null (checked in debug builds).
  BOOL AttachNative(HWND hWnd, CNativePtr pNative, CCreateStruct& cs, CWnd* pParentWnd);
  // Takes the handle and the native part away.
  void DetachNative();

  CNativePtr m_pNative;                 // the native part; owned while the window exists
  CWnd* m_pParentWnd = nullptr;         // the parent window; nullptr for a top-level one
  BOOL m_bInDestructor = FALSE;         // the object is being deleted: no PostNcDestroy
  std::vector<CWnd*> m_children;        // child windows, destroyed with this one; not owned
};

// Asks the event loop to end with nExitCode once what is queued before has been handled.
void AfxPostQuitMessage(int nExitCode);
// TRUE once a quit has been delivered.
BOOL AfxIsQuitting();
// The exit code of the delivered quit.
int AfxGetQuitCode();
// The application's main window; nullptr when there is none.
CWnd* AfxGetMainWnd();
