// The system's steps of a file's replacement on Windows, in the order that
// CFile::Close takes them (file.cpp): the new file made beside the old one
// under a temporary name and marked for deletion, written, flushed, moved
// over the old file. Private to the Win32 backend; what the replacement does
// and leaves is said in win32/file.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/exceptions.h"
#include "framework/core/win32/file_native.h"
#include "framework/core/win32/file_test_hook.h"

// The calls a replacement makes: the system's own unless a test copy of the
// program set others (file_test_hook.h).
const CReplacementCalls& ReplacementCalls();
// The file's own number on its volume, its file index.
std::uint64_t FileNumber(const BY_HANDLE_FILE_INFORMATION& info);
// True for the errors of an open that another's open of the file refuses.
bool IsSharingError(DWORD nError);
// Opens the replacement of the file of the full path: resolves where it goes
// (links followed), refuses what may not be replaced, makes the new file
// and removes what killed replacements of the name left. Returns 0 or the
// system error code; the cause invalidFile, with 0, for anything but a file
// on a disk in the name's place.
int OpenNewFile(CFile::CNative& n, const std::wstring& fullPath, CFileException::Cause& cause);
// Gives the flushed new file the old file's attributes and moves it over the
// old file, written through; 0 or the system error code (a sharing
// violation when another program holds the old file open). On failure the
// old file is in place.
int MoveNewFile(CFile::CNative& n);
// Before the new file's handle closes without the new file in place: marks
// it for deletion; true when that could not be done and the file must be
// deleted by its name once the handle is closed.
bool MarkForDiscard(CFile::CNative& n);
