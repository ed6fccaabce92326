/*
 * Feeds small inputs through ReadInput and OrderGroups and compares the resulting state as text.
 * Body lines collect in groups that carry the attribute lines in force, one per slot, and a key
 * made from the lg and ly numbers; attribute, message and reset lines decide where the next group
 * starts. Beside the groups, the converter remembers the first and the latest line of each slot.
 * Expected groups are listed in key order, so one with key 0 stands before the starting group,
 * whose key is 100.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/go1.h"
#include "framework/core/exceptions.h"
#include "support/crlf_lines.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace {

// A group as text: "key | slot:line ... | body lines", for comparing whole states.
std::string Describe(const CLineGroup& group) {
  // Empty slots are left out, so a slot missing from the text is an empty one.
  std::string text = std::to_string(group.m_nKey) + " |";
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    if (!group.m_strAttr[nSlot].IsEmpty())
      text += " " + std::to_string(nSlot) + ":" + std::string(group.m_strAttr[nSlot].View());
  text += " |";
  for (std::int64_t i = 0; i < group.GetLineCount(); ++i)
    text += " [" + std::string(group.GetLine(i).View()) + "]";
  return text;
}

std::vector<std::string> Describe(const CGroupList& list) {
  std::vector<std::string> groups;
  for (const CLineGroup& group : list)
    groups.push_back(Describe(group));
  return groups;
}

// Each entry ends in a blank, the last one too, so expected texts such as "9:# " must end in one.
std::string Slots(const CString (&lines)[kSlotCount]) {
  std::string text;
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    if (!lines[nSlot].IsEmpty())
      text += std::to_string(nSlot) + ":" + std::string(lines[nSlot].View()) + " ";
  return text;
}

// Reads the input through a fresh converter and orders the groups, as a run
// does, with its reports recorded.
struct ReadRun {
  // The body runs after all members are made. The state is therefore taken before the read, and
  // still shows its result because it refers to the converter's own fields.
  explicit ReadRun(const std::string& input) {
    folder.Write("temp.txt", input);
    if (converter.ReadInput(reports))
      converter.OrderGroups();
  }
  // The order of the members matters: the folder is made first and removed last, after the
  // converter has let go of the input in it, and state needs a finished converter.
  TempFolder folder;
  RecordedReports reports;
  Go1 converter;
  Go1::CStateForTest state = converter.StateForTest();
};

using Strings = std::vector<std::string>;

}  // namespace

TEST(ReadInputTest, WorkedExample) {
  // The key is 100 times the lg number plus the ly number: lg 2 and ly 5 give 205. The msg 1 line
  // opens G4 while ly 5 holds, so its key is 105; ly 7 inside the message block replaces the line
  // in slot 1 but leaves the key. The second # ends the block, and x 6 goes to G5 with 107. Groups
  // with equal keys keep the order they were read in.
  ReadRun run(Crlf({"hd", "#", "lg 2", "ly 5", "x 1", "x 2", "lg 1", "x 3", "msg 1", "x 4", "ly 7", "x 5", "#", "x 6"}));
  // Ordered: G1 (100), G3 and G4 (105, in this order), G5 (107), G2 (205).
  EXPECT_EQ(Describe(run.state.m_groups), (Strings{
                                         "100 | |",
                                         "105 | 0:lg 1 1:ly 5 | [x 3]",
                                         "105 | 0:lg 1 1:ly 7 9:msg 1 | [x 4] [x 5]",
                                         "107 | 0:lg 1 1:ly 7 | [x 6]",
                                         "205 | 0:lg 2 1:ly 5 | [x 1] [x 2]",
                                     }));
  EXPECT_EQ(Slots(run.state.m_strFirst), "0:lg 2 1:ly 5 9:# ");
  EXPECT_EQ(Slots(run.state.m_strLatest), "0:lg 1 1:ly 7 ");
  EXPECT_TRUE(run.reports.m_texts.empty());
}

TEST(ReadInputTest, GroupsOfSmallInputs) {
  struct Case {
    std::string input;
    Strings groups;
    const char* why;
  };
  // The lines hello and h end up in no group. The lines "lgx 2" and "  ly 4 x" fill their slots
  // but add nothing to the key, which stays 0 and 300. A cn line is placed by the length of its
  // first token: cn12 has four bytes and goes to slot 4, cn123 has five and goes to slot 5. A
  // later line for the same slot replaces the earlier one.
  const Case cases[] = {
      {"", {"100 | |"}, "an empty file gives one empty group"},
      {Crlf({"lg 1", "ly 2", "cn1 x"}), {"100 | |"}, "attribute lines alone commit nothing"},
      {Crlf({"a", "b", "lg 1", "c"}), {"100 | | [a] [b]", "100 | 0:lg 1 | [c]"}, "body lines before attributes"},
      {Crlf({"", "   ", "lg 3", "  ly 4 x", "z"}),
       {"100 | | [] [   ]", "300 | 0:lg 3 1:  ly 4 x | [z]"},
       "empty and blank lines are body lines; leading blanks stay in stored lines"},
      {Crlf({"lgx 2", "msgs", "#x", "hello", "h", "b"}),
       {"0 | 0:lgx 2 9:msgs | [b]", "100 | |"},
       "longer first tokens match their tag; the first reset line is only remembered"},
      {Crlf({"LG 1", "Ly 2", "MSG", "l", "ms", "c"}),
       {"100 | | [LG 1] [Ly 2] [MSG] [l] [ms] [c]"},
       "case matters, and tokens shorter than a tag are body lines"},
      {Crlf({"cn 1", "cn1", "cn12 a", "cn123", "cnabc", "x"}),
       {"0 | 4:cn12 a 5:cnabc | [x]", "100 | |"},
       "the cn boundary between slots 4 and 5"},
      {Crlf({"#", "a", "#", "b", "#", "c"}),
       {"0 | | [b]", "0 | | [c]", "100 | | [a]"},
       "every reset line after the first starts a new group"},
      {Crlf({"msg 1", "msg 2", "a", "b"}), {"0 | 9:msg 2 | [a] [b]", "100 | |"}, "two message lines, one group"},
      {Crlf({"#", "lg 1", "msg", "a", "ly 5", "b", "msz", "c", "#", "d"}),
       {"100 | |", "100 | 0:lg 1 1:ly 5 9:msg | [a] [b]", "105 | 0:lg 1 1:ly 5 9:msz | [c]", "105 | 0:lg 1 1:ly 5 | [d]"},
       "message blocks: refreshed attributes, a new block per message line, the reset ends it"},
      {Crlf({"lg 1", "lg 2", "a"}), {"100 | |", "200 | 0:lg 2 | [a]"}, "the same tag twice commits once"},
      {Crlf({"lg 1", "msg", "a", "#", "b"}), {"100 | |", "100 | 0:lg 1 9:msg | [a] [b]"},
       "the first reset line of the input does not end a message block"},
      {"lg 1\nx\r\ny\rz\nlast", {"100 | |", "100 | 0:lg 1 | [x] [y\rz] [last]"}, "line ends"},
      {"lg 1\nx\n\x1Alg 2\ny\n", {"100 | |", "100 | 0:lg 1 | [x]"}, "0x1A ends the input"},
      {Crlf({"lg 1", "\x82\xa0 lg", "a\x81\x40" "b"}),
       {"100 | |", "100 | 0:lg 1 | [\x82\xa0 lg] [a\x81\x40" "b]"},
       "Shift_JIS lines are body lines, stored unchanged"},
  };
  for (const Case& c : cases) {
    ReadRun run(c.input);
    EXPECT_EQ(Describe(run.state.m_groups), c.groups) << c.why;
  }
}

TEST(ReadInputTest, FirstAndLatestLines) {
  ReadRun run(Crlf({"lg 1", "lg 2", "cn1 a", "#", "msg x", "#", "lw 9"}));
  // A slot keeps the first line it ever got: the # came before msg x, so slot 9 holds #.
  EXPECT_EQ(Slots(run.state.m_strFirst), "0:lg 1 4:cn1 a 8:lw 9 9:# ");
  // The second # ends the message block and empties slot 9, so msg x is gone here.
  EXPECT_EQ(Slots(run.state.m_strLatest), "0:lg 2 4:cn1 a 8:lw 9 ");
}

TEST(ReadInputTest, LongLinesAndZeroBytesAreKeptWhole) {
  const std::string huge(300000, 'q');
  const std::string zero("a\0 b", 4);
  ReadRun run("lg " + huge + "\r\n" + huge + "\r\n" + zero + "\r\n");
  // An ASSERT, because the lines below index into the list.
  ASSERT_EQ(run.state.m_groups.size(), 2u);
  const CLineGroup& group = run.state.m_groups[0];  // key 0 sorts before the first group's 100
  EXPECT_EQ(std::as_const(group.m_strAttr)[0].View(), "lg " + huge);
  ASSERT_EQ(group.GetLineCount(), 2);
  EXPECT_EQ(group.GetLine(0).View(), huge);
  EXPECT_EQ(group.GetLine(1).View(), zero);
}

TEST(ReadInputTest, MissingInputIsReportedOnceAndNothingIsRead) {
  TempFolder folder;
  RecordedReports reports;
  Go1 converter;
  EXPECT_FALSE(converter.ReadInput(reports));
  EXPECT_EQ(reports.m_files, Strings{"temp.txt"});
  // "ファイルがありません" (the file does not exist) in code page 932.
  EXPECT_EQ(reports.m_texts, Strings{"\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1"});
  const Go1::CStateForTest state = converter.StateForTest();
  // Not even the single empty group that an empty file gives.
  EXPECT_TRUE(state.m_groups.empty());
  EXPECT_EQ(state.m_current.m_nKey, 100);
  EXPECT_EQ(Slots(state.m_strFirst), "");
}
