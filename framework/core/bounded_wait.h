// The wait for something that another holds for a while (a lock, a share of
// a file): asked again and again, up to a bound, at first often and then
// every 50 ms. A hold let go soon is had at once, one held long is not asked
// for in a busy loop, and the waiter never waits much past its bound. Every
// such wait of the program (an input held by another, the settings' lock)
// goes through here.
#pragma once

#include <chrono>
#include <functional>

// Asks fnTry until it returns true or the wait is over; true when fnTry
// returned true. fnTry is asked at once, then after pauses of 1 ms, 2 ms,
// 4 ms ... up to 50 ms each, the last pause cut short at the end of the
// wait (to the whole millisecond), and once more then. fnTry returns true for anything that ends
// the waiting, a failure that another try cannot mend included; the caller
// keeps what it found.
bool RetryWithin(std::chrono::milliseconds wait, const std::function<bool()>& fnTry);
