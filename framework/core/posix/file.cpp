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
//   - A temporary name is ".name.kem-N-XXXXXX": N is the number of the file
//     itself (its inode), XXXXXX six random letters or digits. A later
//     replacement of the same name removes a file left under such a name only
//     when the number in the name is the file's own, the file belongs to this
//     user, and no replacement holds it locked (every live one does): a file
//     that another program named, whatever its name, is never removed. A file
//     system whose file numbers change under a file (FAT across a remount) may
//     keep such a leftover. So may a kill in the instant after a file without
//     unnamed files was created, before it took its number: an empty
//     ".name.kem-0-XXXXXX".
//   - The folder written to disk after the rename is the step whose failure
//     has the cause folderNotFlushed.
#include "framework/core/file.h"
#include "framework/core/posix/file_native.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/bounded_wait.h"
#include "framework/core/posix/replace_target.h"
#include "framework/core/text_codec.h"

namespace {

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos)
    return {};
  return path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int LockFor(UINT nOpenFlags) { return (nOpenFlags & CFile::shareDenyWrite) ? LOCK_SH : LOCK_EX; }

// Takes the lock on the open file, waiting up to wait while another holds
// it; 0 or the system error number (EWOULDBLOCK: still held).
int TakeLock(int fd, int nLock, std::chrono::milliseconds wait) {
  int nErrno = 0;
  RetryWithin(wait, [&] {
    while ((nErrno = ::flock(fd, nLock | LOCK_NB) == 0 ? 0 : errno) == EINTR) {
    }
    return nErrno != EWOULDBLOCK;  // held by another: asked again
  });
  return nErrno;
}

// ---------------------------------------------------------------------------
// Names a signal must not leave behind.
//
// While a replacement has a temporary name in a folder, the signals below
// (those whose default action ends the process and that a person or a script
// sends) first remove that name and then end the process as they would have,
// so that the exit status still tells the signal. Only signals whose action
// is the default are taken over; a program's own handler or an ignored signal
// is left alone. Around the few system calls that link and rename, a signal
// is only recorded and takes effect right after them, so that it finds the
// folder holding the old file or the new one, never both.

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2,
                                  SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

struct PendingName {
  std::atomic<int> folder{-1};  // the folder's descriptor; -1 for a free entry
  char name[NAME_MAX + 1];      // the name in it
};

PendingName g_pendingNames[16];
std::atomic<int> g_nHolding{0};        // > 0: a signal is recorded, not acted on
std::atomic<int> g_nPendingSignal{0};  // the signal recorded meanwhile; 0 when none
int g_nHandlerUsers = 0;               // replacements that need the handler
bool g_bTakenOver[NSIG];               // the signals whose handler is ours

void RemovePendingNames() {
  for (PendingName& entry : g_pendingNames) {
    int folder = entry.folder.load();
    if (folder >= 0)
      ::unlinkat(folder, entry.name, 0);
  }
}

// Gives the signal its default action again. Async-signal-safe.
void RestoreDefaultAction(int nSignal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(nSignal, &action, nullptr);
}

// True when the signal's action is pfnHandler: SIG_DFL or a handler of the
// plain kind (one that takes the signal's number alone).
bool HasHandler(int nSignal, void (*pfnHandler)(int)) {
  struct sigaction current {};
  return ::sigaction(nSignal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == pfnHandler;
}

// Removes the pending names and ends the process by the signal's default
// action. Async-signal-safe.
void EndBySignal(int nSignal) {
  RemovePendingNames();
  RestoreDefaultAction(nSignal);
  // In the handler the signal is blocked and takes effect as the handler returns.
  ::raise(nSignal);
}

extern "C" void OnEndingSignal(int nSignal) {
  int savedErrno = errno;
  g_nPendingSignal.store(nSignal);
  if (g_nHolding.load() == 0)
    EndBySignal(nSignal);
  errno = savedErrno;
}

void TakeOverSignals() {
  if (g_nHandlerUsers++ > 0)
    return;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int nSignal : kEndingSignals)
    sigaddset(&action.sa_mask, nSignal);
  for (int nSignal : kEndingSignals)
    if (HasHandler(nSignal, SIG_DFL))
      g_bTakenOver[nSignal] = ::sigaction(nSignal, &action, nullptr) == 0;
}

