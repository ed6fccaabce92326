#include "framework/core/posix/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "framework/core/posix/link_rule.h"
#include "framework/core/posix/pending_names.h"
#include "framework/core/temp_name.h"

namespace {

// True when the file system forbids removing or replacing names of the file
// or folder: append-only or immutable. Unknown (no such flags) counts as no.
bool IsAppendOnlyOrImmutable(int fd) {
  int flags = 0;
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Whether the name in the folder can be replaced by a rename: 0, or EPERM
// when the folder or the old file forbids it. Checked before anything is
// named, since a name that then cannot be renamed could not be removed either.
int CheckReplaceable(int folder, const std::string& name) {
  if (IsAppendOnlyOrImmutable(folder))
    return EPERM;
  int old = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (old < 0)
    return 0;  // unreadable or gone: the rename itself tells
  bool bFixed = IsAppendOnlyOrImmutable(old);
  ::close(old);
  return bFixed ? EPERM : 0;
}

// The prefix of the temporary names of the name in its folder.
std::string TempPrefix(const std::string& name) { return TempNamePrefix<char>(name, NAME_MAX); }

// A fresh temporary name for the file numbered nFile, from the system's
// random numbers (or, early in a boot when it has none yet, from the clock
// and the process's number).
std::string FreshTempName(const std::string& prefix, ino_t nFile) {
  unsigned char random[kTempNameLetters];
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long seed = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 16);
    for (unsigned char& byte : random) {
      seed = seed * 6364136223846793005ul + 1442695040888963407ul;
      byte = static_cast<unsigned char>(seed >> 56);
    }
  }
  return NewTempName<char>(prefix, nFile, random);
}

