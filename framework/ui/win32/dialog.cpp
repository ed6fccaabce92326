// CDialog on Win32: the system's modal dialog box, made by the dialog manager
// from the DIALOG resource of the template's number in the program's module.
//
// The dialog manager makes the window and runs the modal loop in one call
// (DialogBoxParamW), so the framework's object is attached to the window
// when the dialog manager hands it over (WM_INITDIALOG), inside the run; a
// dialog whose OnCreate refuses ends at once, as cancelled. The dialog
// manager places the dialog at the template's position from the top-left
// corner of the owner's client area, handles Enter (the default button, OK)
// and Escape (Cancel) and makes the close box the Cancel command; the
// commands end the dialog through OnOK and OnCancel. In a window station
// nobody sees (a service's), where nobody could answer, it is not shown and
// ends as cancelled.
#include "framework/ui/dialog.h"

#include <utility>

#include "framework/ui/win32/native_window.h"
#include "framework/ui/win_app.h"

namespace {

// The owner that was enabled when its dialog was being made. The dialog
// manager disables it for the run and enables it again before the dialog
// goes, so that the owner, not another program's window, is active once the
// dialog has closed.
HWND g_hOwnerEnabledBefore = nullptr;

// The owner the framework gives a dialog: the one given, or the main window.
CWnd* OwnerOf(CWnd* pParentWnd) { return pParentWnd ? pParentWnd : AfxGetMainWnd(); }

}  // namespace

BOOL CDialog::CreateNativeDialog(const CDialogResource& dlg) {
  // The window is made by the run; here only the template must be there.
  if (!FindResourceW(AfxResourceInstance(), MAKEINTRESOURCEW(dlg.m_nID), RT_DIALOG))
    return FALSE;
  CWnd* pOwner = OwnerOf(m_pParentWnd);
  g_hOwnerEnabledBefore = pOwner && pOwner->IsWindowEnabled() ? pOwner->m_hWnd : nullptr;
  return TRUE;
}

BOOL CDialog::RunNativeDialog(const CDialogResource& dlg, CWnd* pOwner) {
  HWND hOwner = pOwner ? pOwner->m_hWnd : nullptr;
  HWND hOwnerEnabledBefore = std::exchange(g_hOwnerEnabledBefore, nullptr);
  // Nobody could ever answer it: it ends as cancelled, unseen.
  if (!AfxHasDisplay())
    return FALSE;
  if (hOwner && hOwner == hOwnerEnabledBefore)
    ::EnableWindow(hOwner, TRUE);  // the dialog manager disables it again at once
  CCreateStruct cs;
  CNativeCreation creation;
  creation.bModal = true;
  creation.attach = [this, &cs](HWND hDlg) { return AttachNative(hDlg, MakeNative<CNativeWindow>(hDlg), cs, nullptr); };
  INT_PTR nResult = DialogBoxParamW(AfxResourceInstance(), MAKEINTRESOURCEW(dlg.m_nID), hOwner, AfxDialogProcedure,
                                    reinterpret_cast<LPARAM>(&creation));
  if (creation.pException)
    std::rethrow_exception(creation.pException);
  return nResult == IDOK;
}

void CDialog::EndNativeDialog(int nResult) {
  if (m_hWnd)
    ::EndDialog(m_hWnd, nResult);
}
