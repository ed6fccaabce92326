// Runs of kem.exe for the Windows tests, as a person or a script starts it:
// in a folder of the test's, with the arguments given, and with every message
// box it shows read and answered, since on Windows a message box waits for a
// person. A run that does not end in time is ended and fails the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/win32/windows_api.h"

namespace kem_win32 {

namespace fs = std::filesystem;

// UTF-8 for UTF-16 text.
inline std::string Utf8(const std::wstring& text) {
  if (text.empty())
    return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// UTF-16 for UTF-8 text.
inline std::wstring Wide(const std::string& text) {
  if (text.empty())
    return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The system's words for an error, as a message of kem.exe shows them.
inline std::string SystemWords(DWORD nError) {
  wchar_t* pText = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 nError, 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
  std::wstring text = pText ? pText : L"";
  if (pText)
    LocalFree(pText);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  return Utf8(text);
}

// A fresh folder under the system's temporary folder, its last part named as
// given (any characters), removed with everything in it at the end.
class TempFolder {
public:
  explicit TempFolder(const std::wstring& name = L"kem-test") {
    wchar_t base[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    fs::path root = n ? fs::path(std::wstring(base, n)) : fs::current_path();
    for (unsigned i = GetCurrentProcessId();; ++i) {
      m_path = root / (name + L"-" + std::to_wstring(i));
      std::error_code ec;
      if (fs::create_directory(m_path, ec))
        break;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(m_path, ec))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(m_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& Path() const { return m_path; }
  void Write(const std::wstring& name, const std::string& bytes) const {
    std::ofstream file(m_path / name, std::ios::binary);
    file << bytes;
  }
  std::string Read(const std::wstring& name) const {
    std::ifstream file(m_path / name, std::ios::binary);
    if (!file)
      return "(none)";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // The names in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_path))
      names.push_back(Utf8(entry.path().filename().wstring()));
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  fs::path m_path;
};

// A message box a run showed: its caption and text, UTF-8.
struct Box {
  std::string caption;
  std::string text;
};

struct RunResult {
  int exitCode = -1;         // the process's exit code; -1 when it had to be ended
  std::vector<Box> boxes;    // the boxes it showed, in order, each answered with its first button
  std::string out;           // what it wrote to standard output
};

// The path of a program of the build, as Wine names the Unix path.
inline fs::path BuiltProgram(const char* unixPath) {
  std::wstring path = Wide(unixPath);
  if (!path.empty() && path[0] == L'/') {
    for (wchar_t& ch : path)
      if (ch == L'/')
        ch = L'\\';
    path = L"Z:" + path;
  }
  return path;
}

// The path of kem.exe.
inline fs::path KemExecutable() { return BuiltProgram(KEM_EXECUTABLE); }

namespace detail {

struct BoxSearch {
  DWORD pid;        // the process whose boxes are looked for
  HWND box = nullptr;
};

inline BOOL CALLBACK FindBox(HWND hWnd, LPARAM lParam) {
  auto* search = reinterpret_cast<BoxSearch*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hWnd, &pid);
  wchar_t className[64];
  if (pid != search->pid || !IsWindowVisible(hWnd) || !GetClassNameW(hWnd, className, 64) ||
      std::wstring(className) != L"#32770")
    return TRUE;
  search->box = hWnd;
  return FALSE;
}

inline std::wstring WindowText(HWND hWnd) {
  int n = GetWindowTextLengthW(hWnd);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hWnd, text.data(), n + 1)));
  return text;
}

}  // namespace detail

// Runs the program (kem.exe or a test copy of it) in the folder with the
// arguments (each quoted), reading and answering its message boxes, for at
// most the time given.
inline RunResult RunProgram(const fs::path& program, const fs::path& folder, const std::vector<std::wstring>& args = {},
                            std::chrono::seconds timeout = std::chrono::seconds(60)) {
  RunResult result;
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  for (const std::wstring& arg : args)
    commandLine += L" \"" + arg + L"\"";

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr;
  CreatePipe(&outRead, &outWrite, &inherit, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    ADD_FAILURE() << "kem.exe could not be started: error " << GetLastError();
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return result;
  }
  CloseHandle(outWrite);
  CloseHandle(process.hThread);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // What it writes is taken as it comes, so that it never waits for the pipe.
    DWORD available = 0;
    while (PeekNamedPipe(outRead, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[4096];
      DWORD n = 0;
      if (!ReadFile(outRead, buffer, sizeof buffer, &n, nullptr) || n == 0)
        break;
      result.out.append(buffer, n);
    }
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0)
      break;
    detail::BoxSearch search{process.dwProcessId};
    EnumWindows(detail::FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.box) {
      Box box{Utf8(detail::WindowText(search.box)), Utf8(detail::WindowText(GetDlgItem(search.box, 0xFFFF)))};
      result.boxes.push_back(box);
      // The first button: OK (or Yes) as a person pressing Enter.
      HWND button = GetDlgItem(search.box, IDOK);
      if (!button)
        button = GetDlgItem(search.box, IDYES);
      if (button)
        SendMessageW(button, BM_CLICK, 0, 0);
      else
        PostMessageW(search.box, WM_COMMAND, IDOK, 0);
      // Until the box is gone, so that it is not read twice.
      for (int i = 0; i < 250 && IsWindow(search.box); ++i)
        Sleep(20);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << program.string() << " did not end within " << timeout.count() << " s";
      TerminateProcess(process.hProcess, 255);
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hProcess);
      CloseHandle(outRead);
      return result;
    }
  }
  for (;;) {
    char buffer[4096];
    DWORD n = 0;
    if (!ReadFile(outRead, buffer, sizeof buffer, &n, nullptr) || n == 0)
      break;
    result.out.append(buffer, n);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exitCode = static_cast<int>(code);
  CloseHandle(process.hProcess);
  CloseHandle(outRead);
  return result;
}

// Runs kem.exe as RunProgram does.
inline RunResult RunKem(const fs::path& folder, const std::vector<std::wstring>& args = {},
                        std::chrono::seconds timeout = std::chrono::seconds(60)) {
  return RunProgram(KemExecutable(), folder, args, timeout);
}

}  // namespace kem_win32
