// CInputView on Windows: the file mapped with CreateFileMappingW and
// MapViewOfFile, through a handle of the view's own.
//
// Windows keeps a mapped file whole: no program can cut it short while a
// mapping of it lives, so no page of the view can vanish under it and the
// view needs no guard (HasLostBytes() stays false for a mapped file). A file
// on a network share whose server goes away while the view is read is the
// exception: the system then ends the process, and the old output stays.
//
// HasChanged(): the file's size and last-write time are compared with those
// it had when the view took it. A file opened without sharing (as the input
// is) cannot be written by any other program while it is open, and a
// mapping keeps it open, so a change through this machine cannot happen at
// all; what the comparison cannot see is a change made on another machine to
// a file on a network share that keeps its size and time. There is no watch
// to end: StopWatching() only asks once more.
#include "framework/core/input_view.h"

#include <algorithm>
#include <cassert>

#include "framework/core/win32/file_native.h"

struct CInputView::CNative {
  HANDLE m_hFile = INVALID_HANDLE_VALUE;  // a handle of the file, the view's own; INVALID_HANDLE_VALUE when none
  HANDLE m_hMapping = nullptr;            // the mapping of the file; null when not mapped
  std::uint64_t m_nFileSize = 0;          // the file's size when the view took it
  std::uint64_t m_nFileTime = 0;          // its last-write time then
};

namespace {

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

std::uint64_t TimeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

void CInputView::CNativeDeleter::operator()(CNative* pNative) const noexcept { delete pNative; }

std::optional<std::uint64_t> CInputView::WatchFile(CFile& file) {
  const HANDLE hOpened = file.GetNative().m_hFile;
  assert(hOpened != INVALID_HANDLE_VALUE && !file.GetNative().m_bReplacing);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(hOpened) != FILE_TYPE_DISK || !GetFileInformationByHandle(hOpened, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  // A handle of the view's own: the file is asked again after its opener has
  // closed it.
  HANDLE hFile = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), hOpened, GetCurrentProcess(), &hFile, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return std::nullopt;
  m_pNative.reset(new (std::nothrow) CNative);
  if (!m_pNative) {
    CloseHandle(hFile);
    AfxThrowMemoryException();
  }
  CNative& n = *m_pNative;
  n.m_hFile = hFile;
  n.m_nFileSize = SizeOf(info);
  n.m_nFileTime = TimeOf(info);
  return n.m_nFileSize;
}

void CInputView::Map(std::uint64_t nSize) {
  CNative& n = *m_pNative;
  if (nSize > SIZE_MAX)
    return;
  HANDLE hMapping = CreateFileMappingW(n.m_hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!hMapping)
    return;  // not every file can be mapped: it is read instead
  const auto nBytes = static_cast<std::size_t>(nSize);
  const void* p = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, nBytes);
  if (!p) {
    CloseHandle(hMapping);
    return;
  }
  n.m_hMapping = hMapping;
  m_pData = static_cast<const char*>(p);
  m_nSize = nBytes;
  m_bMapped = true;
}

bool CInputView::MappingLost() const noexcept { return false; }

std::uint64_t CInputView::MappedIntactLength() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(m_pNative->m_hFile, &size))
    return 0;
  return std::min<std::uint64_t>(m_nSize, static_cast<std::uint64_t>(size.QuadPart));
}

void CInputView::ThrowCutShort() const { AfxThrowFileError(ERROR_HANDLE_EOF, m_strFilePath); }

bool CInputView::FileChanged() const {
  const CNative& n = *m_pNative;
  if (n.m_hFile == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return !GetFileInformationByHandle(n.m_hFile, &info) || SizeOf(info) != n.m_nFileSize ||
         TimeOf(info) != n.m_nFileTime;
}

void CInputView::EndWatch() const noexcept {}

void CInputView::ReleaseFile() const noexcept {
  CNative& n = *m_pNative;
  if (n.m_hFile != INVALID_HANDLE_VALUE)
    CloseHandle(n.m_hFile);
  n.m_hFile = INVALID_HANDLE_VALUE;
}

void CInputView::ReleaseNative() noexcept {
  CNative& n = *m_pNative;
  if (m_bMapped)
    UnmapViewOfFile(m_pData);
  if (n.m_hMapping)
    CloseHandle(n.m_hMapping);
  n.m_hMapping = nullptr;
  ReleaseFile();
}
