// CInputView on Windows: the file mapped with CreateFileMappingW and
// MapViewOfFile through a handle of the view's own, a guard over the view,
// and a watch of the file's folder for changes of the file.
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
#include <atomic>
#include <cassert>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "framework/core/win32/file_native.h"

namespace {

// ---- The guard over the views ----
//
// A process-wide vectored exception handler knows the guarded views by their
// fixed slots. It takes a read fault inside one of them, and only that.

// m_begin of a slot being taken or given back: not yet (or no longer) guarded.
constexpr std::uintptr_t kSlotBusy = 1;

// What has become of a guarded view.
enum GuardState : int {
  kViewMapped,      // the file's pages, as mapped
  kViewReplacing,   // a thread is putting zero pages in its place
  kViewZeroed,      // zero pages at its address
  kViewUnguarded,   // the zero pages could not be put in place
};

struct GuardSlot {
  std::atomic<std::uintptr_t> m_begin{0};  // first byte of the view; 0 when free, kSlotBusy while changing
  std::atomic<std::uintptr_t> m_end{0};    // end of its last page
  std::atomic<int> m_state{kViewMapped};   // a GuardState
};

constexpr int kGuardSlots = 16;
GuardSlot g_guards[kGuardSlots];
std::uintptr_t g_nPageSize = 4096;

// Takes the view away and puts zero pages at its address; false when the
// address could not be had again.
bool ReplaceWithZeroPages(std::uintptr_t begin, std::uintptr_t end) {
  void* pBegin = reinterpret_cast<void*>(begin);
  if (!UnmapViewOfFile(pBegin))
    return false;
  return VirtualAlloc(pBegin, end - begin, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) == pBegin;
}

// True when the address is on a page of zeros that the guard put there.
bool OnZeroPage(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == sizeof info &&
         info.State == MEM_COMMIT && info.Protect == PAGE_READONLY;
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* pPointers) {
  const EXCEPTION_RECORD& record = *pPointers->ExceptionRecord;
  // A read (the first parameter 0) of an address (the second) that cannot
  // be had: gone beyond the file's end, or unreadable.
  if ((record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION && record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR) ||
      record.NumberParameters < 2 || record.ExceptionInformation[0] != 0)
    return EXCEPTION_CONTINUE_SEARCH;
  const std::uintptr_t address = record.ExceptionInformation[1];
  for (GuardSlot& slot : g_guards) {
    const std::uintptr_t begin = slot.m_begin.load(std::memory_order_acquire);
    const std::uintptr_t end = slot.m_end.load(std::memory_order_acquire);
    if (begin <= kSlotBusy || address < begin || address >= end)
      continue;
    // The first thread to fault replaces the view; one that faults meanwhile
    // (the second scanning thread) waits for it, then reads again.
    int expected = kViewMapped;
    if (slot.m_state.compare_exchange_strong(expected, kViewReplacing, std::memory_order_acq_rel)) {
      slot.m_state.store(ReplaceWithZeroPages(begin, end) ? kViewZeroed : kViewUnguarded, std::memory_order_release);
    } else {
      while (slot.m_state.load(std::memory_order_acquire) == kViewReplacing)
        SwitchToThread();
    }
    // Read again only where that now reads zeros: a fault there could not repeat.
    if (slot.m_state.load(std::memory_order_acquire) == kViewZeroed && OnZeroPage(address))
      return EXCEPTION_CONTINUE_EXECUTION;
    break;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

void InstallGuard() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    g_nPageSize = system.dwPageSize;
    AddVectoredExceptionHandler(1, OnFault);
  });
}

// Takes a free slot for a view; -1 when all are in use.
int GuardView(const char* pBegin, std::size_t nBytes) {
  InstallGuard();
  const auto begin = reinterpret_cast<std::uintptr_t>(pBegin);
  const std::uintptr_t end = (begin + nBytes + g_nPageSize - 1) & ~(g_nPageSize - 1);
  for (int i = 0; i < kGuardSlots; ++i) {
    GuardSlot& slot = g_guards[i];
    std::uintptr_t expected = 0;
    if (!slot.m_begin.compare_exchange_strong(expected, kSlotBusy, std::memory_order_acquire))
      continue;
    // The handler sees the slot only once its end and state are in place.
    slot.m_end.store(end, std::memory_order_relaxed);
    slot.m_state.store(kViewMapped, std::memory_order_relaxed);
    slot.m_begin.store(begin, std::memory_order_release);
    return i;
  }
  return -1;
}

