/*
 * Hands argument lists to the application object, has it parse them into a CCommandLineInfo, and
 * checks the shell command and the document name that come out, in the parameterized cases the
 * embedding mark too. The arguments stay in the one application object that AfxGetApp gives, so
 * each round sets its list, parses into a fresh info and sets an empty list again before it
 * checks. The second test covers arguments whose meaning depends on the system and chooses its
 * expectations at run time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/ui/command_line_info.h"
#include "framework/ui/win_app.h"

namespace {

struct ParseCase {
  std::vector<std::string> args;          // the process arguments after the program
  CCommandLineInfo::ShellCommand command;  // the shell command they ask for
  std::string fileName;                    // the document's file name
  bool embedded;                           // the "Embedding" mark
  const char* why;                         // what the case guards
};

class CommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTest, ParsesTheArguments) {
  const ParseCase& c = GetParam();
  // The list leaves out the program's own name: its first entry is already the first real
  // argument.
  AfxGetApp()->SetArguments(c.args);
  CCommandLineInfo info;
  AfxGetApp()->ParseCommandLine(info);
  // Cleared before the checks, so that no later test in the same program sees this case's
  // arguments; the result is already in info.
  AfxGetApp()->SetArguments({});
  EXPECT_EQ(info.m_nShellCommand, c.command) << c.why;
  EXPECT_EQ(std::string(info.m_strFileName.View()), c.fileName) << c.why;
  EXPECT_EQ(info.m_bRunEmbedded != FALSE, c.embedded) << c.why;
}

using C = CCommandLineInfo;
// A file name turns FileNew into FileOpen but leaves a command set by an earlier flag: {"-p",
// "a.txt"} stays FilePrint and only gains the name. With "-pt" the three names after the document
// must not replace it. The embedding mark is separate from the command, so "-UNREGSERVER" with
// "-Embedding" gives both.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        ParseCase{{}, C::FileNew, "", false, "no argument: a new document"},
        ParseCase{{"a.txt"}, C::FileOpen, "a.txt", false, "a file name opens it"},
        ParseCase{{"a.txt", "b.txt"}, C::FileOpen, "a.txt", false, "only the first name counts"},
        ParseCase{{"-p", "a.txt"}, C::FilePrint, "a.txt", false, "print"},
        ParseCase{{"/p", "a.txt"}, C::FilePrint, "a.txt", false, "\"/\" also marks a flag"},
        ParseCase{{"-P", "a.txt"}, C::FileOpen, "a.txt", false, "\"p\" is case-sensitive"},
        ParseCase{{"-pt", "a.txt", "prn", "drv", "port"}, C::FilePrintTo, "a.txt", false, "print to"},
        ParseCase{{"-dde"}, C::FileDDE, "", false, "dde"},
        ParseCase{{"-DDE"}, C::FileNew, "", false, "\"dde\" is case-sensitive"},
        ParseCase{{"-embedding"}, C::FileNew, "", true, "\"Embedding\" ignores case"},
        ParseCase{{"/AUTOMATION"}, C::FileNew, "", false, "\"Automation\" asks for nothing more"},
        ParseCase{{"-Unregister"}, C::AppUnregister, "", false, "unregister"},
        ParseCase{{"-UNREGSERVER", "-Embedding"}, C::AppUnregister, "", true, "unregister quietly"},
        ParseCase{{"-unknown", "a.txt"}, C::FileOpen, "a.txt", false, "unknown flags are ignored"},
        ParseCase{{"-"}, C::FileNew, "", false, "an empty flag is ignored"}));

// An argument that begins with "/" and holds another: a file's absolute
// path on Linux, a flag (ignored) on Windows, where "/" begins only flags.
TEST(CommandLineSlashTest, BeginsAPathOnlyWhereItBeginsAbsolutePaths) {
  // Where "/" is the start of an absolute path: the system's own answer.
  const bool bSlashBeginsPaths = std::filesystem::path("/tmp").is_absolute();
  // Each row holds the answers for both systems, and a run checks just one pair. With
  // {"/home/me/doc.txt", "b.txt"} Linux takes the first argument as the document and ignores the
  // second, while Windows drops the first as an unknown flag, so "b.txt" becomes the first name.
  // The "/p/x" row guards against matching a flag by its beginning, which would give FilePrint.
  struct {
    std::vector<std::string> args;
    CCommandLineInfo::ShellCommand commandOnLinux;
    std::string fileNameOnLinux;
    CCommandLineInfo::ShellCommand commandOnWindows;
    std::string fileNameOnWindows;
    const char* why;
  } cases[] = {
      {{"/tmp/a.txt"}, C::FileOpen, "/tmp/a.txt", C::FileNew, "", "an absolute path on Linux, an unknown flag on Windows"},
      {{"/home/me/doc.txt", "b.txt"}, C::FileOpen, "/home/me/doc.txt", C::FileOpen, "b.txt",
       "on Windows the next name is the document"},
      {{"/p/x", "a.txt"}, C::FileOpen, "/p/x", C::FileOpen, "a.txt", "\"/p/x\" is no flag \"p\" anywhere"},
      {{"/p", "a.txt"}, C::FilePrint, "a.txt", C::FilePrint, "a.txt", "without another \"/\" a flag everywhere"},
      {{"/", "a.txt"}, C::FileOpen, "a.txt", C::FileOpen, "a.txt", "\"/\" alone is an empty flag"},
  };
  for (const auto& c : cases) {
    AfxGetApp()->SetArguments(c.args);
    CCommandLineInfo info;
    AfxGetApp()->ParseCommandLine(info);
    AfxGetApp()->SetArguments({});
    // Chosen by how the system treats "/tmp" rather than by a platform macro, so the test follows
    // the same rule the arguments are meant to obey.
    EXPECT_EQ(info.m_nShellCommand, bSlashBeginsPaths ? c.commandOnLinux : c.commandOnWindows) << c.why;
    EXPECT_EQ(std::string(info.m_strFileName.View()), bSlashBeginsPaths ? c.fileNameOnLinux : c.fileNameOnWindows)
        << c.why;
  }
}

}  // namespace
