// Bulk memory: blocks that start zeroed at every size, resizing that keeps
// the bytes that fit, large blocks, failures, and freeing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>

#include "framework/core/bulk_memory.h"
#include "framework/core/exceptions.h"

namespace {

// Under the sanitizers every block comes from their heap, which keeps freed
// memory in quarantine and ends the process on an impossible size.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

bool AllZero(const char* p, std::size_t nBytes) {
  return std::all_of(p, p + nBytes, [](char c) { return c == 0; });
}

// A byte for each position, never zero, so that a kept byte cannot pass for a zeroed one.
char PatternAt(std::size_t nIndex) { return static_cast<char>(1 + nIndex % 251); }

void FillPattern(char* p, std::size_t nBytes) {
  for (std::size_t i = 0; i < nBytes; ++i)
    p[i] = PatternAt(i);
}

bool HoldsPattern(const char* p, std::size_t nBytes) {
  for (std::size_t i = 0; i < nBytes; ++i)
    if (p[i] != PatternAt(i))
      return false;
  return true;
}

// The address space this process has mapped, in KiB.
long MappedKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0)
      return std::stol(line.substr(7));
  return -1;
}

}  // namespace

TEST(BulkMemoryTest, EveryBlockStartsZeroedEvenWhereAFreedOneLay) {
  const std::size_t sizes[] = {1,        4095,           64 * kKiB - 1, 64 * kKiB,         64 * kKiB + 1,
                               2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 8 * kMiB + 3};
  for (std::size_t nBytes : sizes) {
    // The second block of a size often takes the place of the first, which was written all over.
    for (int nRound = 0; nRound < 2; ++nRound) {
      char* p = static_cast<char*>(AllocateBulk(nBytes));
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(AllZero(p, nBytes)) << nBytes << " bytes, round " << nRound;
      std::fill(p, p + nBytes, '\xa5');
      FreeBulk(p, nBytes);
    }
  }
}

TEST(BulkMemoryTest, ResizingKeepsTheBytesThatFitAndZeroesTheNewOnes) {
  const struct {
    std::size_t from;
    std::size_t to;
    const char* why;
  } cases[] = {
      {100, 5000, "a small block grows"},
      {5000, 100, "a small block shrinks"},
      {1000, 200 * kKiB + 7, "a small block becomes a large one"},
      {200 * kKiB + 7, 1000, "a large block becomes a small one"},
      {200 * kKiB + 7, 3 * kMiB + 5, "a large block grows past a huge page"},
      {3 * kMiB + 5, 70 * kKiB + 9, "a large block shrinks"},
      {64 * kKiB - 1, 64 * kKiB + 1, "by two bytes across a size where the kind of block may change"},
  };
  for (const auto& c : cases) {
    char* p = static_cast<char*>(AllocateBulk(c.from));
    FillPattern(p, c.from);
    p = static_cast<char*>(ReallocateBulk(p, c.from, c.to));
    ASSERT_NE(p, nullptr) << c.why;
    EXPECT_TRUE(HoldsPattern(p, std::min(c.from, c.to))) << c.why;
    if (c.to > c.from) {
      EXPECT_TRUE(AllZero(p + c.from, c.to - c.from)) << c.why;
    }
    FreeBulk(p, c.to);
  }
}

// The bytes a large block gives up by shrinking stay in its last page; when
// it grows again they must read as zero like all the new ones.
TEST(BulkMemoryTest, ABlockThatShrankAndGrowsAgainGainsZeroes) {
  for (std::size_t nLarge : {100000 * std::size_t(1), 3 * kMiB + 5}) {
    const std::size_t nSmall = nLarge * 7 / 10;
    char* p = static_cast<char*>(AllocateBulk(nLarge));
    FillPattern(p, nLarge);
    p = static_cast<char*>(ReallocateBulk(p, nLarge, nSmall));
    p = static_cast<char*>(ReallocateBulk(p, nSmall, nLarge));
    EXPECT_TRUE(HoldsPattern(p, nSmall)) << nLarge;
    EXPECT_TRUE(AllZero(p + nSmall, nLarge - nSmall)) << nLarge;
    FreeBulk(p, nLarge);
  }
}

TEST(BulkMemoryTest, ALargeBlockKeepsEveryByteAsItGrows) {
  const std::size_t nFirst = 48 * kMiB + 11;
  const std::size_t nThen = 96 * kMiB + 13;
  char* p = static_cast<char*>(AllocateBulk(nFirst));
  FillPattern(p, nFirst);
  p = static_cast<char*>(ReallocateBulk(p, nFirst, nThen));
  EXPECT_TRUE(HoldsPattern(p, nFirst));
  EXPECT_TRUE(AllZero(p + nFirst, nThen - nFirst));
  p[nThen - 1] = 'z';  // the last byte is there to write
  FreeBulk(p, nThen);
}

