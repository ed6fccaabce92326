// The processors of a run on Windows: the process's affinity mask.
#include "framework/core/worker.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "framework/core/win32/windows_api.h"

TEST(WorkerWin32Test, UsableProcessorsFollowsTheProcessAffinityMask) {
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
  if (processMask == 0)
    GTEST_SKIP() << "the process runs in several processor groups: it has no single mask";
  const DWORD_PTR lowest = processMask & (~processMask + 1);
  const DWORD_PTR lowestTwo = lowest | ((processMask & ~lowest) & (~(processMask & ~lowest) + 1));
  // Each mask a part of the process's own, so that the system takes it.
  const std::vector<DWORD_PTR> masks = {lowest, lowestTwo, processMask};
  std::vector<unsigned> counts;
  for (DWORD_PTR mask : masks)
    counts.push_back(SetProcessAffinityMask(GetCurrentProcess(), mask) ? UsableProcessors() : 0);
  SetProcessAffinityMask(GetCurrentProcess(), processMask);
  for (std::size_t i = 0; i < masks.size(); ++i)
    EXPECT_EQ(counts[i], static_cast<unsigned>(std::popcount(masks[i]))) << "mask " << masks[i];
}
