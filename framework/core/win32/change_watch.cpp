#include "framework/core/win32/change_watch.h"

#include <iterator>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

namespace {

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

}  // namespace

CChangeWatch::~CChangeWatch() {
  if (m_hFolder != INVALID_HANDLE_VALUE)
    LetGoOfFolder(m_hFolder);
  for (HANDLE h : {m_overlapped.hEvent, m_hStop, m_hEnded, m_hMarkSeen, m_hHurry})
    if (h)
      CloseHandle(h);
}

bool CChangeWatch::Start(const std::wstring& finalPath, const FileIdentity& identity) {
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

void CChangeWatch::CatchUp() {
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

void CChangeWatch::Stop() noexcept {
  if (m_hStop)
    SetEvent(m_hStop);
}

bool CChangeWatch::Ask() {
  ResetEvent(m_overlapped.hEvent);
  return ReadDirectoryChangesW(m_hFolder, m_pBuffer.get(), kBufferBytes, FALSE, kFilter, nullptr, &m_overlapped,
                               nullptr) != 0;
}

void CChangeWatch::Run() noexcept {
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

void CChangeWatch::TakeUntilStopped() {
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

bool CChangeWatch::Take(DWORD nBytes) {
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

const std::wstring& CChangeWatch::ShortName() {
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

bool CChangeWatch::NameHoldsTheFile() const {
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
