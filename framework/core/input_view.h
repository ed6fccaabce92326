// CInputView: the whole of an input file as one run of bytes in memory, held once.
//
// A regular file is mapped read-only, not copied: its pages already sit in the
// page cache, and a second copy of a large input costs more than all the work
// done on it. Any other input (a pipe, a terminal, a device, a /proc file) is
// read to its end into bulk memory.
//
// Text-mode inputs end at their first 0x1A byte. Reading an input that is not
// mapped stops once that byte has come, so a pipe or a terminal is never asked
// for more; bytes after it are the caller's to ignore.
//
// A mapped file can be cut short by another process while it is in use, and
// touching a mapped page that the file no longer backs raises SIGBUS, which
// would end the process. The view guards its mapping: such a page reads as
// zero bytes instead, and IntactLength() says how many leading bytes still
// hold the input. A SIGBUS that the guard does not take (another mapping's
// fault, or one sent by a process) goes to the action that was in place
// before the guard, as the system would have given it: ignored when it was
// ignored, the default action, or that handler with its mask and flags.
//
// A mapped file can also be changed in place (rewritten, cut short, a hole
// punched), and its bytes in the view change with it. HasChanged() tells
// whether the file has been changed since the view took it: the system
// reports every write, cut, extension and punched hole made through a file
// descriptor (an inotify watch, set up before the view first looks at the
// file), and the file's size and modification time are compared with those
// it had then. A file that another file is renamed over is not changed: the
// view keeps the one it took. What cannot be seen: bytes changed through
// another process's shared mapping of the file, until the system updates
// the file's modification time (it may do so late, or within the same tick
// of its clock); changes made on another machine to a file on a network file
// system, beyond its size and time. Without a watch (the system's limit on
// watches reached, no /proc) only the size and time are compared, so a
// rewrite within one tick of the clock that keeps the size goes unseen. A
// file that is read rather than mapped counts as changed only when it changed
// while it was read: the view holds a copy of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/core/bulk_memory.h"
#include "framework/core/exceptions.h"
#include "framework/core/file.h"

class CInputView {
public:
  // No limit on the size of an input.
  static constexpr std::uint64_t kNoSizeLimit = UINT64_MAX;

  // An empty view: no bytes, nothing lost.
  CInputView() noexcept = default;
  // Takes the whole input of an open file, as stated above. A read that fails
  // part way is not thrown: the view keeps the bytes read before it and
  // reports the rest as lost. Throws CFileException (tooLarge, naming the
  // file's full path) for an input of nSizeLimit bytes or more, before it is
  // mapped or read that far; CMemoryException when memory runs out.
  // REQUIRES: the file is open for reading (checked in debug builds).
  explicit CInputView(CFile& file, std::uint64_t nSizeLimit = kNoSizeLimit);
  ~CInputView();
  // Takes over the other's input, releasing its own.
  CInputView(CInputView&& other) noexcept { *this = std::move(other); }
  CInputView& operator=(CInputView&& other) noexcept;
  CInputView(const CInputView&) = delete;
  CInputView& operator=(const CInputView&) = delete;

  // The bytes of the input; valid while the view lives.
  std::string_view Bytes() const noexcept { return {m_pData, m_nSize}; }
  // True when the bytes are mapped from the file rather than read into memory.
  bool IsMapped() const noexcept { return m_nGuard >= 0; }

  // True once part of the input is known to be lost: a read failed, or a
  // guarded page was found gone. Cheap enough to ask often; a file cut short
  // within its last page is only seen by IntactLength().
  bool HasLostBytes() const noexcept;
  // How many leading bytes still hold the input: all of them unless a read
  // failed part way or the mapped file has been cut short since (it asks the
  // file's size, so it costs a system call for a mapped file).
  std::uint64_t IntactLength() const;
  // Throws the CFileException of an input that could not be read whole,
  // naming the file's full path.
  [[noreturn]] void ThrowLost() const;

  // True when the file has been changed since the view took it, as stated
  // above; once true, it stays true. Costs a few system calls.
  bool HasChanged() const;
  // Throws CFileException (changedWhileRead, naming the file's full path)
  // when HasChanged().
  void ThrowIfChanged() const;
  // Ends the system's watch once no later change matters (what was taken
  // from the view has been handed on); HasChanged then compares the size and
  // time alone. The system ends a watch in the background over a few
  // milliseconds, and a process that ends right after waits for it: ended as
  // early as it can be, it is over by then.
  void StopWatching() const;

private:
  // Watches the regular file, and takes its size and time as they are now;
  // returns its size, or nothing when it cannot be asked (then not watched).
  std::optional<std::uint64_t> WatchFile(int hFile);
  void Map(std::uint64_t nSize);
  void ReadAll(CFile& file, std::uint64_t nSizeLimit);
  // Ends the watch, whatever it has seen.
  void EndWatch() const noexcept;
  void Release() noexcept;

  const char* m_pData = nullptr;  // the bytes: the mapping or m_buffer
  std::size_t m_nSize = 0;        // their number
  int m_nGuard = -1;              // the guard slot of the mapping; -1 when not mapped
  int m_hFile = -1;               // a descriptor of a regular file being watched; -1 when none
  mutable int m_nWatch = -1;      // the system's watch for writes to it; -1 when none or stopped
  std::uint64_t m_nWritesBefore = 0;  // the writes counted for the watch when the view began
  std::uint64_t m_nFileSize = 0;  // the file's size when the view took it
  std::int64_t m_nFileTime = 0;   // its modification time then, in nanoseconds
  mutable bool m_bChanged = false;  // a change of the file has been seen
  CBulkBuffer m_buffer;           // the bytes of an input that is read
  std::optional<CFileException> m_readFailure;  // the failed read of an input that is read
  CString m_strFilePath;          // the file's full path, for messages
};
