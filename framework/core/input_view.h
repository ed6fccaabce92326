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
// hold the input. A reader treats the rest like a read that failed part way.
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
  // An empty view: no bytes, nothing lost.
  CInputView() noexcept = default;
  // Takes the whole input of an open file, as stated above. A read that fails
  // part way is not thrown: the view keeps the bytes read before it and
  // reports the rest as lost. Throws CMemoryException when memory runs out.
  // REQUIRES: the file is open for reading (checked in debug builds).
  explicit CInputView(CFile& file);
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

  // For tests only: when set, called with the file's descriptor right after
  // the file is mapped, before any of it is read, so that a test can cut the
  // file short at a known point.
  static inline void (*s_pfnAfterMapping)(int hFile) = nullptr;

private:
  void Map(int hFile, std::uint64_t nSize);
  void ReadAll(CFile& file);
  void Release() noexcept;

  const char* m_pData = nullptr;  // the bytes: the mapping or m_buffer
  std::size_t m_nSize = 0;        // their number
  int m_nGuard = -1;              // the guard slot of the mapping; -1 when not mapped
  int m_hFile = -1;               // a descriptor of the mapped file, to ask its size
  CBulkBuffer m_buffer;           // the bytes of an input that is read
  std::optional<CFileException> m_readFailure;  // the failed read of an input that is read
  CString m_strFilePath;          // the file's full path, for messages
};