TEST(BulkMemoryTest, ASizeNoMemoryCanHoldThrowsAndAFailedResizeKeepsTheBlock) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers end the process on an impossible size";
  constexpr std::size_t kImpossible = std::size_t(1) << 62;
  EXPECT_THROW(AllocateBulk(kImpossible), CMemoryException);
  for (std::size_t nBytes : {std::size_t(1000), 200 * kKiB + 7}) {
    CBulkBuffer buffer;
    buffer.Resize(nBytes);
    FillPattern(buffer.Data(), nBytes);
    EXPECT_THROW(buffer.Resize(kImpossible), CMemoryException) << nBytes;
    EXPECT_EQ(buffer.Size(), nBytes);
    EXPECT_TRUE(HoldsPattern(buffer.Data(), nBytes)) << nBytes;
  }
}

TEST(BulkMemoryTest, FreeingGivesTheAddressSpaceBack) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers keep freed memory in quarantine";
  const long nBefore = MappedKiB();
  for (std::size_t i = 0; i < 64; ++i) {
    for (std::size_t nBytes : {200 * kKiB, 2 * kMiB + 4 * kKiB * i, 3 * kMiB}) {
      char* p = static_cast<char*>(AllocateBulk(nBytes));
      p[0] = p[nBytes - 1] = 1;
      FreeBulk(p, nBytes);
    }
  }
  // Kept, the blocks would hold more than 300 MiB.
  EXPECT_LT(MappedKiB() - nBefore, 4 * 1024L);
}

// A block of a huge page or more is mapped with room to align it, and the
// room is trimmed off: also past a size that ends inside a page.
TEST(BulkMemoryTest, FreeingGivesTheAddressSpaceOfAnySizeBack) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers keep freed memory in quarantine";
  const long nBefore = MappedKiB();
  for (std::size_t i = 0; i < 64; ++i) {
    const std::size_t nBytes = 2 * kMiB + 4 * kKiB * i + 1;
    FreeBulk(AllocateBulk(nBytes), nBytes);
  }
  EXPECT_LT(MappedKiB() - nBefore, 4 * 1024L);
}

TEST(BulkMemoryTest, ABufferOwnsOneBlockThatMovesWithIt) {
  CBulkBuffer buffer;
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 0u);
  buffer.Resize(5000);
  ASSERT_EQ(buffer.Size(), 5000u);
  EXPECT_TRUE(AllZero(buffer.Data(), 5000));
  FillPattern(buffer.Data(), 5000);

  CBulkBuffer moved(std::move(buffer));
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_EQ(moved.Size(), 5000u);
  EXPECT_TRUE(HoldsPattern(moved.Data(), 5000));

  // The block it held before is freed (the leak checker of a sanitized build sees it).
  CBulkBuffer other;
  other.Resize(300 * kKiB);
  other = std::move(moved);
  EXPECT_EQ(moved.Data(), nullptr);
  EXPECT_EQ(other.Size(), 5000u);
  EXPECT_TRUE(HoldsPattern(other.Data(), 5000));
}

TEST(BulkMemoryTest, AnArrayKeepsItsValuesInOrderAsItGrowsAndItsMemoryWhenCleared) {
  // 24 MB of values: from the first small block through mapped ones.
  constexpr std::size_t kCount = 3000000;
  auto valueAt = [](std::size_t i) { return std::uint64_t(i) * 2654435761u + 1; };
  CBulkArray<std::uint64_t> values;
  EXPECT_TRUE(values.empty());
  for (std::size_t i = 0; i < kCount; ++i)
    values.push_back(valueAt(i));
  ASSERT_EQ(values.size(), kCount);
  EXPECT_EQ(static_cast<std::size_t>(values.end() - values.begin()), kCount);
  std::size_t nWrong = 0;
  for (std::size_t i = 0; i < kCount; ++i)
    nWrong += values[i] != valueAt(i);
  EXPECT_EQ(nWrong, 0u);
  EXPECT_EQ(values[values.size() - 1], valueAt(kCount - 1));

  const std::uint64_t* pBlock = values.data();
  values.clear();
  EXPECT_TRUE(values.empty());
  values.push_back(7);
  EXPECT_EQ(values.data(), pBlock) << "the memory stays for the next values";
  EXPECT_EQ(values[0], 7u);
}
