// CFile on POSIX.
//
// Sharing modes are advisory locks (flock) on the file opened: shareDenyWrite
// takes a shared one, shareCompat and shareExclusive an exclusive one, so that
// two openers that both ask for a file exclude each other. A lock held
// against an open is asked for again until the opener's wait is over
// (bounded_wait.h).
//
// A replacement's new file has no name yet: it is made unnamed (O_TMPFILE)
// in the folder of the file being replaced. Close writes it to disk, gives it
// the name in one atomic step (a link for a new name, or a link under a hidden
// name renamed over the old file) and writes the folder to disk. If Close is
// never reached (an exception, Abort, a signal that ends the process, even
// SIGKILL) the new file goes with the process, unnamed; only where no unnamed
// file can be made does it have a name before Close, and how that one goes is
// the last detail below. Details of the replacement:
//   - A symbolic link in place of the name is followed (hop by hop, as the
//     system follows links when it opens a name for writing) and its target is
//     replaced in the target's folder; the link stays. A link in a sticky
//     folder that others may write (such as /tmp) is followed only when this
//     user owns it or the folder's owner does; otherwise the open fails with
//     EPERM. A link to a missing file creates that file.
//   - The new file keeps the old file's permission bits (set-user-ID and
//     set-group-ID are dropped, as writing to a file drops them), and its owner
//     and group as far as this user may set them. A new file gets 0666 less the
//     umask (or the folder's default ACL).
//   - An old file that this user may not write, a folder or old file whose
//     names cannot be replaced (append-only, immutable), and anything but a
//     regular file in place of the name (a FIFO, a socket, a device) make the
//     open fail before anything is created; a FIFO is never opened.
//   - Another hard link to the old file keeps the old contents.
//   - On a file system without unnamed files the new file has a hidden
//     temporary name from the open on; a catchable signal that ends the
//     process removes it first. There an append-only folder is refused, since
//     the hidden name could not be removed from it. SIGKILL or a power cut in
//     the instant between naming and renaming can leave a complete new file
//     under such a name in the same way.
//   - A temporary name and the proof of a leftover are temp_name.h's; the
//     number is the file's inode, and a live replacement holds its file with
//     an exclusive lock, which the clean-up asks for. A file system whose
//     file numbers change under a file (FAT across a remount) may keep such a
//     leftover. So may a kill in the instant after a file without unnamed
//     files was created, before it took its number: an empty
//     ".name.kem-0-XXXXXX".
//   - The folder written to disk after the rename is the step whose failure
//     has the cause folderNotFlushed.
// The steps themselves are in posix/replacement.cpp, the rule for links in
// posix/link_rule.cpp, and the removal by a signal in posix/pending_names.cpp.
#include "framework/core/file.h"
#include "framework/core/posix/file_native.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "framework/core/bounded_wait.h"
#include "framework/core/posix/replacement.h"

CFile::CFile() : m_pNative(new CNative) {}

void CFile::CNativeDeleter::operator()(CNative* pNative) const noexcept { delete pNative; }

bool CFile::IsOpen() const noexcept { return m_pNative->m_hFile >= 0; }

bool CFile::IsReplacing() const noexcept { return m_pNative->m_bReplacing; }

int CFile::OpenForReplacing(const char* lpszFileName, CFileException::Cause& cause) {
  m_pNative->m_osPath = lpszFileName;
  return OpenNewFile(*m_pNative, cause);
}

