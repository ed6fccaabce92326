// CAboutDlg: the About box of dialog template 100: the icon, the version,
// one more line and OK.
#pragma once

#include "framework/ui/dialog.h"

class CAboutDlg : public CDialog {
public:
  CAboutDlg();
  ~CAboutDlg() override = default;

  const CMessageMap* GetMessageMap() const override;
  static const CMessageMap* GetThisMessageMap();

  // Nothing to exchange: the box has no data.
  void DoDataExchange(CDataExchange* pDX) override;
};
