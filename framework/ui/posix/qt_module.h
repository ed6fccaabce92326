// Qt's window system, loaded from its module when a run has a display.
// Private to framework/ui/posix.
//
// The module (KEM_QT_MODULE_NAME, "kem-qt.so") holds everything of Qt; the
// program links no library of Qt, X, fonts or graphics, so a run without a
// display never loads one. The module is looked for only at places fixed
// beside the program's own executable (/proc/self/exe), never in the current
// folder or where the environment points: first the executable's folder (a
// build tree), then KEM_QT_MODULE_DIR from it (where the package installs
// it, "../lib/kem"). It uses the framework's classes from the program, which
// exports them, and only a program of its own build may load it.
#pragma once

class CWindowSystem;

// Qt's window system from its module, not started; nullptr, after one line
// on standard error that names the module and says that the run goes on
// without windows, when the module is missing, or it or a library it needs
// cannot be loaded, or it is of another build. A process that may open
// fewer descriptors than Qt and the libraries under it need (the display's
// connection, their threads' wake-ups, shared memory for drawing, the fonts'
// caches) ends here instead, with one message and exit code 1, as when Qt
// cannot start: with too few, some of them hang waiting for a reply that
// never comes, or abort, instead of failing.
CWindowSystem* AfxLoadQtWindowSystem();
