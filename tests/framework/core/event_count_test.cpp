#include "framework/core/event_count.h"

#include <gtest/gtest.h>

#include <thread>

// Two threads that take turns through the count, each waiting for the
// other's signal, many times over: a wake-up missed even once would leave
// both waiting for ever (ctest's timeout then ends the test).
TEST(EventCountTest, TwoThreadsTakingTurnsNeverMissASignal) {
  CEventCount events;
  std::atomic<int> nTurn{0};
  constexpr int kTurns = 20000;
  auto play = [&](int nParity) {
    for (int i = 0; i < kTurns; ++i) {
      for (;;) {
        const std::uint32_t seen = events.Seen();
        if (nTurn.load() % 2 == nParity)
          break;
        events.Wait(seen);
      }
      nTurn.fetch_add(1);
      events.Signal();
    }
  };
  std::thread other(play, 1);
  play(0);
  other.join();
  EXPECT_EQ(nTurn.load(), 2 * kTurns);
}

TEST(EventCountTest, AWaitForAValueAlreadyPassedReturnsAtOnce) {
  CEventCount events;
  const std::uint32_t seen = events.Seen();
  events.Signal();
  events.Wait(seen);
  EXPECT_EQ(events.Seen(), seen + 1);
}
