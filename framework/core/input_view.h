// CInputView: the whole of an input file as one run of bytes in memory, held once.
//
// A regular file is mapped read-only, not copied: its pages already sit in the
// page cache, and a second copy of a large input costs more than all the work
// done on it. Any other input (a pipe, a terminal, a device, a /proc file), and
// a regular file that cannot be mapped (an empty one), is read to its end into
// bulk memory.
//
// Reading an input that is not mapped stops once a 0x1A byte has come (the
// text ends there, see text_mode.h), so a pipe or a terminal is never asked
// for more; ending the text at that byte is the line scanner's work.
//
// Where another process can cut a mapped file short while it is in use, or
// its pages can become unreadable (POSIX; on Windows a program that heeds no
// share modes, or a network share whose server goes away), the view guards
// its mapping so that this is seen rather than fatal: pages it can no longer
// read read as zero bytes (on Windows the whole view then does), and
// IntactLength() says how many leading bytes still hold the input. Where a
// mapped file can be changed in place (rewritten, cut short, a hole punched),
// HasChanged() tells whether the file has been changed since the view took
// it. A file that another file is renamed over is not changed: the view
// keeps the one it took. A file that is read rather than mapped counts as
// changed only when it changed while it was read: the view holds a copy of
// its own. How each system lets the view see these, and what it cannot see,
// is said where the backend does it (posix/input_view.cpp,
// win32/input_view.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/core/bulk_memory.h"
#include "framework/core/exceptions.h"
#include "framework/core/file.h"

class CInputView {
public:
  // No limit on the size of an input.
  static constexpr std::uint64_t kNoSizeLimit = UINT64_MAX;

  // An empty view: no bytes, nothing lost.
  CInputView() noexcept;
  // Takes the whole input of an open file, as stated above. A read that fails
  // part way is not thrown: the view keeps the bytes read before it and
  // reports the rest as lost. Throws CFileException (tooLarge, naming the
  // file's full path) for an input of nSizeLimit bytes or more, before it is
  // mapped or read that far; CMemoryException when memory runs out.
  // REQUIRES: the file is open for reading (checked in debug builds).
  explicit CInputView(CFile& file, std::uint64_t nSizeLimit = kNoSizeLimit);
  ~CInputView();
  // Takes over the other's input, releasing its own.
  CInputView(CInputView&& other) noexcept;
  CInputView& operator=(CInputView&& other) noexcept;
  CInputView(const CInputView&) = delete;
  CInputView& operator=(const CInputView&) = delete;

  // The bytes of the input; valid while the view lives.
  std::string_view Bytes() const noexcept { return {m_pData, m_nSize}; }
  // True when the bytes are mapped from the file rather than read into memory.
  bool IsMapped() const noexcept { return m_bMapped; }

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
  // Ends the system's watch of the file once no later change matters (what
  // was taken from the view has been handed on); HasChanged then asks only
  // what the system tells without one (the file's size and time).
  void StopWatching() const;
  // Lets go of the file once nothing more is read from it and no later
  // change matters: the watch ends and the view's hold on the file (the
  // sharing mode it was opened with) is given up, so that others may open
  // it; the bytes stay readable. HasChanged then tells only what was seen
  // before.
  void LetGoOfFile() const;

private:
  struct CNative;  // the backend's part: the file watched, its mapping and the mapping's guard
  struct CNativeDeleter {
    void operator()(CNative* pNative) const noexcept;
  };

  // The backend's steps (posix/input_view.cpp, win32/input_view.cpp).
  // Begins watching a regular file and takes its size and time as they are
  // now; returns its size, or nothing when it is no regular file or cannot
  // be asked (then not watched).
  std::optional<std::uint64_t> WatchFile(CFile& file);
  // Maps the watched file whole (nSize bytes); leaves the view unmapped when
  // the system cannot map it.
  void Map(std::uint64_t nSize);
  // True once the guard has found a page of the mapping gone.
  bool MappingLost() const noexcept;
  // IntactLength of a mapped view.
  std::uint64_t MappedIntactLength() const;
  // Throws the CFileException of a mapped file cut short.
  [[noreturn]] void ThrowCutShort() const;
  // Whether the watched file has changed, asked of the system.
  bool FileChanged() const;
  // Ends the watch of the file, whatever it has seen.
  void EndWatch() const noexcept;
  // Lets go of the file: once the view holds a copy of its own, or once
  // nothing more is read from it.
  void ReleaseFile() const noexcept;
  // Unmaps the mapping and lets go of the file and its watch.
  void ReleaseNative() noexcept;

  void ReadAll(CFile& file, std::uint64_t nSizeLimit);
  void Release() noexcept;

  const char* m_pData = nullptr;    // the bytes: the mapping or m_buffer
  std::size_t m_nSize = 0;          // their number
  bool m_bMapped = false;           // m_pData is the mapping
  mutable bool m_bChanged = false;  // a change of the file has been seen
  CBulkBuffer m_buffer;             // the bytes of an input that is read
  std::optional<CFileException> m_readFailure;  // the failed read of an input that is read
  CString m_strFilePath;            // the file's full path, for messages
  std::unique_ptr<CNative, CNativeDeleter> m_pNative;  // the backend's part; null when nothing is watched or mapped
};
