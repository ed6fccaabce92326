// The window system: the one object that makes the native part of each
// window, keeps the message queue and runs the event loop, runs modal
// dialogs, shows message boxes and the file dialogs, and watches the
// display. Private to framework/ui (and its tests and tools).
//
// The portable window side (CWnd and its kinds, CWinApp) talks only to it.
// There are three: the headless one, built in and portable (headless/:
// windows are records, posted messages a queue, a message box a line on
// standard error), Qt's (qt/; on Linux a module that is loaded only for a
// display) and Win32's (win32/). One is chosen once, at start-up, by
// AfxChooseWindowSystem, and serves the whole run.
#pragma once

#include <string>
#include <vector>

#include "framework/core/cstring.h"
#include "framework/core/types.h"
#include "framework/ui/resource_types.h"
#include "framework/ui/wnd.h"

class CFrameWnd;
class CMessagePresenter;
class CWinApp;
struct CMenuPopup;

class CNativeFrame;

// The native part of a window: a headless record, a Qt widget, a window of
// the system. Deleting it takes the window off the screen and frees it.
// Each operation is what the CWnd member of the same name does on the
// screen.
class CNativeWindow {
public:
  virtual ~CNativeWindow() = default;

  // Shows or hides the window (SW_ states); returns whether it was visible.
  // On a screen, a top-level window that is shown becomes the active one.
  virtual BOOL Show(int nCmdShow) = 0;
  // Repaints what is pending at once.
  virtual void Update() = 0;
  // Marks the whole window for repainting later.
  virtual void Invalidate() = 0;
  virtual BOOL IsVisible() const = 0;
  // Enables or disables input; returns whether it was disabled.
  virtual BOOL Enable(BOOL bEnable) = 0;
  virtual BOOL IsEnabled() const = 0;
  // The caption, shown exactly as given (code page 932).
  virtual void SetText(const CString& strText) = 0;
  // The size in pixels; a top-level window's without the system's frame.
  virtual CSize GetSize() const = 0;
  virtual void SetSize(CSize size) = 0;

  // The frame's own operations when this is a frame's part; nullptr otherwise.
  virtual CNativeFrame* Frame() { return nullptr; }
};

// The operations of a frame's native part, beside its CNativeWindow ones.
class CNativeFrame {
public:
  // Shows the menu bar, popups left to right with the items each states;
  // before a popup opens it shows the items of CFrameWnd::GetPopupItems
  // instead, exactly those. A chosen item sends its command to the frame.
  virtual void ShowMenu(const std::vector<CMenuPopup>& bar) = 0;
  // Gives the frame the accelerator table and the icon of that number, as
  // the window system keeps the program's resources, when there are such;
  // a key of the table goes through CFrameWnd::OnAccelerator.
  virtual void LoadAccelTable(UINT nIDResource) = 0;
  virtual void LoadIcon(UINT nIDResource) = 0;
  // Makes the view's window the content of the client area, filling it.
  virtual void PlaceView(CWnd& view) = 0;
  // Lays the client area out again at once.
  virtual void RecalcLayout() = 0;
  // Puts the frame above the other windows on the screen and makes it the
  // active one; nothing without a screen.
  virtual void BringToTop() = 0;

protected:
  ~CNativeFrame() = default;  // deleted as its CNativeWindow
};

// The operations of CNativeWindow as a window system's class declares them
// to define them all in its own files, in one line.
#define KEM_NATIVE_WINDOW_OPERATIONS                 \
  BOOL Show(int nCmdShow) override;                  \
  void Update() override;                            \
  void Invalidate() override;                        \
  BOOL IsVisible() const override;                   \
  BOOL Enable(BOOL bEnable) override;                \
  BOOL IsEnabled() const override;                   \
  void SetText(const CString& strText) override;     \
  CSize GetSize() const override;                    \
  void SetSize(CSize size) override;

// Removes the desktop's registration of the document type of that
// identifier (a template's sub-string "file type identifier", such as
// "Kem.Document"), when there is one. On Windows that is the current user's
// key HKEY_CURRENT_USER\Software\Classes\<identifier> with everything below
// it; nothing of the machine's registration (which HKEY_CLASSES_ROOT shows
// as well) is touched, nor any other key. An identifier that is no program
// identifier (letters, digits and dots, beginning with a letter) names no
// registration and is left alone. On Linux the program registers no type
// with the desktop, so there is nothing to remove. FALSE when a
// registration stays behind.
BOOL AfxUnregisterFileType(const CString& strFileTypeId);

