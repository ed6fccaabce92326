// Bulk memory on Windows: a large block grows in place within the room it
// reserved, gives its pages back as it shrinks and as it is freed, and is
// copied whole into a new reservation when it outgrows its room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "framework/core/bulk_memory.h"
#include "framework/core/win32/windows_api.h"

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// What the system holds at p: MEM_COMMIT, MEM_RESERVE or MEM_FREE.
DWORD PageState(const void* p) {
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(p, &info, sizeof info) == sizeof info ? info.State : 0;
}

// A byte for each position, never zero, so that a kept byte cannot pass for a zeroed one.
char PatternAt(std::size_t nIndex) { return static_cast<char>(1 + nIndex % 251); }

bool HoldsPattern(const char* p, std::size_t nBytes) {
  for (std::size_t i = 0; i < nBytes; ++i)
    if (p[i] != PatternAt(i))
      return false;
  return true;
}

}  // namespace

TEST(BulkMemoryWin32Test, ALargeBlockGrowsInItsRoomInPlaceAndIsCopiedWhenItOutgrowsIt) {
  const struct {
    std::size_t nBytes;  // the size the block is given
    bool bInPlace;       // whether it stays where it was
    const char* why;
  } steps[] = {
      {9 * kMiB + 5, true, "grows within the room it reserved, 16 times its first size"},
      {100 * kKiB + 3, true, "shrinks in place"},
      {16 * kMiB, true, "grows again, to the end of its room"},
      {16 * kMiB + 1, false, "outgrows its room by a byte"},
      {40 * kMiB + 7, true, "grows within the room of its new place"},
  };
  std::size_t nSize = 1 * kMiB;
  char* p = static_cast<char*>(AllocateBulk(nSize));
  std::generate(p, p + nSize, [i = std::size_t(0)]() mutable { return PatternAt(i++); });
  for (const auto& step : steps) {
    char* pThen = static_cast<char*>(ReallocateBulk(p, nSize, step.nBytes));
    EXPECT_EQ(pThen == p, step.bInPlace) << step.why;
    if (!step.bInPlace) {
      EXPECT_EQ(PageState(p), static_cast<DWORD>(MEM_FREE)) << "the old place is given back: " << step.why;
    }
    const std::size_t nKept = std::min(nSize, step.nBytes);
    EXPECT_TRUE(HoldsPattern(pThen, nKept)) << step.why;
    EXPECT_TRUE(std::all_of(pThen + nKept, pThen + step.nBytes, [](char c) { return c == 0; })) << step.why;
    if (step.nBytes < nSize) {
      // Whole pages past the new end go back to the system; the room stays.
      EXPECT_EQ(PageState(pThen + step.nBytes + 4 * kKiB), static_cast<DWORD>(MEM_RESERVE)) << step.why;
    }
    std::generate(pThen, pThen + step.nBytes, [i = std::size_t(0)]() mutable { return PatternAt(i++); });
    p = pThen;
    nSize = step.nBytes;
  }
  FreeBulk(p, nSize);
  EXPECT_EQ(PageState(p), static_cast<DWORD>(MEM_FREE));
}
