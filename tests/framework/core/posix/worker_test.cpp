// The processors of a run on Linux: the calling thread's affinity.
#include "framework/core/worker.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

TEST(WorkerTest, UsableProcessorsFollowsTheAffinity) {
  // Asked on a thread of its own, so that the test's own affinity stays.
  unsigned nPinned = 0;
  std::thread probe([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    if (::sched_setaffinity(0, sizeof one, &one) == 0)
      nPinned = UsableProcessors();
  });
  probe.join();
  EXPECT_EQ(nPinned, 1u);
  EXPECT_GE(UsableProcessors(), 1u);
}
