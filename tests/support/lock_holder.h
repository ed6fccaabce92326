// Another process that holds an advisory lock (flock) on a file for as long
// as the object lives, the way another run of the program would.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "support/held_process.h"

class LockHolder {
public:
  // Returns once the other process holds the lock; the file is created when missing.
  explicit LockHolder(const std::filesystem::path& path)
      : m_process(
            [&] {
              int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
              return fd >= 0 && flock(fd, LOCK_EX) == 0;
            },
            [] { return 0; }) {}
  // Lets go of the lock now: once this returns, the other process has ended.
  void Release() { m_process.Release(); }

private:
  HeldProcess m_process;  // holds the lock until let go
};
