// CWorker: one piece of work run on a second thread, and the processors a
// run may use.
//
// The engine splits its large steps in two where the result cannot depend on
// how the halves are scheduled. A worker runs one half; the caller runs the
// other and then joins it. When no thread can be made (a process limit, an
// address-space limit), Start says so and the caller does the work itself.
#pragma once

#include <exception>
#include <functional>
#include <thread>

// The number of processors this process may run on (at least 1), as its
// affinity says: on Linux the calling thread's (which the threads it starts
// inherit); on Windows the process's mask, or every active processor when
// the process's threads may run in more than one processor group, which no
// single mask holds. Defined by the backend (posix/worker.cpp,
// win32/worker.cpp).
unsigned UsableProcessors();

class CWorker {
public:
  CWorker() = default;
  // Joins a work still running; what it threw is dropped.
  ~CWorker();
  CWorker(const CWorker&) = delete;
  CWorker& operator=(const CWorker&) = delete;

  // Runs the work on a new thread; false when no thread could be made (the
  // work has then not run).
  // REQUIRES: no work started and not yet joined (checked in debug builds).
  bool Start(std::function<void()> work);
  // Waits for the work to end and throws what it threw, if anything.
  void Join();

private:
  std::thread m_thread;          // the thread of the running work
  std::exception_ptr m_failure;  // what the work threw
};
