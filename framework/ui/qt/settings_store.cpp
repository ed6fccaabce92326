// CSettingsStore on Linux: the settings in one INI file (see CIniText for
// its format).
//
// The file is "<config>/<organization>/<application>.ini", where <config> is
// $XDG_CONFIG_HOME when it is set to an absolute path, and otherwise the
// ".config" folder of the home: $HOME when it is an absolute path, else the
// home the password database gives the user. A home must exist and must not
// be the root folder; without one there are no settings (the path is empty,
// nothing is read or written). Sections are INI sections.
//
// The file is read without a lock, since it is only ever replaced whole.
// Writing merges: the file is read again, this run's changes are made on what
// it holds now, and, when that changes it, the result replaces the file the
// way CFile replaces a file (a new file beside it, flushed, renamed over it,
// the folder flushed, the permission bits kept; a symbolic link followed by
// the same rule, ResolveReplaceTarget) under an advisory lock on
// "<file>.lock", waited for about a second at most; without the lock the file
// is left as it is. Only the very file that was read is replaced, and only
// when it is a regular file (directly or through symbolic links) that belongs
// to the user running the program and that this user may write; a file that
// did not parse completely, or is no regular file, is never written.
//
// Nothing is made or written in a folder of another user: when the
// configuration folder or the organization's folder belongs to another user
// (or, while missing, the nearest folder above it that exists does), or the
// way to them goes through a symbolic link that may not be followed by the
// rule of links in shared folders (AfxCheckLinksOnTheWay: a link that another
// user planted in /tmp), there is no place for settings, as without a home.
// The way is checked again right before the file is written.
//
// DeleteAll deletes the file under the lock, and then the organization's
// folder if it is empty; without the lock the file is left as it is.
#include "framework/ui/settings_store.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "framework/core/file.h"
#include "framework/core/posix/link_rule.h"
#include "framework/ui/qt/ini_text.h"

namespace {

// A settings file is a few hundred bytes; anything far larger is not one of
// ours, and reading it whole would only cost time and memory.
constexpr off_t kMaxFileSize = 1 << 20;

// How long a write waits for another run to let go of the lock.
constexpr auto kLockWait = std::chrono::seconds(1);
constexpr auto kLockRetry = std::chrono::milliseconds(10);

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

// The advisory lock that writers of the settings take on "<file>.lock". The
// lock file exists only while a run holds it: the holder removes it before
// letting go, and a run that got the lock on a file already removed tries
// again with a new one.
class CSettingsLock {
public:
  explicit CSettingsLock(std::string path) : m_strPath(std::move(path)) {}
  ~CSettingsLock() { Release(); }
  CSettingsLock(const CSettingsLock&) = delete;
  CSettingsLock& operator=(const CSettingsLock&) = delete;

  // Takes the lock, waiting about a second at most. Problem::None when it is held.
  CSettingsStore::Problem Acquire() {
    using Problem = CSettingsStore::Problem;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
      // Read access is all flock needs; a link or a folder in the lock's
      // place is none of ours and is left alone.
      m_fd = open(m_strPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
      if (m_fd < 0) {
        // Something that cannot be opened (another user's lock file, a
        // link, a folder) keeps the lock from this run for good; nothing
        // there, the folder cannot be written.
        struct stat there {};
        return lstat(m_strPath.c_str(), &there) == 0 ? Problem::Locked : Problem::NotWritten;
      }
      struct stat held {};
      if (fstat(m_fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        Close();
        return Problem::Locked;
      }
      int nError = 0;
      while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        nError = errno;
        if ((nError != EWOULDBLOCK && nError != EINTR) || std::chrono::steady_clock::now() >= deadline)
          break;
        nError = 0;
        std::this_thread::sleep_for(kLockRetry);
      }
      if (nError != 0) {
        Close();
        return nError == EWOULDBLOCK ? Problem::Locked : Problem::NotWritten;
      }
      struct stat named {};
      if (lstat(m_strPath.c_str(), &named) == 0 && SameFile(named, held))
        return Problem::None;
      // The run before let go and removed this file: the lock belongs to the name.
      Close();
      if (std::chrono::steady_clock::now() >= deadline)
        return Problem::Locked;
    }
  }

  // Removes the lock file and lets go of the lock.
  void Release() {
    if (m_fd < 0)
      return;
    struct stat held {}, named {};
    if (fstat(m_fd, &held) == 0 && lstat(m_strPath.c_str(), &named) == 0 && SameFile(held, named))
      unlink(m_strPath.c_str());
    Close();
  }

private:
  void Close() {
    close(m_fd);
    m_fd = -1;
  }

  std::string m_strPath;  // the lock file
  int m_fd = -1;          // the open lock file while it is held
};

}  // namespace

