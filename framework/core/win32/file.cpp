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
// under a hidden temporary name (temp_name.h; the number is the file's
// index), and marked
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
//     removes such a file by the proof of temp_name.h; a live replacement
//     holds its file open letting nobody else delete it, and the clean-up
//     opens a leftover letting nobody else have it. An open that fails after
//     its new file took its numbered name removes that file by the same
//     proof.
// The system calls of a replacement's course (its opens, writes, flush, the
// new file's information and its moves) go through a table that only a test
// copy of the program replaces, so that each can be made to fail in turn
// (file_test_hook.h). The steps themselves are in win32/replacement.cpp.
#include "framework/core/file.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/bounded_wait.h"
#include "framework/core/win32/file_native.h"
#include "framework/core/win32/replacement.h"
#include "framework/core/win32/system_path.h"
#include "framework/core/win32/wide_text.h"

namespace {

// The longest part of a chunk given to ReadFile or WriteFile, whose counts
// are 32 bits.
constexpr DWORD kLargestTransfer = DWORD(1) << 30;

int LastError() { return static_cast<int>(GetLastError()); }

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
  const std::wstring path = SystemPath(SystemFullPath(WideFromUtf8(lpszFileName)));
  if (path.empty())
    return ERROR_PATH_NOT_FOUND;
  const DWORD nShare = (nOpenFlags & shareDenyWrite) ? FILE_SHARE_READ : 0;
  DWORD nError = ERROR_SUCCESS;
  RetryWithin(lockWait, [&] {
    m_pNative->m_hFile =
        CreateFileW(path.c_str(), GENERIC_READ, nShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    nError = m_pNative->m_hFile == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    return !IsSharingError(nError);  // another's open keeps it from this one: asked again
  });
  if (nError != ERROR_SUCCESS)
    return IsSharingError(nError) ? ERROR_SHARING_VIOLATION : static_cast<int>(nError);
  if (const std::wstring mark = HeldMarkName(m_pNative->m_hFile); !mark.empty())
    m_pNative->m_hHeldMark = CreateMutexW(nullptr, FALSE, mark.c_str());
  return 0;
}

int CFile::FlushReplacement() {
  return ReplacementCalls().pfnFlushFileBuffers(m_pNative->m_hFile) ? 0 : LastError();
}

int CFile::NameReplacement() { return MoveNewFile(*m_pNative); }

// The move is written through: it returns once it is on disk, and nothing
// is left to make durable.
int CFile::FlushFolder() { return 0; }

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
    if (!ReplacementCalls().pfnWriteFile(m_pNative->m_hFile, p, nAsked, &nWritten, nullptr))
      AfxThrowFileError(LastError(), m_strFilePath);
    if (nWritten == 0)
      AfxThrowFileError(ERROR_DISK_FULL, m_strFilePath);
    p += nWritten;
    nCount -= nWritten;
  }
}

void CFile::Abort() {
  CNative& n = *m_pNative;
  const bool bDeleteByName = MarkForDiscard(n);
  if (n.m_hFile != INVALID_HANDLE_VALUE)
    CloseHandle(n.m_hFile);
  if (n.m_hHeldMark)
    CloseHandle(std::exchange(n.m_hHeldMark, nullptr));
  if (bDeleteByName)
    DeleteFileW(SystemPath(n.m_wTempName).c_str());
  n.m_hFile = INVALID_HANDLE_VALUE;
  n.m_bReplacing = false;
  n.m_wTarget.clear();
  n.m_wTempName.clear();
  n.m_bMarked = false;
  n.m_nAttributes = FILE_ATTRIBUTE_ARCHIVE;
}

// Windows keeps no rule for links in folders that others share: a
// replacement follows every link, and every way passes.
int AfxCheckLinksOnTheWay(const char*) { return 0; }
