/*
 * Answers the help and version requests with fixed texts and turns the outcome of the write into
 * an exit code. The caller gets an engaged optional when the run is finished and an empty one when
 * the normal start should go on. An engaged 0 therefore still means stop.
 */
#include "app/usage.h"

#include <cstring>

#include "framework/core/standard_output.h"
#include "res/kem_version.h"

namespace {

constexpr char kUsage[] =
    "Usage: kem [FILE]\n"
    "       kem -p FILE\n"
    "       kem -pt FILE PRINTER DRIVER PORT\n"
    "       kem -dde | -Embedding | -Automation\n"
    "       kem -Unregister | -Unregserver\n"
    "       kem --help | --version\n"
    "\n"
    "Reads temp.txt in the current directory, gathers its body lines into groups\n"
    "that share one set of attribute lines, orders the groups by their numeric key\n"
    "and writes jwc_temp.txt beside it; then it ends by itself. Messages go to a\n"
    "message box when there is a display, otherwise to standard error.\n"
    "\n"
    "  FILE            open FILE as the document (nothing is read from it), then\n"
    "                  convert\n"
    "  -p, -pt         open FILE; nothing is printed, nothing is converted\n"
    "  -dde            convert without a window\n"
    "  -Embedding, -Automation\n"
    "                  as no argument\n"
    "  -Unregister, -Unregserver\n"
    "                  delete Kem's settings; nothing is converted\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "A flag may also begin with \"/\" (on Linux only when no other \"/\" follows, as\n"
    "\"/\" begins absolute paths there); unknown flags are ignored. Exit status: 0,\n"
    "or 1 when jwc_temp.txt cannot be written, temp.txt changed while it was read\n"
    "or is too large, or memory runs out.\n"
    "\n"
    "The manual: man kem\n";

// Joined at compile time, so KEM_VERSION has to be a macro that expands to a string literal.
constexpr char kVersion[] = "kem " KEM_VERSION "\n";

// Writes the text to standard output (on Windows, for a desktop program
// started from a console window, to that window); 0 when all of it got
// there, else 1.
int Answer(const char* pszText) { return AfxWriteStandardOutput(pszText) ? 0 : 1; }

}  // namespace

std::optional<int> AnswerHelpOrVersion(int argc, const char* const argv[]) {
  // Starts at 1 because argv[0] is the program's name; without arguments the loop never runs.
  for (int i = 1; i < argc; ++i) {
    // The whole argument must match, case included: "--Help" or "--help=x" passes through. For
    // "a.txt --version --help" the version is written and "--help" is never reached.
    if (std::strcmp(argv[i], "--help") == 0)
      return Answer(kUsage);
    if (std::strcmp(argv[i], "--version") == 0)
      return Answer(kVersion);
  }
  return std::nullopt;
}
