/*
 * Puts hand-made groups into a converter, lets WriteOutput write them and compares the whole file.
 * The writer keeps a running state of the attribute lines and writes a slot's line only where a
 * group differs from that state, then the group's body lines. After the last group it writes the
 * first-seen lines of the slots, slot 9 excepted. Reading and ordering are skipped, so each group
 * must be given complete and in its final place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/go1.h"
#include "framework/core/exceptions.h"
#include "support/crlf_lines.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace {

struct GroupSpec {
  std::int32_t key;
  std::vector<std::pair<int, const char*>> attr;  // slot and line
  std::vector<const char*> lines;
};

void AddGroups(Go1& converter, const std::vector<GroupSpec>& groups) {
  for (const GroupSpec& spec : groups) {
    CLineGroup group;
    group.m_nKey = spec.key;
    for (const auto& [nSlot, line] : spec.attr)
      group.m_strAttr.Set(nSlot, line);
    for (const char* line : spec.lines)
      group.AddLine(CString(line));
    // StateForTest refers to the converter's own list, so the group added here is the one
    // WriteOutput sees.
    converter.StateForTest().m_groups.push_back(group);
  }
}

std::string Written(const std::vector<GroupSpec>& groups, std::vector<std::pair<int, const char*>> first = {}) {
  TempFolder folder;
  Go1 converter;
  AddGroups(converter, groups);
  for (const auto& [nSlot, line] : first)
    converter.StateForTest().m_strFirst[nSlot] = line;
  converter.WriteOutput();
  return folder.Read("jwc_temp.txt");
}

}  // namespace

TEST(WriteOutputTest, WorkedExample) {
  // The second group differs from the first only in slot 1, so ly3 alone is written before its
  // body. The third changes slot 0 and opens a message; its empty slot 3 writes nothing. The #
  // after "text line" closes that message, so the fourth group repeats msg although its slots are
  // equal. The last three lines are the first-seen ones.
  const std::string written =
      Written({{100, {{0, "lg1"}, {1, "ly0"}, {3, "lc2"}}, {"0 0 10 10", "10 10 20 0"}},
               {103, {{0, "lg1"}, {1, "ly3"}, {3, "lc2"}}, {"5 5 6 6"}},
               {203, {{0, "lg2"}, {1, "ly3"}, {9, "msg"}}, {"text line"}},
               {203, {{0, "lg2"}, {1, "ly3"}, {9, "msg"}}, {"second"}}},
              {{0, "lg1"}, {1, "ly0"}, {3, "lc2"}, {9, "#"}});
  EXPECT_EQ(written, Crlf({"hd", "lg1", "ly0", "lc2", "0 0 10 10", "10 10 20 0", "ly3", "5 5 6 6", "lg2", "msg",
                           "text line", "#", "msg", "second", "#", "lg1", "ly0", "lc2"}));
}

TEST(WriteOutputTest, FurtherCases) {
  struct Case {
    std::vector<GroupSpec> groups;
    std::vector<std::pair<int, const char*>> first;
    std::string expected;
    const char* why;
  };
  const Case cases[] = {
      {{{100, {}, {}}}, {}, Crlf({"hd"}), "one empty group: only the header"},
      {{}, {{0, "lg 1"}, {8, "lw 2"}, {9, "#"}}, Crlf({"hd", "lg 1", "lw 2"}),
       "no groups: the header and the first-seen lines, never slot 9"},
      {{{1, {{9, "msg x"}}, {"a"}}, {1, {{9, "msg x"}}, {"b"}}}, {}, Crlf({"hd", "msg x", "a", "b"}),
       "a message line that is not exactly msg gets no # and is not repeated"},
      {{{1, {{9, "msz"}}, {"a"}}, {1, {{9, "msz"}}, {"b"}}}, {}, Crlf({"hd", "msz", "a", "#", "msz", "b", "#"}),
       "msz is repeated after each #"},
      {{{1, {{0, "lg 1"}, {5, "cn123"}}, {"a"}}, {2, {}, {}}, {3, {{0, "lg 1"}, {5, "cn123"}}, {"b"}}},
       {},
       Crlf({"hd", "lg 1", "cn123", "a", "lg 1", "cn123", "b"}),
       "a group without attribute lines empties the running state without writing"},
      {{{1, {{0, "lg 1"}, {3, "lc 1"}}, {""}}, {2, {{0, "lg 1"}}, {"x"}}, {3, {{0, "lg 1"}, {3, "lc 1"}}, {"y"}}},
       {},
       Crlf({"hd", "lg 1", "lc 1", "", "x", "lc 1", "y"}),
       "a slot that became empty writes its line again; empty body lines stay"},
      {{{1, {{0, "\x82\xa0\x82\xa2"}}, {"a\rb", "\x83\x74"}}}, {}, Crlf({"hd", "\x82\xa0\x82\xa2", "a\rb", "\x83\x74"}),
       "bytes pass through; a CR in a line stays before the CR LF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Written(c.groups, c.first), c.expected) << c.why;
}

TEST(WriteOutputTest, ReplacesAnOldLongerFile) {
  TempFolder folder;
  // Far longer than the 4 bytes written below, so old bytes left after the new ones would show.
  folder.Write("jwc_temp.txt", std::string(100000, 'o'));
  Go1 converter;
  converter.WriteOutput();
  EXPECT_EQ(folder.Read("jwc_temp.txt"), "hd\r\n");
}

TEST(WriteOutputTest, AnOutputThatCannotBeCreatedLeavesNothingBehind) {
  TempFolder folder;
  // A directory that already has the output's name makes the write fail.
  std::filesystem::create_directory(folder.Path() / "jwc_temp.txt");
  Go1 converter;
  try {
    converter.WriteOutput();
    FAIL() << "the write should fail";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_strFileName, "jwc_temp.txt");
  }
  // The one entry is the directory itself, so no partly written file stays beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

