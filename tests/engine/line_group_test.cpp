/*
 * Checks CLineGroup, which bundles a key, attribute lines by slot and a list of body lines,
 * together with the CAttrLines type that holds the attributes. Copies may share storage
 * underneath, so the tests change one copy and then read both, to show that each still behaves as
 * a separate value. LinesOf and GroupWith translate between groups and plain strings for the
 * comparisons, and GetText is checked for the exact bytes with their line ends.
 */
#include "engine/line_group.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const CLineGroup& group) {
  std::vector<std::string> lines;
  for (std::int64_t i = 0; i < group.GetLineCount(); ++i)
    lines.emplace_back(group.GetLine(i).View());
  return lines;
}

// The lines come in as C strings, which end at their first zero byte, so a line that contains one
// has to be added separately from a std::string.
CLineGroup GroupWith(std::int32_t nKey, std::initializer_list<const char*> lines) {
  CLineGroup group;
  group.m_nKey = nKey;
  for (const char* line : lines)
    group.AddLine(CString(line));
  return group;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(CLineGroupTest, NewGroupIsEmpty) {
  CLineGroup group;
  EXPECT_EQ(group.GetLineCount(), 0);
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    EXPECT_TRUE(group.m_strAttr[nSlot].IsEmpty());
  EXPECT_TRUE(group.m_lines.GetText().empty());
}

TEST(CLineGroupTest, LinesAreKeptWholeAndInOrder) {
  // The explicit length 3 keeps the zero byte; without it the string would stop after the "a".
  const std::string withZero("a\0b", 3);
  CLineGroup group = GroupWith(1, {"0 0 10 10", "", "x\ry"});
  group.AddLine(CString(withZero));
  EXPECT_EQ(LinesOf(group), (Lines{"0 0 10 10", "", "x\ry", withZero}));
  // A CR LF follows each line in the text, so the empty second line shows up as two line ends in a
  // row, while the CR inside x\ry stays as data.
  EXPECT_EQ(group.m_lines.GetText(), "0 0 10 10\r\n\r\nx\ry\r\n" + withZero + "\r\n");
  EXPECT_EQ(group.GetLine(2), "x\ry");  // out of order reads work too
  EXPECT_EQ(group.GetLine(0), "0 0 10 10");
}

TEST(CLineGroupTest, CopiesAreIndependent) {
  CLineGroup source = GroupWith(5, {"a", "b"});
  source.m_strAttr.Set(0, "lg 1");
  CLineGroup copy = source;
  copy.AddLine(CString("c"));
  copy.m_strAttr.Set(0, "lg 2");
  EXPECT_EQ(LinesOf(source), (Lines{"a", "b"}));
  EXPECT_EQ(source.m_strAttr[0], "lg 1");
  // The source goes on after the copy has added to the shared store.
  source.AddLine(CString("d"));
  EXPECT_EQ(LinesOf(source), (Lines{"a", "b", "d"}));
  EXPECT_EQ(LinesOf(copy), (Lines{"a", "b", "c"}));
  copy.AddLine(CString("e"));
  EXPECT_EQ(LinesOf(copy), (Lines{"a", "b", "c", "e"}));
  EXPECT_EQ(LinesOf(source), (Lines{"a", "b", "d"}));
}

TEST(CLineGroupTest, AssignmentReplacesEverything) {
  // The target starts with more lines than the source and with slot 3 filled, so leftovers of
  // either would show after the assignment.
  CLineGroup target = GroupWith(9, {"1", "2", "3", "4", "5"});
  target.m_strAttr.Set(3, "lc 9");
  CLineGroup source = GroupWith(7, {"x", "y", "z"});
  source.m_strAttr.Set(0, "lg 7");
  target = source;
  EXPECT_EQ(LinesOf(target), (Lines{"x", "y", "z"}));
  EXPECT_EQ(target.m_nKey, 7);
  EXPECT_EQ(target.m_strAttr[0], "lg 7");
  EXPECT_TRUE(target.m_strAttr[3].IsEmpty());
  // Going through a reference makes this a self-assignment, which must not drop the lines before
  // they are read.
  const CLineGroup& same = target;
  target = same;
  EXPECT_EQ(LinesOf(target), (Lines{"x", "y", "z"}));
}

TEST(CLineGroupTest, ClearLinesKeepsKeyAndAttributes) {
  CLineGroup group = GroupWith(42, {"a", "b"});
  group.m_strAttr.Set(8, "lw 3");
  // The copy is taken before ClearLines, so it has to keep a and b even while the group fills its
  // list again from the start.
  CLineGroup copy = group;
  group.ClearLines();
  EXPECT_EQ(group.GetLineCount(), 0);
  EXPECT_EQ(group.m_nKey, 42);
  EXPECT_EQ(group.m_strAttr[8], "lw 3");
  group.AddLine(CString("c"));
  EXPECT_EQ(LinesOf(group), (Lines{"c"}));
  EXPECT_EQ(LinesOf(copy), (Lines{"a", "b"}));
}

TEST(CLineGroupTest, OrderedByKeyAlone) {
  struct Case {
    std::int32_t a, b;
    bool less;
  } const cases[] = {{5, 5, false}, {-1, 0, true}, {0, -1, false}, {100, 1515, true}, {INT32_MIN, INT32_MAX, true}};
  // A comparison by subtraction would fail the last case: INT32_MIN minus INT32_MAX wraps to 1,
  // which looks greater.
  for (const auto& c : cases)
    EXPECT_EQ(GroupWith(c.a, {"z"}) < GroupWith(c.b, {}), c.less) << c.a << " < " << c.b;
}

TEST(CLineGroupTest, MovedGroupsCarryTheirLines) {
  CLineGroup a = GroupWith(1, {"a"});
  CLineGroup b = std::move(a);
  EXPECT_EQ(LinesOf(b), (Lines{"a"}));
  b.AddLine(CString("b"));
  EXPECT_EQ(LinesOf(b), (Lines{"a", "b"}));
}

TEST(CAttrLinesTest, ValuesStayIndependentWhileSharingTheirTable) {
  CAttrLines a;
  a.Set(0, "lg 1");
  a.Set(9, "msg");
  CAttrLines b = a;
  b.Set(0, "lg 2");
  EXPECT_EQ(a[0], "lg 1");
  EXPECT_EQ(b[0], "lg 2");
  EXPECT_EQ(b[9], "msg");
  EXPECT_FALSE(a == b);
  b.Set(0, CString("lg 1"));  // an equal line from another buffer
  EXPECT_TRUE(a == b);
  b.Set(9, CString());
  EXPECT_TRUE(b[9].IsEmpty());
  CAttrLines c;  // a separate table: compared by text
  c.Set(0, "lg 1");
  c.Set(9, "msg");
  EXPECT_TRUE(a == c);
  // Entries without an initializer are empty strings, so Assign has to clear slot 9, which held
  // msg until now.
  CString lines[kSlotCount] = {"lg 5", "", "", "lc 2"};
  c.Assign(lines);
  EXPECT_EQ(c[0], "lg 5");
  EXPECT_EQ(c[3], "lc 2");
  EXPECT_TRUE(c[9].IsEmpty());
  EXPECT_EQ(a[0], "lg 1");
}

TEST(CAttrLinesTest, RepeatedLinesShareOneBuffer) {
  CAttrLines lines;
  // The first result is kept so that later ones can be compared with it by buffer; comparing text
  // would also pass for separate copies.
  CString first = lines.SharedLine(0, "lg 1");
  EXPECT_TRUE(lines.SharedLine(0, "lg 1").SharesBufferWith(first));
  EXPECT_EQ(lines.SharedLine(1, "ly 2"), "ly 2");
  EXPECT_TRUE(lines.SharedLine(0, "lg 1").SharesBufferWith(first));  // also after another line
  EXPECT_TRUE(lines.SharedLine(0, "").IsEmpty());
}