GuardState StateOf(int nSlot) { return static_cast<GuardState>(g_guards[nSlot].m_state.load(std::memory_order_acquire)); }

// Gives the slot back and lets go of what is at the view's address: the
// view, or the zero pages in its place.
void ReleaseView(int nSlot, const char* pBegin) {
  const GuardState state = StateOf(nSlot);
  g_guards[nSlot].m_begin.store(0, std::memory_order_release);
  if (state == kViewMapped)
    UnmapViewOfFile(pBegin);
  else if (state == kViewZeroed)
    VirtualFree(const_cast<char*>(pBegin), 0, MEM_RELEASE);
}

// ---- Changes of the file ----

// A file as the file system knows it, whatever its name.
struct FileIdentity {
  DWORD m_nVolume = 0;       // the volume's serial number
  std::uint64_t m_nIndex = 0;  // the file's index on it

  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  return !a.empty() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                            TRUE) == CSTR_EQUAL;
}

// Lets go of a folder that was watched. Closing it makes the system take
// its watch down, which can cost several milliseconds (more than all the
// rest of a watch); so the last few stay open, unwatched, until the process
// ends, and only older ones are closed.
void LetGoOfFolder(HANDLE hFolder) {
  static std::mutex mutex;
  static HANDLE kept[16] = {};
  static std::size_t nNext = 0;
  std::lock_guard<std::mutex> lock(mutex);
  std::swap(hFolder, kept[nNext]);
  nNext = (nNext + 1) % std::size(kept);
  if (hFolder)
    CloseHandle(hFolder);
}

// The watch of a file through the notifications of its folder, taken by a
// thread of its own from when it is armed until it is stopped or has seen a
// change (after which nothing more is to be learnt). The thread holds the
// watch as long as it runs, so that stopping it need not wait for its end.
class CChangeWatch : public std::enable_shared_from_this<CChangeWatch> {
public:
  CChangeWatch() = default;
  ~CChangeWatch() {
    if (m_hFolder != INVALID_HANDLE_VALUE)
      LetGoOfFolder(m_hFolder);
    for (HANDLE h : {m_overlapped.hEvent, m_hStop, m_hEnded, m_hMarkSeen, m_hHurry})
      if (h)
        CloseHandle(h);
  }
  CChangeWatch(const CChangeWatch&) = delete;
  CChangeWatch& operator=(const CChangeWatch&) = delete;

  // Watches the file of the path (the folder and the name as the file system
  // keeps them), known by its identity, and returns once the watch is armed;
  // false when the system gives no watch.
  // REQUIRES: the watch is held by a shared_ptr.
  bool Start(const std::wstring& finalPath, const FileIdentity& identity) {
    const std::wstring::size_type slash = finalPath.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == finalPath.size())
      return false;
    m_folder = finalPath.substr(0, slash + 1);
    m_name = finalPath.substr(slash + 1);
    m_markPrefix = L"." + m_name.substr(0, 200) + L".kem-mark-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    m_identity = identity;
    m_hFolder = CreateFileW(m_folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    m_overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hMarkSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hHurry = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_pBuffer.reset(new (std::nothrow) DWORD[kBufferBytes / sizeof(DWORD)]);
    if (m_hFolder == INVALID_HANDLE_VALUE || !m_overlapped.hEvent || !m_hStop || !m_hEnded || !m_hMarkSeen || !m_hHurry ||
        !m_pBuffer)
      return false;
    // Armed here, so that it is in place when this returns; the thread then
    // takes the notifications and asks for the next. (A request of the
    // system's ends with the thread that made it: should this one end
    // first, the watch can no longer tell, and counts that as a change.)
    if (!Ask())
      return false;
    try {
      std::thread([self = shared_from_this()] { self->Run(); }).detach();
    } catch (const std::system_error&) {
      CancelIoEx(m_hFolder, &m_overlapped);
      DWORD nIgnored = 0;
      GetOverlappedResult(m_hFolder, &m_overlapped, &nIgnored, TRUE);
      return false;
    }
    return true;
  }

