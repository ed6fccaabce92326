// Runs the kem executable as a person or a script runs it: in a folder, with
// arguments, a clean environment without a display, and optionally under
// resource limits or as an unprivileged user. A run that has not ended after
// a minute is killed and counted as hung.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// Where the run's standard error goes.
enum class KemStandardError {
  File,        // a file the result reads back
  BrokenPipe,  // a pipe whose reader has gone before kem starts
  Closed,      // no standard error at all
};

struct KemRunOptions {
  std::vector<std::string> args;                    // after the program name
  std::vector<std::string> env = {"LANG=C.UTF-8"};  // besides HOME, XDG_CONFIG_HOME and PATH
  std::string configHome;                           // XDG_CONFIG_HOME; default: <folder>/.config
  rlim_t fileSizeLimit = RLIM_INFINITY;             // RLIMIT_FSIZE, bytes
  rlim_t addressSpaceLimit = RLIM_INFINITY;         // RLIMIT_AS, bytes
  rlim_t openFileLimit = RLIM_INFINITY;             // RLIMIT_NOFILE; infinity: as inherited
  bool unprivileged = false;                        // run as "nobody" when the tests run as root
  std::function<void()> beforeExec;                 // called in the child right before kem starts
  uid_t user = 0;                                   // as root: run as this user id (and group id); 0: as the tests run
  bool withoutHome = false;                         // neither HOME nor XDG_CONFIG_HOME is set
  KemStandardError standardError = KemStandardError::File;  // err stays empty unless File
  std::string streamsTag;                           // in the names of the files of its streams: a second run in one folder
  std::string executable = KEM_EXECUTABLE;          // the program run: the build's kem, or a copy of it elsewhere
};

struct KemRunResult {
  int exitCode = -1;  // -1 when kem did not exit by itself
  int signal = 0;     // the signal that ended kem; 0 when it exited
  std::string err;    // standard error
  std::string out;    // standard output
};

// The user id of "nobody", which file permissions apply to.
inline constexpr uid_t kNobody = 65534;

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A run of kem that has been started and not yet waited for.
struct KemProcess {
  pid_t pid = -1;
  std::filesystem::path errPath;  // where its standard error goes
  std::filesystem::path outPath;  // where its standard output goes
};

inline KemProcess StartKem(const std::filesystem::path& folder, const KemRunOptions& options = {}) {
  KemProcess process;
  process.errPath = folder.parent_path() / (folder.filename().string() + options.streamsTag + ".err");
  process.outPath = folder.parent_path() / (folder.filename().string() + options.streamsTag + ".out");
  std::vector<std::string> env = options.env;
  if (!options.withoutHome) {
    env.push_back("HOME=" + folder.string());
    env.push_back("XDG_CONFIG_HOME=" + (options.configHome.empty() ? (folder / ".config").string() : options.configHome));
  }
  env.push_back("PATH=/usr/bin:/bin");
  std::vector<std::string> argStrings = {options.executable};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());

  process.pid = fork();
  if (process.pid == 0) {
    int err = open(process.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out = open(process.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || out < 0)
      _exit(125);
    dup2(err, 2);
    dup2(out, 1);
    int pipeEnds[2];
    if (options.standardError == KemStandardError::Closed)
      close(2);
    if (options.standardError == KemStandardError::BrokenPipe) {
      if (pipe(pipeEnds) != 0 || dup2(pipeEnds[1], 2) != 2)
        _exit(122);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
    }
    if (options.unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(124);
    if (options.user != 0 && geteuid() == 0 && (setgid(options.user) != 0 || setuid(options.user) != 0))
      _exit(124);
    if (chdir(folder.c_str()) != 0)
      _exit(126);
    rlimit fsize{options.fileSizeLimit, options.fileSizeLimit};
    rlimit as{options.addressSpaceLimit, options.addressSpaceLimit};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0 || setrlimit(RLIMIT_AS, &as) != 0)
      _exit(123);
    rlimit nofile{options.openFileLimit, options.openFileLimit};
    if (options.openFileLimit != RLIM_INFINITY) {
      // Only the standard streams stay open, as from a shell: the limit counts
      // descriptor numbers, and the test runner's own would take them.
      close_range(3, ~0u, 0);
      if (setrlimit(RLIMIT_NOFILE, &nofile) != 0)
        _exit(123);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (options.beforeExec)
      options.beforeExec();
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    execve(options.executable.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return process;
}

// True while the process has the file open.
inline bool HasOpen(pid_t pid, const std::filesystem::path& file) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (std::filesystem::read_symlink(entry.path(), ec) == file)
      return true;
  return false;
}

// True while the run has not ended.
inline bool IsRunning(const KemProcess& process) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

inline KemRunResult WaitForKem(const KemProcess& process) {
  KemRunResult result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (waitpid(process.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(process.pid, SIGKILL);
      waitpid(process.pid, &status, 0);
      ADD_FAILURE() << "kem did not end by itself";
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (status != -1 && WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  if (status != -1 && WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  result.err = ReadWholeFile(process.errPath);
  result.out = ReadWholeFile(process.outPath);
  std::filesystem::remove(process.errPath);
  std::filesystem::remove(process.outPath);
  return result;
}

inline KemRunResult RunKemIn(const std::filesystem::path& folder, const KemRunOptions& options = {}) {
  return WaitForKem(StartKem(folder, options));
}

// True in a build with AddressSanitizer, which reserves more address space
// than any limit a test could set.
inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif
