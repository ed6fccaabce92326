// CFile on Windows.
//
// Sharing modes are the system's share modes: shareDenyWrite lets others
// read the file while it is open (FILE_SHARE_READ), shareCompat and
// shareExclusive let nobody else open it. An open that the system refuses
// because of another's open of the file (a sharing violation) is tried
// again until the opener's wait is over (bounded_wait.h).
//
// Names are UTF-8. They reach the system as UTF-16 full paths, with the
// "\\?\" prefix when they are long, so that paths longer than MAX_PATH work.
//
// A replacement's new file is made in the folder of the file being replaced,
// under a hidden temporary name ".name.kem-N-XXXXXX" (N the file's own
// number, its file index; XXXXXX six random letters or digits), and marked
// for deletion at once: while it is written the system deletes it when its
// handle closes, whatever ends the process. Close writes it to disk
// (FlushFileBuffers), gives it the old file's attributes, takes the mark off
// and moves it over the old file with MoveFileExW (replace, write through),
// which returns once the move is on disk: there is no later step that could
// fail, so the cause folderNotFlushed does not occur here. Details:
//   - A symbolic link in place of the name is followed: the file it leads to
//     is replaced, in its own folder, and the link stays.
//   - A read-only old file, a folder, or anything but a file on a disk (a
//     device, a pipe) in place of the name make the open fail before
//     anything is created; so does an old file that another program holds
//     open without letting it be deleted (a sharing violation), which no
//     replacement could get past. One that holds it open when the new file
//     is moved into place (even one that lets it be deleted: the move does
//     not replace an open file) makes Close fail the same way. Either way the
//     old file stays and the new one goes.
//   - The new file keeps the old file's attributes (hidden, system, archive,
//     not indexed); its security is the folder's, as for any new file there.
//   - A kill or a power cut in the instant between taking the mark off and
//     the move can leave the complete new file under its temporary name; so
//     can one in the instant after the file is created, before it is marked
//     (an empty ".name.kem-0-XXXXXX"). A later replacement of the same name
//     removes such a file only when the number in its name is its own, it
//     belongs to this user, and no replacement holds it open (every live one
//     does, letting nobody else delete it): a file that another program
//     named is never removed. An open that fails after its new file took
//     its numbered name removes that file by the same proof.
// The system calls of a replacement's course (its opens, writes, flush, the
// new file's information and its moves) go through a table that only a test
// copy of the program replaces, so that each can be made to fail in turn
// (file_test_hook.h).
#include "framework/core/file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/bounded_wait.h"
#include "framework/core/text_codec.h"
#include "framework/core/win32/file_native.h"
#include "framework/core/win32/file_test_hook.h"
#include "framework/core/win32/system_path.h"
#include "framework/core/win32/wide_text.h"

const CReplacementCalls kSystemReplacementCalls = {::CreateFileW, ::WriteFile, ::FlushFileBuffers,
                                                   ::SetFileInformationByHandle, ::MoveFileExW};

