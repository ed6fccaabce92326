// CAboutDlg: the About box of dialog template 100: the icon, the version,
// one more line and OK.
#pragma once

#include "framework/ui/dialog.h"

class CAboutDlg : public CDialog {
public:
  CAboutDlg();

  const CMessageMap* GetMessageMap() const override;
  static const CMessageMap* GetThisMessageMap();
};
