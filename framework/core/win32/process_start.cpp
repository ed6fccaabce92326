// The start of the process on Windows.
//
// The C runtime keeps its "C" locale: the program converts every text itself,
// with code pages named explicitly (text_codec.h), and a locale of the user's
// ANSI code page would only make the C library read the bytes of code page
// 932 text and of UTF-8 names by that code page.
#include "framework/core/process_start.h"

#include <cwchar>
#include <initializer_list>
#include <string>

#include "framework/core/text_codec.h"
#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"

namespace {

// True when the handle names something of this process (a file, a pipe, a
// console); false for a value that names nothing here, such as a handle the
// parent gave without letting it be inherited.
bool NamesSomething(HANDLE hFile) {
  SetLastError(NO_ERROR);
  return GetFileType(hFile) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

}  // namespace

bool AfxPrepareProcess() {
  // A drive without a disk, or a file the system cannot find, makes the call
  // fail, and the program reports it; no box of the system's own waits for a
  // person first.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A standard handle that names nothing is let go, so that no handle opened
  // later with the same value receives the messages meant for standard
  // error.
  for (DWORD nStream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE hStream = GetStdHandle(nStream);
    if (hStream != nullptr && hStream != INVALID_HANDLE_VALUE && !NamesSomething(hStream))
      SetStdHandle(nStream, nullptr);
  }
  // The current folder holds the files the program reads, which may come
  // from anywhere: the system does not look there for DLLs.
  SetDllDirectoryW(L"");
  return true;
}

namespace {

// The folder a full path names, without a trailing backslash.
std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
    path.pop_back();
  return path;
}

// True under Wine, which names its own version in ntdll.
bool RunsUnderWine() {
  HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
  return hNtdll && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
}

}  // namespace

CString AfxFolderNotStartedIn() {
  if (!RunsUnderWine())
    return {};
  wchar_t windows[MAX_PATH + 1];
  const UINT nWindows = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  std::wstring current(MAX_PATH + 1, L'\0');
  DWORD nCurrent = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (nCurrent >= current.size()) {
    current.resize(nCurrent);
    nCurrent = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  }
  if (nWindows == 0 || nWindows > MAX_PATH || nCurrent == 0 || nCurrent >= current.size())
    return {};
  current.resize(nCurrent);
  // Nobody keeps temp.txt in the Windows folder: a program that Wine puts
  // there was started somewhere else.
  if (_wcsicmp(WithoutTrailingSlash(current).c_str(), WithoutTrailingSlash(std::wstring(windows, nWindows)).c_str()) != 0)
    return {};
  return TextFromSystem(Utf8FromWide(current));
}
