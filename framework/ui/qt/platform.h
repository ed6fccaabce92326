// The platform under Qt: which one Qt starts on, what becomes of its
// diagnostics, the watch on the display's connection and the modal loops
// that keep to it. Private to framework/ui/qt.
#pragma once

#include <functional>

class QDialog;

// Sets QT_QPA_PLATFORM to the platforms Qt is to try, in order: those asked
// for (by the variable, or the desktop's when DISPLAY or WAYLAND_DISPLAY is
// set) that can start here, then offscreen, which always can. A platform
// asked for that cannot start is left out, so that a desktop's variable
// inherited by a script never ends the run.
// REQUIRES: Qt's application object does not exist yet (checked in debug builds).
void AfxChoosePlatform();

// Routes Qt's diagnostics: dropped, since they are for Qt's developers, except
// a fatal one (Qt cannot start: too few file descriptors, too little memory),
// which ends the run with one message and exit code 1; the old output stays
// as it was.
void AfxRouteQtMessages();

// Lets the libraries under Qt read what they take from the environment
// while standard error is closed to them, so that their complaints never
// reach the user, whose standard error holds only the program's messages:
// the font library reads the locale's name once and warns about one it
// cannot use as a language tag ("C.ISO-8859-1", a locale that does not
// exist). What it reads is kept by the library, so it never warns again.
void AfxReadLibraryDefaultsQuietly();

// Notes whether the platform Qt started on shows windows to a person
// (AfxQtHasDisplay), and starts watching the connection to the display, where
// the platform allows it (X). Qt ends the process with exit code 1 as soon as
// it handles an event on a broken X connection, so every wait of the
// framework is made through AfxPumpEventsUntil, which checks the connection
// first.
// REQUIRES: Qt's application object exists (checked in debug builds).
void AfxWatchDisplay();
// True when the platform Qt started on shows windows to a person, until the
// display has gone.
bool AfxQtHasDisplay();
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
