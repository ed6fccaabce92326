// Another process that takes hold of something (a lock, a file it writes)
// and keeps it while a test runs kem, until the test lets it go: a real
// second process, as another program would be.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <utility>

class HeldProcess {
public:
  // Runs take in a new process (only calls that are safe after fork) and
  // returns once it has; throws when take returns false. Let go, the
  // process runs finish and ends with its result as the exit code.
  HeldProcess(const std::function<bool()>& take, const std::function<int()>& finish) {
    // Closed on exec: a program started meanwhile must not keep the release open.
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      close(release[1]);
      char byte = 1;
      if (!take() || write(ready[1], &byte, 1) != 1)
        _exit(2);
      while (read(release[0], &byte, 1) > 0) {
      }
      _exit(finish());
    }
    close(ready[1]);
    close(release[0]);
    m_release = release[1];
    char byte = 0;
    const bool bTaken = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!bTaken)
      throw std::runtime_error("the other process could not take hold");
  }
  // Lets go (unless Release did) and waits for the other process to end.
  ~HeldProcess() { Release(); }
  HeldProcess(const HeldProcess&) = delete;
  HeldProcess& operator=(const HeldProcess&) = delete;

  // Lets the other process go on and waits for its end; its wait status.
  int Release() {
    if (m_release >= 0) {
      close(std::exchange(m_release, -1));
      waitpid(m_pid, &m_status, 0);
    }
    return m_status;
  }

private:
  pid_t m_pid = -1;    // the other process
  int m_release = -1;  // closing it lets the other process go on
  int m_status = -1;   // its wait status once it has ended
};
