// The watch of the input on Windows: the notifications of the file's folder
// (ReadDirectoryChangesW, filtered to sizes, write times and names), of
// which those of the file's own name count as its changes. Private to the
// Win32 backend (win32/input_view.cpp, which says what the watch sees and
// what it cannot).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/win32/windows_api.h"

// A file as the file system knows it, whatever its name.
struct FileIdentity {
  DWORD m_nVolume = 0;         // the volume's serial number
  std::uint64_t m_nIndex = 0;  // the file's index on it

  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info);

// The watch of a file through the notifications of its folder, taken by a
// thread of its own from when it is armed until it is stopped or has seen a
// change (after which nothing more is to be learnt). The thread holds the
// watch as long as it runs, so that stopping it need not wait for its end.
class CChangeWatch : public std::enable_shared_from_this<CChangeWatch> {
public:
  CChangeWatch() = default;
  ~CChangeWatch();
  CChangeWatch(const CChangeWatch&) = delete;
  CChangeWatch& operator=(const CChangeWatch&) = delete;

  // Watches the file of the path (the folder and the name as the file system
  // keeps them), known by its identity, and returns once the watch is armed;
  // false when the system gives no watch.
  // REQUIRES: the watch is held by a shared_ptr.
  bool Start(const std::wstring& finalPath, const FileIdentity& identity);
  // True once the watch has seen a change of the file (or could no longer tell).
  bool HasSeenChange() const noexcept { return m_bChanged.load(std::memory_order_acquire); }
  // Returns once the watch has taken the notifications of every change made
  // before the call. The system delivers them in order, but a while after
  // the change: so a mark is made in the folder (a hidden file that goes as
  // it is closed), and the watch waits for the mark's notification, which
  // comes after theirs. Where no mark can be made (a folder that may not be
  // written) or none is reported in time, what has come is what is known.
  void CatchUp();
  // Ends the watch: its thread takes back its request and ends by itself.
  void Stop() noexcept;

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

  // Asks the system for the next notifications; false when it refuses.
  bool Ask();
  // The thread: takes the notifications until the watch is stopped or has
  // seen a change.
  void Run() noexcept;
  void TakeUntilStopped();
  // Takes the notifications in the buffer, in order; false once one of them
  // is a change of the file.
  bool Take(DWORD nBytes);
  // The file's short name, which a writer that names the file so is reported
  // by; asked only when a name could be one, since the system may have to
  // read the whole folder for it.
  const std::wstring& ShortName();
  // True when the file's name, come back, is the watched file's. One that
  // cannot be asked counts as the file (its changes then count): a false
  // failure keeps the old output.
  bool NameHoldsTheFile() const;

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
