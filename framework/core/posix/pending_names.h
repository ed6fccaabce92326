// Names a signal must not leave behind: the temporary names of replacements
// on a file system without unnamed files (posix/replacement.cpp). Private
// to the POSIX backend.
//
// While a replacement has a temporary name in a folder, the signals that end
// a process and that a person or a script sends (SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, ...) first remove that name and then end the process as they
// would have, so that the exit status still tells the signal. Only signals
// whose action is the default are taken over; a program's own handler or an
// ignored signal is left alone. Around the few system calls that link and
// rename, a signal is only recorded and takes effect right after them
// (HoldSignals, ReleaseSignals), so that it finds the folder holding the old
// file or the new one, never both.
#pragma once

#include <string>

// Takes the signals over for one more replacement that needs them; the
// first takes them, the others only count.
void TakeOverSignals();
// Gives them back for one replacement; the last gives each signal that is
// still ours its default action again.
void GiveBackSignals();
// From now until ReleaseSignals a signal is recorded, not acted on.
void HoldSignals();
// Ends the holding; a signal that came meanwhile now ends the process.
void ReleaseSignals();
// Enters the name in the folder for removal by a signal; returns its entry,
// or -1 when all entries are taken (the name is then not protected).
// REQUIRES: the name fits a folder entry (NAME_MAX bytes).
int AddPendingName(int folder, const std::string& name);
// Takes the entry out (a name that was renamed or removed); -1: none.
void RemovePendingName(int nEntry);
