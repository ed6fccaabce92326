// The message boxes on Windows. Private to framework/ui/win32.
#pragma once

#include "framework/core/message_box.h"

// Shows each message as the system's message box (MessageBoxW), modal; the
// main window, while it is shown, owns the box and takes no input until it
// is closed. Caption and text go to the system in UTF-16, converted from
// code page 932 (never through the system's ANSI code page). The answer is
// the button that closed the box (Escape and the close box: Cancel, or OK
// for a box with OK alone, as the system answers). A box the system cannot
// show is written to standard error instead, so that it is never lost.
class CWindowsMessagePresenter : public CMessagePresenter {
public:
  int Present(const CString& strCaption, const CString& strText, UINT nType) override;

private:
  CStandardErrorPresenter m_standardError;  // for a box the system could not show
};
