// The kem program run as a person or a script runs it: every form of its
// command line, without a display, in a temporary folder with its settings
// in a folder of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <cstdlib>

#include "app/kem_settings.h"
#include "res/kem_version.h"
#include "support/kem_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr char kInput[] = "hd\r\nlg 2\r\nly 5\r\nx 1\r\nlg 1\r\nx 2\r\n";
constexpr char kOutput[] = "hd\r\nlg 1\r\nly 5\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\nly 5\r\n";
constexpr auto& kOrganization = kSettingsOrganization;

// Runs kem with the arguments in the folder, headless, with its settings under configHome.
KemRunResult RunKem(const fs::path& folder, const std::vector<std::string>& args, const std::string& configHome) {
  KemRunOptions options;
  options.args = args;
  options.configHome = configHome;
  return RunKemIn(folder, options);
}

// What a row of the command-line table must give.
struct Row {
  std::vector<std::string> args;  // "{dir}" stands for the run's folder
  bool converts;                  // "jwc_temp.txt" is written
  std::string err;                // standard error exactly; "{dir}" as above
  bool settingsKept;              // the settings file exists afterwards
  std::string recentFile1;        // "File1" of "Recent File List"; empty for none
  const char* why;
};

std::string Expand(std::string text, const std::string& dir) {
  for (std::size_t pos; (pos = text.find("{dir}")) != std::string::npos;)
    text.replace(pos, 5, dir);
  return text;
}

class CommandLineRowTest : public testing::TestWithParam<Row> {};

TEST_P(CommandLineRowTest, BehavesAsTheTableSays) {
  const Row& row = GetParam();
  TempFolder folder;
  std::string dir = folder.Path().string();
  folder.Write("temp.txt", kInput);
  folder.Write("doc.txt", "any text");
  std::string config = dir + "/.config";
  // Settings left by an earlier run, which unregistering must delete.
  fs::create_directories(config + "/" + kOrganization);
  std::ofstream(config + "/" + kOrganization + "/Kem.ini") << "[Settings]\nPreviewPages=2\n";

  std::vector<std::string> args;
  for (const std::string& arg : row.args)
    args.push_back(Expand(arg, dir));
  KemRunResult run = RunKem(folder.Path(), args, config);

  EXPECT_EQ(run.exitCode, 0) << row.why;
  EXPECT_EQ(run.err, Expand(row.err, dir)) << row.why;
  EXPECT_EQ(folder.Exists("jwc_temp.txt"), row.converts) << row.why;
  if (row.converts) {
    EXPECT_EQ(folder.Read("jwc_temp.txt"), kOutput) << row.why;
  }
  fs::path settings = fs::path(config) / kOrganization / "Kem.ini";
  EXPECT_EQ(fs::exists(settings), row.settingsKept) << row.why;
  if (!row.settingsKept) {
    EXPECT_FALSE(fs::exists(settings.parent_path())) << row.why << ": the empty organization folder goes too";
  }
  std::string text = ReadWholeFile(settings);
  EXPECT_EQ(text.find("PreviewPages=2") != std::string::npos, row.settingsKept) << row.why;
  if (row.recentFile1.empty()) {
    EXPECT_EQ(text.find("File1="), std::string::npos) << row.why;
  } else {
    EXPECT_NE(text.find("File1=" + Expand(row.recentFile1, dir) + "\n"), std::string::npos) << row.why << text;
  }
}

const std::string kUnregistered =
    "Kem: ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘは削除されています。また、INI ﾌｧｲﾙがある場合は、INI ﾌｧｲﾙも削除されました。\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineRowTest,
    testing::Values(
        Row{{}, true, "", true, "", "no argument: the conversion runs"},
        Row{{"doc.txt"}, true, "", true, "{dir}/doc.txt", "an existing document: converts, its path enters the list"},
        Row{{"{dir}/doc.txt"}, true, "", true, "{dir}/doc.txt", "an absolute path is a file name"},
        Row{{"-p", "doc.txt"}, false, "", true, "{dir}/doc.txt", "print: no conversion, nothing printed"},
        Row{{"/pt", "doc.txt", "printer", "driver", "port"}, false, "", true, "{dir}/doc.txt", "print to"},
        Row{{"-P"}, true, "", true, "", "\"p\" in upper case is no flag of ours: ignored"},
        Row{{"-dde"}, true, "", true, "", "dde: no window, converts and ends by itself"},
        Row{{"-embedding"}, true, "", true, "", "Embedding in any case: as no argument"},
        Row{{"/AUTOMATION"}, true, "", true, "", "Automation in any case: as no argument"},
        Row{{"-whatever"}, true, "", true, "", "unknown flags are ignored"},
        Row{{"--Help"}, true, "", true, "", "only the exact word answers: another spelling is an unknown flag"},
        Row{{"-version"}, true, "", true, "", "one dash: an unknown flag"},
        Row{{"--help=all"}, true, "", true, "", "with a value: an unknown flag"},
        Row{{"-Unregister"}, false, kUnregistered, false, "", "unregister: settings deleted, message"},
        Row{{"/unregserver"}, false, kUnregistered, false, "", "Unregserver in any case"},
        Row{{"-Unregister", "-Embedding"}, false, "", false, "", "unregister quietly when embedded"}));

// "--help" and "--version" answer on standard output and touch nothing: no
// conversion, no settings, no window (the runs have no display).
TEST(KemHelpTest, HelpAndVersionAnswerAndDoNothingElse) {
  const std::string kVersion = std::string("kem ") + KEM_VERSION + "\n";
  struct {
    std::vector<std::string> args;
    bool usage;  // the usage is written; otherwise the version
    const char* why;
  } cases[] = {
      {{"--version"}, false, "the version"},
      {{"--help"}, true, "the usage"},
      {{"doc.txt", "--help"}, true, "anywhere on the line, before everything else"},
      {{"-Unregister", "--help"}, true, "a flag that would delete the settings does nothing"},
      {{"--version", "--help"}, false, "the first of the two decides"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    folder.Write("temp.txt", kInput);
    folder.Write("doc.txt", "any text");
    fs::path config = folder.Path() / ".config";
    KemRunResult run = RunKem(folder.Path(), c.args, config.string());
    EXPECT_EQ(run.exitCode, 0) << c.why;
    EXPECT_EQ(run.err, "") << c.why;
    if (c.usage) {
      EXPECT_TRUE(run.out.starts_with("Usage: kem [FILE]\n")) << c.why << ": " << run.out;
      for (const char* word : {"temp.txt", "jwc_temp.txt", "--help", "--version", "man kem"})
        EXPECT_NE(run.out.find(word), std::string::npos) << c.why << ": " << word;
    } else {
      EXPECT_EQ(run.out, kVersion) << c.why;
    }
    EXPECT_FALSE(folder.Exists("jwc_temp.txt")) << c.why << ": no conversion";
    EXPECT_FALSE(fs::exists(config)) << c.why << ": no settings read or written";
    EXPECT_EQ(folder.Read("doc.txt"), "any text") << c.why;
  }
}

// An answer that cannot reach standard output is a failure, not a success.
TEST(KemHelpTest, AnAnswerThatCannotBeWrittenFails) {
  struct {
    const char* redirection;
    const char* why;
  } cases[] = {
      {">&-", "standard output closed"},
      {">/dev/full", "a full device"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    std::string command = "cd '" + folder.Path().string() + "' && '" KEM_EXECUTABLE "' --version " +
                          c.redirection + " 2>/dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.why;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.why;
    EXPECT_FALSE(folder.Exists("jwc_temp.txt")) << c.why;
  }
}

}  // namespace
