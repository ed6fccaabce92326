// Another process that holds an advisory lock (flock) on a file for as long
// as the object lives, the way another run of the program would.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

class LockHolder {
public:
  // Returns once the other process holds the lock; the file is created when missing.
  explicit LockHolder(const std::filesystem::path& path) {
    // Closed on exec: a program started meanwhile must not keep the release open.
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
      // Only calls that are safe after fork in a threaded process.
      close(ready[0]);
      close(release[1]);
      int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || flock(fd, LOCK_EX) != 0)
        _exit(1);
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1)
        _exit(1);
      while (read(release[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    m_release = release[1];
    char byte = 0;
    bool bHeld = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!bHeld)
      throw std::runtime_error("the other process could not take the lock");
  }
  // Lets go of the lock (unless Release did) and waits for the other process to end.
  ~LockHolder() { Release(); }
  // Lets go of the lock now: once this returns, the other process has ended.
  void Release() {
    if (m_release < 0)
      return;
    close(m_release);
    m_release = -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

private:
  pid_t m_pid = -1;    // the other process
  int m_release = -1;  // closing it tells the other process to let go
};
