// The bounded wait asks at once, asks again until it is answered, and never
// asks in a busy loop: its pauses grow from 1 ms.
#include "framework/core/bounded_wait.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;

TEST(BoundedWaitTest, AsksUntilAnsweredOrTheWaitIsOver) {
  struct {
    milliseconds wait;
    int nAnsweredAt;  // the try that returns true; 0: none does
    bool bAnswered;
    int nFewestTries, nMostTries;
    const char* why;
  } cases[] = {
      {milliseconds(0), 1, true, 1, 1, "answered at once: asked once"},
      {milliseconds(0), 0, false, 1, 1, "no wait: asked once, then given up"},
      {milliseconds(10000), 3, true, 3, 3, "answered at the third try: no more tries"},
      // Pauses of 1, 2, 4 and 8 ms, then the last 5 cut short: at most six
      // tries in 20 ms, however fast the machine; the last one at its end.
      {milliseconds(20), 0, false, 2, 6, "never answered: a few tries, the pauses growing"},
  };
  for (const auto& c : cases) {
    int nTries = 0;
    const bool bAnswered = RetryWithin(c.wait, [&] { return ++nTries == c.nAnsweredAt; });
    EXPECT_EQ(bAnswered, c.bAnswered) << c.why;
    EXPECT_GE(nTries, c.nFewestTries) << c.why;
    EXPECT_LE(nTries, c.nMostTries) << c.why;
  }
}

}  // namespace
