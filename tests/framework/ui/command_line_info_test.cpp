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
  bool embedded, automated;                // the "Embedding" and "Automation" marks
  const char* why;                         // what the case guards
};

class CommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTest, ParsesTheArguments) {
  const ParseCase& c = GetParam();
  AfxGetApp()->m_arguments = c.args;
  CCommandLineInfo info;
  AfxGetApp()->ParseCommandLine(info);
  AfxGetApp()->m_arguments.clear();
  EXPECT_EQ(info.m_nShellCommand, c.command) << c.why;
  EXPECT_EQ(std::string(info.m_strFileName.View()), c.fileName) << c.why;
  EXPECT_EQ(info.m_bRunEmbedded != FALSE, c.embedded) << c.why;
  EXPECT_EQ(info.m_bRunAutomated != FALSE, c.automated) << c.why;
}

using C = CCommandLineInfo;
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        ParseCase{{}, C::FileNew, "", false, false, "no argument: a new document"},
        ParseCase{{"a.txt"}, C::FileOpen, "a.txt", false, false, "a file name opens it"},
        ParseCase{{"/tmp/a.txt"}, C::FileOpen, "/tmp/a.txt", false, false, "an absolute path is a file, not a flag"},
        ParseCase{{"a.txt", "b.txt"}, C::FileOpen, "a.txt", false, false, "only the first name counts"},
        ParseCase{{"-p", "a.txt"}, C::FilePrint, "a.txt", false, false, "print"},
        ParseCase{{"/p", "a.txt"}, C::FilePrint, "a.txt", false, false, "\"/\" also marks a flag"},
        ParseCase{{"-P", "a.txt"}, C::FileOpen, "a.txt", false, false, "\"p\" is case-sensitive"},
        ParseCase{{"-pt", "a.txt", "prn", "drv", "port"}, C::FilePrintTo, "a.txt", false, false, "print to"},
        ParseCase{{"-dde"}, C::FileDDE, "", false, false, "dde"},
        ParseCase{{"-DDE"}, C::FileNew, "", false, false, "\"dde\" is case-sensitive"},
        ParseCase{{"-embedding"}, C::FileNew, "", true, false, "\"Embedding\" ignores case"},
        ParseCase{{"/AUTOMATION"}, C::FileNew, "", false, true, "\"Automation\" ignores case"},
        ParseCase{{"-Unregister"}, C::AppUnregister, "", false, false, "unregister"},
        ParseCase{{"-UNREGSERVER", "-Embedding"}, C::AppUnregister, "", true, false, "unregister quietly"},
        ParseCase{{"-unknown", "a.txt"}, C::FileOpen, "a.txt", false, false, "unknown flags are ignored"},
        ParseCase{{"-"}, C::FileNew, "", false, false, "an empty flag is ignored"}));

TEST(CommandLineTest, PrintToTakesPrinterDriverAndPort) {
  AfxGetApp()->m_arguments = {"-pt", "a.txt", "prn", "drv", "port"};
  CCommandLineInfo info;
  AfxGetApp()->ParseCommandLine(info);
  AfxGetApp()->m_arguments.clear();
  EXPECT_EQ(info.m_strPrinterName, "prn");
  EXPECT_EQ(info.m_strDriverName, "drv");
  EXPECT_EQ(info.m_strPortName, "port");
}

}  // namespace
