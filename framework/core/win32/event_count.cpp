// CEventCount on Windows: a slim reader/writer lock and a condition variable
// of the system's beside the count. The count changes only under the lock,
// so a waiter that saw the old count under it is asleep on the condition
// before a Signal can wake it: none is missed.
#include "framework/core/event_count.h"

#include "framework/core/win32/windows_api.h"

struct CEventCount::CWaiters {
  SRWLOCK m_lock = SRWLOCK_INIT;                        // guards the changes of the count
  CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;  // signalled on each change
};

CEventCount::CEventCount() : m_pWaiters(std::make_unique<CWaiters>()) {}

CEventCount::~CEventCount() = default;

void CEventCount::Signal() noexcept {
  AcquireSRWLockExclusive(&m_pWaiters->m_lock);
  m_nCount.fetch_add(1, std::memory_order_release);
  ReleaseSRWLockExclusive(&m_pWaiters->m_lock);
  WakeAllConditionVariable(&m_pWaiters->m_changed);
}

void CEventCount::Wait(std::uint32_t nSeen) noexcept {
  AcquireSRWLockExclusive(&m_pWaiters->m_lock);
  while (m_nCount.load(std::memory_order_acquire) == nSeen)
    SleepConditionVariableSRW(&m_pWaiters->m_changed, &m_pWaiters->m_lock, INFINITE, 0);
  ReleaseSRWLockExclusive(&m_pWaiters->m_lock);
}
