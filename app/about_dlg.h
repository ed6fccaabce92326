// CAboutDlg: the About box of dialog template 100: the icon, the version,
// one more line and OK. OK, Enter, Escape and the close box end it through
// the dialog's own commands.
#pragma once

#include "framework/ui/dialog.h"

class CAboutDlg : public CDialog {
public:
  CAboutDlg();
};
