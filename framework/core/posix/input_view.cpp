// CInputView on POSIX: the file mapped with mmap, a SIGBUS guard over the
// mapping, and an inotify watch for changes.
//
// Touching a mapped page that the file no longer backs (it was cut short)
// raises SIGBUS, which would end the process. The guard takes such a fault:
// the page reads as zero bytes instead, and IntactLength() says how many
// leading bytes still hold the input. A SIGBUS that the guard does not take
// (another mapping's fault, or one sent by a process) goes to the action that
// was in place before the guard, as the system would have given it: ignored
// when it was ignored, the default action, or that handler with its mask and
// flags.
//
// HasChanged(): the system reports every write, cut, extension and punched
// hole made through a file descriptor (an inotify watch, set up before the
// view first looks at the file), and the file's size and modification time
// are compared with those it had then. What cannot be seen: bytes changed
// through another process's shared mapping of the file, until the system
// updates the file's modification time (it may do so late, or within the
// same tick of its clock); changes made on another machine to a file on a
// network file system, beyond its size and time. Without a watch (the
// system's limit on watches reached, no /proc) only the size and time are
// compared, so a rewrite within one tick of the clock that keeps the size
// goes unseen. The system ends a watch in the background over a few
// milliseconds, and a process that ends right after waits for it: so the
// watch is ended as early as it can be (StopWatching), and is over by then.
#include "framework/core/input_view.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/core/posix/file_native.h"
#include "framework/core/posix/input_view_test_hook.h"

namespace {

// ---- The guard against pages that vanish under a mapping ----
//
// A process-wide SIGBUS handler knows the guarded mappings. A fault inside one
// of them puts fresh zero pages over the rest of that mapping, notes the
// lowest address found gone, and returns, so the access that faulted reads
// zero bytes. Any other SIGBUS takes the way it would have taken without the
// guard. The handler reads only these fixed slots and calls only mmap,
// sigaction and raise, which are safe in a signal handler.

// m_begin of a slot being taken or given back: not yet (or no longer) guarded.
constexpr std::uintptr_t kSlotBusy = 1;

struct GuardSlot {
  std::atomic<std::uintptr_t> m_begin{0};  // first byte of the mapping; 0 when free, kSlotBusy while changing
  std::atomic<std::uintptr_t> m_end{0};    // end of its last page
  std::atomic<std::uintptr_t> m_lost{0};   // lowest address found gone; 0 when none
};

constexpr int kGuardSlots = 16;
GuardSlot g_guards[kGuardSlots];
std::uintptr_t g_nPageSize = 4096;
struct sigaction g_previousAction;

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
  if (pInfo->si_code > 0) {  // raised by an access, not sent by someone
    for (GuardSlot& slot : g_guards) {
      const std::uintptr_t begin = slot.m_begin.load(std::memory_order_acquire);
      const std::uintptr_t end = slot.m_end.load(std::memory_order_acquire);
      if (begin <= kSlotBusy || address < begin || address >= end)
        continue;
      const std::uintptr_t page = address & ~(g_nPageSize - 1);
      std::uintptr_t lost = slot.m_lost.load(std::memory_order_relaxed);
      while ((lost == 0 || page < lost) &&
             !slot.m_lost.compare_exchange_weak(lost, page, std::memory_order_release, std::memory_order_relaxed)) {
      }
      void* zero = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      errno = savedErrno;
      if (zero != MAP_FAILED)
        return;
      break;
    }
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

// Takes a free slot for a mapping; -1 when all are in use.
int GuardMapping(const char* pBegin, std::size_t nBytes) {
  InstallGuard();
  const auto begin = reinterpret_cast<std::uintptr_t>(pBegin);
  const std::uintptr_t end = (begin + nBytes + g_nPageSize - 1) & ~(g_nPageSize - 1);
  for (int i = 0; i < kGuardSlots; ++i) {
    GuardSlot& slot = g_guards[i];
    std::uintptr_t expected = 0;
    if (!slot.m_begin.compare_exchange_strong(expected, kSlotBusy, std::memory_order_acquire))
      continue;
    // The handler sees the slot only once its end is in place.
    slot.m_end.store(end, std::memory_order_relaxed);
    slot.m_lost.store(0, std::memory_order_relaxed);
    slot.m_begin.store(begin, std::memory_order_release);
    return i;
  }
  return -1;
}

void ReleaseGuard(int nSlot) { g_guards[nSlot].m_begin.store(0, std::memory_order_release); }

// ---- Changes of the file ----
//
// One inotify instance serves every view of a process and lives as long as
// the process: closing an instance makes the closer wait for the system
// (several milliseconds, a wait per view and per run of a program that takes
// many inputs), while adding and removing a watch costs next to nothing. A
// watch sees every write, cut, extension and punched hole made through a
// descriptor of its file. The events are taken by whichever view asks first
// and counted per watch; a view asks whether the count of its watch has grown
// since it began to watch.

class CWriteWatches {
public:
  // Begins watching the open file; returns the watch and, in *pnWrites, the
  // writes counted for it so far; -1 when the system gives no watch (its
  // limit on watches, or no /proc to name the open file by).
  int Add(int hFile, std::uint64_t* pnWrites) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Open())
      return -1;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", hFile);
    const int nWatch = ::inotify_add_watch(m_hInotify, path, IN_MODIFY);
    if (nWatch < 0)
      return -1;
    TakeEvents();
    // Two views of one file share its watch.
    Entry* pEntry = Find(nWatch);
    if (!pEntry) {
      m_entries.push_back({nWatch, 0, 0});
      pEntry = &m_entries.back();
    }
    ++pEntry->m_nUsers;
    *pnWrites = pEntry->m_nWrites;
    return nWatch;
  }