void GiveBackSignals() {
  if (--g_nHandlerUsers > 0)
    return;
  for (int nSignal : kEndingSignals) {
    if (!g_bTakenOver[nSignal])
      continue;
    g_bTakenOver[nSignal] = false;
    // A handler installed since then by someone else stays.
    if (HasHandler(nSignal, OnEndingSignal))
      RestoreDefaultAction(nSignal);
  }
}

void HoldSignals() { g_nHolding.fetch_add(1); }

// Ends the holding; a signal that came meanwhile now ends the process.
void ReleaseSignals() {
  if (g_nHolding.fetch_sub(1) != 1)
    return;
  if (int nSignal = g_nPendingSignal.exchange(0); nSignal != 0)
    EndBySignal(nSignal);
}

// Enters a name for removal by a signal; returns its entry, or -1 when all
// entries are taken (the name is then not protected).
int AddPendingName(int folder, const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(g_pendingNames)); ++i) {
    PendingName& entry = g_pendingNames[i];
    if (entry.folder.load() >= 0)
      continue;
    std::memcpy(entry.name, name.c_str(), name.size() + 1);
    entry.folder.store(folder);
    return i;
  }
  return -1;
}

void RemovePendingName(int nSlot) {
  if (nSlot >= 0)
    g_pendingNames[nSlot].folder.store(-1);
}

// ---------------------------------------------------------------------------
// The folder and name a replacement writes.

