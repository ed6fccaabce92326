// Linked into a test copy of kem.exe, never into kem.exe itself: the system
// calls of the output's replacement go through stand-ins that write each
// call, in order, to the file that the environment's KEM_CALL_LOG names (one
// line each: "CreateFileW(new)", "WriteFile", "SetFileInformationByHandle(
// FileDispositionInfo, delete)", ..., with " failed" after the one made to
// fail), and make the
// call whose number KEM_FAILING_CALL gives (counted from 1; 0 or none: no
// call) fail with the error a real failure of that call gives.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/win32/file_test_hook.h"

namespace {

int g_nFailing = 0;            // the call to fail; 0 when none
int g_nCalls = 0;              // the calls made so far
std::FILE* g_pLog = nullptr;   // where they are written; null when nowhere

// Counts a call and writes it down; true when it is the one to fail, with
// the error it fails with set.
bool Fails(const std::string& call, DWORD nError) {
  const bool bFails = ++g_nCalls == g_nFailing;
  if (g_pLog) {
    std::fprintf(g_pLog, "%s%s\n", call.c_str(), bFails ? " failed" : "");
    std::fflush(g_pLog);
  }
  if (bFails)
    SetLastError(nError);
  return bFails;
}

// An open by what it is for, as the replacement's opens differ.
std::string OpenFor(DWORD nAccess, DWORD nShare, DWORD nDisposition) {
  if (nDisposition == CREATE_NEW)
    return "CreateFileW(new)";
  if (nAccess == FILE_READ_ATTRIBUTES)
    return "CreateFileW(to ask)";
  if (nAccess == DELETE)
    return "CreateFileW(to delete)";
  if (nShare == 0)
    return (nAccess & DELETE) ? "CreateFileW(to remove)" : "CreateFileW(to see who holds it)";
  return "CreateFileW(to write)";
}

HANDLE WINAPI CreateFileStandIn(LPCWSTR pName, DWORD nAccess, DWORD nShare, LPSECURITY_ATTRIBUTES pSecurity,
                                DWORD nDisposition, DWORD nFlags, HANDLE hTemplate) {
  if (Fails(OpenFor(nAccess, nShare, nDisposition), ERROR_ACCESS_DENIED))
    return INVALID_HANDLE_VALUE;
  return kSystemReplacementCalls.pfnCreateFileW(pName, nAccess, nShare, pSecurity, nDisposition, nFlags, hTemplate);
}

BOOL WINAPI WriteFileStandIn(HANDLE h, LPCVOID p, DWORD n, LPDWORD pnWritten, LPOVERLAPPED pOverlapped) {
  if (Fails("WriteFile", ERROR_DISK_FULL))
    return FALSE;
  return kSystemReplacementCalls.pfnWriteFile(h, p, n, pnWritten, pOverlapped);
}

BOOL WINAPI FlushFileBuffersStandIn(HANDLE h) {
  if (Fails("FlushFileBuffers", ERROR_IO_DEVICE))
    return FALSE;
  return kSystemReplacementCalls.pfnFlushFileBuffers(h);
}

BOOL WINAPI SetFileInformationByHandleStandIn(HANDLE h, FILE_INFO_BY_HANDLE_CLASS nClass, LPVOID p, DWORD n) {
  std::string call = "SetFileInformationByHandle(";
  if (nClass == FileBasicInfo)
    call += "FileBasicInfo)";
  else if (nClass == FileDispositionInfo)
    call += static_cast<const FILE_DISPOSITION_INFO*>(p)->DeleteFile ? "FileDispositionInfo, delete)"
                                                                      : "FileDispositionInfo, keep)";
  else
    call += std::to_string(nClass) + ")";
  if (Fails(call, ERROR_ACCESS_DENIED))
    return FALSE;
  return kSystemReplacementCalls.pfnSetFileInformationByHandle(h, nClass, p, n);
}

BOOL WINAPI MoveFileExStandIn(LPCWSTR pFrom, LPCWSTR pTo, DWORD nFlags) {
  if (Fails((nFlags & MOVEFILE_REPLACE_EXISTING) ? "MoveFileExW(replace)" : "MoveFileExW", ERROR_ACCESS_DENIED))
    return FALSE;
  return kSystemReplacementCalls.pfnMoveFileExW(pFrom, pTo, nFlags);
}

const CReplacementCalls kStandIns = {CreateFileStandIn, WriteFileStandIn, FlushFileBuffersStandIn,
                                     SetFileInformationByHandleStandIn, MoveFileExStandIn};

// In place before the program's main runs.
const bool g_bInstalled = [] {
  wchar_t text[32768];
  if (GetEnvironmentVariableW(L"KEM_FAILING_CALL", text, 32768) > 0)
    g_nFailing = static_cast<int>(std::wcstol(text, nullptr, 10));
  if (GetEnvironmentVariableW(L"KEM_CALL_LOG", text, 32768) > 0)
    g_pLog = _wfopen(text, L"a");
  SetReplacementCallsForTest(&kStandIns);
  return true;
}();

}  // namespace
