#include "framework/core/posix/link_rule.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "framework/core/file.h"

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

int AfxCheckLinksOnTheWay(const char* pszFolder) {
  int at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (at < 0)
    return errno;
  std::string rest = pszFolder;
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

