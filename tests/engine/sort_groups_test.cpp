/*
 * Pins down the exact order that ArrangeByKey gives a list of keys, equal keys included, since
 * equal keys do not always stay in input order. The same keys go through ArrangeByKey with
 * different budgets and through ArrangeByKeyOnTwoThreads, and the results must match hand-written
 * lists and plain_order::Order. The last test goes one level up and checks that SortGroups carries
 * the contents of a group along with its key.
 */
#include "engine/sort_groups.h"
#include "engine/group_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/plain_order.h"

namespace {

// Positions (1-based, as G1, G2, ...) of the keys after ordering.
// nBudget 1: arranged on two threads.
std::vector<std::size_t> Arranged(const std::vector<std::int32_t>& keys, std::uint64_t nBudget = UINT64_MAX) {
  std::vector<CSortEntry> entries;
  for (std::size_t i = 0; i < keys.size(); ++i)
    entries.push_back({keys[i], static_cast<std::uint32_t>(i)});
  // The value 1 selects the other function, so ArrangeByKey itself does not run here with a budget
  // of 1.
  if (nBudget == 1)
    ArrangeByKeyOnTwoThreads(entries.data(), entries.data() + entries.size());
  else
    ArrangeByKey(entries.data(), entries.data() + entries.size(), nBudget);
  // Equal keys can be told apart only by the index stored with them. Keys {3, 1} become the
  // entries (3, 0) and (1, 1), sort to (1, 1), (3, 0), and give {2, 1}.
  std::vector<std::size_t> names;
  for (const CSortEntry& e : entries)
    names.push_back(e.m_nIndex + 1);
  return names;
}

std::vector<std::size_t> Names(std::size_t from, std::size_t to) {  // from..to, either direction
  std::vector<std::size_t> names;
  // The end is tested after the push, so both ends are included and equal ends give one name.
  // Names(3, 1) gives 3, 2, 1.
  for (std::size_t i = from;; from < to ? ++i : --i) {
    names.push_back(i);
    if (i == to)
      break;
  }
  return names;
}

std::vector<std::size_t> Join(std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::int32_t> Alternating(std::size_t n, std::int32_t odd, std::int32_t even) {
  std::vector<std::int32_t> keys;
  // Counting from 1 gives the first key the odd value: Alternating(18, 1, 0) is 1, 0, 1, 0 and so
  // on, so the nine even positions hold the smaller key and must come first.
  for (std::size_t i = 1; i <= n; ++i)
    keys.push_back(i % 2 ? odd : even);
  return keys;
}

std::vector<std::size_t> ZeroBased(const std::vector<std::size_t>& names) {
  std::vector<std::size_t> order;
  for (std::size_t name : names)
    order.push_back(name - 1);
  return order;
}

}  // namespace

TEST(ArrangeByKeyTest, WorkedExamples) {
  struct Case {
    std::vector<std::int32_t> keys;
    std::vector<std::size_t> names;
    const char* why;
  };
  const std::vector<std::int32_t> equal(40, 7);
  const Case cases[] = {
      {{}, {}, "no groups"},
      {{4}, {1}, "one group"},
      {{3, 1, 3, 2, 1}, {2, 5, 4, 1, 3}, "insertion keeps equal keys in input order"},
      {std::vector<std::int32_t>(16, 7), Names(1, 16), "sixteen equal keys stay"},
      {std::vector<std::int32_t>(17, 7), Names(17, 1), "seventeen equal keys reverse"},
      {std::vector<std::int32_t>(32, 7), Names(32, 1), "up to 32 equal keys reverse"},
      {std::vector<std::int32_t>(33, 7), Join(Names(33, 18), Names(1, 17)), "33 equal keys"},
      {std::vector<std::int32_t>(34, 7), Join(Names(18, 34), Names(1, 17)), "34 equal keys"},
      {Alternating(18, 1, 0),
       {18, 16, 14, 12, 10, 8, 6, 4, 2, 7, 9, 5, 11, 13, 3, 15, 17, 1},
       "eighteen alternating keys"},
      {Alternating(20, 2, 1),
       {20, 2, 4, 18, 6, 8, 16, 10, 12, 14, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1},
       "twenty alternating keys"},
      {{0, -1}, {2, 1}, "keys are signed"},
      {{INT32_MAX, INT32_MIN, 0}, {2, 3, 1}, "extreme keys"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Arranged(c.keys), c.names) << c.why;
    EXPECT_EQ(Arranged(c.keys, 0), c.names) << c.why << " (with the tree from the start)";
    EXPECT_EQ(Arranged(c.keys, 1), c.names) << c.why << " (on two threads)";
    EXPECT_EQ(plain_order::Order(c.keys), ZeroBased(c.names)) << c.why << " (plain transcription)";
  }
  for (std::size_t n = 17; n <= 32; ++n)
    EXPECT_EQ(Arranged(std::vector<std::int32_t>(n, 1)), Names(n, 1)) << n;
}

TEST(ArrangeByKeyTest, SameArrangementAsThePlainProcedureOnManySequences) {
  // The fixed seed gives the same sequences on every run, so a round number in a failure message
  // is enough to find its keys again.
  std::mt19937 random(2024);
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = random() % 3000;
    const std::int32_t range = std::int32_t(1) << (random() % 20);  // few to many distinct keys
    std::vector<std::int32_t> keys(n);
    // The remainder is taken unsigned and then shifted down, so about half of the keys are
    // negative: a range of 8 gives -4 to 3, and a range of 1 gives only zeros.
    for (auto& key : keys)
      key = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(range)) - range / 2;
    if (round % 5 == 0)
      std::sort(keys.begin(), keys.end());
    // Rounds divisible by both 5 and 7, such as 35, are sorted first and then reversed, which
    // gives descending keys.
    if (round % 7 == 0)
      std::reverse(keys.begin(), keys.end());
    const std::vector<std::size_t> expected = plain_order::Order(keys);
    std::vector<std::size_t> plain = Arranged(keys), tree = Arranged(keys, 0), mixed = Arranged(keys, n),
                             twoThreads = Arranged(keys, 1);
    ASSERT_EQ(ZeroBased(plain), expected) << "round " << round;
    ASSERT_EQ(ZeroBased(twoThreads), expected) << "round " << round;
    ASSERT_EQ(ZeroBased(tree), expected) << "round " << round;
    ASSERT_EQ(ZeroBased(mixed), expected) << "round " << round;
  }
}

TEST(SortGroupsTest, MovesWholeGroups) {
  CGroupList groups;
  const std::int32_t keys[] = {205, 100, 105, 105, 107};
  for (std::size_t i = 0; i < 5; ++i) {
    CLineGroup group;
    group.m_nKey = keys[i];
    // The attribute line and the body line both carry the input position, so a key moved without
    // its contents would show.
    group.m_strAttr.Set(0, CString("lg " + std::to_string(i)));
    group.AddLine(CString("x " + std::to_string(i)));
    groups.push_back(group);
  }
  SortGroups(groups);
  const std::size_t order[] = {1, 2, 3, 4, 0};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(groups[i].m_nKey, keys[order[i]]);
    EXPECT_EQ(groups[i].m_strAttr[0].View(), "lg " + std::to_string(order[i]));
    EXPECT_EQ(groups[i].GetLine(0).View(), "x " + std::to_string(order[i]));
  }
}
