// CSettingsStore on Linux: the settings in one INI file (see CIniText for
// its format), under a lock file beside it.
//
// The file is "<config>/<organization>/<application>.ini", where <config> is
// $XDG_CONFIG_HOME when it is set to an absolute path, and otherwise the
// ".config" folder of the home: $HOME when it is an absolute path, else the
// home the password database gives the user. A home must exist and must not
// be the root folder; without one there are no settings (the path is empty,
// nothing is read or written). Sections are INI sections; the text keeps
// every line it does not change byte for byte.
//
// The file is read without the lock, since it is only ever replaced whole.
// A change replaces the file the way CFile replaces a file (a new file
// beside it, flushed, renamed over it, the folder flushed, the permission
// bits kept; a symbolic link followed by the same rule), under an advisory
// lock on "<file>.lock". The lock file exists only while a run holds it: the
// holder removes it before letting go, and a run that got the lock on a file
// already removed asks again with a new one. Only the very file that was
// read is replaced, and only when it is a regular file (directly or through
// symbolic links) that belongs to the user running the program and that
// this user may write; a file that did not parse completely, or is no
// regular file, is never written.
//
// Nothing is made or written in a folder of another user: when the
// configuration folder or the organization's folder belongs to another user
// (or, while missing, the nearest folder above it that exists does), or the
// way to them goes through a symbolic link that may not be followed by the
// rule of links in shared folders (AfxCheckLinksOnTheWay: a link that
// another user planted in /tmp), there is no place for settings, as without
// a home. The way is checked again right before the file is written.
//
// DeleteAll deletes the file under the lock, and then the organization's
// folder if it is empty.
#include "framework/ui/settings_store.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/file.h"
#include "framework/ui/ini_text.h"

namespace {

// A home folder: an absolute path to an existing folder other than the root
// (settings must never land in "/.config").
bool IsUsableHome(const char* pszHome) {
  if (!pszHome || pszHome[0] != '/')
    return false;
  std::string_view home(pszHome);
  if (home.find_first_not_of('/') == std::string_view::npos)
    return false;
  struct stat st {};
  return stat(pszHome, &st) == 0 && S_ISDIR(st.st_mode);
}

// The user's home: $HOME when it is set, else the password database's entry
// for the user; empty when that is no usable home.
std::string HomeFolder() {
  const char* pszHome = std::getenv("HOME");
  if (pszHome && *pszHome)
    return IsUsableHome(pszHome) ? pszHome : "";
  long nSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(nSize > 0 ? static_cast<std::size_t>(nSize) : 16384);
  passwd entry{};
  passwd* pEntry = nullptr;
  while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &pEntry) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return pEntry && IsUsableHome(pEntry->pw_dir) ? pEntry->pw_dir : "";
}

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// True when the folder belongs to the user running the program, or, while
// it is missing, the nearest folder above it that exists does. Settings are
// made and kept only in folders of the user's own: a program that root runs
// with another user's HOME (su without "-", sudo keeping HOME) must leave
// nothing in that home that the user could not use afterwards. A folder
// that cannot be looked at is left to the steps that use it, which fail.
bool IsUsersOwnFolder(std::string folder) {
  for (;;) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0)
      return st.st_uid == geteuid();
    if ((errno != ENOENT && errno != ENOTDIR) || folder == "/")
      return true;
    folder = ParentOf(folder);
  }
}

// Creates the folder and those above it that are missing, each with mode 0700.
bool MakeFolders(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return true;
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos < folder.size() && folder[pos] != '/')
      continue;
    std::string prefix = folder.substr(0, pos);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
  }
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// How a replacement of the settings file ended.
enum class Replaced {
  Done,        // the new file is in place and on disk
  NotFlushed,  // the new file is in place, but its folder could not be written to disk
  Failed,      // the old file stays as it was
};

