#include "framework/ui/dialog.h"

#include "framework/core/message_box.h"
#include "framework/ui/resources.h"

KEM_IMPLEMENT_RUNTIME_CLASS(CDialog, CWnd)

KEM_BEGIN_MESSAGE_MAP(CDialog, CWnd)
  OnCommandEntry(IDOK, &CDialog::OnOK),
  OnCommandEntry(IDCANCEL, &CDialog::OnCancel),
KEM_END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
  const CDialogResource* pTemplate = AfxFindDialog(m_nIDTemplate);
  if (!pTemplate)
    return -1;

  m_nModalResult = -1;
  m_bRunning = TRUE;
  if (!CreateNativeDialog(*pTemplate)) {
    m_bRunning = FALSE;
    return -1;
  }

  // The owner takes no input while the dialog runs.
  CWnd* pOwner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  HWND hOwner = pOwner ? pOwner->m_hWnd : nullptr;
  BOOL bOwnerWasDisabled = pOwner ? pOwner->EnableWindow(FALSE) : FALSE;
  BOOL bAccepted = RunNativeDialog(*pTemplate, pOwner);
  // Without a display a dialog left open is cancelled, as by Escape.
  if (m_nModalResult == -1)
    m_nModalResult = bAccepted ? IDOK : IDCANCEL;

  // The owner may have gone while the dialog ran; its handle tells.
  if (CWnd* pStillOwner = CWnd::FromHandle(hOwner); pStillOwner && !bOwnerWasDisabled)
    pStillOwner->EnableWindow(TRUE);
  m_bRunning = FALSE;
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_bRunning)
    EndNativeDialog(nResult);
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
