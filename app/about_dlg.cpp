#include "app/about_dlg.h"

#include "res/resource.h"

// OK and Escape are the dialog's own commands.
const CMessageMap* CAboutDlg::GetThisMessageMap() {
  static const CMessageEntry entries[] = {EndMessageMap()};
  static const CMessageMap map = {&CDialog::GetThisMessageMap, entries};
  return &map;
}

const CMessageMap* CAboutDlg::GetMessageMap() const { return GetThisMessageMap(); }

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