// Replaces the file of the path (through a symbolic link, the file it leads
// to, as CFile replaces a file: a new file beside it, written to disk,
// renamed over it, the folder written to disk, the mode kept), so that a
// crash or a power cut leaves the old file or the new one; creates it when
// it is missing.
Replaced ReplaceFile(const std::string& path, const std::string& bytes) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite))
    return Replaced::Failed;
  try {
    file.Write(bytes.data(), bytes.size());
    file.Close();
  } catch (const CFileException& e) {
    return e.m_cause == CFileException::folderNotFlushed ? Replaced::NotFlushed : Replaced::Failed;
  }
  return Replaced::Done;
}

}  // namespace

// What was read of the file, and the lock while it is held.
struct CSettingsStore::CNative {
  CIniText m_text;          // the settings as last read
  std::string m_strBytes;   // the file's bytes as last read; empty when it was missing
  struct stat m_read {};    // the file that was read; all zero when it was missing
  int m_hLock = -1;         // the open lock file while the lock is held; -1 when not
};

void CSettingsStore::CNativeDeleter::operator()(CNative* pNative) const noexcept { delete pNative; }

std::string CSettingsStore::FilePathFor(const char* pszOrganization, const char* pszApplication) {
  std::string base;
  const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
  if (pszConfig && pszConfig[0] == '/') {
    base = pszConfig;
  } else {
    std::string home = HomeFolder();
    if (home.empty())
      return {};
    base = home + (home.back() == '/' ? "" : "/") + ".config";
  }
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  const std::string folder = base + "/" + pszOrganization;
  if (!IsUsersOwnFolder(base.empty() ? "/" : base) || !IsUsersOwnFolder(folder) || AfxCheckLinksOnTheWay(folder.c_str()) != 0)
    return {};
  return folder + "/" + pszApplication + ".ini";
}

CSettingsStore::CSettingsStore(const char* pszOrganization, const char* pszApplication)
    : m_strFilePath(FilePathFor(pszOrganization, pszApplication)), m_pNative(new CNative) {}

bool CSettingsStore::CreatePlace() {
  struct stat st {};
  if (lstat(m_strFilePath.c_str(), &st) == 0)
    return true;  // whatever is there is left as it is
  if (!MakeFolders(ParentOf(m_strFilePath)))
    return false;
  int fd = open(m_strFilePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0)
    close(fd);
  return fd >= 0 || errno == EEXIST;
}

bool CSettingsStore::ReadStored() {
  CNative& n = *m_pNative;
  ForgetStored();
  // Without blocking: a FIFO in the file's place must not stop the program.
  int fd = open(m_strFilePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
    return true;
  bool bRead = fd >= 0 && fstat(fd, &n.m_read) == 0 && S_ISREG(n.m_read.st_mode) &&
               static_cast<std::size_t>(n.m_read.st_size) <= kMaxBytes;
  while (bRead) {
    char buffer[4096];
    ssize_t nRead = read(fd, buffer, sizeof buffer);
    if (nRead < 0 && errno == EINTR)
      continue;
    bRead = nRead >= 0 && n.m_strBytes.size() + static_cast<std::size_t>(nRead) <= kMaxBytes;
    if (nRead <= 0)
      break;
    n.m_strBytes.append(buffer, static_cast<std::size_t>(nRead));
  }
  if (fd >= 0)
    close(fd);
  if (bRead && n.m_text.Parse(n.m_strBytes))
    return true;
  ForgetStored();  // nothing of a file that did not parse completely is used
  return false;
}

void CSettingsStore::ForgetStored() {
  CNative& n = *m_pNative;
  n.m_text.Parse("");
  n.m_strBytes.clear();
  n.m_read = {};
}

std::optional<std::string> CSettingsStore::StoredValue(const std::string& strSection, const std::string& strEntry,
                                                       bool, bool*) {
  return m_pNative->m_text.GetValue(strSection, strEntry);
}

bool CSettingsStore::TryLock(Problem* pProblem) {
  CNative& n = *m_pNative;
  const std::string path = LockPath();
  if (!MakeFolders(ParentOf(m_strFilePath))) {
    *pProblem = Problem::NotWritten;
    return true;
  }
  // Read access is all flock needs; a link or a folder in the lock's place
  // is none of ours and is left alone.
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Something that cannot be opened (another user's lock file, a link, a
    // folder) keeps the lock from this run for good; nothing there, the
    // folder cannot be written.
    struct stat there {};
    *pProblem = lstat(path.c_str(), &there) == 0 ? Problem::Locked : Problem::NotWritten;
    return true;
  }
  struct stat held {}, named {};
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
    close(fd);
    *pProblem = Problem::Locked;
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int nError = errno;
    close(fd);
    if (nError == EWOULDBLOCK || nError == EINTR)
      return false;  // held by another run
    *pProblem = Problem::NotWritten;
    return true;
  }
  if (lstat(path.c_str(), &named) != 0 || !SameFile(named, held)) {
    close(fd);  // the run before let go and removed this file: the lock belongs to the name
    return false;
  }
  n.m_hLock = fd;
  *pProblem = Problem::None;
  return true;
}

