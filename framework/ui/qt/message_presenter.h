// The message boxes of a session with a display. Private to framework/ui/qt.
#pragma once

#include "framework/core/message_box.h"

// Shows each message as a real message box, modal; the main window, while
// it is shown, takes no input until the box is closed. The answer is the
// button that closed it (Escape and the close box: Cancel, or OK for a box
// with OK alone). A message that finds
// the display gone, or whose display goes away before anyone answers, is
// written to standard error instead, so that it is never lost.
class CWindowedMessagePresenter : public CMessagePresenter {
public:
  int Present(const CString& strCaption, const CString& strText, UINT nType) override;

private:
  CStandardErrorPresenter m_standardError;  // for messages after the display has gone
};
