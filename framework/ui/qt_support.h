// Helpers the framework's window side shares for talking to Qt. Private to
// framework/ui.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "framework/core/cstring.h"

class QDialog;
class QFont;
class QIcon;
class QWidget;
class CWnd;
struct CIconResource;

// Code page 932 program text for the screen.
QString ToQString(const CString& strText);
// UTF-8 resource text for the screen.
inline QString Utf8ToQString(const char* pszText) { return QString::fromUtf8(pszText ? pszText : ""); }
// A path as the system spells it, for the screen, and back.
QString PathToQString(const CString& strPath);
CString PathFromQString(const QString& path);
// The icon of an icon resource, with each of its pictures that reads as PNG.
QIcon IconFromResource(const CIconResource& icon);

// Sets QT_QPA_PLATFORM to the platforms Qt is to try, in order: those asked
// for (by the variable, or the desktop's when DISPLAY or WAYLAND_DISPLAY is
// set) that can start here, then offscreen, which always can. A platform
// asked for that cannot start is left out, so that a desktop's variable
// inherited by a script never ends the run.
// REQUIRES: Qt's application object does not exist yet (checked in debug builds).
void AfxChoosePlatform();

// Routes Qt's diagnostics (dropped: they are for Qt's developers) and the
// failures that end the process where no handler of the program can run: a
// fatal error of Qt (it cannot start: too few file descriptors, too little
// memory) and memory that runs out where no exception may pass. Each ends
// the run with one message and exit code 1; the old output stays as it was.
void AfxSetFailureHandlers();

// Starts watching the connection to the display, where the platform allows
// it (X). Qt ends the process with exit code 1 as soon as it handles an event
// on a broken X connection, so every wait of the framework is made through
// AfxPumpEventsUntil, which checks the connection first.
// REQUIRES: Qt's application object exists (checked in debug builds).
void AfxWatchDisplay();
// True when the display's connection is watched.
bool AfxIsDisplayWatched();
// True once the connection to the display has broken (the X server has gone);
// from then on no event of Qt's may be handled, only posted ones delivered.
bool AfxIsDisplayLost();
// Handles Qt's events, waiting for them, until done() holds; false when the
// display was lost first.
// REQUIRES: AfxIsDisplayWatched() (without a watch Qt's own loops wait;
// checked in debug builds).
bool AfxPumpEventsUntil(const std::function<bool()>& done);

// Runs the dialog modally and returns the code it ended with. With a display
// it waits for the person; without one nobody can answer, so it handles what
// is already queued (a script driving it) and, once the queue runs dry with
// the dialog still open, rejects it. A display that goes away while the
// dialog is open rejects it too, and sets *pbDisplayLost.
// REQUIRES: pDialog is not shown yet (checked in debug builds).
int AfxRunModalDialog(QDialog* pDialog, bool* pbDisplayLost = nullptr);

// Delivers one message to a window from the event loop or from a Qt signal:
// an exception the handler lets out is reported in a message box and goes no
// further, since it must never cross Qt's own code.
void AfxCallWndProc(CWnd* pWnd, unsigned int message, std::uintptr_t wParam, std::intptr_t lParam);

// Shows the message of the exception being handled.
// REQUIRES: called inside a catch block (checked in debug builds).
void AfxReportCurrentException();
