/*
 * Checks that a set of slot numbers packed into one 64-bit value unpacks to the same numbers. A
 * value has meaning only to the CAttrPacking that packed it, so each test keeps one object for its
 * Pack and Unpack calls.
 */
#include "engine/attr_packing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Numbers = std::vector<std::uint32_t>;

Numbers Unpacked(const CAttrPacking& packing, std::uint64_t nPacked) {
  CAttrPacking::Numbers numbers;
  packing.Unpack(nPacked, numbers);
  return Numbers(std::begin(numbers), std::end(numbers));
}

}  // namespace

TEST(CAttrPackingTest, EveryValueReadsBackAsPackedWhileLayoutsWiden) {
  // Numbers that grow slot by slot, as new lines come, the way an input's do:
  // the layout widens, and values packed under older layouts still read back.
  std::mt19937 random(5);
  CAttrPacking packing;
  std::vector<std::pair<std::uint64_t, Numbers>> packed;
  std::uint32_t greatest[kSlotCount] = {};
  for (int i = 0; i < 20000; ++i) {
    CAttrPacking::Numbers numbers;
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
      // Each slot's ceiling rises about once in 50 rounds, so some 400 times in 20000; slot 9
      // takes far larger steps and ends near a million.
      if (random() % 50 == 0)
        greatest[nSlot] += 1 + random() % (nSlot == 9 ? 5000 : 3);
      numbers[nSlot] = greatest[nSlot] ? static_cast<std::uint32_t>(random() % (greatest[nSlot] + 1)) : 0;
    }
    packed.emplace_back(packing.Pack(numbers), Numbers(std::begin(numbers), std::end(numbers)));
  }
  // Reading back waits until the last Pack, so early values are unpacked after the later, larger
  // numbers went in.
  for (const auto& [value, numbers] : packed)
    ASSERT_EQ(Unpacked(packing, value), numbers);
}

TEST(CAttrPackingTest, NumbersNoLayoutTakesAreKeptAside) {
  CAttrPacking packing;
  const CAttrPacking::Numbers small = {1, 2, 3, 0, 0, 0, 0, 0, 0, 4};
  // The three UINT32_MAX alone need 96 bits, more than the 64 of a packed value.
  const CAttrPacking::Numbers huge = {UINT32_MAX, UINT32_MAX, 7, 1u << 30, 5, 6, 7, 8, 9, UINT32_MAX};
  const CAttrPacking::Numbers none = {};
  // The same small numbers go in before and after the huge ones, to show that these disturb
  // neither.
  const std::uint64_t a = packing.Pack(small), b = packing.Pack(huge), c = packing.Pack(small), d = packing.Pack(none);
  EXPECT_EQ(Unpacked(packing, a), Numbers(std::begin(small), std::end(small)));
  EXPECT_EQ(Unpacked(packing, b), Numbers(std::begin(huge), std::end(huge)));
  EXPECT_EQ(Unpacked(packing, c), Numbers(std::begin(small), std::end(small)));
  EXPECT_EQ(Unpacked(packing, d), Numbers(kSlotCount, 0));
}