namespace {

// The calls a replacement makes: the system's own (see file_test_hook.h).
const CReplacementCalls* g_pReplacementCalls = &kSystemReplacementCalls;

const CReplacementCalls& Calls() { return *g_pReplacementCalls; }

// The longest part of a chunk given to ReadFile or WriteFile, whose counts
// are 32 bits.
constexpr DWORD kLargestTransfer = DWORD(1) << 30;

std::wstring FolderOf(const std::wstring& path) {
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring BaseNameOf(const std::wstring& path) {
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

int LastError() { return static_cast<int>(GetLastError()); }

bool IsSharingError(DWORD nError) { return nError == ERROR_SHARING_VIOLATION || nError == ERROR_LOCK_VIOLATION; }

// Opens the file for reading, trying again while another's open of it keeps
// it from this one, up to wait; INVALID_HANDLE_VALUE with the last error set
// when it cannot.
HANDLE OpenHeldFile(const std::wstring& path, DWORD nShare, std::chrono::milliseconds wait) {
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD nError = ERROR_SUCCESS;
  RetryWithin(wait, [&] {
    h = CreateFileW(path.c_str(), GENERIC_READ, nShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    nError = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    return !IsSharingError(nError);  // another's open keeps it from this one: asked again
  });
  SetLastError(IsSharingError(nError) ? ERROR_SHARING_VIOLATION : nError);
  return h;
}

// Marks the open file for deletion when its handle closes, or takes the mark off.
bool MarkForDeletion(HANDLE h, bool bDelete) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = bDelete ? TRUE : FALSE;
  return Calls().pfnSetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::uint64_t FileNumber(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// ---------------------------------------------------------------------------
// Where a replacement goes, and whether it may.

// Resolves the full path of the name to the file a replacement takes the
// place of (links followed) and asks whether it may: 0 or the system error
// code, with cause invalidFile for anything but a file on a disk. *pbExists
// tells whether there is an old file, *pnAttributes its attributes.
int ResolveTarget(const std::wstring& fullPath, std::wstring* pTarget, bool* pbExists, DWORD* pnAttributes,
                  CFileException::Cause& cause) {
  *pTarget = fullPath;
  *pbExists = false;
  const std::wstring path = SystemPath(fullPath);
  // Opened to be asked about, for nothing else: every other opener may go on.
  HANDLE h = Calls().pfnCreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD nError = GetLastError();
    return nError == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(nError);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD nType = GetFileType(h);
  int nError = 0;
  if (nType != FILE_TYPE_DISK) {
    cause = CFileException::invalidFile;
  } else if (!GetFileInformationByHandle(h, &info)) {
    nError = LastError();
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    nError = ERROR_ACCESS_DENIED;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    nError = ERROR_ACCESS_DENIED;
  } else {
    *pbExists = true;
    *pnAttributes = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (*pnAttributes == 0)
      *pnAttributes = FILE_ATTRIBUTE_NORMAL;
    std::vector<wchar_t> final(MAX_PATH);
    for (;;) {
      const DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
      if (n == 0)
        break;  // the name as given, then
      if (n < final.size()) {
        *pTarget = PersonPath(std::wstring(final.data(), n));
        break;
      }
      final.resize(n + 1);
    }
  }
  CloseHandle(h);
  if (nError != 0 || cause != CFileException::none || !*pbExists)
    return nError;
  // The old file must be deletable for the move to put the new one in its place.
  HANDLE hOld = Calls().pfnCreateFileW(SystemPath(*pTarget).c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (hOld == INVALID_HANDLE_VALUE)
    return LastError();
  CloseHandle(hOld);
  return 0;
}

// ---------------------------------------------------------------------------
// Temporary names: ".name.kem-N-XXXXXX", N the file's own number (its file
// index) in decimal, XXXXXX six random letters or digits. The number is the
// proof that a file under such a name is one a replacement made: another
// program's file given such a name would have to carry its own number in it.

constexpr std::size_t kRandomLetters = 6;
constexpr std::size_t kNumberDigits = 20;  // the most a file index takes

std::wstring TempPrefix(const std::wstring& name) {
  // The whole temporary name fits the longest name of a folder entry.
  constexpr std::size_t kLongestName = 255;
  constexpr std::size_t kRest = 4 + kNumberDigits + 1 + kRandomLetters;
  return L"." + name.substr(0, kLongestName - 2 - kRest) + L".kem-";
}

std::wstring NewTempName(const std::wstring& prefix, std::uint64_t nFile) {
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;  // the system's random numbers
  std::wstring name = prefix + std::to_wstring(nFile) + L"-";
  for (std::size_t i = 0; i < kRandomLetters; ++i)
    name.push_back(kLetters[random() % (std::size(kLetters) - 1)]);
  return name;
}

// The file number a temporary name of the prefix carries; 0 when the name is
// none (0 is no file's number).
std::uint64_t TempNameNumber(std::wstring_view name, const std::wstring& prefix) {
  if (name.substr(0, prefix.size()) != prefix)
    return 0;
  name.remove_prefix(prefix.size());
  std::uint64_t nFile = 0;
  std::size_t nDigits = 0;
  for (; !name.empty() && name[0] >= L'0' && name[0] <= L'9'; name.remove_prefix(1), ++nDigits) {
    const auto digit = static_cast<std::uint64_t>(name[0] - L'0');
    if (nDigits == kNumberDigits || nFile > (UINT64_MAX - digit) / 10)
      return 0;
    nFile = nFile * 10 + digit;
  }
  if (nDigits == 0 || name.empty() || name[0] != L'-')
    return 0;
  name.remove_prefix(1);
  if (name.size() != kRandomLetters)
    return 0;
  for (wchar_t c : name)
    if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')))
      return 0;
  return nFile;
}

// True when the open file belongs to the user this process runs as.
bool BelongsToThisUser(HANDLE hFile) {
  HANDLE hToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
    return false;
  DWORD nSize = 0;
  GetTokenInformation(hToken, TokenUser, nullptr, 0, &nSize);
  std::vector<unsigned char> user(nSize ? nSize : 1);
  const bool bUser = GetTokenInformation(hToken, TokenUser, user.data(), nSize, &nSize) != 0;
  CloseHandle(hToken);
  if (!bUser)
    return false;
  std::vector<unsigned char> security(4096);
  DWORD nNeeded = 0;
  // The owner as the file system keeps it, asked through the open handle.
  if (!GetKernelObjectSecurity(hFile, OWNER_SECURITY_INFORMATION, security.data(), static_cast<DWORD>(security.size()),
                               &nNeeded)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return false;
    security.resize(nNeeded);
    if (!GetKernelObjectSecurity(hFile, OWNER_SECURITY_INFORMATION, security.data(), nNeeded, &nNeeded))
      return false;
  }
  PSID pOwner = nullptr;
  BOOL bDefaulted = FALSE;
  if (!GetSecurityDescriptorOwner(security.data(), &pOwner, &bDefaulted) || !pOwner)
    return false;
  return EqualSid(pOwner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) != 0;
}

// Removes the file under the temporary name when it is provably one a
// replacement made: it carries its own number nFile, belongs to this user,
// and no process holds it open. It is opened letting nobody else have it: a
// live replacement's file (which every live replacement holds open, letting
// nobody else delete it) is not had, and none can be had once this holds it.
void RemoveOwnTemp(const std::wstring& path, std::uint64_t nFile) {
  HANDLE h = Calls().pfnCreateFileW(SystemPath(path).c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) && FileNumber(info) == nFile &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) && BelongsToThisUser(h))
    MarkForDeletion(h, true);
  CloseHandle(h);
}

// Removes the temporary files that an earlier replacement of the same name
// left when it was killed or the power failed (RemoveOwnTemp says which).
void RemoveStaleTempNames(const std::wstring& folder, const std::wstring& prefix) {
  WIN32_FIND_DATAW found{};
  HANDLE hFind = FindFirstFileW(SystemPath(folder + prefix + L"*").c_str(), &found);
  if (hFind == INVALID_HANDLE_VALUE)
    return;
  do {
    const std::uint64_t nFile = TempNameNumber(found.cFileName, prefix);
    if (nFile != 0 && !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      RemoveOwnTemp(folder + found.cFileName, nFile);
  } while (FindNextFileW(hFind, &found));
  FindClose(hFind);
}

// Creates the new file of a replacement in the folder under a temporary
// name that carries its number, marked for deletion when possible. It is
// created under a name that carries no number (so that no clean-up takes
// it), moved to the name with its number while nothing holds it, and opened
// again there; the file opened must be the one made. Returns the handle, or
// INVALID_HANDLE_VALUE with the last error set.
HANDLE CreateTemp(const std::wstring& folder, const std::wstring& prefix, std::wstring* pTempPath, bool* pbMarked) {
  // Others may read it and move it (the move of a replacement is such a
  // move); nobody else may write it or delete it.
  constexpr DWORD kAccess = GENERIC_WRITE | DELETE;
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
  for (int nTry = 0; nTry < 100; ++nTry) {
    const std::wstring first = folder + NewTempName(prefix, 0);
    HANDLE h = Calls().pfnCreateFileW(SystemPath(first).c_str(), kAccess, kShare, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS)
        continue;
      return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD nError = GetFileInformationByHandle(h, &info) ? ERROR_SUCCESS : GetLastError();
    const std::uint64_t nFile = FileNumber(info);
    const std::wstring named = folder + NewTempName(prefix, nFile);
    // Moved while closed: a file moved while a handle holds it open may be
    // deleted under its old name when the handle closes.
    CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
    const bool bMoved =
        nError == ERROR_SUCCESS && Calls().pfnMoveFileExW(SystemPath(first).c_str(), SystemPath(named).c_str(), 0);
    if (nError == ERROR_SUCCESS && !bMoved)
      nError = GetLastError();
    if (bMoved) {
      h = Calls().pfnCreateFileW(SystemPath(named).c_str(), kAccess, kShare, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_HIDDEN, nullptr);
      if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info) || FileNumber(info) != nFile)
        nError = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_FILE_EXISTS;
    }
    if (nError == ERROR_SUCCESS) {
      *pTempPath = named;
      *pbMarked = MarkForDeletion(h, true);
      return h;
    }
    if (h != INVALID_HANDLE_VALUE)
      CloseHandle(h);
    // The file goes from whichever name it has; under its numbered name only
    // when it is still the one made.
    if (bMoved)
      RemoveOwnTemp(named, nFile);
    else
      DeleteFileW(SystemPath(first).c_str());
    if (nError != ERROR_ALREADY_EXISTS && nError != ERROR_FILE_EXISTS) {
      SetLastError(nError);
      return INVALID_HANDLE_VALUE;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// The open of a replacement; returns 0 or the cause's system error code.
int OpenNewFile(CFile::CNative& n, const std::wstring& fullPath, CFileException::Cause& cause) {
  bool bExists = false;
  if (int nError = ResolveTarget(fullPath, &n.m_wTarget, &bExists, &n.m_nAttributes, cause);
      nError != 0 || cause != CFileException::none)
    return nError;
  const std::wstring folder = FolderOf(n.m_wTarget);
  const std::wstring prefix = TempPrefix(BaseNameOf(n.m_wTarget));
  n.m_hFile = CreateTemp(folder, prefix, &n.m_wTempName, &n.m_bMarked);
  if (n.m_hFile == INVALID_HANDLE_VALUE)
    return LastError();
  n.m_bReplacing = true;
  RemoveStaleTempNames(folder, prefix);
  return 0;
}

// True when another program holds the file open: an open that lets nobody
// else have it is refused.
bool HeldOpenByAnother(const std::wstring& path) {
  HANDLE h = Calls().pfnCreateFileW(SystemPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return IsSharingError(GetLastError());
}

// Writes the new file to disk, asks fnBeforeNaming, and moves it over the
// old file; returns 0 or the system error code, with *pNamed telling whether
// the new file has the name.
int MoveNewFile(CFile::CNative& n, const std::function<void()>& fnBeforeNaming, bool* pNamed) {
  if (!Calls().pfnFlushFileBuffers(n.m_hFile))
    return LastError();
  if (fnBeforeNaming)
    fnBeforeNaming();
  FILE_BASIC_INFO basic{};  // times of 0: kept as they are
  basic.FileAttributes = n.m_nAttributes;
  if (!Calls().pfnSetFileInformationByHandle(n.m_hFile, FileBasicInfo, &basic, sizeof basic))
    return LastError();
  if (n.m_bMarked) {
    if (!MarkForDeletion(n.m_hFile, false))
      return LastError();
    n.m_bMarked = false;
  }
  if (!Calls().pfnMoveFileExW(SystemPath(n.m_wTempName).c_str(), SystemPath(n.m_wTarget).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD nError = GetLastError();
    // A file that another program holds open cannot be replaced (whatever it
    // lets others do, as far as the system's own rename goes); the system then
    // only says "access denied", which would send a person looking at the
    // file's rights.
    return nError == ERROR_ACCESS_DENIED && HeldOpenByAnother(n.m_wTarget) ? ERROR_SHARING_VIOLATION
                                                                         : static_cast<int>(nError);
  }
  n.m_wTempName.clear();
  *pNamed = true;
  return 0;
}

}  // namespace

CFile::CFile() : m_pNative(new CNative) {}

void CFile::CNativeDeleter::operator()(CNative* pNative) const noexcept { delete pNative; }

bool CFile::IsOpen() const noexcept { return m_pNative->m_hFile != INVALID_HANDLE_VALUE; }

bool CFile::IsReplacing() const noexcept { return m_pNative->m_bReplacing; }

int CFile::OpenForReplacing(const char* lpszFileName, CFileException::Cause& cause) {
  const std::wstring fullPath = SystemFullPath(WideFromUtf8(lpszFileName));
  return fullPath.empty() ? ERROR_PATH_NOT_FOUND : OpenNewFile(*m_pNative, fullPath, cause);
}

namespace {

// The identity of an open file: its volume's serial number and its index.
std::wstring IdentityText(HANDLE hFile) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(hFile, &info))
    return {};
  wchar_t text[40];
  swprintf(text, std::size(text), L"%08lx-%016llx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
           static_cast<unsigned long long>(FileNumber(info)));
  return text;
}

// The name of the mark by which a process of this program says that it
// holds the file: the identity of this program's executable and of the
// file. Empty when either cannot be had.
std::wstring HeldMarkName(HANDLE hFile) {
  static const std::wstring program = [] {
    std::vector<wchar_t> path(MAX_PATH);
    DWORD n = 0;
    while ((n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
      path.resize(path.size() * 2);
    if (n == 0)
      return std::wstring();
    HANDLE h = CreateFileW(SystemPath(std::wstring(path.data(), n)).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return std::wstring();
    std::wstring identity = IdentityText(h);
    CloseHandle(h);
    return identity;
  }();
  const std::wstring file = IdentityText(hFile);
  return program.empty() || file.empty() ? std::wstring() : L"Local\\HeldForReading-" + program + L"-" + file;
}

}  // namespace

// A file opened for reading is held against other openers by its share
// mode, and the system does not tell who holds a file. So a process of this
// program also holds a named mark of the file while it holds the file (the
// input view keeps it as long as it keeps the file): another process of this
// program that finds the file held asks whether the mark exists. The system
// drops the mark with the last handle, whatever ends the process.
int CFile::OpenForReading(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait) {
  const std::wstring fullPath = SystemFullPath(WideFromUtf8(lpszFileName));
  if (fullPath.empty())
    return ERROR_PATH_NOT_FOUND;
  const DWORD nShare = (nOpenFlags & shareDenyWrite) ? FILE_SHARE_READ : 0;
  m_pNative->m_hFile = OpenHeldFile(SystemPath(fullPath), nShare, lockWait);
  if (m_pNative->m_hFile == INVALID_HANDLE_VALUE)
    return LastError();
  if (const std::wstring mark = HeldMarkName(m_pNative->m_hFile); !mark.empty())
    m_pNative->m_hHeldMark = CreateMutexW(nullptr, FALSE, mark.c_str());
  return 0;
}

int CFile::CommitReplacement(const std::function<void()>& fnBeforeNaming, bool* pNamed) {
  return MoveNewFile(*m_pNative, fnBeforeNaming, pNamed);
}

bool CFile::HeldByThisProgram(const char* lpszFileName) const {
  // Asked about, not opened for reading or writing: no share mode keeps that out.
  HANDLE h = CreateFileW(SystemPath(SystemFullPath(WideFromUtf8(lpszFileName))).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  const std::wstring mark = HeldMarkName(h);
  CloseHandle(h);
  HANDLE hMark = mark.empty() ? nullptr : OpenMutexW(SYNCHRONIZE, FALSE, mark.c_str());
  if (!hMark)
    return false;
  CloseHandle(hMark);
  return true;
}

int CFile::CloseReading() {
  if (HANDLE hMark = std::exchange(m_pNative->m_hHeldMark, nullptr))
    CloseHandle(hMark);
  const HANDLE h = std::exchange(m_pNative->m_hFile, INVALID_HANDLE_VALUE);
  return CloseHandle(h) ? 0 : LastError();
}

std::size_t CFile::Read(void* lpBuf, std::size_t nCount) {
  DWORD nRead = 0;
  const DWORD nAsked = static_cast<DWORD>(std::min<std::size_t>(nCount, kLargestTransfer));
  if (ReadFile(m_pNative->m_hFile, lpBuf, nAsked, &nRead, nullptr))
    return nRead;
  const DWORD nError = GetLastError();
  // A pipe whose writer has gone, and the end of a file, read as the end.
  if (nError == ERROR_BROKEN_PIPE || nError == ERROR_HANDLE_EOF)
    return 0;
  AfxThrowFileError(static_cast<int>(nError), m_strFilePath);
}

void CFile::Write(const void* lpBuf, std::size_t nCount) {
  const char* p = static_cast<const char*>(lpBuf);
  while (nCount > 0) {
    DWORD nWritten = 0;
    const DWORD nAsked = static_cast<DWORD>(std::min<std::size_t>(nCount, kLargestTransfer));
    if (!Calls().pfnWriteFile(m_pNative->m_hFile, p, nAsked, &nWritten, nullptr))
      AfxThrowFileError(LastError(), m_strFilePath);
    if (nWritten == 0)
      AfxThrowFileError(ERROR_DISK_FULL, m_strFilePath);
    p += nWritten;
    nCount -= nWritten;
  }
}

void CFile::Abort() {
  CNative& n = *m_pNative;
  // A new file that did not take the name goes: marked, it goes as its
  // handle closes.
  const bool bDiscard = !n.m_wTempName.empty();
  if (bDiscard && n.m_hFile != INVALID_HANDLE_VALUE && !n.m_bMarked)
    n.m_bMarked = MarkForDeletion(n.m_hFile, true);
  if (n.m_hFile != INVALID_HANDLE_VALUE)
    CloseHandle(n.m_hFile);
  if (n.m_hHeldMark)
    CloseHandle(std::exchange(n.m_hHeldMark, nullptr));
  if (bDiscard && !n.m_bMarked)
    DeleteFileW(SystemPath(n.m_wTempName).c_str());
  n.m_hFile = INVALID_HANDLE_VALUE;
  n.m_bReplacing = false;
  n.m_wTarget.clear();
  n.m_wTempName.clear();
  n.m_bMarked = false;
  n.m_nAttributes = FILE_ATTRIBUTE_ARCHIVE;
}

void SetReplacementCallsForTest(const CReplacementCalls* pCalls) {
  g_pReplacementCalls = pCalls ? pCalls : &kSystemReplacementCalls;
}
