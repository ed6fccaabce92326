#include "framework/core/input_view.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "framework/core/text_mode.h"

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
  if ((g_previousAction.sa_flags & SA_SIGINFO) && g_previousAction.sa_sigaction) {
    g_previousAction.sa_sigaction(nSignal, pInfo, pContext);
  } else if (g_previousAction.sa_handler != SIG_DFL && g_previousAction.sa_handler != SIG_IGN) {
    g_previousAction.sa_handler(nSignal);
  } else {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
    // A fault repeats when the handler returns; a sent signal must be sent again.
    if (pInfo->si_code <= 0)
      ::raise(SIGBUS);
  }
  errno = savedErrno;
}

void InstallGuard() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    g_nPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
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

// A regular file whose size says what it holds (not a /proc file, which
// reports 0 whatever it holds) can be mapped.
bool IsMappable(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_size > 0; }

constexpr std::size_t kFirstReadBuffer = std::size_t(64) << 10;
constexpr std::size_t kLargestRead = std::size_t(1) << 20;

}  // namespace

CInputView::CInputView(CFile& file) : m_strFilePath(file.GetFilePath()) {
  assert(file.GetHandle() >= 0 && (::fcntl(file.GetHandle(), F_GETFL) & O_ACCMODE) != O_WRONLY);
  struct stat st;
  if (::fstat(file.GetHandle(), &st) == 0 && IsMappable(st)) {
    Map(file.GetHandle(), static_cast<std::uint64_t>(st.st_size));
    if (IsMapped())
      return;
  }
  ReadAll(file);
}

void CInputView::Map(int hFile, std::uint64_t nSize) {
  const auto n = static_cast<std::size_t>(nSize);
  void* p = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE, hFile, 0);
  if (p == MAP_FAILED)
    return;  // not every regular file can be mapped: it is read instead
  // The size is asked again later, possibly after the file has been closed.
  const int hOwn = ::fcntl(hFile, F_DUPFD_CLOEXEC, 0);
  const int nGuard = hOwn >= 0 ? GuardMapping(static_cast<const char*>(p), n) : -1;
  if (nGuard < 0) {
    if (hOwn >= 0)
      ::close(hOwn);
    ::munmap(p, n);
    return;
  }
  m_pData = static_cast<const char*>(p);
  m_nSize = n;
  m_nGuard = nGuard;
  m_hFile = hOwn;
  if (s_pfnAfterMapping)
    s_pfnAfterMapping(hOwn);
}

void CInputView::ReadAll(CFile& file) {
  try {
    for (;;) {
      if (m_buffer.Size() == m_nSize)
        m_buffer.Resize(m_nSize == 0 ? kFirstReadBuffer : m_nSize * 2);
      char* fresh = m_buffer.Data() + m_nSize;
      const std::size_t n = file.Read(fresh, std::min(m_buffer.Size() - m_nSize, kLargestRead));
      if (n == 0)
        break;
      m_nSize += n;
      if (std::memchr(fresh, kEndOfText, n))
        break;  // the text ends there: nothing after it is asked for
    }
  } catch (const CFileException& e) {
    m_readFailure = e;
  }
  m_pData = m_buffer.Data();
}

CInputView::~CInputView() { Release(); }

void CInputView::Release() noexcept {
  if (IsMapped()) {
    ReleaseGuard(m_nGuard);
    ::munmap(const_cast<char*>(m_pData), m_nSize);
    ::close(m_hFile);
  }
  m_pData = nullptr;
  m_nSize = 0;
  m_nGuard = -1;
  m_hFile = -1;
}

CInputView& CInputView::operator=(CInputView&& other) noexcept {
  if (this != &other) {
    Release();
    m_pData = std::exchange(other.m_pData, nullptr);
    m_nSize = std::exchange(other.m_nSize, 0);
    m_nGuard = std::exchange(other.m_nGuard, -1);
    m_hFile = std::exchange(other.m_hFile, -1);
    m_buffer = std::move(other.m_buffer);
    m_readFailure = std::move(other.m_readFailure);
    m_strFilePath = std::move(other.m_strFilePath);
  }
  return *this;
}

bool CInputView::HasLostBytes() const noexcept {
  if (IsMapped())
    return g_guards[m_nGuard].m_lost.load(std::memory_order_acquire) != 0;
  return m_readFailure.has_value();
}

std::uint64_t CInputView::IntactLength() const {
  if (!IsMapped())
    return m_nSize;
  std::uint64_t intact = m_nSize;
  if (const std::uintptr_t lost = g_guards[m_nGuard].m_lost.load(std::memory_order_acquire); lost != 0)
    intact = std::min<std::uint64_t>(intact, lost - reinterpret_cast<std::uintptr_t>(m_pData));
  struct stat st;
  if (::fstat(m_hFile, &st) != 0)
    return 0;
  return std::min<std::uint64_t>(intact, static_cast<std::uint64_t>(st.st_size));
}

void CInputView::ThrowLost() const {
  if (m_readFailure)
    throw *m_readFailure;
  // The file was cut short under the mapping: its rest can no longer be read.
  AfxThrowFileErrno(EIO, m_strFilePath);
}
