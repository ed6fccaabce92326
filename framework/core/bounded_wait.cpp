#include "framework/core/bounded_wait.h"

#include <algorithm>
#include <thread>

bool RetryWithin(std::chrono::milliseconds wait, const std::function<bool()>& fnTry) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (fnTry())
      return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      return false;
    // In whole milliseconds: a system that sleeps by the millisecond (Windows)
    // would take a shorter pause as none and ask in a busy loop.
    std::this_thread::sleep_for(std::min(pause, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}
