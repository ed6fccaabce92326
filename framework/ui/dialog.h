// CDialog: a dialog box built from a dialog template, run modally.
//
// DoModal builds the dialog from its template (controls placed in dialog
// units of the template's font), disables its owner (the given parent, or
// the application's main window) for as long as it runs, and returns the
// code EndDialog was given. OK (control 1, and Enter on the default button)
// ends it with IDOK through OnOK; Escape and the close box end it with
// IDCANCEL through OnCancel. On a screen the dialog stands where its
// template puts it: at the template's position from the top-left corner of
// the owner's client area (of the screen's work area without an owner), kept
// on the screen.
#pragma once

#include "framework/ui/resource_types.h"
#include "framework/ui/wnd.h"

class CDialog : public CWnd {
  KEM_DECLARE_RUNTIME_CLASS(CDialog)
  KEM_DECLARE_MESSAGE_MAP()

public:
  // A dialog of template nIDTemplate owned by pParentWnd (nullptr: the main
  // window). Nothing is built until DoModal.
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

  // Runs the dialog modally; returns the code it ended with, or -1 when it
  // could not be made (the program has no template of its number, or
  // OnCreate refused). Without a display nobody can answer: a dialog left
  // open ends as cancelled.
  INT_PTR DoModal();
  // Ends the modal dialog with nResult as DoModal's result.
  void EndDialog(int nResult);

  // The OK command: ends with IDOK.
  void OnOK();
  // The Cancel command: ends with IDCANCEL.
  void OnCancel();

private:
  UINT m_nIDTemplate;          // the dialog template
  CWnd* m_pParentWnd;          // the owner given; nullptr: the main window
  int m_nModalResult = -1;     // the code given to EndDialog; -1 while running
  BOOL m_bRunning = FALSE;     // the modal run is not over: EndDialog ends it too
};
