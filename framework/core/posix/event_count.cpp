// CEventCount on POSIX: the C++ library's atomic wait, which on Linux is a
// futex on the count itself; nothing else is needed to wait.
#include "framework/core/event_count.h"

struct CEventCount::CWaiters {};

CEventCount::CEventCount() = default;

CEventCount::~CEventCount() = default;

void CEventCount::Signal() noexcept {
  m_nCount.fetch_add(1, std::memory_order_release);
  m_nCount.notify_all();
}

void CEventCount::Wait(std::uint32_t nSeen) noexcept { m_nCount.wait(nSeen, std::memory_order_acquire); }
