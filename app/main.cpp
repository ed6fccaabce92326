// kem: converts "temp.txt" in the current directory into "jwc_temp.txt".
//
// The program is a single-document application whose start-up ends in the
// batch run (CKemApp); the framework's main routine does the rest. A missing
// or unreadable input is reported by the converter and still gives an output;
// an output that cannot be written, an input changed while it was read or too
// large, or memory that runs out, ends the run with one message and exit code
// 1, leaving any old output as it was.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <optional>

#include "app/usage.h"
#include "framework/ui/resources.h"
#include "framework/ui/win_app.h"
#include "res/kem_resources.h"

int main(int argc, char* argv[]) {
  // "--help" and "--version" answer at once: no window, no conversion, no settings.
  if (std::optional<int> nExitCode = AnswerHelpOrVersion(argc, argv))
    return *nExitCode;
  // A standard stream the caller closed is opened on /dev/null, so that no
  // file opened later takes its number and receives the messages.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
      return 1;
  std::setlocale(LC_ALL, "");
  // Over a file size limit a write must fail with an error, not end the
  // process; so must a write to a pipe or socket whose reader has gone (a
  // message on standard error, the display's connection).
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  AfxSetResourceModule(&KemResources());
  return AfxWinMain(argc, argv);
}
