#include "framework/core/worker.h"

#include <cassert>
#include <system_error>
#include <utility>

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
