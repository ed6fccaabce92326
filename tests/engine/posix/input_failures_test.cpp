// The converter with its input failing under it in the ways only POSIX lets
// a test arrange: a read that fails, a file cut short or rewritten while it
// is mapped or after it was read, a sparse file over the size limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/go1.h"
#include "framework/core/exceptions.h"
#include "framework/core/posix/input_view_test_hook.h"
#include "support/converted_input.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace {

using Strings = std::vector<std::string>;

}  // namespace

TEST(ReadInputTest, ReadFailureNamesTheFullPathAndKeepsNothingUnread) {
  TempFolder folder;
  // Reading this process's memory from address 0 fails with an I/O error.
  std::filesystem::create_symlink("/proc/self/mem", folder.Path() / "temp.txt");
  RecordedReports reports;
  Go1 converter;
  EXPECT_FALSE(converter.ReadInput(reports));
  EXPECT_EQ(reports.m_files, Strings{(std::filesystem::current_path() / "temp.txt").string()});
  EXPECT_TRUE(converter.StateForTest().m_groups.empty());  // the group being filled is not appended
}

namespace {

// Changes the input right after it is mapped, before any of it is read.
void (*g_pfnChangeInput)() = nullptr;

void ChangeInput(int) { g_pfnChangeInput(); }

// An input of many groups over several pages; lineEnds[k]: where the k-th
// pair of lines ends.
struct CManyGroups {
  std::string text;
  std::vector<std::size_t> lineEnds;
};
const CManyGroups& ManyGroups() {
  static const CManyGroups input = [] {
    CManyGroups made;
    for (int k = 0; k < 2000; ++k) {
      made.text += "lg " + std::to_string(k) + "\r\nx " + std::to_string(k) + "\r\n";
      made.lineEnds.push_back(made.text.size());
    }
    return made;
  }();
  return input;
}

}  // namespace

// Another program that changes the input while it is read (cuts it short,
// rewrites it in place) fails the run: no report, no output.
TEST(ReadInputTest, AnInputChangedWhileReadFailsTheRun) {
  struct Case {
    void (*change)();
    const char* why;
  } const cases[] = {
      {[] { ASSERT_EQ(::truncate("temp.txt", static_cast<off_t>(ManyGroups().lineEnds[999])), 0); },
       "cut at a line end, many pages before the end"},
      {[] { ASSERT_EQ(::truncate("temp.txt", static_cast<off_t>(ManyGroups().lineEnds[999] + 3)), 0); },
       "cut within a line"},
      {[] { ASSERT_EQ(::truncate("temp.txt", static_cast<off_t>(ManyGroups().text.size() - 5)), 0); },
       "cut within the last page"},
      {[] {
         std::ofstream("temp.txt", std::ios::in | std::ios::out | std::ios::binary).seekp(100) << "ly 9";
       },
       "rewritten in place, the size kept"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("temp.txt", ManyGroups().text);
    folder.Write("jwc_temp.txt", "old output");
    RecordedReports reports;
    g_pfnChangeInput = c.change;
    SetAfterMappingForTest(ChangeInput);
    Go1 converter;
    try {
      converter.Convert(reports);
      ADD_FAILURE() << c.why << ": the run did not fail";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, CFileException::changedWhileRead) << c.why;
      EXPECT_EQ(e.m_strFileName, (std::filesystem::current_path() / "temp.txt").string()) << c.why;
    }
    SetAfterMappingForTest(nullptr);
    EXPECT_TRUE(reports.m_files.empty()) << c.why;
    EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output") << c.why;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"jwc_temp.txt", "temp.txt"})) << c.why;
  }
}

// An input of 512 GiB or more is more than the groups can refer to.
TEST(ReadInputTest, AnInputOverTheLimitIsTooLarge) {
  TempFolder folder;
  folder.Write("temp.txt", "");
  ASSERT_EQ(::truncate("temp.txt", off_t(600) << 30), 0);  // sparse: takes no disk
  RecordedReports reports;
  Go1 converter;
  try {
    converter.ReadInput(reports);
    FAIL() << "an input over the limit was read";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::tooLarge);
    EXPECT_EQ(e.m_strFileName, (std::filesystem::current_path() / "temp.txt").string());
  }
  EXPECT_TRUE(reports.m_files.empty());
}

// The groups refer to the input's bytes: once another program has changed
// the input, the output would be what no input held. The input's failure,
// and the old output stays; a change that leaves the bytes read (another
// file renamed over the input's name, a new mode) is none.
TEST(WriteOutputTest, AnInputChangedAfterItWasReadKeepsTheOldOutput) {
  struct Case {
    const char* why;
    void (*change)(std::size_t nSize);
    bool fails;
  } const cases[] = {
      {"cut short under the groups",
       [](std::size_t nSize) { std::filesystem::resize_file("temp.txt", nSize / 2); }, true},
      {"rewritten in place, the size kept",
       [](std::size_t) { std::ofstream("temp.txt", std::ios::in | std::ios::out | std::ios::binary) << "ly"; },
       true},
      {"a file renamed over its name",
       [](std::size_t) {
         std::ofstream("other.txt") << "lg 1\r\nother\r\n";
         std::filesystem::rename("other.txt", "temp.txt");
       },
       false},
      {"its mode changed", [](std::size_t) { std::filesystem::permissions("temp.txt", std::filesystem::perms(0600)); },
       false},
  };
  const std::string& input = ManyGroupsConverted().input;
  const std::string& converted = ManyGroupsConverted().converted;
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("temp.txt", input);
    folder.Write("jwc_temp.txt", "old output");
    Go1 converter;
    RecordedReports reports;
    ASSERT_TRUE(converter.ReadInput(reports)) << c.why;
    converter.OrderGroups();
    c.change(input.size());
    try {
      converter.WriteOutput();
      EXPECT_FALSE(c.fails) << c.why << ": the write should fail";
      EXPECT_EQ(folder.Read("jwc_temp.txt"), converted) << c.why << ": the input as it was read";
    } catch (const CFileException& e) {
      EXPECT_TRUE(c.fails) << c.why << ": " << e.GetErrorMessage().View();
      EXPECT_EQ(e.m_cause, CFileException::changedWhileRead) << c.why;
      EXPECT_EQ(e.m_strFileName, (std::filesystem::current_path() / "temp.txt").string()) << c.why;
      EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output") << c.why;
      EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"jwc_temp.txt", "temp.txt"})) << c.why;
    }
  }
}