// A filter of a file dialog.
struct CFileFilter {
  CString m_strName;     // what the person reads, code page 932
  CString m_strPattern;  // the names it shows, such as "*.txt"
};

// How a modal dialog's run ended.
enum class CModalEnd {
  NotMade,    // it could not be made, or its OnCreate refused: nothing was shown
  Accepted,   // its native side ended accepted (OK, Enter)
  Cancelled,  // Escape, the close box, or nobody could answer
};

class CWindowSystem {
public:
  virtual ~CWindowSystem() = default;

  // ---- its life ----

  // Starts it for the program pszProgram (the name it was started by, which
  // the window system may show). One that cannot start ends the process
  // with one message and exit code 1, so this returns only with it running.
  virtual void Start(const char* pszProgram) = 0;
  // Ends it, freeing first what destroyed windows left behind.
  virtual void End() = 0;
  // TRUE when windows can be shown to a person: FALSE for the headless one,
  // for Win32 on a window station nobody sees (a service's), and once the
  // display has gone (the watch on it says so).
  virtual BOOL HasDisplay() = 0;
  // How the process was asked to show its first window, where the system
  // tells (Windows: a shortcut's "minimized", a script's hidden start); -1
  // where it does not.
  virtual int GetStartupShowState() = 0;
  // The process arguments from the first after the program's name, as the
  // system spells them: main's argv on Linux; on Windows the wide command
  // line in UTF-8, since argv there holds only what the ANSI code page can.
  virtual std::vector<std::string> GetProcessArguments(int argc, char* argv[]) = 0;
  // The presenter of message boxes that suits it: real boxes with a display
  // (falling back to standard error when a box cannot be shown or the
  // display goes), nullptr for lines on standard error.
  virtual CMessagePresenter* GetMessagePresenter() = 0;

  // ---- the queue and the loop ----

  // Puts the message at the end of the thread's queue. The event loop (a
  // modal one too) delivers it in its turn, to the window's WindowProc when
  // the window still exists and nowhere when it has gone since; the quit
  // (WM_QUIT to no window) ends the loop, and from then on AfxIsQuitting
  // and AfxGetQuitCode tell of it. FALSE when it could not be queued: the
  // system refused it (Win32: no such window), or there is no event loop yet
  // (the headless and the Qt window systems before Start).
  virtual BOOL QueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Runs the event loop until the quit has been delivered. When nothing can
  // come any more (the display has gone; headless, once the queue is dry),
  // what is queued is delivered, a main window still open is closed as at
  // the end of a session, and the loop ends.
  virtual void RunEventLoop(CWinApp& app) = 0;

  // ---- windows ----
  // Each makes the native part of the window wnd and attaches it, with its
  // handle, through attach, which sends WM_CREATE; FALSE, with no window
  // left, when it cannot be made or OnCreate refuses.

  // A frame: a top-level window captioned strTitle, three quarters of the
  // screen each way (of a nominal one without a screen), whose part is a
  // CNativeFrame (Frame() is not nullptr).
  virtual BOOL CreateFrame(CFrameWnd& frame, const CString& strTitle, const CWnd::CAttach& attach) = 0;
  // A view: a plain area, a child of the parent's window.
  virtual BOOL CreateView(CWnd& view, CWnd* pParentWnd, const CWnd::CAttach& attach) = 0;
  // A view that scrolls over a total size in pixels.
  virtual BOOL CreateScrollView(CWnd& view, CWnd* pParentWnd, CSize total, const CWnd::CAttach& attach) = 0;
  // A form: the template's controls on a view that scrolls over the
  // template's size, which rTotal receives in pixels before the attach. A
  // push button sends its control number to the view as a command.
  virtual BOOL CreateFormView(CWnd& view, CWnd* pParentWnd, const CDialogResource& dlg, CSize& rTotal,
                              const CWnd::CAttach& attach) = 0;

  // ---- modal dialogs ----

