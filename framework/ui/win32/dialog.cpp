// Modal dialogs on Win32: the system's modal dialog box, made by the dialog
// manager from the DIALOG resource of the template's number in the program's
// module.
//
// The dialog manager makes the window and runs the modal loop in one call
// (DialogBoxParamW), so the framework's object is attached to the window
// when the dialog manager hands it over (WM_INITDIALOG), inside the run; a
// dialog whose OnCreate refuses ends at once and counts as not made. The
// dialog manager disables the owner for the run and enables it again before
// the dialog goes, so that the owner, not another program's window, is
// active once the dialog has closed; it places the dialog at the template's
// position from the top-left corner of the owner's client area, handles
// Enter (the default button, OK) and Escape (Cancel) and makes the close box
// the Cancel command; the commands end the dialog through OnOK and OnCancel.
// In a window station nobody sees (a service's), where nobody could answer,
// it is not made at all and ends as cancelled.
#include <memory>

#include "framework/ui/win32/native_window.h"
#include "framework/ui/win32/win32_window_system.h"

CModalEnd CWin32WindowSystem::RunModalDialog(CWnd& /*dialog*/, const CDialogResource& dlg, CWnd* pOwner,
                                             const CWnd::CAttach& attach) {
  if (!FindResourceW(AfxResourceInstance(), MAKEINTRESOURCEW(dlg.m_nID), RT_DIALOG))
    return CModalEnd::NotMade;
  // Nobody could ever answer it: it ends as cancelled, unseen.
  if (!HasDisplay())
    return CModalEnd::Cancelled;
  CNativeCreation creation;
  creation.bModal = true;
  creation.attach = [&attach](HWND hDlg) { return attach(hDlg, std::make_unique<CWin32Window>(hDlg)); };
  INT_PTR nResult = DialogBoxParamW(AfxResourceInstance(), MAKEINTRESOURCEW(dlg.m_nID), pOwner ? pOwner->m_hWnd : nullptr,
                                    AfxDialogProcedure, reinterpret_cast<LPARAM>(&creation));
  if (creation.pException)
    std::rethrow_exception(creation.pException);
  if (!creation.bAttached)
    return CModalEnd::NotMade;
  return nResult == IDOK ? CModalEnd::Accepted : CModalEnd::Cancelled;
}

void CWin32WindowSystem::EndModalDialog(CWnd& dialog, int nResult) { ::EndDialog(dialog.m_hWnd, nResult); }
