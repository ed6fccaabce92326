// A way into CFile's replacement on Windows for tests, kept out of its
// contract: the program never uses it. A replacement makes the system calls
// of its course (the opens of the old and the new file, the writes, the
// flush, the new file's information, its moves) through this table, so that
// a test copy of the program can make each of them fail in turn, as nothing
// real can on demand. Only code linked into such a copy sets it; nothing the
// program reads (its arguments, its environment) reaches it.
#pragma once

#include "framework/core/win32/windows_api.h"

struct CReplacementCalls {
  decltype(&::CreateFileW) pfnCreateFileW;
  decltype(&::WriteFile) pfnWriteFile;
  decltype(&::FlushFileBuffers) pfnFlushFileBuffers;
  decltype(&::SetFileInformationByHandle) pfnSetFileInformationByHandle;
  decltype(&::MoveFileExW) pfnMoveFileExW;
};

// The system's own calls, which a replacement makes unless a test set others.
extern const CReplacementCalls kSystemReplacementCalls;

// Sets the calls that replacements make from now on (nullptr: the system's own).
void SetReplacementCallsForTest(const CReplacementCalls* pCalls);