  // True once the watch has seen a change of the file (or could no longer tell).
  bool HasSeenChange() const noexcept { return m_bChanged.load(std::memory_order_acquire); }

  // Returns once the watch has taken the notifications of every change made
  // before the call. The system delivers them in order, but a while after
  // the change: so a mark is made in the folder (a hidden file that goes as
  // it is closed), and the watch waits for the mark's notification, which
  // comes after theirs. Where no mark can be made (a folder that may not be
  // written) or none is reported in time, what has come is what is known.
  void CatchUp() {
    if (!m_bMarks || HasSeenChange() || WaitForSingleObject(m_hEnded, 0) == WAIT_OBJECT_0)
      return;
    const std::wstring mark = m_markPrefix + std::to_wstring(++m_nMarks);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_mark = mark;
    }
    ResetEvent(m_hMarkSeen);
    SetEvent(m_hHurry);
    HANDLE h = CreateFileW((m_folder + mark).c_str(), DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      const HANDLE waits[] = {m_hMarkSeen, m_hEnded};
      m_bMarks = WaitForMultipleObjects(2, waits, FALSE, kMarkWaitMs) != WAIT_TIMEOUT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mark.clear();
  }

  // Ends the watch: its thread takes back its request and ends by itself.
  void Stop() noexcept {
    if (m_hStop)
      SetEvent(m_hStop);
  }

private:
  // Enough for the names of many writes: a notification of a name of 255
  // characters takes about 520 bytes.
  static constexpr DWORD kBufferBytes = 64 * 1024;
  // Writes, cuts and extensions (the size and the last-write time) and the
  // names that come and go; not the attributes: a new time alone is seen by
  // the comparison, and new rights change none of the bytes.
  static constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
  // How long a mark may take to be reported: far longer than the system takes.
  static constexpr DWORD kMarkWaitMs = 2000;
  // How long notifications gather before they are asked for again: a few
  // dozen of the output's writes in the fastest run, where the buffer holds
  // some eight hundred.
  static constexpr DWORD kPauseMs = 20;

  bool Ask() {
    ResetEvent(m_overlapped.hEvent);
    return ReadDirectoryChangesW(m_hFolder, m_pBuffer.get(), kBufferBytes, FALSE, kFilter, nullptr, &m_overlapped,
                                 nullptr) != 0;
  }

  void Run() noexcept {
    struct Ended {
      HANDLE m_hEvent;
      ~Ended() { SetEvent(m_hEvent); }
    } ended{m_hEnded};
    try {
      TakeUntilStopped();
    } catch (...) {
      // Memory ran out for a name: nothing more can be told.
      m_bChanged.store(true, std::memory_order_release);
    }
  }

