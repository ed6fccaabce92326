// CInputErrorBox: the reporter a program hands the converter (Go1::Reporter):
// an input that could not be read is shown in one error box that names the
// file, as the program shows it; without a display the box is a line on
// standard error (message_box.h).
#pragma once

#include "engine/go1.h"

class CInputErrorBox : public Go1::Reporter {
public:
  void InputNotRead(const CString& strFileName, const CString& strText) override;
};
