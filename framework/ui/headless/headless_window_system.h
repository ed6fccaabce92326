// The headless window system: the built-in one, for a run without a display.
// Private to framework/ui, its tests and tools.
//
// No toolkit is loaded and nothing is drawn. A window is a record of its
// state (shown, enabled, caption, size, a frame's menu bar as the frame gave
// it, its accelerators); posted messages wait in a queue and are delivered in
// the order they were posted. A message box is one line on standard error,
// counted as closed with its first button (the standard error presenter); a
// file dialog is cancelled, since nobody can answer it; a modal dialog
// handles what is queued and, once the queue is dry with the dialog still
// open, ends as cancelled. The event loop ends once its queue is dry: nothing
// can come any more, so a main window still open is closed as at the end of
// a session. Sizes are those of a nominal screen of 1024 by 768 pixels, and
// dialog units are those of a nominal font of 6 by 12 pixels; a frame draws
// no menu bar, so its client area is all of it.
//
// The hooks below let tests act as a person would: open a popup, choose an
// item, press a key, answer a dialog. They exist for tests only, and work
// on windows of this window system alone.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "framework/core/cstring.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/window_system.h"

// The headless window system; one for the process.
CWindowSystem& AfxHeadlessWindowSystem();

// ---- hooks for tests ----

// What a file dialog was asked to show.
struct CFileDialogRequest {
  CString m_strTitle;                 // the caption, code page 932
  BOOL m_bOpen = FALSE;               // Open; FALSE: Save As
  std::vector<CFileFilter> m_filters;  // the filters, the all-files filter last
  CString m_strFileName;              // the name chosen first; empty: none
};

// Runs step once the next modal dialog has been made and shown and its
// owner disabled, before anything queued is handled for it: where a person
// would answer it. Only the next dialog; a later one runs as without.
void AfxHeadlessWhenModal(std::function<void(CWnd& dialog)> step);
// Answers the next file dialog: answer gives the path chosen, or nothing for
// Cancel. Only the next one; a later one is cancelled as without.
void AfxHeadlessWhenFileDialog(std::function<std::optional<CString>(const CFileDialogRequest& request)> answer);
// Delivers what is queued, in order, as the event loop would, until nothing
// is left (messages posted meanwhile included); the event loop's end of a
// session does not happen here.
void AfxHeadlessDeliverQueued();

// The window's caption as it was last set; empty when there is no window.
CString AfxHeadlessWindowText(const CWnd& wnd);
// The frame's menu bar: its popups' titles, and each popup's items as it
// showed them last (as the frame gave them first, until it is opened).
std::vector<CMenuPopup> AfxHeadlessMenuBar(const CFrameWnd& frame);
// Opens popup nPopup as a click on its title: it shows the items the frame
// gives it now (CFrameWnd::GetPopupItems), which are returned.
std::vector<CMenuItem> AfxHeadlessOpenPopup(CFrameWnd& frame, int nPopup);
// Opens popup nPopup and chooses its item nItem (separators counted), as a
// click would: an enabled item sends its command to the frame. FALSE when
// there is no such item or it is not enabled.
BOOL AfxHeadlessChooseMenuItem(CFrameWnd& frame, int nPopup, int nItem);
// Presses the key (a virtual key code) with the modifiers (FCONTROL,
// FSHIFT, FALT) while the frame is the active window: the frame's
// accelerator of exactly that key goes through CFrameWnd::OnAccelerator.
// FALSE when no accelerator of the frame has that key.
BOOL AfxHeadlessPressKey(CFrameWnd& frame, BYTE fModifiers, WORD key);
// Clicks the push button nID of a dialog or form, as a person would: it
// sends its control number to the window as a command. FALSE when the
// window's template has no such button.
BOOL AfxHeadlessClickButton(CWnd& wnd, int nID);
