#include "framework/core/win32/replacement.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/core/temp_name.h"
#include "framework/core/win32/file_test_hook.h"
#include "framework/core/win32/system_path.h"

const CReplacementCalls kSystemReplacementCalls = {::CreateFileW, ::WriteFile, ::FlushFileBuffers,
                                                   ::SetFileInformationByHandle, ::MoveFileExW};

namespace {

// The calls a replacement makes: the system's own (see file_test_hook.h).
const CReplacementCalls* g_pReplacementCalls = &kSystemReplacementCalls;

const CReplacementCalls& Calls() { return *g_pReplacementCalls; }

int LastError() { return static_cast<int>(GetLastError()); }

std::wstring FolderOf(const std::wstring& path) {
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring BaseNameOf(const std::wstring& path) {
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Marks the open file for deletion when its handle closes, or takes the mark off.
bool MarkForDeletion(HANDLE h, bool bDelete) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = bDelete ? TRUE : FALSE;
  return Calls().pfnSetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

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

// The prefix of the temporary names of the name in its folder: the whole
// name fits the longest name of a folder entry (255 UTF-16 units).
std::wstring TempPrefix(const std::wstring& name) { return TempNamePrefix<wchar_t>(name, 255); }

// A fresh temporary name for the file numbered nFile, from the system's
// random numbers.
std::wstring FreshTempName(const std::wstring& prefix, std::uint64_t nFile) {
  std::random_device random;
  unsigned char letters[kTempNameLetters];
  for (unsigned char& letter : letters)
    letter = static_cast<unsigned char>(random());
  return NewTempName<wchar_t>(prefix, nFile, letters);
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
// replacement made (temp_name.h), nFile the number its name carries. It is
// opened letting nobody else have it: a live replacement's file (which every
// live replacement holds open, letting nobody else delete it) is not had,
// and none can be had once this holds it.
void RemoveOwnTemp(const std::wstring& path, std::uint64_t nFile) {
  HANDLE h = Calls().pfnCreateFileW(SystemPath(path).c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
      MayBeLeftover(nFile, {!(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)),
                            FileNumber(info), BelongsToThisUser(h)}))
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
    const std::uint64_t nFile = TempNameNumber<wchar_t>(found.cFileName, prefix);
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
    const std::wstring first = folder + FreshTempName(prefix, 0);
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
    const std::wstring named = folder + FreshTempName(prefix, nFile);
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

}  // namespace

const CReplacementCalls& ReplacementCalls() { return Calls(); }

std::uint64_t FileNumber(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

bool IsSharingError(DWORD nError) { return nError == ERROR_SHARING_VIOLATION || nError == ERROR_LOCK_VIOLATION; }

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

namespace {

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

}  // namespace

int MoveNewFile(CFile::CNative& n) {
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
  return 0;
}

bool MarkForDiscard(CFile::CNative& n) {
  const bool bDiscard = !n.m_wTempName.empty();
  if (bDiscard && n.m_hFile != INVALID_HANDLE_VALUE && !n.m_bMarked)
    n.m_bMarked = MarkForDeletion(n.m_hFile, true);
  return bDiscard && !n.m_bMarked;
}

void SetReplacementCallsForTest(const CReplacementCalls* pCalls) {
  g_pReplacementCalls = pCalls ? pCalls : &kSystemReplacementCalls;
}
