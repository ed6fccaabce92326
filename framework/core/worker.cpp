/*
 * Runs work on a second thread and carries its exception back to the thread that calls Join.
 */
#include "framework/core/worker.h"

#include <sched.h>

#include <cassert>
#include <system_error>
#include <utility>

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0)
    return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

CWorker::~CWorker() {
  if (m_thread.joinable())
    m_thread.join();
}

bool CWorker::Start(std::function<void()> work) {
  assert(!m_thread.joinable());
  m_failure = nullptr;
  try {
    m_thread = std::thread([this, work = std::move(work)] {
      try {
        work();
      } catch (...) {
        // An exception leaving the thread's function would end the program. Join reads this field
        // only after the thread has ended, so it needs no lock.
        m_failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CWorker::Join() {
  if (m_thread.joinable())
    m_thread.join();
  // The exchange empties m_failure, so a second Join does not throw again.
  if (m_failure)
    std::rethrow_exception(std::exchange(m_failure, nullptr));
}
