// Standard output for the answers a program gives at once, before it starts
// its work: the usage and the version. Defined by the backend:
// framework/core/posix/standard_output.cpp and
// framework/core/win32/standard_output.cpp.
//
// On Linux standard output is the process's, as its caller set it up: a
// terminal, a pipe, a file. On Windows a desktop program started from a
// console window (cmd.exe, PowerShell) has no standard output of its own:
// when standard output names nothing usable, the text goes to the console
// of the process that started it, when that has one, so that it shows in
// that window; a standard output that is there (a redirection to a file, a
// pipe) is used as it is, and no console window of the program's own ever
// opens. Lines end with CR LF on Windows, as its text files do.
#pragma once

#include <string_view>

// Writes the text (lines ended by "\n") to standard output, whole; false
// when it could not be written, or there is no standard output.
bool AfxWriteStandardOutput(std::string_view text);