  void TakeUntilStopped() {
    for (;;) {
      const HANDLE waits[] = {m_overlapped.hEvent, m_hStop};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(m_hFolder, &m_overlapped);
        DWORD nIgnored = 0;
        GetOverlappedResult(m_hFolder, &m_overlapped, &nIgnored, TRUE);
        return;
      }
      DWORD nBytes = 0;
      // No names (the buffer overflowed), or a failure: nothing more can be told.
      if (!GetOverlappedResult(m_hFolder, &m_overlapped, &nBytes, FALSE) || nBytes == 0 || !Take(nBytes)) {
        m_bChanged.store(true, std::memory_order_release);
        return;
      }
      // The next notifications gather in the system's buffer for a moment
      // (the output's writes come by the hundred a second), unless a mark
      // is waited for.
      const HANDLE pause[] = {m_hStop, m_hHurry};
      if (WaitForMultipleObjects(2, pause, FALSE, kPauseMs) == WAIT_OBJECT_0)
        return;
      if (!Ask()) {
        m_bChanged.store(true, std::memory_order_release);
        return;
      }
    }
  }

  // Takes the notifications in the buffer, in order; false once one of them
  // is a change of the file.
  bool Take(DWORD nBytes) {
    std::wstring mark;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      mark = m_mark;
    }
    const char* const buffer = reinterpret_cast<const char*>(m_pBuffer.get());
    bool bRenamedAway = false;  // the file's name went by a rename: the next notification names where to
    for (DWORD offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= nBytes;) {
      const auto& info = *reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + offset);
      const std::wstring_view name(info.FileName, info.FileNameLength / sizeof(wchar_t));
      const bool bMine = SameName(name, m_name) || (name.find(L'~') != name.npos && SameName(name, ShortName()));
      const bool bRenamedFromHere = std::exchange(bRenamedAway, false);
      switch (info.Action) {
        case FILE_ACTION_MODIFIED:
          if (bMine && m_bNamed)
            return false;
          break;
        case FILE_ACTION_REMOVED:
          if (bMine)
            m_bNamed = false;
          break;
        case FILE_ACTION_RENAMED_OLD_NAME:
          if (bMine && m_bNamed) {
            m_bNamed = false;
            bRenamedAway = true;
          }
          break;
        case FILE_ACTION_RENAMED_NEW_NAME:
          if (bRenamedFromHere) {
            // Renamed within the folder: followed to its new name.
            m_name = std::wstring(name);
            m_shortName.reset();
            m_bNamed = true;
          } else if (bMine) {
            m_bNamed = NameHoldsTheFile();
          }
          break;
        case FILE_ACTION_ADDED:
          if (bMine)
            m_bNamed = NameHoldsTheFile();
          else if (SameName(name, mark))
            SetEvent(m_hMarkSeen);
          break;
        default:
          break;
      }
      if (info.NextEntryOffset == 0)
        break;
      offset += info.NextEntryOffset;
    }
    return true;
  }

  // The file's short name, which a writer that names the file so is reported
  // by; asked only when a name could be one, since the system may have to
  // read the whole folder for it.
  const std::wstring& ShortName() {
    if (!m_shortName) {
      m_shortName.emplace();
      wchar_t shortPath[MAX_PATH];
      const DWORD nShort = GetShortPathNameW((m_folder + m_name).c_str(), shortPath, MAX_PATH);
      if (nShort > 0 && nShort < MAX_PATH) {
        const std::wstring_view path(shortPath, nShort);
        m_shortName->assign(path.substr(path.find_last_of(L'\\') + 1));
      }
    }
    return *m_shortName;
  }

  // True when the file's name, come back, is the watched file's. One that
  // cannot be asked counts as the file (its changes then count): a false
  // failure keeps the old output.
  bool NameHoldsTheFile() const {
    HANDLE h = CreateFileW((m_folder + m_name).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool bAsked = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return !bAsked || IdentityOf(info) == m_identity;
  }

  std::wstring m_folder;       // the folder's full path, with its last backslash
  std::wstring m_name;         // the file's name in it (the thread's alone once it runs)
  std::optional<std::wstring> m_shortName;  // its short name once asked; empty when none (the thread's alone)
  std::wstring m_markPrefix;   // the names of the marks, but for their number
  FileIdentity m_identity;     // the file itself
  HANDLE m_hFolder = INVALID_HANDLE_VALUE;  // the folder, opened to be watched
  HANDLE m_hStop = nullptr;    // set when the watch is to end
  HANDLE m_hEnded = nullptr;   // set when the thread has ended
  HANDLE m_hMarkSeen = nullptr;  // set when the thread has taken the notification of the mark
  HANDLE m_hHurry = nullptr;   // set when a mark is waited for: the thread asks for notifications at once
  OVERLAPPED m_overlapped{};   // the request for notifications; its event is set when they come
  std::unique_ptr<DWORD[]> m_pBuffer;  // where the system puts them (aligned as it needs)
  bool m_bNamed = true;        // the name holds the file (the thread's alone)
  bool m_bMarks = true;        // marks are reported (none has been missed)
  unsigned m_nMarks = 0;       // marks made
  std::mutex m_mutex;          // guards m_mark
  std::wstring m_mark;         // the name of the mark being waited for; empty when none
  std::atomic<bool> m_bChanged{false};  // a change has been seen
};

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
