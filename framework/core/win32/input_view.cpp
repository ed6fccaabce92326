// CInputView on Windows: the file mapped with CreateFileMappingW and
// MapViewOfFile through a handle of the view's own, a guard over the view
// (win32/view_guard.h), and a watch of the file's folder for changes of the
// file (win32/change_watch.h).
//
// The input is opened without sharing, so on Windows itself no program of
// this machine can write it, cut it short or rename another file over it
// while the view holds it. Two kinds of writer do not ask: the server of a
// network share (another machine's program writes the file there), and,
// under Wine, the programs of the Linux host, which heed no share modes. The
// view is ready for both:
//
// The guard: touching a page of the view that the file no longer backs (it
// was cut short: an access violation) or that the system cannot read (a
// network share whose server went away: an in-page error) raises an
// exception that would end the process. A handler of the process's takes
// such a fault when it lies in a guarded view: the whole view is replaced by
// zero pages at the same address, the access that faulted is made again and
// reads zero bytes, and the view counts as lost and changed, so the run fails
// as for a changed input. Windows has no way to replace part of a view, so
// none of the view holds the input after that (IntactLength() is 0). Any
// other fault (a write, another address) goes on to the handlers after it, as
// if the guard were not there. Between taking the view away and putting the
// zero pages in its place, another thread of the process could be given that
// address for its own memory; the zero pages then cannot be put there, and
// the fault ends the process as it would without the guard.
//
// HasChanged(): the system reports changes in the file's folder
// (ReadDirectoryChangesW, filtered to sizes, write times and names), and
// those of the file's own name count: a write, a cut, an extension, a hole
// punched, whether or not the writer puts the size and the time back. The
// watch is set up before the view first looks at the file. A thread of its
// own takes the notifications, a few dozen milliseconds' worth at a time, so
// that the system's buffer of them does not overflow while the run writes
// its output beside the input (each write of the output is a notification of
// another name); if it overflows all the same (the system then gives no
// names), a change of the file cannot be told from another's and it counts
// as one: a run that fails for nothing keeps the old output, one that missed
// a change would replace it with the conversion of no input. Ending the
// watch does not wait for the thread, and the folder's handle stays open
// until the process ends (LetGoOfFolder): under Wine, closing it costs more
// than all the rest of the watch. Notifications come a while after the
// change, so HasChanged first makes a mark in the folder (an empty hidden
// file ".name.kem-mark-P-N", P the process's number, that goes as it is
// closed: only a power cut in that instant can leave it) and waits for the
// mark's notification, which comes after those of every change made before. Another file renamed over the
// file's name is no change: the view keeps the file it took, and what is
// then done to the other file under that name does not count; the file
// renamed within its folder is followed to its new name. The file's size and
// last-write time are also compared with those it had when the view took
// it. What cannot be seen: a change made on another machine to a file on a
// network share until its server reports it; a write through a handle still
// open after the file lost its name (deleted, renamed over, or moved to
// another folder), beyond its size and time; where the folder gives no
// notifications, a rewrite that keeps both the size and the time; and where
// no mark can be made (a folder that may not be written), a change in the
// last moment before the question, whose notification is still on its way,
// beyond its size and time.
#include "framework/core/input_view.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "framework/core/win32/change_watch.h"
#include "framework/core/win32/file_native.h"
#include "framework/core/win32/view_guard.h"

namespace {

// The path of the open file as the file system keeps it (links followed,
// the system's long form); empty when it cannot be asked.
std::wstring FinalPathOf(HANDLE hFile) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(hFile, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0)
      return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);
  }
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

std::uint64_t TimeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

struct CInputView::CNative {
  HANDLE m_hFile = INVALID_HANDLE_VALUE;  // a handle of the file, the view's own; INVALID_HANDLE_VALUE when none
  HANDLE m_hHeldMark = nullptr;           // the mark that this program holds the file (file_native.h); null when none
  HANDLE m_hMapping = nullptr;            // the mapping of the file; null when not mapped
  int m_nGuard = -1;                      // the guard slot of the view; -1 when not mapped
  std::shared_ptr<CChangeWatch> m_pWatch;  // the watch of the file's folder; null when none or ended
  std::uint64_t m_nFileSize = 0;          // the file's size when the view took it
  std::uint64_t m_nFileTime = 0;          // its last-write time then
};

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
  // The mark that this program holds the file lives as long as the hold.
  if (HANDLE hMark = file.GetNative().m_hHeldMark)
    DuplicateHandle(GetCurrentProcess(), hMark, GetCurrentProcess(), &n.m_hHeldMark, 0, FALSE, DUPLICATE_SAME_ACCESS);
  try {
    n.m_pWatch = std::make_shared<CChangeWatch>();
  } catch (const std::bad_alloc&) {
    Release();
    AfxThrowMemoryException();
  }
  if (!n.m_pWatch->Start(FinalPathOf(hFile), IdentityOf(info)))
    EndWatch();  // the size and the time tell what they can
  // Taken once the watch is armed: a write is seen by the one or the other.
  if (!GetFileInformationByHandle(hFile, &info)) {
    Release();
    return std::nullopt;
  }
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
  const int nGuard = p ? GuardView(static_cast<const char*>(p), nBytes) : -1;
  if (nGuard < 0) {
    if (p)
      UnmapViewOfFile(p);
    CloseHandle(hMapping);
    return;
  }
  n.m_hMapping = hMapping;
  n.m_nGuard = nGuard;
  m_pData = static_cast<const char*>(p);
  m_nSize = nBytes;
  m_bMapped = true;
}

bool CInputView::MappingLost() const noexcept { return StateOf(m_pNative->m_nGuard) != kViewMapped; }

std::uint64_t CInputView::MappedIntactLength() const {
  if (MappingLost())
    return 0;  // zero pages in the whole view's place
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(m_pNative->m_hFile, &size))
    return 0;
  return std::min<std::uint64_t>(m_nSize, static_cast<std::uint64_t>(size.QuadPart));
}

void CInputView::ThrowCutShort() const { AfxThrowFileError(ERROR_HANDLE_EOF, m_strFilePath); }

bool CInputView::FileChanged() const {
  const CNative& n = *m_pNative;
  // The view no longer holds the file's bytes.
  if (m_bMapped && MappingLost())
    return true;
  if (n.m_hFile == INVALID_HANDLE_VALUE)
    return false;
  if (n.m_pWatch) {
    n.m_pWatch->CatchUp();
    if (n.m_pWatch->HasSeenChange())
      return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  return !GetFileInformationByHandle(n.m_hFile, &info) || SizeOf(info) != n.m_nFileSize ||
         TimeOf(info) != n.m_nFileTime;
}

void CInputView::EndWatch() const noexcept {
  CNative& n = *m_pNative;
  if (n.m_pWatch)
    n.m_pWatch->Stop();
  n.m_pWatch.reset();
}

void CInputView::ReleaseFile() const noexcept {
  CNative& n = *m_pNative;
  if (n.m_hFile != INVALID_HANDLE_VALUE)
    CloseHandle(n.m_hFile);
  n.m_hFile = INVALID_HANDLE_VALUE;
  if (n.m_hHeldMark)
    CloseHandle(std::exchange(n.m_hHeldMark, nullptr));
}

void CInputView::ReleaseNative() noexcept {
  CNative& n = *m_pNative;
  if (m_bMapped)
    ReleaseView(n.m_nGuard, m_pData);
  if (n.m_hMapping)
    CloseHandle(n.m_hMapping);
  n.m_hMapping = nullptr;
  n.m_nGuard = -1;
  EndWatch();
  ReleaseFile();
}
