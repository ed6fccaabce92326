// Helpers the framework's window side shares for talking to Qt. Private to
// framework/ui.
#pragma once

#include <cstdint>

#include <QString>

#include "framework/core/cstring.h"

class QDialog;
class QFont;
class QWidget;
class CWnd;

// Code page 932 program text for the screen.
QString ToQString(const CString& strText);
// UTF-8 resource text for the screen.
inline QString Utf8ToQString(const char* pszText) { return QString::fromUtf8(pszText ? pszText : ""); }
// Screen text as code page 932 program text.
CString FromQString(const QString& text);
// A path as the system spells it, for the screen, and back.
QString PathToQString(const CString& strPath);
CString PathFromQString(const QString& path);

// Runs the dialog modally and returns the code it ended with. With a display
// it waits for the person; without one nobody can answer, so it handles what
// is already queued (a script driving it) and, once the queue runs dry with
// the dialog still open, rejects it.
// REQUIRES: pDialog is not shown yet.
int AfxRunModalDialog(QDialog* pDialog);

// Delivers one message to a window from the event loop or from a Qt signal:
// an exception the handler lets out is reported in a message box and goes no
// further, since it must never cross Qt's own code.
void AfxCallWndProc(CWnd* pWnd, unsigned int message, std::uintptr_t wParam, std::intptr_t lParam);

// Shows the message of the exception being handled.
// REQUIRES: called inside a catch block.
void AfxReportCurrentException();
