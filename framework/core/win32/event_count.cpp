// CEventCount on Windows: a slim reader/writer lock and a condition variable
// of the system's, both one word that starts as zero. The count changes only
// under the lock, so a waiter that saw the old count under it is asleep on
// the condition before a Signal can wake it: none is missed.
#include "framework/core/event_count.h"

#include "framework/core/win32/windows_api.h"

namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

SRWLOCK* LockOf(void* (&pWaiters)[2]) { return reinterpret_cast<SRWLOCK*>(&pWaiters[0]); }
CONDITION_VARIABLE* ConditionOf(void* (&pWaiters)[2]) { return reinterpret_cast<CONDITION_VARIABLE*>(&pWaiters[1]); }

}  // namespace

void CEventCount::Signal() noexcept {
  AcquireSRWLockExclusive(LockOf(m_pWaiters));
  m_nCount.fetch_add(1, std::memory_order_release);
  ReleaseSRWLockExclusive(LockOf(m_pWaiters));
  WakeAllConditionVariable(ConditionOf(m_pWaiters));
}

void CEventCount::Wait(std::uint32_t nSeen) noexcept {
  AcquireSRWLockExclusive(LockOf(m_pWaiters));
  while (m_nCount.load(std::memory_order_acquire) == nSeen)
    SleepConditionVariableSRW(ConditionOf(m_pWaiters), LockOf(m_pWaiters), INFINITE, 0);
  ReleaseSRWLockExclusive(LockOf(m_pWaiters));
}
