/*
 * Turns a reported read failure into one error-icon message, its wording left to FileMessageText.
 */
#include "engine/input_error_box.h"

#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"

void CInputErrorBox::InputNotRead(const CString& strFileName, const CString& strText) {
  AfxMessageBox(FileMessageText(strFileName, strText), MB_ICONERROR, 0);
}
