// AfxPrepareProcess: the start of the program's work, before it opens any
// file, which sets right what the process inherited or what the system would
// otherwise do on its own. Defined by the backend:
// framework/core/posix/process_start.cpp and
// framework/core/win32/process_start.cpp.
//
// On Linux a standard stream the caller closed is opened on /dev/null, the
// locale comes from the environment, and a write over the file size limit or
// to a pipe nobody reads fails with an error instead of ending the process.
// On Windows the system shows no box of its own for a drive without a disk
// or a file it cannot find (the call fails, and the program reports it), a
// standard handle that names nothing is let go, and the current folder is no
// place where DLLs are looked for; the C runtime keeps its "C" locale.
#pragma once

#include "framework/core/cstring.h"

// Prepares the process; false when it cannot be made safe to run (a closed
// standard stream that cannot be opened again), and the program should end at
// once.
bool AfxPrepareProcess();

// The current folder, when the system started the process in another folder
// than the one it was started from (so that nothing may be read or written
// by relative names); empty when it is that folder. On Linux, and on
// Windows itself, whose start of a process fails rather than give it another
// folder, that is always so. Wine starts a Windows program whose folder it
// cannot give it (a path of MAX_PATH characters or more) in the Windows
// folder, which is how it is told.
CString AfxFolderNotStartedIn();
