/*
 * Checks CLineList, which keeps its lines either as runs, given by offset and length in a store's
 * input, or as copied text. Neighbouring runs can merge into one piece, so the tests look at the
 * piece count as well as at the text and the single lines. Lists may share a store, and the last
 * tests show that copying and clearing still leave each list its own lines.
 */
#include "engine/line_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/file.h"
#include "support/temp_folder.h"

namespace {

// A store whose input holds the bytes.
CRefPtr<CLineStore> StoreOf(const std::string& bytes) {
  // The folder and the file are gone when this returns, so the store has to keep the input
  // readable without them.
  TempFolder folder;
  folder.Write("in.txt", bytes);
  CFile file("in.txt", CFile::modeRead);
  return CLineStore::Create(CInputView(file));
}

std::vector<std::string> LinesOf(const CLineList& list) {
  std::vector<std::string> lines;
  for (std::int64_t i = 0; i < list.GetCount(); ++i)
    lines.emplace_back(list.GetAt(i).View());
  return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(CLineListTest, RunsOfTheInputAreWrittenAsTheyAreAndJoinWhereTheyMeet) {
  // By offset: a starts at 0 and b at 3, both with CR LF; c is at 6 with a LF alone at 7, and d is
  // at 8 with no line end.
  const std::string input = "a\r\nb\r\nc\nd";
  struct Case {
    std::vector<CLineRun> runs;
    std::string text;     // what the output holds of the list
    std::uint64_t pieces;
    const char* why;
  } const cases[] = {
      {{{0, 3, false}, {3, 3, false}}, "a\r\nb\r\n", 1, "runs that meet are one piece"},
      {{{6, 1, true}, {8, 1, true}}, "c\r\nd\r\n", 2, "a line without CR LF gets one and ends its piece"},
      {{{3, 3, false}, {0, 3, false}}, "b\r\na\r\n", 2, "runs out of input order stay apart"},
      {{{0, 0, false}}, "", 0, "no bytes and no line end: no line"},
      {{{0, 0, true}, {0, 3, false}}, "\r\na\r\n", 2, "no bytes with a line end: an empty line"},
  };
  for (const Case& c : cases) {
    CLineList list(StoreOf(input));
    for (const CLineRun& run : c.runs)
      list.Add(run);
    EXPECT_EQ(list.GetText(), c.text) << c.why;
    EXPECT_EQ(list.GetPieceCount(), c.pieces) << c.why;
    // The two numbers a group record keeps give the same list back.
    const CLineList packed = CLineList::FromPacked(list.GetStore(), list.PackedFirst(), list.GetPieceCount());
    // This runs for the empty list too, whose piece count is 0.
    EXPECT_EQ(packed.GetText(), c.text) << c.why;
  }
}

TEST(CLineListTest, CopiedLinesAndRunsCountAndReadAsLines) {
  CLineList list(StoreOf("x 1\r\ny\r\n"));
  list.Add(CLineRun{0, 5, false});
  // The line's own CR is data, so the text below holds two CRs before the LF. The copied line also
  // separates two runs that would meet at offset 5.
  list.Add(std::string_view("copied\r"));
  list.Add(CLineRun{5, 3, false});
  list.Add(std::string_view(""));
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(LinesOf(list), (Lines{"x 1", "copied\r", "y", ""}));
  EXPECT_EQ(list.GetText(), "x 1\r\ncopied\r\r\ny\r\n\r\n");
}

TEST(CLineListTest, CopiesOfAnotherListsLinesReadAsItsLines) {
  CLineList source(StoreOf("x 1\r\ny\nz"));
  source.Add(CLineRun{0, 5, false});
  source.Add(std::string_view("copied\r"));
  source.Add(CLineRun{5, 1, true});  // "y", which ends with a LF alone
  source.Add(CLineRun{7, 1, true});  // "z", which has no line end
  source.Add(std::string_view(""));
  CLineList copy;
  copy.Add(std::string_view("own"));
  copy.AddCopiesOf(source);
  // With different stores, the offsets of the source's runs mean nothing in the copy, so its lines
  // have to arrive by content.
  EXPECT_NE(copy.GetStore().Get(), source.GetStore().Get());
  EXPECT_EQ(LinesOf(copy), (Lines{"own", "x 1", "copied\r", "y", "z", ""}));
  EXPECT_EQ(copy.GetText(), "own\r\n" + source.GetText());
}

TEST(CLineListTest, CopiesSharingAStoreStayValues) {
  CLineList first(StoreOf("a\r\nb\r\nc\r\n"));
  first.Add(CLineRun{0, 3, false});
  first.Add(std::string_view("own"));  // two pieces: kept in the store
  CLineList second = first;
  // Only the second list takes this run, although both lists refer to the same earlier pieces.
  second.Add(CLineRun{3, 3, false});
  first.Add(CLineRun{6, 3, false});  // the store's last pieces are second's now
  EXPECT_EQ(LinesOf(first), (Lines{"a", "own", "c"}));
  EXPECT_EQ(LinesOf(second), (Lines{"a", "own", "b"}));
  // Clearing one list must leave alone the pieces that the other still uses.
  first.RemoveAll();
  EXPECT_EQ(first.GetCount(), 0);
  EXPECT_EQ(LinesOf(second), (Lines{"a", "own", "b"}));
}
