#include <gtest/gtest.h>

#include <string>

#include "engine/go1.h"

namespace {

std::int32_t KeyFor(const char* slot0, const char* slot1) {
  Go1 converter;
  const Go1::CStateForTest state = converter.StateForTest();
  if (slot0)
    state.m_strLatest[0] = CString(slot0);
  if (slot1)
    state.m_strLatest[1] = CString(slot1);
  converter.CommitGroup();
  return state.m_current.m_nKey;
}

}  // namespace

TEST(CommitGroupTest, KeysFromTheSlot0AndSlot1Lines) {
  struct Case {
    const char* slot0;
    const char* slot1;
    std::int32_t key;
  } const cases[] = {
      {"lg1", "ly0", 100},
      {"lg1", "lya", 110},
      {"lgf", "lyf", 1515},
      {"lg15", "lyf", 1515},
      {nullptr, nullptr, 0},
      {"lg-1", "ly5", -95},
      {"lg1", "ly150", 250},
      {"lg30000000", "ly0", static_cast<std::int32_t>(3000000000u)},  // the product wraps
      {"lg 2", "ly 5", 205},
      {" lg 2", "ly 5", 5},          // the first two bytes are dropped whatever they are
      {"lg", "ly", 0},               // tag alone
      {"lgx 3", "ly", 0},
      {"l", "y", 0},                 // lines shorter than a tag read as empty text
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyFor(c.slot0, c.slot1), c.key) << (c.slot0 ? c.slot0 : "-") << " " << (c.slot1 ? c.slot1 : "-");
}

TEST(CommitGroupTest, AppendsTheCurrentGroupAndStartsTheNext) {
  Go1 converter;
  const Go1::CStateForTest state = converter.StateForTest();
  state.m_current.m_nKey = 100;
  state.m_current.AddLine(CString("before"));
  state.m_strLatest[0] = "lg 2";
  state.m_strLatest[9] = "msg";
  converter.CommitGroup();

  ASSERT_EQ(state.m_groups.size(), 1u);
  const CLineGroup& first = state.m_groups[0];
  EXPECT_EQ(first.m_nKey, 100);
  EXPECT_EQ(first.GetLineCount(), 1);
  EXPECT_TRUE(first.m_strAttr[0].IsEmpty());

  const CLineGroup& current = state.m_current;
  EXPECT_EQ(current.GetLineCount(), 0);
  EXPECT_EQ(current.m_nKey, 200);
  EXPECT_EQ(current.m_strAttr[0], "lg 2");
  EXPECT_EQ(current.m_strAttr[9], "msg");

  // Later changes of the latest lines do not reach the current group.
  state.m_strLatest[0] = "lg 3";
  EXPECT_EQ(state.m_current.m_strAttr[0], "lg 2");

  // A second commit without body lines appends an empty group with the key of the first commit.
  converter.CommitGroup();
  ASSERT_EQ(state.m_groups.size(), 2u);
  EXPECT_EQ(state.m_groups[1].GetLineCount(), 0);
  EXPECT_EQ(state.m_groups[1].m_nKey, 200);
  EXPECT_EQ(state.m_current.m_nKey, 300);
  EXPECT_EQ(state.m_groups[0].GetLine(0), "before");
}