// Renames from to to in the folder unless to exists; 0 or the system error
// number (EEXIST when it does).
int RenameNoReplace(int folder, const char* from, const char* to) {
  if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A file system that takes no flags: a second link, then the first goes;
  // without links, a rename of a name found free.
  if (::linkat(folder, from, folder, to, 0) == 0)
    return ::unlinkat(folder, from, 0) == 0 ? 0 : errno;
  if (errno == EEXIST)
    return EEXIST;
  struct stat st;
  if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
    return EEXIST;
  return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

// Removes the temporary files that earlier replacements of the same name
// left when they were killed or the power failed (temp_name.h says which).
// Every live replacement holds its file locked, so a file this one can lock
// is held by none.
void RemoveStaleTempNames(int folder, const std::string& prefix) {
  int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0)
    return;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::uint64_t nNamed = TempNameNumber<char>(entry->d_name, prefix);
    if (nNamed == 0)
      continue;
    // Opened only to be asked about and locked: for reading, or for writing
    // when the file may not be read (a replacement keeps the old file's
    // permission bits, 0200 among them); opening writes nothing.
    constexpr int kProbe = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folder, entry->d_name, O_RDONLY | kProbe);
    if (fd < 0 && errno == EACCES)
      fd = ::openat(folder, entry->d_name, O_WRONLY | kProbe);
    if (fd < 0)
      continue;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 &&
        MayBeLeftover(nNamed, {S_ISREG(held.st_mode), held.st_ino, held.st_uid == ::geteuid()}) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev)
      ::unlinkat(folder, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// True when a file without a name can be given one: through /proc, or by
// descriptor, which needs the privilege to look up any file.
bool CanNameUnnamedFile(int fd) {
  struct stat st;
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  return ::stat(link.c_str(), &st) == 0 || ::geteuid() == 0;
}

// Gives the file without a name the name in the folder; 0 or the system
// error number (EEXIST when the name is taken).
int NameUnnamedFile(int fd, int folder, const std::string& name) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, link.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return 0;
  if (errno != ENOENT)
    return errno;
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Creates a named temporary file in the folder, locked, for the file systems
// that have no unnamed files. It is created under a name that carries no
// number (so that no clean-up takes it) and, locked, renamed at once to the
// name with its number. Returns the descriptor or -1 with errno.
int CreateNamedTemp(int folder, const std::string& prefix, mode_t mode, std::string* pName) {
  for (int nTry = 0; nTry < 100; ++nTry) {
    const std::string first = FreshTempName(prefix, 0);
    int fd = ::openat(folder, first.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return -1;
    }
    struct stat held {};
    int nErrno = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 ? 0 : errno;
    const std::string name = FreshTempName(prefix, held.st_ino);
    if (nErrno == 0 && (nErrno = RenameNoReplace(folder, first.c_str(), name.c_str())) == 0) {
      *pName = name;
      return fd;
    }
    ::unlinkat(folder, first.c_str(), 0);
    ::close(fd);
    if (nErrno != EEXIST) {
      errno = nErrno;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// Gives the new file the old file's owner and group as far as this user may
// (the group alone when the owner cannot be given), then its permission bits.
int KeepProperties(int fd, const struct stat& old) {
  struct stat now;
  if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  return ::fchmod(fd, old.st_mode & 0777) == 0 ? 0 : errno;
}

// Drops the temporary name once it is gone (renamed or removed): a signal no
// longer removes it.
void ForgetTempName(CFile::CNative& n) {
  RemovePendingName(n.m_nTempSlot);
  n.m_nTempSlot = -1;
  n.m_osTempName.clear();
  GiveBackSignals();
}

}  // namespace

int SyncFolder(const CFile::CNative& n) {
  // A folder opened as a path only cannot be flushed by itself; then the
  // whole file system of the new file is.
  if (::fsync(n.m_hFolder) == 0)
    return 0;
  if (errno == EBADF)
    return ::syncfs(n.m_hFile) == 0 ? 0 : errno;
  return errno == EINVAL ? 0 : errno;  // a folder that cannot be flushed: nothing to wait for
}

int OpenNewFile(CFile::CNative& n, CFileException::Cause& cause) {
  if (int nErrno = ResolveReplaceTarget(n.m_osPath, &n.m_hFolder, &n.m_osTarget); nErrno != 0)
    return nErrno;
  struct stat old;
  n.m_bHadOldFile = ::fstatat(n.m_hFolder, n.m_osTarget.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!n.m_bHadOldFile && errno != ENOENT)
    return errno;
  if (n.m_bHadOldFile) {
    if (S_ISDIR(old.st_mode))
      return EISDIR;
    if (!S_ISREG(old.st_mode)) {
      // A FIFO, a socket or a device: never opened, never replaced.
      cause = CFileException::invalidFile;
      return 0;
    }
    // Refused where opening the old file for writing would be refused.
    if (::faccessat(n.m_hFolder, n.m_osTarget.c_str(), W_OK, AT_EACCESS) != 0)
      return errno;
    if (int nErrno = CheckReplaceable(n.m_hFolder, n.m_osTarget); nErrno != 0)
      return nErrno;
  }

  const mode_t mode = n.m_bHadOldFile ? 0600 : 0666;
  const std::string prefix = TempPrefix(n.m_osTarget);
  int fd = ::openat(n.m_hFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0 && !CanNameUnnamedFile(fd)) {
    ::close(fd);
    fd = -1;
    errno = EOPNOTSUPP;
  }
  if (fd >= 0) {
    n.m_hFile = fd;
    ::flock(fd, LOCK_EX);  // marks it live once it has a temporary name
  } else {
    // No unnamed files here (EISDIR: a system that does not know them).
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      return errno;
    // A temporary name in a folder whose names cannot be removed would stay.
    if (IsAppendOnlyOrImmutable(n.m_hFolder))
      return EPERM;
    // Entered for removal by a signal before a signal can act on it.
    TakeOverSignals();
    HoldSignals();
    fd = CreateNamedTemp(n.m_hFolder, prefix, mode, &n.m_osTempName);
    int nErrno = errno;
    if (fd >= 0) {
      n.m_hFile = fd;
      n.m_nTempSlot = AddPendingName(n.m_hFolder, n.m_osTempName);
    }
    ReleaseSignals();
    if (fd < 0) {
      GiveBackSignals();
      return nErrno;
    }
  }
  n.m_bReplacing = true;
  if (n.m_bHadOldFile) {
    if (int nErrno = KeepProperties(fd, old); nErrno != 0)
      return nErrno;
  }
  RemoveStaleTempNames(n.m_hFolder, prefix);
  return 0;
}

void DiscardTempName(CFile::CNative& n) {
  if (n.m_osTempName.empty())
    return;
  ::unlinkat(n.m_hFolder, n.m_osTempName.c_str(), 0);
  ForgetTempName(n);
}

// A replacement is written to disk before it is named, and the disk takes a
// large file far more slowly than the page cache does: asked to start on
// each stretch as soon as it is written, the disk works while the rest is
// produced. The flush still writes everything and reports any failure.
void StartWriteback(CFile::CNative& n) {
  constexpr std::uint64_t kStretch = std::uint64_t(16) << 20;
  if (n.m_nWritten - n.m_nWrittenBack < kStretch)
    return;
  ::sync_file_range(n.m_hFile, static_cast<off_t>(n.m_nWrittenBack),
                    static_cast<off_t>(n.m_nWritten - n.m_nWrittenBack), SYNC_FILE_RANGE_WRITE);
  n.m_nWrittenBack = n.m_nWritten;
}

int NameNewFile(CFile::CNative& n) {
  int nErrno = 0;
  if (n.m_osTempName.empty()) {
    // A new name is linked in at once, with no temporary name at all.
    if (!n.m_bHadOldFile) {
      nErrno = NameUnnamedFile(n.m_hFile, n.m_hFolder, n.m_osTarget);
      if (nErrno != EEXIST)
        return nErrno;
    }
    if ((nErrno = CheckReplaceable(n.m_hFolder, n.m_osTarget)) != 0)
      return nErrno;
    // Linked under a temporary name, then renamed over the old file. A signal
    // in between waits until the rename is done; SIGKILL or a power cut in
    // that instant leaves the complete file under the temporary name, which
    // the next replacement removes.
    const std::string prefix = TempPrefix(n.m_osTarget);
    struct stat held;
    if (::fstat(n.m_hFile, &held) != 0)
      return errno;
    TakeOverSignals();
    HoldSignals();
    std::string temp;
    int nSlot = -1;
    nErrno = EEXIST;
    for (int nTry = 0; nTry < 100 && nErrno == EEXIST; ++nTry) {
      temp = FreshTempName(prefix, held.st_ino);
      nSlot = AddPendingName(n.m_hFolder, temp);
      nErrno = NameUnnamedFile(n.m_hFile, n.m_hFolder, temp);
      if (nErrno != 0)
        RemovePendingName(nSlot);
    }
    if (nErrno == 0) {
      if (::renameat(n.m_hFolder, temp.c_str(), n.m_hFolder, n.m_osTarget.c_str()) != 0) {
        nErrno = errno;
        ::unlinkat(n.m_hFolder, temp.c_str(), 0);
      }
      RemovePendingName(nSlot);
    }
    ReleaseSignals();
    GiveBackSignals();
    return nErrno;
  }
  HoldSignals();
  if (::renameat(n.m_hFolder, n.m_osTempName.c_str(), n.m_hFolder, n.m_osTarget.c_str()) == 0)
    ForgetTempName(n);
  else
    nErrno = errno;  // Abort removes the temporary file
  ReleaseSignals();
  return nErrno;
}
