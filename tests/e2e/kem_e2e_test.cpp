// End-to-end runs of the kem executable in temporary folders, headless, as a
// script would run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/kem_process.h"
#include "support/temp_folder.h"

namespace {

using Result = KemRunResult;

// Runs kem in the folder, headless, with the options.
Result RunKem(const TempFolder& folder, const KemRunOptions& options = {}) { return RunKemIn(folder.Path(), options); }

std::string Crlf(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines)
    text += std::string(line) + "\r\n";
  return text;
}

const std::string kNoFile = "ファイルがありません";

}  // namespace

TEST(KemEndToEndTest, ConvertsTheInputSilently) {
  TempFolder folder;
  folder.Write("temp.txt", Crlf({"hd", "#", "lg 2", "ly 5", "x 1", "x 2", "lg 1", "x 3", "msg 1", "x 4", "ly 7", "x 5",
                                 "#", "x 6"}));
  folder.Write("jwc_temp.txt", std::string(5000, 'o'));
  Result result = RunKem(folder);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  const std::string expected = Crlf({"hd", "lg 1", "ly 5", "x 3", "ly 7", "msg 1", "x 4", "x 5", "x 6", "lg 2", "ly 5",
                                     "x 1", "x 2", "lg 2", "ly 5"});
  EXPECT_EQ(folder.Read("jwc_temp.txt"), expected);
  // A second run over the same input gives the same bytes.
  EXPECT_EQ(RunKem(folder).exitCode, 0);
  EXPECT_EQ(folder.Read("jwc_temp.txt"), expected);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{".config", "jwc_temp.txt", "temp.txt"}));
}

TEST(KemEndToEndTest, LineEndRules) {
  TempFolder folder;
  folder.Write("temp.txt", std::string("lg 1\nx\r\ny\rz\n\x82\xa0\r\r\n") + std::string("n\0ul\n", 5) +
                               "last\x1alg 9\nlost\n");
  EXPECT_EQ(RunKem(folder).exitCode, 0);
  EXPECT_EQ(folder.Read("jwc_temp.txt"),
            "hd\r\nlg 1\r\nx\r\ny\rz\r\n\x82\xa0\r\r\n" + std::string("n\0ul\r\n", 6) + "last\r\nlg 1\r\n");
}

TEST(KemEndToEndTest, AnInputThatCannotBeReadIsReportedAndStillGivesAnOutput) {
  struct Case {
    const char* why;
    void (*setUp)(const TempFolder&);
  };
  const Case cases[] = {
      {"missing", [](const TempFolder&) {}},
      {"a directory", [](const TempFolder& f) { std::filesystem::create_directory(f.Path() / "temp.txt"); }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    c.setUp(folder);
    folder.Write("jwc_temp.txt", "old");
    Result result = RunKem(folder);
    EXPECT_EQ(result.exitCode, 0) << c.why;
    EXPECT_EQ(result.err, "Kem: temp.txt: " + kNoFile + "\n") << c.why;
    EXPECT_EQ(folder.Read("jwc_temp.txt"), "hd\r\n") << c.why;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / ".config/Local AppWizard-Generated Applications/Kem.ini"))
        << c.why << ": a run without input leaves the settings in place as well";
  }
}

TEST(KemEndToEndTest, AnInputHeldByAnotherRunIsNotRead) {
  TempFolder folder;
  folder.Write("temp.txt", Crlf({"lg 1", "x"}));
  int holder = open((folder.Path() / "temp.txt").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  Result result = RunKem(folder);
  close(holder);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "Kem: temp.txt: " + kNoFile + "\n");
  EXPECT_EQ(folder.Read("jwc_temp.txt"), "hd\r\n");
}

TEST(KemEndToEndTest, MessagesFollowTheLocale) {
  TempFolder folder;
  KemRunOptions plainC;
  plainC.env = {"LANG=C", "LC_ALL=C"};  // an ASCII locale is taken as UTF-8
  EXPECT_EQ(RunKem(folder, plainC).err, "Kem: temp.txt: " + kNoFile + "\n");
}

TEST(KemEndToEndTest, AnOutputThatCannotBeWrittenKeepsTheOldOne) {
  TempFolder folder;
  std::string input;
  for (int i = 0; i < 2000; ++i)
    input += "lg " + std::to_string(i % 7) + "\r\n0 0 10 10 20 20\r\n";
  folder.Write("temp.txt", input);
  folder.Write("jwc_temp.txt", "old output");
  KemRunOptions limited;
  limited.fileSizeLimit = 4096;
  Result result = RunKem(folder, limited);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.exitCode, -1) << "kem must end by itself, not be killed";
  EXPECT_EQ(result.err.rfind("Kem: " + (folder.Path() / "jwc_temp.txt").string() + ": ", 0), 0u) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{".config", "jwc_temp.txt", "temp.txt"}));
}

TEST(KemEndToEndTest, AnOutputThatCannotBeCreatedIsNamed) {
  TempFolder folder;
  folder.Write("temp.txt", Crlf({"x"}));
  std::filesystem::create_directory(folder.Path() / "jwc_temp.txt");
  Result result = RunKem(folder);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("Kem: jwc_temp.txt: ", 0), 0u) << result.err;
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{".config", "jwc_temp.txt", "temp.txt"}));
}
