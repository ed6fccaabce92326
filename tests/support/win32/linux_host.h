// The Linux host of the Windows tests under Wine. Its programs run beside
// the test's and heed no share modes, so they change a file that a Windows
// program holds without sharing, as the server of a network share can: a
// real second process for what no Windows program of this machine can do.
// A Windows program that starts one gets no handle of it, so a run here
// tells its end by a file it writes last.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "framework/core/win32/windows_api.h"

namespace linux_host {

namespace fs = std::filesystem;

namespace detail {

// Wine's own function that names a Windows path on the host; null off Wine.
using UnixFileName = char*(CDECL*)(const wchar_t*);

inline UnixFileName UnixFileNameFunction() {
  HMODULE hKernel = GetModuleHandleW(L"kernel32.dll");
  return hKernel ? reinterpret_cast<UnixFileName>(
                       reinterpret_cast<void*>(GetProcAddress(hKernel, "wine_get_unix_file_name")))
                 : nullptr;
}

}  // namespace detail

// True when the tests run under Wine on a Linux host.
inline bool Available() { return detail::UnixFileNameFunction() != nullptr; }

// The host's path of a Windows path; empty when there is none.
inline std::string UnixPath(const fs::path& path) {
  const detail::UnixFileName unixFileName = detail::UnixFileNameFunction();
  char* pName = unixFileName ? unixFileName(fs::absolute(path).c_str()) : nullptr;
  if (!pName)
    return {};
  std::string name = pName;
  HeapFree(GetProcessHeap(), 0, pName);
  return name;
}

// Starts a program of the host: its path and its arguments, each quoted.
inline bool Start(const std::vector<std::string>& argv) {
  std::wstring commandLine;
  for (const std::string& arg : argv) {
    if (!commandLine.empty())
      commandLine += L' ';
    commandLine += L'"' + fs::path(arg).wstring() + L'"';
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  if (process.hProcess)
    CloseHandle(process.hProcess);
  if (process.hThread)
    CloseHandle(process.hThread);
  return true;
}

// Waits up to the time given for the file to appear, and returns what it
// holds; empty when it does not appear.
inline std::string WaitForFile(const fs::path& file, std::chrono::seconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::error_code ec;
  while (!fs::exists(file, ec)) {
    if (std::chrono::steady_clock::now() > deadline)
      return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the run's own for a script and its status, removed with it.
class ScratchFolder {
public:
  ScratchFolder() {
    static int nFolders = 0;
    for (;;) {
      m_path = fs::temp_directory_path() /
               ("kem-host-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++nFolders));
      std::error_code ec;
      if (fs::create_directory(m_path, ec))
        break;
    }
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& Path() const { return m_path; }
  // Writes a file of the folder; returns its host path.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(m_path / name, std::ios::binary) << text;
    return UnixPath(m_path / name);
  }

private:
  fs::path m_path;
};

// Runs the host shell's commands in the folder and waits up to a minute for
// them to end; returns their exit status, -1 when they could not be started
// or did not end in time.
inline int Run(const std::string& commands, const fs::path& folder) {
  ScratchFolder scratch;
  const std::string status = UnixPath(scratch.Path() / "status");
  const std::string script = scratch.Write("run.sh", "(cd '" + UnixPath(folder) + "' && (\n" + commands + "\n))\necho $? > '" +
                                                         status + ".part' && mv '" + status + ".part' '" + status + "'\n");
  if (script.empty() || !Start({"/bin/sh", script}))
    return -1;
  const std::string result = WaitForFile(scratch.Path() / "status");
  return result.empty() ? -1 : std::stoi(result);
}

}  // namespace linux_host