  // The writes counted for the watch; those of a watch this process does not
  // have (one taken over from the process it was forked from) are never counted.
  std::uint64_t Writes(int nWatch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Open())
      return 0;
    TakeEvents();
    const Entry* pEntry = Find(nWatch);
    return pEntry ? pEntry->m_nWrites : 0;
  }

  // Ends watching for one view; the watch goes with its last.
  void Remove(int nWatch) noexcept {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* pEntry = Find(nWatch);
    if (!pEntry || ::getpid() != m_nOwner || --pEntry->m_nUsers > 0)
      return;
    ::inotify_rm_watch(m_hInotify, nWatch);
    *pEntry = m_entries.back();
    m_entries.pop_back();
  }

private:
  struct Entry {
    int m_nWatch;             // the system's number of the watch
    int m_nUsers;             // views watching with it
    std::uint64_t m_nWrites;  // writes seen since it began
  };

  // The instance of this process, made on first use; a process forked from
  // another makes its own, so that the two never take each other's events.
  bool Open() {
    const pid_t pid = ::getpid();
    if (m_nOwner != pid) {
      m_hInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      m_nOwner = pid;
      m_entries.clear();
    }
    return m_hInotify >= 0;
  }

  Entry* Find(int nWatch) {
    for (Entry& entry : m_entries)
      if (entry.m_nWatch == nWatch)
        return &entry;
    return nullptr;
  }

  // Counts the events that have come. So many that some were dropped count
  // as a write for every watch, as does a failure to take them.
  void TakeEvents() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(m_hInotify, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && errno != EAGAIN) {
        for (Entry& entry : m_entries)
          ++entry.m_nWrites;
      }
      if (n <= 0)
        return;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_Q_OVERFLOW) {
          for (Entry& entry : m_entries)
            ++entry.m_nWrites;
        } else if (Entry* pEntry = (event->mask & IN_MODIFY) ? Find(event->wd) : nullptr) {
          ++pEntry->m_nWrites;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  std::mutex m_mutex;            // guards all below
  pid_t m_nOwner = 0;            // the process the instance belongs to
  int m_hInotify = -1;           // the instance; -1 when the system gives none
  std::vector<Entry> m_entries;  // the watches in use
};

// Never destroyed: the instance goes with the process.
CWriteWatches& WriteWatches() {
  static CWriteWatches* const pWatches = new CWriteWatches;
  return *pWatches;
}

std::int64_t TimeOf(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void (*g_pfnAfterMappingForTest)(int hFile) = nullptr;  // see input_view_test_hook.h

}  // namespace

struct CInputView::CNative {
  int m_nGuard = -1;              // the guard slot of the mapping; -1 when not mapped
  int m_hFile = -1;               // a descriptor of the regular file being watched; -1 when none
  int m_nWatch = -1;              // the system's watch for writes to it; -1 when none or stopped
  std::uint64_t m_nWritesBefore = 0;  // the writes counted for the watch when the view began
  std::uint64_t m_nFileSize = 0;  // the file's size when the view took it
  std::int64_t m_nFileTime = 0;   // its modification time then, in nanoseconds
};

void CInputView::CNativeDeleter::operator()(CNative* pNative) const noexcept { delete pNative; }

