// The kem program run as a person or a script runs it: every form of its
// command line, without a display, in a temporary folder with its settings
// in a folder of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/kem_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr char kInput[] = "hd\r\nlg 2\r\nly 5\r\nx 1\r\nlg 1\r\nx 2\r\n";
// The input has x 1 under lg 2 and then x 2 under lg 1. Here the lg 1 part comes first, ly 5
// stands ahead of x 2, and the text closes with lg 2 and ly 5 once more.
constexpr char kOutput[] = "hd\r\nlg 1\r\nly 5\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\nly 5\r\n";
constexpr char kOrganization[] = "Local AppWizard-Generated Applications";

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

// Replaces every "{dir}", searching from the start again each time; 5 is the length of the mark.
// The loop ends only if dir does not itself contain "{dir}".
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
  // Present in every row, also where no argument names it. The file missing.txt is never written,
  // which is what its row depends on.
  folder.Write("doc.txt", "any text");
  std::string config = dir + "/.config";
  // Settings left by an earlier run, which unregistering must delete.
  fs::create_directories(config + "/" + kOrganization);
  // PreviewPages=2 serves as a marker: it must survive an ordinary run and be gone after
  // unregistering. The unnamed stream is closed at the end of this statement, so the file is
  // complete before kem starts.
  std::ofstream(config + "/" + kOrganization + "/Kem.ini") << "[Settings]\nPreviewPages=2\n";

  std::vector<std::string> args;
  for (const std::string& arg : row.args)
    args.push_back(Expand(arg, dir));
  KemRunResult run = RunKem(folder.Path(), args, config);

  // The exit code is 0 in every row, even for a missing document; only standard error tells the
  // cases apart.
  EXPECT_EQ(run.exitCode, 0) << row.why;
  EXPECT_EQ(run.err, Expand(row.err, dir)) << row.why;
  // Compared both ways: a row that does not convert must leave no output file at all.
  EXPECT_EQ(folder.Exists("jwc_temp.txt"), row.converts) << row.why;
  if (row.converts) {
    EXPECT_EQ(folder.Read("jwc_temp.txt"), kOutput) << row.why;
  }
  fs::path settings = fs::path(config) / kOrganization / "Kem.ini";
  EXPECT_EQ(fs::exists(settings), row.settingsKept) << row.why;
  if (!row.settingsKept) {
    EXPECT_FALSE(fs::exists(settings.parent_path())) << row.why << ": the empty organization folder goes too";
  }
  // After unregistering there is no file to read, and the text is then expected to hold neither
  // the marker nor a recent file.
  std::string text = ReadWholeFile(settings);
  EXPECT_EQ(text.find("PreviewPages=2") != std::string::npos, row.settingsKept) << row.why;
  if (row.recentFile1.empty()) {
    EXPECT_EQ(text.find("File1="), std::string::npos) << row.why;
  } else {
    // The line feed closes the match, so a longer path that merely begins with the expected one
    // does not pass.
    EXPECT_NE(text.find("File1=" + Expand(row.recentFile1, dir) + "\n"), std::string::npos) << row.why << text;
  }
}

const std::string kUnregistered =
    "Kem: ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘは削除されています。また、INI ﾌｧｲﾙがある場合は、INI ﾌｧｲﾙも削除されました。\n";

// Conversion and the recent-file list are independent columns: the print rows open doc.txt and
// list it but convert nothing, while the rows with ignored flags convert and list nothing. A
// relative and an absolute name must give the same entry.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineRowTest,
    testing::Values(
        Row{{}, true, "", true, "", "no argument: the conversion runs"},
        Row{{"doc.txt"}, true, "", true, "{dir}/doc.txt", "an existing document: converts, its path enters the list"},
        Row{{"{dir}/doc.txt"}, true, "", true, "{dir}/doc.txt", "an absolute path is a file name"},
        Row{{"missing.txt"}, false, "Kem: {dir}/missing.txt: ファイルがありません\n", true, "",
            "a missing document: the file-error message, no conversion"},
        Row{{"-p", "doc.txt"}, false, "", true, "{dir}/doc.txt", "print: no conversion, nothing printed"},
        Row{{"/pt", "doc.txt", "printer", "driver", "port"}, false, "", true, "{dir}/doc.txt", "print to"},
        Row{{"-P"}, true, "", true, "", "\"p\" in upper case is no flag of ours: ignored"},
        Row{{"-dde"}, true, "", true, "", "dde: no window, converts and ends by itself"},
        Row{{"-embedding"}, true, "", true, "", "Embedding in any case: as no argument"},
        Row{{"/AUTOMATION"}, true, "", true, "", "Automation in any case: as no argument"},
        Row{{"-whatever"}, true, "", true, "", "unknown flags are ignored"},
        Row{{"-Unregister"}, false, kUnregistered, false, "", "unregister: settings deleted, message"},
        Row{{"/unregserver"}, false, kUnregistered, false, "", "Unregserver in any case"},
        Row{{"-Unregister", "-Embedding"}, false, "", false, "", "unregister quietly when embedded"}));

TEST(KemRunTest, EndsByItselfWithAndWithoutInput) {
  struct {
    bool withInput;
    std::string err;
    std::string output;
  } cases[] = {
      {true, "", kOutput},
      {false, "Kem: temp.txt: ファイルがありません\n", "hd\r\n"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    if (c.withInput)
      folder.Write("temp.txt", kInput);
    KemRunResult run = RunKem(folder.Path(), {}, folder.Path().string() + "/.config");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(folder.Read("jwc_temp.txt"), c.output);
    EXPECT_TRUE(fs::exists(folder.Path() / ".config" / kOrganization / "Kem.ini"))
        << "every run leaves the settings in place";
  }
}

TEST(KemRunTest, SettingsThatCannotBeWrittenDoNotStopTheConversion) {
  TempFolder folder;
  folder.Write("temp.txt", kInput);
  // A file where the settings folder should be.
  folder.Write("config", "");
  KemRunResult run = RunKem(folder.Path(), {}, folder.Path().string() + "/config");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(folder.Read("jwc_temp.txt"), kOutput);
  // One line feed means one message, however often the run tries to store its settings. The next
  // check pins only a part of the wording.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "reported once: " << run.err;
  EXPECT_NE(run.err.find("設定を"), std::string::npos) << run.err;
}

}  // namespace
