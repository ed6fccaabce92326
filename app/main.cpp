// kem: converts "temp.txt" in the current directory into "jwc_temp.txt".
//
// The program is a single-document application whose start-up ends in the
// batch run (CKemApp); the framework's main routine does the rest. A missing
// or unreadable input is reported by the converter and still gives an output;
// an output that cannot be written, an input changed while it was read or too
// large, or memory that runs out, ends the run with one message and exit code
// 1, leaving any old output as it was.
#include <optional>

#include "app/usage.h"
#include "framework/core/process_start.h"
#include "framework/ui/resources.h"
#include "framework/ui/win_app.h"
#include "res/kem_resources.h"

int main(int argc, char* argv[]) {
  // "--help" and "--version" answer at once: no window, no conversion, no settings.
  if (std::optional<int> nExitCode = AnswerHelpOrVersion(argc, argv))
    return *nExitCode;
  if (!AfxPrepareProcess())
    return 1;
  AfxSetResourceModule(&KemResources());
  return AfxWinMain(argc, argv);
}
