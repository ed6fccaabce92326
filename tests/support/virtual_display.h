// A virtual X server (Xvfb) of a test's own, for the runs of kem on a display.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// A virtual X server of the test's own, on a display number it picks itself;
// ended by Kill or at the end of the object's life.
class VirtualDisplay {
public:
  VirtualDisplay() {
    int fds[2];
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe2(fds, O_CLOEXEC) != 0)
      return;
    m_pid = fork();
    if (m_pid == 0) {
      // The server writes its display number to descriptor 3 once it is ready.
      int null = open("/dev/null", O_RDWR);
      if (dup2(fds[1], 3) != 3 || dup2(null, 1) != 1 || dup2(null, 2) != 2)
        _exit(127);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The number and its line end come in separate writes, and the server
    // ends itself when it cannot write the second: the pipe stays open until
    // the whole line has been read.
    std::string line;
    char ch = 0;
    while (m_pid > 0 && line.size() < 32 && (line.empty() || line.back() != '\n')) {
      ssize_t n = read(fds[0], &ch, 1);
      if (n == 1)
        line += ch;
      else if (n == 0 || errno != EINTR)
        break;
    }
    close(fds[0]);
    if (line.size() > 1 && line.back() == '\n')
      m_name = ":" + line.substr(0, line.size() - 1);
  }
  ~VirtualDisplay() { Kill(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // The display's name for DISPLAY; empty when no server could be started.
  const std::string& Name() const { return m_name; }
  // Ends the server, as a crash or the end of a session would, and waits for
  // it. false when it was not running up to this moment: it had ended by
  // itself, or never started.
  bool Kill() {
    if (m_pid <= 0)
      return false;
    siginfo_t info{};
    bool bRunning =
        waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return bRunning;
  }

private:
  pid_t m_pid = -1;    // the server's process; -1 when it is not running
  std::string m_name;  // ":N"
};