  // Makes the dialog of the template (its font, caption, size and controls;
  // a push button sends its control number to the dialog as a command;
  // Enter is OK, Escape and the close box are Cancel), attaches it, and runs
  // it modally: the owner (nullptr: none) takes no input while it runs and
  // takes it again afterwards when it did before. On a screen the dialog
  // stands at the template's position from the top-left corner of the
  // owner's client area (of the screen's work area without an owner), kept on
  // the screen. The run ends with EndModalDialog; without a display nobody can answer, so it
  // ends as cancelled once what is queued for it has been handled (at once
  // on Win32, where such a dialog is never made).
  virtual CModalEnd RunModalDialog(CWnd& dialog, const CDialogResource& dlg, CWnd* pOwner,
                                   const CWnd::CAttach& attach) = 0;
  // Ends the running dialog's modal run, as accepted for IDOK.
  virtual void EndModalDialog(CWnd& dialog, int nResult) = 0;

  // ---- the file dialogs ----

  // Shows the Open (bOpenFileDialog) or Save As dialog, captioned with
  // string nIDSTitle, owned by the main window while that is shown, with the
  // filters and then the all-files filter; strFileName, when not empty, is
  // chosen first. On OK strFileName is the chosen path, as the system spells
  // it. FALSE when the person cancels, or nobody can answer.
  virtual BOOL PromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                              const std::vector<CFileFilter>& filters) = 0;
};

// The operations of CWindowSystem as a window system's class declares them
// to define them all in its own files, in one line.
#define KEM_WINDOW_SYSTEM_OPERATIONS                                                                           \
  void Start(const char* pszProgram) override;                                                                 \
  void End() override;                                                                                         \
  BOOL HasDisplay() override;                                                                                  \
  int GetStartupShowState() override;                                                                          \
  std::vector<std::string> GetProcessArguments(int argc, char* argv[]) override;                               \
  CMessagePresenter* GetMessagePresenter() override;                                                           \
  BOOL QueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;                           \
  void RunEventLoop(CWinApp& app) override;                                                                    \
  BOOL CreateFrame(CFrameWnd& frame, const CString& strTitle, const CWnd::CAttach& attach) override;           \
  BOOL CreateView(CWnd& view, CWnd* pParentWnd, const CWnd::CAttach& attach) override;                         \
  BOOL CreateScrollView(CWnd& view, CWnd* pParentWnd, CSize total, const CWnd::CAttach& attach) override;      \
  BOOL CreateFormView(CWnd& view, CWnd* pParentWnd, const CDialogResource& dlg, CSize& rTotal,                 \
                      const CWnd::CAttach& attach) override;                                                   \
  CModalEnd RunModalDialog(CWnd& dialog, const CDialogResource& dlg, CWnd* pOwner,                             \
                           const CWnd::CAttach& attach) override;                                              \
  void EndModalDialog(CWnd& dialog, int nResult) override;                                                     \
  BOOL PromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog,                              \
                      const std::vector<CFileFilter>& filters) override;

// ---- the choice ----

// Chooses the window system of this run and starts it; said once, per
// platform (posix/, win32/): on Windows Win32's; on Linux Qt's when a display
// can be reached and Qt starts on it, the headless one otherwise.
CWindowSystem& AfxChooseWindowSystem(const char* pszProgram);
// Starts the window system of this run, part of AfxWinInit: the one given to
// AfxUseWindowSystem, else the one AfxChooseWindowSystem chooses.
CWindowSystem& AfxStartWindowSystem(const char* pszProgram);
// The window system of this run; before AfxWinInit has started one, the
// headless one, not started (whose queue refuses every message).
CWindowSystem& AfxWindowSystem();
// For tests and tools that drive a window system of their own choosing: the
// next AfxWinInit starts this one instead of choosing.
void AfxUseWindowSystem(CWindowSystem& windowSystem);

// ---- defined once, for the window systems ----

// A handle no window had before, for a window system without handles of its
// own: handles count up and are never reused.
HWND AfxNewWindowHandle();
// Delivers a message an event loop took from its queue: to its window when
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

// Keeps a modal run's owner from taking input for the life of the object,
// for the window systems that disable owners themselves: disabled at once,
// and enabled again at the end when it was enabled before and still exists
// (found again by its handle, since it may go while the run lasts).
class CModalOwner {
public:
  explicit CModalOwner(CWnd* pOwner);
  ~CModalOwner();
  CModalOwner(const CModalOwner&) = delete;
  CModalOwner& operator=(const CModalOwner&) = delete;

private:
  HWND m_hOwner = nullptr;         // the owner; nullptr: none
  BOOL m_bWasDisabled = FALSE;     // it took no input before
};