// The INI file's state, and the steps that read and write it.
struct CSettingsStore::CNative {
  // One change made by this run, made again on the file as it is at writing time.
  struct PendingChange {
    std::string strSection;            // the section
    std::string strEntry;              // the entry
    std::optional<std::string> value;  // the entry's new value (bytes); none: the entry is deleted
  };

  explicit CNative(CSettingsStore& store) : m_store(store) {}

  // Reads the file the first time a value is asked for or changed.
  void Load();
  // Makes the change here and keeps it for the next write.
  void Apply(PendingChange change);
  // Reads and parses the file into rText, its bytes into rBytes and its
  // status into rStat (all zero when it is missing, which reads as empty).
  // False (and the problem set) when it cannot be read, is no regular file
  // or did not parse completely.
  bool ReadFile(CIniText& rText, std::string& rBytes, struct stat& rStat);
  // Replaces the file read as rRead (or the regular file a link leads to)
  // with the bytes; creates it when it was missing. False (and the problem
  // set) when it is not the user's own regular file, is no longer the file
  // that was read, or cannot be replaced; true with the problem
  // FolderNotFlushed when only the flush of its folder failed.
  bool WriteFile(const std::string& strBytes, const struct stat& rRead);
  // The lock file beside the settings file.
  std::string LockPath() const { return m_store.m_strFilePath + ".lock"; }

  CSettingsStore& m_store;               // the store this is the state of
  bool m_bLoaded = false;                // the file has been read (or there is none to read)
  bool m_bReadFailed = false;            // reading it failed
  CIniText m_text;                       // the settings as read, with this run's changes
  std::vector<PendingChange> m_changes;  // this run's changes not yet written, in order
};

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
    : m_strFilePath(FilePathFor(pszOrganization, pszApplication)), m_pNative(std::make_unique<CNative>(*this)) {}

CSettingsStore::~CSettingsStore() = default;