std::optional<std::uint64_t> CInputView::WatchFile(CFile& file) {
  const int hOpened = file.GetNative().m_hFile;
  assert(hOpened >= 0 && (::fcntl(hOpened, F_GETFL) & O_ACCMODE) != O_WRONLY);
  struct stat st;
  if (::fstat(hOpened, &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  // A descriptor of the view's own: the file is asked again after its opener
  // has closed it.
  const int hFile = ::fcntl(hOpened, F_DUPFD_CLOEXEC, 0);
  if (hFile < 0)
    return std::nullopt;
  m_pNative.reset(new (std::nothrow) CNative);
  if (!m_pNative) {
    ::close(hFile);
    AfxThrowMemoryException();
  }
  CNative& n = *m_pNative;
  n.m_hFile = hFile;
  n.m_nWatch = WriteWatches().Add(hFile, &n.m_nWritesBefore);
  // Taken once the watch is in place: a write is seen by the one or the other.
  if (::fstat(hFile, &st) != 0) {
    Release();
    return std::nullopt;
  }
  n.m_nFileSize = static_cast<std::uint64_t>(st.st_size);
  n.m_nFileTime = TimeOf(st);
  return n.m_nFileSize;
}

void CInputView::Map(std::uint64_t nSize) {
  CNative& n = *m_pNative;
  const auto nBytes = static_cast<std::size_t>(nSize);
  void* p = ::mmap(nullptr, nBytes, PROT_READ, MAP_PRIVATE, n.m_hFile, 0);
  if (p == MAP_FAILED)
    return;  // not every regular file can be mapped: it is read instead
  const int nGuard = GuardMapping(static_cast<const char*>(p), nBytes);
  if (nGuard < 0) {
    ::munmap(p, nBytes);
    return;
  }
  m_pData = static_cast<const char*>(p);
  m_nSize = nBytes;
  m_bMapped = true;
  n.m_nGuard = nGuard;
  if (g_pfnAfterMappingForTest)
    g_pfnAfterMappingForTest(n.m_hFile);
}

bool CInputView::MappingLost() const noexcept {
  return g_guards[m_pNative->m_nGuard].m_lost.load(std::memory_order_acquire) != 0;
}

std::uint64_t CInputView::MappedIntactLength() const {
  const CNative& n = *m_pNative;
  std::uint64_t intact = m_nSize;
  if (const std::uintptr_t lost = g_guards[n.m_nGuard].m_lost.load(std::memory_order_acquire); lost != 0)
    intact = std::min<std::uint64_t>(intact, lost - reinterpret_cast<std::uintptr_t>(m_pData));
  struct stat st;
  if (::fstat(n.m_hFile, &st) != 0)
    return 0;
  return std::min<std::uint64_t>(intact, static_cast<std::uint64_t>(st.st_size));
}

void CInputView::ThrowCutShort() const {
  // The file was cut short under the mapping: its rest can no longer be read.
  AfxThrowFileError(EIO, m_strFilePath);
}

bool CInputView::FileChanged() const {
  const CNative& n = *m_pNative;
  if (n.m_hFile < 0)
    return false;
  struct stat st;
  const bool bWritten = n.m_nWatch >= 0 && WriteWatches().Writes(n.m_nWatch) != n.m_nWritesBefore;
  return bWritten || ::fstat(n.m_hFile, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != n.m_nFileSize ||
         TimeOf(st) != n.m_nFileTime;
}

void CInputView::EndWatch() const noexcept {
  CNative& n = *m_pNative;
  if (n.m_nWatch >= 0)
    WriteWatches().Remove(n.m_nWatch);
  n.m_nWatch = -1;
}

void CInputView::ReleaseFile() const noexcept {
  CNative& n = *m_pNative;
  if (n.m_hFile < 0)
    return;
  // The lock belongs to the open file, which a mapping keeps open after its
  // last descriptor is closed: it is let go of explicitly.
  ::flock(n.m_hFile, LOCK_UN);
  ::close(std::exchange(n.m_hFile, -1));
}

void CInputView::ReleaseNative() noexcept {
  CNative& n = *m_pNative;
  if (m_bMapped) {
    ReleaseGuard(n.m_nGuard);
    ::munmap(const_cast<char*>(m_pData), m_nSize);
  }
  EndWatch();
  ReleaseFile();
}

void SetAfterMappingForTest(void (*pfnAfterMapping)(int hFile)) { g_pfnAfterMappingForTest = pfnAfterMapping; }
