#include <gtest/gtest.h>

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
  AfxGetApp()->SetArguments(c.args);
  CCommandLineInfo info;
  AfxGetApp()->ParseCommandLine(info);
  AfxGetApp()->SetArguments({});
  EXPECT_EQ(info.m_nShellCommand, c.command) << c.why;
  EXPECT_EQ(std::string(info.m_strFileName.View()), c.fileName) << c.why;
  EXPECT_EQ(info.m_bRunEmbedded != FALSE, c.embedded) << c.why;
}

using C = CCommandLineInfo;
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        ParseCase{{}, C::FileNew, "", false, "no argument: a new document"},
        ParseCase{{"a.txt"}, C::FileOpen, "a.txt", false, "a file name opens it"},
        ParseCase{{"/tmp/a.txt"}, C::FileOpen, "/tmp/a.txt", false, "an absolute path is a file, not a flag"},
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

}  // namespace