bool CSettingsStore::Create() {
  if (m_strFilePath.empty()) {
    m_eProblem = Problem::NoHome;
    return false;
  }
  struct stat st {};
  if (lstat(m_strFilePath.c_str(), &st) == 0)
    return true;  // whatever is there is left as it is
  if (MakeFolders(ParentOf(m_strFilePath))) {
    int fd = open(m_strFilePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
      close(fd);
    if (fd >= 0 || errno == EEXIST)
      return true;
  }
  m_eProblem = Problem::NotWritten;
  return false;
}

bool CSettingsStore::CNative::ReadFile(CIniText& rText, std::string& rBytes, struct stat& rStat) {
  rBytes.clear();
  rStat = {};
  // Without blocking: a FIFO in the file's place must not stop the program.
  int fd = open(m_store.m_strFilePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    rText.Parse("");
    return true;
  }
  bool bRead = fd >= 0 && fstat(fd, &rStat) == 0 && S_ISREG(rStat.st_mode) && rStat.st_size <= kMaxFileSize;
  while (bRead) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    bRead = n >= 0 && rBytes.size() + static_cast<std::size_t>(n) <= static_cast<std::size_t>(kMaxFileSize);
    if (n <= 0)
      break;
    rBytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (fd >= 0)
    close(fd);
  if (bRead && rText.Parse(rBytes))
    return true;
  m_store.m_eProblem = Problem::NotRead;
  return false;
}

bool CSettingsStore::CNative::WriteFile(const std::string& strBytes, const struct stat& rRead) {
  // Through a symbolic link, as a replacement of the output goes: the file it
  // leads to is replaced in its own folder, and the link stays.
  int folder = -1;
  std::string name;
  if (AfxCheckLinksOnTheWay(ParentOf(m_store.m_strFilePath).c_str()) != 0 ||
      ResolveReplaceTarget(m_store.m_strFilePath, &folder, &name) != 0) {
    m_store.m_eProblem = Problem::NotWritten;  // a link that may not be followed, or a folder that cannot be reached
    return false;
  }
  struct stat st {}, named {};
  bool bExists = fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  bool bLink = lstat(m_store.m_strFilePath.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  // Only the user's own regular file, the very one just read; or a new one
  // where nothing was and nothing is (a link to nowhere has no regular file
  // to write, and none is made at its end).
  bool bAllowed = bExists ? S_ISREG(st.st_mode) && st.st_uid == geteuid() && SameFile(st, rRead)
                          : !bLink && rRead.st_ino == 0;
  Replaced eReplaced = bAllowed ? ReplaceFile(m_store.m_strFilePath, strBytes) : Replaced::Failed;
  close(folder);
  if (eReplaced == Replaced::NotFlushed)
    m_store.m_eProblem = Problem::FolderNotFlushed;
  if (eReplaced == Replaced::Failed) {
    m_store.m_eProblem = Problem::NotWritten;
    return false;
  }
  return true;
}

void CSettingsStore::CNative::Load() {
  if (m_bLoaded)
    return;
  m_bLoaded = true;
  if (m_store.m_strFilePath.empty()) {
    m_store.m_eProblem = Problem::NoHome;
    return;
  }
  std::string bytes;
  struct stat st {};
  if (!ReadFile(m_text, bytes, st)) {
    m_text.Parse("");  // nothing of a file that did not parse completely is used
    m_bReadFailed = true;
  }
}

void CSettingsStore::CNative::Apply(PendingChange change) {
  Load();
  if (change.value)
    m_text.SetValue(change.strSection, change.strEntry, *change.value);
  else
    m_text.DeleteValue(change.strSection, change.strEntry);
  m_changes.push_back(std::move(change));
}

CString CSettingsStore::GetPath(const char* pszSection, const char* pszEntry) {
  m_pNative->Load();
  std::optional<std::string> value = m_pNative->m_text.GetValue(pszSection, pszEntry);
  return value ? CString(*value) : CString();
}

int CSettingsStore::GetInt(const char* pszSection, const char* pszEntry, int nDefault) {
  m_pNative->Load();
  std::optional<std::string> value = m_pNative->m_text.GetValue(pszSection, pszEntry);
  if (!value || value->empty())
    return nDefault;
  const char* pBegin = value->data() + (value->front() == '+' ? 1 : 0);
  const char* pEnd = value->data() + value->size();
  int nValue = 0;
  auto [ptr, ec] = std::from_chars(pBegin, pEnd, nValue);
  return ec == std::errc() && ptr == pEnd ? nValue : nDefault;
}

void CSettingsStore::WritePath(const char* pszSection, const char* pszEntry, const CString& strPath) {
  m_pNative->Apply({pszSection, pszEntry, std::string(strPath.View())});
}

void CSettingsStore::WriteInt(const char* pszSection, const char* pszEntry, int nValue) {
  m_pNative->Apply({pszSection, pszEntry, std::to_string(nValue)});
}

void CSettingsStore::DeleteEntry(const char* pszSection, const char* pszEntry) { m_pNative->Apply({pszSection, pszEntry, std::nullopt}); }

bool CSettingsStore::Update(const std::function<void(CSettingsStore&)>& fnChange) {
  m_pNative->Load();
  m_eProblem = Problem::None;
  if (m_strFilePath.empty()) {
    m_eProblem = Problem::NoHome;
    return false;
  }
  CSettingsLock lock(m_pNative->LockPath());
  Problem eLock = MakeFolders(ParentOf(m_strFilePath)) ? lock.Acquire() : Problem::NotWritten;
  // Read again (the file is only ever replaced whole, so this needs no lock):
  // what other runs wrote meanwhile stays, this run's changes go on top.
  CIniText text;
  std::string bytes;
  struct stat st {};
  if (!m_pNative->ReadFile(text, bytes, st))
    return false;
  std::vector<CNative::PendingChange> changes = std::move(m_pNative->m_changes);
  m_pNative->m_changes.clear();
  m_pNative->m_text = std::move(text);
  for (CNative::PendingChange& change : changes)
    m_pNative->Apply(std::move(change));
  if (fnChange)
    fnChange(*this);
  std::string strNew = m_pNative->m_text.Text();
  // Without the lock the file is left alone; that matters only when it would change.
  if (strNew != bytes && eLock != Problem::None) {
    m_eProblem = eLock;
    return false;
  }
  bool bWritten = strNew == bytes || m_pNative->WriteFile(strNew, st);
  if (bWritten)
    m_pNative->m_changes.clear();
  return bWritten;
}

bool CSettingsStore::DeleteAll() {
  m_pNative->m_bLoaded = true;
  m_pNative->m_text.Parse("");
  m_pNative->m_changes.clear();
  if (m_strFilePath.empty()) {
    m_eProblem = Problem::NoHome;  // nothing is left, and nothing was deleted
    return true;
  }
  struct stat st {};
  if (lstat(m_strFilePath.c_str(), &st) == 0) {
    // Only under the lock: a run that writes the file meanwhile would bring
    // it back half way. Without the lock the file stays.
    CSettingsLock lock(m_pNative->LockPath());
    if (Problem eLock = lock.Acquire(); eLock != Problem::None) {
      m_eProblem = eLock;
      return false;
    }
    if (unlink(m_strFilePath.c_str()) != 0 && errno != ENOENT) {
      m_eProblem = Problem::NotWritten;
      return false;
    }
  }
  rmdir(ParentOf(m_strFilePath).c_str());  // only when empty
  return lstat(m_strFilePath.c_str(), &st) != 0 && errno == ENOENT;
}

std::string CSettingsStore::GetProblemPath() const { return m_eProblem == Problem::Locked ? m_pNative->LockPath() : m_strFilePath; }

bool CSettingsStore::ReadFailed() {
  m_pNative->Load();
  return m_pNative->m_bReadFailed;
}
