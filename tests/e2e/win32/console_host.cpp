// console_host: a console window's stand-in for the Windows tests. It makes
// a console of its own, as cmd.exe has one, starts the program given the way
// a console window starts a desktop program (without standard handles: a
// console gives its handles to console programs only), waits for it, and
// writes what the console's screen then shows, line by line, to the
// standard output it was started with. Its exit code is the program's; 255
// when the program could not be run or did not end within a minute.
//
// Usage: console_host <program.exe> [arguments...]
#include <cstddef>
#include <string>
#include <vector>

#include "framework/core/win32/windows_api.h"

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty())
    return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The text of the console's screen: each row without its trailing spaces,
// and without the empty rows at the end.
std::string ScreenText(HANDLE hScreen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(hScreen, &info))
    return "(no screen)\n";
  std::vector<std::string> rows;
  std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD nRead = 0;
    if (!ReadConsoleOutputCharacterW(hScreen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &nRead))
      break;
    std::wstring text = row.substr(0, nRead);
    text.erase(text.find_last_not_of(L' ') + 1);
    rows.push_back(Utf8(text));
  }
  while (!rows.empty() && rows.back().empty())
    rows.pop_back();
  std::string screen;
  for (const std::string& text : rows)
    screen += text + "\n";
  return screen;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc < 2)
    return 255;
  // The console takes the place of the standard handles: what the screen
  // shows goes to the ones this program was started with.
  HANDLE hReport = GetStdHandle(STD_OUTPUT_HANDLE);
  FreeConsole();
  if (!AllocConsole())
    return 255;
  HANDLE hScreen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);

  std::wstring commandLine;
  for (int i = 1; i < argc; ++i)
    commandLine += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // none of them
  PROCESS_INFORMATION process{};
  DWORD dwCode = 255;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process.hProcess, &dwCode);
    else
      TerminateProcess(process.hProcess, 255);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }

  const std::string screen = ScreenText(hScreen);
  DWORD nWritten = 0;
  WriteFile(hReport, screen.data(), static_cast<DWORD>(screen.size()), &nWritten, nullptr);
  return static_cast<int>(dwCode);
}
