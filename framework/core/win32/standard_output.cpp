// Standard output on Windows: the process's standard output handle when it
// names something (a file, a pipe, a console); otherwise, for a desktop
// program started from a console window, that window's console, reached by
// attaching to the console of the process that started the program.
//
// A desktop program gets no standard handles from a console window: cmd.exe
// and PowerShell give them only to console programs. The console it attaches
// to is its caller's, never a new one: AttachConsole opens no window, and
// without a console there is nothing to attach to and nothing is written.
#include "framework/core/standard_output.h"

#include <algorithm>
#include <string>

#include "framework/core/win32/handle_write.h"
#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"

namespace {

// True when the handle names something of this process.
bool NamesSomething(HANDLE hFile) {
  if (hFile == nullptr || hFile == INVALID_HANDLE_VALUE)
    return false;
  SetLastError(NO_ERROR);
  return GetFileType(hFile) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// The console of the process that started this one, opened for writing;
// nullptr when it has none. A process that has a console already (as under
// Wine, where a desktop program shares its caller's) is told so by
// AttachConsole, and writes to that one.
HANDLE OpenCallersConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
    return nullptr;
  // Reading as well: the console's mode, which tells a console from a file,
  // can only be asked of a handle that may read.
  HANDLE hConsole = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  return hConsole == INVALID_HANDLE_VALUE ? nullptr : hConsole;
}


// Writes the text to a console in UTF-16, whatever its code page.
bool WriteConsoleText(HANDLE hConsole, const std::string& text) {
  const std::wstring wide = WideFromUtf8(text);
  const wchar_t* p = wide.data();
  std::size_t nLeft = wide.size();
  while (nLeft > 0) {
    DWORD nWritten = 0;
    const auto nChunk = static_cast<DWORD>(std::min<std::size_t>(nLeft, 8192));
    if (!WriteConsoleW(hConsole, p, nChunk, &nWritten, nullptr) || nWritten == 0)
      return false;
    p += nWritten;
    nLeft -= nWritten;
  }
  return true;
}

}  // namespace

bool AfxWriteStandardOutput(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 32);
  for (char ch : text) {
    if (ch == '\n')
      lines += '\r';
    lines += ch;
  }
  HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE hConsole = nullptr;
  if (!NamesSomething(hOut)) {
    hConsole = OpenCallersConsole();
    if (!hConsole)
      return false;
    hOut = hConsole;
  }
  DWORD dwMode = 0;
  const bool bWritten = GetConsoleMode(hOut, &dwMode) ? WriteConsoleText(hOut, lines) : WriteWhole(hOut, lines.data(), lines.size());
  if (hConsole)
    CloseHandle(hConsole);
  return bWritten;
}
