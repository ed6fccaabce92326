// The system's steps of a file's replacement on POSIX, in the order that
// CFile::Close takes them (file.cpp): the new file opened without a name,
// written, flushed, named, its folder flushed. Private to the POSIX backend;
// what the replacement does and leaves is said in posix/file.cpp.
#pragma once

#include "framework/core/exceptions.h"
#include "framework/core/posix/file_native.h"

// Opens the replacement of n.m_osPath: resolves where it goes, refuses what
// may not be replaced, makes the new file (unnamed, or under a temporary
// name where the file system has no unnamed files), gives it the old file's
// properties and removes what killed replacements of the name left. Returns
// 0 or the system error number; the cause invalidFile, with 0, for a FIFO, a
// socket or a device in the name's place.
int OpenNewFile(CFile::CNative& n, CFileException::Cause& cause);
// Asks the disk to start on what was written since it was last asked, once
// that is a large stretch: a hint, so that the flush before naming waits
// only for the last stretch.
void StartWriteback(CFile::CNative& n);
// Gives the written and flushed new file the name, in one atomic step; 0 or
// the system error number. On failure the old file is in place.
int NameNewFile(CFile::CNative& n);
// Writes the folder's entries to disk; 0 or the system error number.
int SyncFolder(const CFile::CNative& n);
// Removes the new file's temporary name, if it has one.
void DiscardTempName(CFile::CNative& n);
