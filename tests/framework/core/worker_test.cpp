/*
 * Checks that CWorker's work is finished once Join or the destructor returns, and that an
 * exception from the work leaves through Join once, but never through the destructor.
 */
#include "framework/core/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

TEST(WorkerTest, JoinWaitsForTheWorkAndThrowsWhatItThrew) {
  CWorker worker;
  std::atomic<int> runs{0};
  ASSERT_TRUE(worker.Start([&] { ++runs; }));
  worker.Join();
  EXPECT_EQ(runs.load(), 1);

  // The same worker runs a second work; a failure reaches the joiner once.
  ASSERT_TRUE(worker.Start([] { throw std::runtime_error("half failed"); }));
  EXPECT_THROW(worker.Join(), std::runtime_error);
  EXPECT_NO_THROW(worker.Join());
}

TEST(WorkerTest, AWorkerLeftRunningIsJoinedAndItsFailureDropped) {
  std::atomic<bool> ended{false};
  {
    CWorker worker;
    ASSERT_TRUE(worker.Start([&] {
      // Keeps the work running while the destructor begins; one that did not wait would most
      // likely find ended still false.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ended = true;
      throw std::runtime_error("nobody asks");
    }));
  }
  EXPECT_TRUE(ended.load());
}
