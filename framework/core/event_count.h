// CEventCount: a count of events, raised by one thread to tell others that
// something changed, and waited on by them until it differs from the value
// they saw before they looked at what changes.
//
// A waiter reads the count (Seen), looks at the shared state, and waits only
// when there was nothing for it (Wait with the value it read): a Signal that
// came in between has changed the count, so Wait returns at once and no
// event is missed. Each backend has its own wait: the C++ library's atomic
// wait on POSIX (a futex on Linux), a slim reader/writer lock and a condition
// variable of the system's on Windows, whose C++ library misses wake-ups of
// an atomic wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Neither copied nor moved: its count is atomic.
class CEventCount {
public:
  CEventCount();
  ~CEventCount();

  // The count as it is now; what happened before the Signal that made it is seen.
  std::uint32_t Seen() const noexcept { return m_nCount.load(std::memory_order_acquire); }
  // Raises the count and wakes every waiter.
  void Signal() noexcept;
  // Returns once the count differs from nSeen: at once when it already does.
  void Wait(std::uint32_t nSeen) noexcept;

private:
  // What a backend waits with beside the count; defined by the backend.
  struct CWaiters;

  std::atomic<std::uint32_t> m_nCount{0};  // the events so far
  std::unique_ptr<CWaiters> m_pWaiters;    // the backend's means of waiting; null where the count itself is waited on
};
