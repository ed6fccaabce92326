// The start of the process on Linux: the standard streams, the locale, and
// the signals that would end the process where a write should fail.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>

#include "framework/core/process_start.h"

bool AfxPrepareProcess() {
  // A standard stream the caller closed is opened on /dev/null, so that no
  // file opened later takes its number and receives the messages.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
      return false;
  std::setlocale(LC_ALL, "");
  // Over a file size limit a write must fail with an error, not end the
  // process; so must a write to a pipe or socket whose reader has gone (a
  // message on standard error, the display's connection).
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

CString AfxFolderNotStartedIn() { return {}; }