void CSettingsStore::ReleaseLock() noexcept {
  CNative& n = *m_pNative;
  if (n.m_hLock < 0)
    return;
  const std::string path = LockPath();
  struct stat held {}, named {};
  if (fstat(n.m_hLock, &held) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(held, named))
    unlink(path.c_str());
  close(n.m_hLock);
  n.m_hLock = -1;
}

namespace {

// The settings text with the changes made on it, in their order.
template <class Changes>
CIniText WithChanges(CIniText text, const Changes& changes) {
  for (const auto& change : changes) {
    if (change.value)
      text.SetValue(change.strSection, change.strEntry, *change.value);
    else
      text.DeleteValue(change.strSection, change.strEntry);
  }
  return text;
}

}  // namespace

bool CSettingsStore::HoldsChanges() { return WithChanges(m_pNative->m_text, m_changes).Text() == m_pNative->m_strBytes; }

CSettingsStore::Problem CSettingsStore::WriteChanges() {
  CNative& n = *m_pNative;
  CIniText next = WithChanges(n.m_text, m_changes);
  const std::string strNew = next.Text();
  if (strNew == n.m_strBytes)
    return Problem::None;
  // Through a symbolic link, as a replacement of the output goes: the file it
  // leads to is replaced in its own folder, and the link stays. The file the
  // system reaches through the link is the one the replacement takes, when
  // the rule for links lets the replacement follow it (else it fails).
  struct stat st {}, named {};
  const bool bExists = stat(m_strFilePath.c_str(), &st) == 0;
  const bool bLink = lstat(m_strFilePath.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  // Only the user's own regular file, the very one just read; or a new one
  // where nothing was and nothing is (a link to nowhere has no regular file
  // to write, and none is made at its end).
  const bool bAllowed = bExists ? S_ISREG(st.st_mode) && st.st_uid == geteuid() && SameFile(st, n.m_read)
                                : !bLink && n.m_read.st_ino == 0;
  if (!bAllowed || AfxCheckLinksOnTheWay(ParentOf(m_strFilePath).c_str()) != 0)
    return Problem::NotWritten;
  const Replaced eReplaced = ReplaceFile(m_strFilePath, strNew);
  if (eReplaced == Replaced::Failed)
    return Problem::NotWritten;
  n.m_text = std::move(next);
  n.m_strBytes = strNew;
  return eReplaced == Replaced::NotFlushed ? Problem::FolderNotFlushed : Problem::None;
}

bool CSettingsStore::HasStored() {
  struct stat st {};
  return lstat(m_strFilePath.c_str(), &st) == 0 || errno != ENOENT;
}

bool CSettingsStore::RemoveStored() { return unlink(m_strFilePath.c_str()) == 0 || errno == ENOENT; }

void CSettingsStore::RemoveEmptyOrganization() { rmdir(ParentOf(m_strFilePath).c_str()); }

std::string CSettingsStore::LockPath() const { return m_strFilePath + ".lock"; }