int CFile::OpenForReading(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait) {
  CNative& n = *m_pNative;
  n.m_osPath = lpszFileName;
  // Opened without waiting for the other end of a FIFO or for a line's
  // carrier; the descriptor then blocks as usual.
  n.m_hFile = ::open(n.m_osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (n.m_hFile < 0)
    return errno;
  struct stat st;
  if (::fstat(n.m_hFile, &st) != 0)
    return errno;
  if (S_ISDIR(st.st_mode))
    return EISDIR;
  int status = ::fcntl(n.m_hFile, F_GETFL);
  if (status < 0 || ::fcntl(n.m_hFile, F_SETFL, status & ~O_NONBLOCK) != 0)
    return errno;
  const int nLock = (nOpenFlags & shareDenyWrite) ? LOCK_SH : LOCK_EX;
  int nErrno = 0;
  RetryWithin(lockWait, [&] {
    while ((nErrno = ::flock(n.m_hFile, nLock | LOCK_NB) == 0 ? 0 : errno) == EINTR) {
    }
    return nErrno != EWOULDBLOCK;  // held by another: asked again
  });
  return nErrno;
}

int CFile::FlushReplacement() {
  // The contents reach the disk before any name refers to them.
  return ::fsync(m_pNative->m_hFile) != 0 && errno != EINVAL ? errno : 0;
}

int CFile::NameReplacement() { return NameNewFile(*m_pNative); }

int CFile::FlushFolder() { return SyncFolder(*m_pNative); }

int CFile::CloseReading() {
  const int fd = std::exchange(m_pNative->m_hFile, -1);
  return ::close(fd) == 0 ? 0 : errno;
}

namespace {

// True when the two names lead to the same file.
bool SameFile(const char* first, const char* second) {
  struct stat a, b;
  return ::stat(first, &a) == 0 && ::stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// The system's table of locks (/proc/locks) names the process that holds
// each flock, by the file's device and number; the holder is this program
// when its executable is this process's. A process of another user cannot
// be asked which executable it runs (except by root): it counts as another
// program, as does everything when there is no /proc.
bool CFile::HeldByThisProgram(const char*) const {
  struct stat held;
  if (m_pNative->m_hFile < 0 || ::fstat(m_pNative->m_hFile, &held) != 0)
    return false;
  FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks)
    return false;
  bool bThisProgram = false;
  char line[256];
  while (!bThisProgram && std::fgets(line, sizeof line, locks)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a request still
    // waiting for a lock has "->" after the number, and holds nothing.
    char kind[16], mode[16], access[16];
    long nPid = 0;
    unsigned nMajor = 0, nMinor = 0;
    unsigned long long nInode = 0;
    if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &nPid, &nMajor, &nMinor,
                    &nInode) != 7 ||
        std::strcmp(kind, "FLOCK") != 0 || nPid <= 0 || nPid == ::getpid())
      continue;
    if (nMajor != major(held.st_dev) || nMinor != minor(held.st_dev) || nInode != held.st_ino)
      continue;
    bThisProgram = SameFile(("/proc/" + std::to_string(nPid) + "/exe").c_str(), "/proc/self/exe");
  }
  std::fclose(locks);
  return bThisProgram;
}

std::size_t CFile::Read(void* lpBuf, std::size_t nCount) {
  for (;;) {
    ssize_t n = ::read(m_pNative->m_hFile, lpBuf, nCount);
    if (n >= 0)
      return static_cast<std::size_t>(n);
    if (errno != EINTR)
      AfxThrowFileError(errno, m_strFilePath);
  }
}

void CFile::Write(const void* lpBuf, std::size_t nCount) {
  CNative& native = *m_pNative;
  const char* p = static_cast<const char*>(lpBuf);
  while (nCount > 0) {
    ssize_t n = ::write(native.m_hFile, p, nCount);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      AfxThrowFileError(errno, m_strFilePath);
    }
    if (n == 0)
      AfxThrowFileError(ENOSPC, m_strFilePath);
    p += n;
    nCount -= static_cast<std::size_t>(n);
    native.m_nWritten += static_cast<std::uint64_t>(n);
  }
  if (native.m_bReplacing)
    StartWriteback(native);
}

void CFile::Abort() {
  CNative& n = *m_pNative;
  DiscardTempName(n);
  // Closing the descriptor of a file that was never named discards it.
  if (n.m_hFile >= 0)
    ::close(n.m_hFile);
  n.m_hFile = -1;
  if (n.m_hFolder >= 0)
    ::close(n.m_hFolder);
  n.m_hFolder = -1;
  n.m_osTarget.clear();
  n.m_bReplacing = false;
  n.m_bHadOldFile = false;
  n.m_nWritten = n.m_nWrittenBack = 0;
}
