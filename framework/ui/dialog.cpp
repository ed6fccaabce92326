#include "framework/ui/dialog.h"

#include "framework/core/message_box.h"
#include "framework/ui/resources.h"
#include "framework/ui/window_system.h"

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
  // The owner takes no input while the dialog runs.
  CWnd* pOwner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  CCreateStruct cs;
  CModalEnd eEnd = AfxWindowSystem().RunModalDialog(*this, *pTemplate, pOwner, Attacher(cs, nullptr));
  m_bRunning = FALSE;
  // Without a display a dialog left open is cancelled, as by Escape.
  if (eEnd == CModalEnd::NotMade)
    m_nModalResult = -1;
  else if (m_nModalResult == -1)
    m_nModalResult = eEnd == CModalEnd::Accepted ? IDOK : IDCANCEL;
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_bRunning && m_hWnd)
    AfxWindowSystem().EndModalDialog(*this, nResult);
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
