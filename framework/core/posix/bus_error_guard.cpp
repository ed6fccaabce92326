#include "framework/core/posix/bus_error_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "framework/core/guard_slots.h"

namespace {

CGuardSlots g_guards;                // the guarded mappings; a slot's mark is the lowest address found gone
std::uintptr_t g_nPageSize = 4096;
struct sigaction g_previousAction;  // the action before the guard

// True when the action runs a handler: neither the default action nor ignoring.
bool RunsHandler(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO)
    return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Gives the signal to the action that was in place before the guard, as the
// system would have given it: a signal that was ignored stays ignored, the
// default action is taken, and a handler runs with its mask and its flags.
// Async-signal-safe.
void PassOn(int nSignal, siginfo_t* pInfo, void* pContext) {
  const bool bSent = pInfo->si_code <= 0;
  struct sigaction& previous = g_previousAction;
  if (!RunsHandler(previous)) {
    // An ignored signal that was sent is dropped; a fault cannot be ignored
    // (the system ends the process for it whatever the action).
    if (bSent && !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
      return;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(nSignal, &fallback, nullptr);
    // A fault repeats when the handler returns; a sent signal must be sent again.
    if (bSent)
      ::raise(nSignal);
    return;
  }
  // The handler runs with the mask the system would give it: the mask of
  // the code it interrupted, its own sa_mask, and the signal itself unless
  // SA_NODEFER. SA_RESETHAND makes the default action the next one.
  const struct sigaction handler = previous;
  if (handler.sa_flags & SA_RESETHAND) {
    previous.sa_handler = SIG_DFL;
    previous.sa_flags &= ~SA_SIGINFO;
  }
  sigset_t mask = static_cast<ucontext_t*>(pContext)->uc_sigmask;
  for (int n = 1; n < NSIG; ++n)
    if (sigismember(&handler.sa_mask, n) == 1)
      sigaddset(&mask, n);
  if (handler.sa_flags & SA_NODEFER)
    sigdelset(&mask, nSignal);
  else
    sigaddset(&mask, nSignal);
  sigset_t outer;
  ::pthread_sigmask(SIG_SETMASK, &mask, &outer);
  if (handler.sa_flags & SA_SIGINFO)
    handler.sa_sigaction(nSignal, pInfo, pContext);
  else
    handler.sa_handler(nSignal);
  ::pthread_sigmask(SIG_SETMASK, &outer, nullptr);
}

void OnBusError(int nSignal, siginfo_t* pInfo, void* pContext) {
  const int savedErrno = errno;
  const auto address = reinterpret_cast<std::uintptr_t>(pInfo->si_addr);
  // Raised by an access, not sent by someone.
  if (CGuardSlot* pSlot = pInfo->si_code > 0 ? g_guards.Find(address) : nullptr) {
    const std::uintptr_t page = address & ~(g_nPageSize - 1);
    const std::uintptr_t end = pSlot->m_end.load(std::memory_order_acquire);
    std::uintptr_t lost = pSlot->m_mark.load(std::memory_order_relaxed);
    while ((lost == 0 || page < lost) &&
           !pSlot->m_mark.compare_exchange_weak(lost, page, std::memory_order_release, std::memory_order_relaxed)) {
    }
    void* zero =
        ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    errno = savedErrno;
    if (zero != MAP_FAILED)
      return;
  }
  // Not a guarded page: as if the guard were not there.
  PassOn(nSignal, pInfo, pContext);
  errno = savedErrno;
}

void InstallGuard() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    g_nPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction current = {};
    ::sigaction(SIGBUS, nullptr, &current);
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    // A sent signal makes a system call it interrupts fail (EINTR) only where
    // the handler before the guard would have: an ignored signal interrupts
    // nothing, and the default action ends the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | (RunsHandler(current) ? (current.sa_flags & SA_RESTART) : SA_RESTART);
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previousAction);
  });
}

}  // namespace

int GuardMapping(const char* pBegin, std::size_t nBytes) {
  InstallGuard();
  return g_guards.Take(pBegin, nBytes, g_nPageSize, 0);
}

std::uintptr_t LostAddress(int nSlot) noexcept { return g_guards[nSlot].m_mark.load(std::memory_order_acquire); }

void ReleaseGuard(int nSlot) noexcept { g_guards.Release(nSlot); }
