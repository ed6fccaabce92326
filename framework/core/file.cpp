#include "framework/core/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "framework/core/text_codec.h"

namespace {

// The full path of a name relative to the current directory.
std::string FullPath(const std::string& name) {
  if (!name.empty() && name[0] == '/')
    return name;
  std::vector<char> buffer(PATH_MAX);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE)
      return name;
    buffer.resize(buffer.size() * 2);
  }
  std::string path(buffer.data());
  if (path.empty() || path.back() != '/')
    path.push_back('/');
  return path + name;
}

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

// The permissions a newly created file gets: everything the umask allows.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int LockFor(UINT nOpenFlags) {
  switch (nOpenFlags & 0x70) {
    case CFile::shareDenyNone: return 0;
    case CFile::shareDenyWrite: return LOCK_SH;
    default: return LOCK_EX;
  }
}

}  // namespace

CFile::CFile(const char* lpszFileName, UINT nOpenFlags) {
  CFileException error(CFileException::none, 0, CString());
  if (!Open(lpszFileName, nOpenFlags, &error))
    throw error;
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError) {
  Abort();
  m_strFileName = TextFromSystem(lpszFileName);
  m_osPath = lpszFileName;
  m_strFilePath = TextFromSystem(FullPath(m_osPath));

  auto fail = [&](int nErrno) {
    Abort();
    if (pError)
      *pError = CFileException(CFileException::CauseFromErrno(nErrno), nErrno, m_strFileName);
    return FALSE;
  };

  const UINT access = nOpenFlags & 0x3;
  const bool replace = (nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) && access != modeRead;
  if (replace) {
    // A directory or other non-file in the way is refused now, not at Close.
    struct stat st;
    if (::stat(m_osPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    std::string temp = DirectoryOf(m_osPath) + "." + BaseNameOf(m_osPath) + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
      return fail(errno);
    m_hFile = fd;
    m_osTempPath = temp;
    if (::fchmod(fd, NewFileMode()) != 0)
      return fail(errno);
    return TRUE;
  }

  int flags = O_CLOEXEC | (access == modeWrite ? O_WRONLY : access == modeReadWrite ? O_RDWR : O_RDONLY);
  if (nOpenFlags & modeCreate)
    flags |= O_CREAT;
  int fd = ::open(m_osPath.c_str(), flags, 0666);
  if (fd < 0)
    return fail(errno);
  m_hFile = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0)
    return fail(errno);
  if (S_ISDIR(st.st_mode))
    return fail(EISDIR);
  if (int lock = LockFor(nOpenFlags); lock != 0 && ::flock(fd, lock | LOCK_NB) != 0)
    return fail(errno);
  return TRUE;
}

void CFile::ThrowFileError(int nErrno) const { AfxThrowFileErrno(nErrno, m_strFilePath); }

std::size_t CFile::Read(void* lpBuf, std::size_t nCount) {
  for (;;) {
    ssize_t n = ::read(m_hFile, lpBuf, nCount);
    if (n >= 0)
      return static_cast<std::size_t>(n);
    if (errno != EINTR)
      ThrowFileError(errno);
  }
}

void CFile::Write(const void* lpBuf, std::size_t nCount) {
  const char* p = static_cast<const char*>(lpBuf);
  while (nCount > 0) {
    ssize_t n = ::write(m_hFile, p, nCount);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ThrowFileError(errno);
    }
    if (n == 0)
      ThrowFileError(ENOSPC);
    p += n;
    nCount -= static_cast<std::size_t>(n);
  }
}

void CFile::Close() {
  if (m_hFile < 0)
    return;
  try {
    Flush();
  } catch (...) {
    Abort();
    throw;
  }
  int fd = m_hFile;
  m_hFile = -1;
  if (::close(fd) != 0) {
    int nErrno = errno;
    if (!m_osTempPath.empty())
      ::unlink(m_osTempPath.c_str());
    m_osTempPath.clear();
    ThrowFileError(nErrno);
  }
  if (!m_osTempPath.empty()) {
    std::string temp = std::move(m_osTempPath);
    m_osTempPath.clear();
    if (::rename(temp.c_str(), m_osPath.c_str()) != 0) {
      int nErrno = errno;
      ::unlink(temp.c_str());
      ThrowFileError(nErrno);
    }
  }
}

void CFile::Abort() {
  if (m_hFile >= 0)
    ::close(m_hFile);
  m_hFile = -1;
  if (!m_osTempPath.empty())
    ::unlink(m_osTempPath.c_str());
  m_osTempPath.clear();
}

std::uint64_t CFile::GetLength() const {
  struct stat st;
  if (m_hFile < 0 || ::fstat(m_hFile, &st) != 0)
    return 0;
  return static_cast<std::uint64_t>(st.st_size);
}