// Opens a folder for the operations of a replacement; a folder that may be
// searched but not read is opened as a path only (then it cannot be flushed
// by itself, see SyncFolder).
int OpenFolder(int base, const std::string& path) {
  const char* name = path.empty() ? "." : path.c_str();
  int fd = ::openat(base, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = ::openat(base, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// True when the system would follow the link for this user where links in
// shared folders are protected: a link in a sticky folder that others may
// write is followed only when this user or the folder's owner owns it.
bool MayFollowLink(int folder, const struct stat& link) {
  struct stat dir;
  if (link.st_uid == ::geteuid() || ::fstat(folder, &dir) != 0)
    return true;
  if (!(dir.st_mode & S_ISVTX) || !(dir.st_mode & S_IWOTH))
    return true;
  return dir.st_uid == link.st_uid;
}

}  // namespace

int ResolveReplaceTarget(const std::string& path, int* pFolder, std::string* pName) {
  int folder = OpenFolder(AT_FDCWD, DirectoryOf(path));
  if (folder < 0)
    return errno;
  std::string name = BaseNameOf(path);
  for (int nHops = 0;; ++nHops) {
    // A path that ends in "/", "." or ".." names a folder.
    if (name.empty() || name == "." || name == "..") {
      ::close(folder);
      return EISDIR;
    }
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
      break;  // a missing name is created; any other failure shows at the next step
    int nErrno = nHops == 40 ? ELOOP : !MayFollowLink(folder, st) ? EPERM : 0;
    std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = nErrno ? -1 : ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (nErrno == 0 && n < 0)
      nErrno = errno;
    else if (nErrno == 0 && (n == 0 || static_cast<std::size_t>(n) >= text.size()))
      nErrno = n == 0 ? ENOENT : ENAMETOOLONG;  // empty, or changed while read
    if (nErrno != 0) {
      ::close(folder);
      return nErrno;
    }
    std::string target(text.data(), static_cast<std::size_t>(n));
    std::string targetDir = DirectoryOf(target);
    if (!targetDir.empty()) {
      int next = OpenFolder(target[0] == '/' ? AT_FDCWD : folder, targetDir);
      int nOpenErrno = errno;
      ::close(folder);
      if (next < 0)
        return nOpenErrno;
      folder = next;
    }
    name = BaseNameOf(target);
  }
  *pFolder = folder;
  *pName = name;
  return 0;
}

int CheckLinksOnTheWay(const std::string& folder) {
  int at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (at < 0)
    return errno;
  std::string rest = folder;
  int nErrno = 0;
  for (int nHops = 0; nErrno == 0;) {
    while (!rest.empty() && rest[0] == '/')
      rest.erase(0, 1);
    if (rest.empty())
      break;
    const std::string::size_type slash = rest.find('/');
    const std::string part = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    struct stat st;
    if (::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      break;  // missing (or not to be looked at): nothing on the way to judge
    if (S_ISLNK(st.st_mode)) {
      if (++nHops > 40) {
        nErrno = ELOOP;
        break;
      }
      if (!MayFollowLink(at, st)) {
        nErrno = EPERM;
        break;
      }
      std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = ::readlinkat(at, part.c_str(), text.data(), text.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= text.size())
        break;  // gone or changed meanwhile: the steps that use the path tell
      const std::string target(text.data(), static_cast<std::size_t>(n));
      rest = target + (rest.empty() ? "" : "/" + rest);
      if (target[0] == '/') {
        ::close(at);
        if ((at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0)
          return errno;
      }
      continue;
    }
    const int next = ::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0)
      break;
    ::close(at);
    at = next;
  }
  ::close(at);
  return nErrno;
}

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

// ---------------------------------------------------------------------------
// Temporary names: ".name.kem-N-XXXXXX", N the file's own number (inode) in
// decimal, XXXXXX six random letters or digits. The number is the proof that
// a file under such a name is one a replacement made: another program's file
// given such a name would have to carry its own number in it.

constexpr std::size_t kRandomLetters = 6;
constexpr std::size_t kNumberDigits = 20;  // the most an inode number takes
constexpr char kTempTag[] = "kem-";

// The prefix of temporary names for a name: ".name.kem-" (the name shortened
// so that the whole temporary name fits the longest file name).
std::string TempPrefix(const std::string& name) {
  constexpr std::size_t kRest = (sizeof kTempTag - 1) + kNumberDigits + 1 + kRandomLetters;
  return "." + name.substr(0, NAME_MAX - 2 - kRest) + "." + kTempTag;
}

// A fresh temporary name for the file numbered nFile.
std::string NewTempName(const std::string& prefix, ino_t nFile) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kRandomLetters];
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long seed = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 16);
    for (unsigned char& byte : random) {
      seed = seed * 6364136223846793005ul + 1442695040888963407ul;
      byte = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string name = prefix + std::to_string(nFile) + "-";
  for (unsigned char byte : random)
    name.push_back(kLetters[byte % (sizeof kLetters - 1)]);
  return name;
}

// The file number a temporary name of the prefix carries; 0 when the name is
// none (0 is no file's number).
ino_t TempNameNumber(const char* name, const std::string& prefix) {
  if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
    return 0;
  const char* p = name + prefix.size();
  ino_t nFile = 0;
  std::size_t nDigits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++nDigits) {
    const auto digit = static_cast<ino_t>(*p - '0');
    if (nDigits == kNumberDigits || nFile > (static_cast<ino_t>(-1) - digit) / 10)
      return 0;
    nFile = nFile * 10 + digit;
  }
  if (nDigits == 0 || *p++ != '-')
    return 0;
  std::size_t n = 0;
  for (; p[n] != '\0'; ++n) {
    const char c = p[n];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return 0;
  }
  return n == kRandomLetters ? nFile : 0;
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

// Removes the temporary files that an earlier replacement of the same name
// left when it was killed or the power failed: those under a temporary name
// that carries their own number, of this user, that no process holds locked.
// Every live replacement holds its file locked.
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
    const ino_t nFile = TempNameNumber(entry->d_name, prefix);
    if (nFile == 0)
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
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_ino == nFile && held.st_uid == ::geteuid() &&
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
    const std::string first = NewTempName(prefix, 0);
    int fd = ::openat(folder, first.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return -1;
    }
    struct stat held {};
    int nErrno = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 ? 0 : errno;
    const std::string name = NewTempName(prefix, held.st_ino);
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

// Writes the folder's entries to disk. A folder opened as a path only cannot
// be flushed by itself; then the whole file system of the new file is.
int SyncFolder(int folder, int file) {
  if (::fsync(folder) == 0)
    return 0;
  if (errno == EBADF)
    return ::syncfs(file) == 0 ? 0 : errno;
  return errno == EINVAL ? 0 : errno;  // a folder that cannot be flushed: nothing to wait for
}

// The open of a replacement; returns 0 or the cause's system error number.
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

// Drops the temporary name once it is gone (renamed or removed): a signal no
// longer removes it.
void ForgetTempName(CFile::CNative& n) {
  RemovePendingName(n.m_nTempSlot);
  n.m_nTempSlot = -1;
  n.m_osTempName.clear();
  GiveBackSignals();
}

// A replacement is written to disk before it is named, and the disk takes a
// large file far more slowly than the page cache does. Asking it to start on
// each stretch as soon as it is written lets the disk work while the rest is
// produced, so that the flush at the end waits only for the last stretch.
// It is a hint: the flush still writes everything and reports any failure.
void StartWriteback(CFile::CNative& n) {
  constexpr std::uint64_t kStretch = std::uint64_t(16) << 20;
  if (n.m_nWritten - n.m_nWrittenBack < kStretch)
    return;
  ::sync_file_range(n.m_hFile, static_cast<off_t>(n.m_nWrittenBack),
                    static_cast<off_t>(n.m_nWritten - n.m_nWrittenBack), SYNC_FILE_RANGE_WRITE);
  n.m_nWrittenBack = n.m_nWritten;
}

// Writes the new file to disk, asks fnBeforeNaming, names it and writes the
// folder to disk; returns 0 or the system error number, with *pNamed telling
// whether the new file has the name.
int NameNewFile(CFile::CNative& n, const std::function<void()>& fnBeforeNaming, bool* pNamed) {
  // The contents reach the disk before any name refers to them.
  if (::fsync(n.m_hFile) != 0 && errno != EINVAL)
    return errno;
  if (fnBeforeNaming)
    fnBeforeNaming();
  int nErrno = 0;
  if (n.m_osTempName.empty()) {
    // A new name is linked in at once, with no temporary name at all.
    if (!n.m_bHadOldFile) {
      nErrno = NameUnnamedFile(n.m_hFile, n.m_hFolder, n.m_osTarget);
      if (nErrno == 0) {
        *pNamed = true;
        return SyncFolder(n.m_hFolder, n.m_hFile);
      }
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
      temp = NewTempName(prefix, held.st_ino);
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
  } else {
    HoldSignals();
    if (::renameat(n.m_hFolder, n.m_osTempName.c_str(), n.m_hFolder, n.m_osTarget.c_str()) == 0) {
      ForgetTempName(n);
    } else {
      nErrno = errno;  // Abort removes the temporary file
    }
    ReleaseSignals();
  }
  if (nErrno != 0)
    return nErrno;
  *pNamed = true;
  return SyncFolder(n.m_hFolder, n.m_hFile);
}

}  // namespace

CFile::CFile() : m_pNative(new CNative) {}

void CFile::CNativeDeleter::operator()(CNative* pNative) const noexcept { delete pNative; }

bool CFile::IsOpen() const noexcept { return m_pNative->m_hFile >= 0; }

bool CFile::IsReplacing() const noexcept { return m_pNative->m_bReplacing; }

int CFile::OpenForReplacing(const char* lpszFileName, CFileException::Cause& cause) {
  CNative& n = *m_pNative;
  n.m_osPath = lpszFileName;
  return OpenNewFile(n, cause);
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
  return TakeLock(n.m_hFile, LockFor(nOpenFlags), lockWait);
}

int CFile::CommitReplacement(const std::function<void()>& fnBeforeNaming, bool* pNamed) {
  return NameNewFile(*m_pNative, fnBeforeNaming, pNamed);
}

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
  if (!n.m_osTempName.empty()) {
    ::unlinkat(n.m_hFolder, n.m_osTempName.c_str(), 0);
    ForgetTempName(n);
  }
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
