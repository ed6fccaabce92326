// CInputView on POSIX: the file mapped with mmap, a SIGBUS guard over the
// mapping (posix/bus_error_guard.h), and an inotify watch for changes
// (posix/write_watches.h).
//
// Touching a mapped page that the file no longer backs (it was cut short)
// raises SIGBUS, which would end the process. The guard takes such a fault:
// the page reads as zero bytes instead, and IntactLength() says how many
// leading bytes still hold the input. A SIGBUS that the guard does not take
// (another mapping's fault, or one sent by a process) goes to the action that
// was in place before the guard, as the system would have given it.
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
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <new>
#include <utility>

#include "framework/core/posix/bus_error_guard.h"
#include "framework/core/posix/file_native.h"
#include "framework/core/posix/input_view_test_hook.h"
#include "framework/core/posix/write_watches.h"

namespace {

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

bool CInputView::MappingLost() const noexcept { return LostAddress(m_pNative->m_nGuard) != 0; }

std::uint64_t CInputView::MappedIntactLength() const {
  const CNative& n = *m_pNative;
  std::uint64_t intact = m_nSize;
  if (const std::uintptr_t lost = LostAddress(n.m_nGuard); lost != 0)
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
