// An output made of parts that can each be produced on its own, written to a
// file in large pieces.
//
// A write call costs several microseconds here, so writing a large output a
// line at a time would cost more than everything else: each part is gathered
// in memory and handed to the file in one call. With two threads, this thread
// and a worker take the next part whenever they are free, and the parts
// reach the file in order: one produces while the other writes.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>

#include "framework/core/bulk_memory.h"
#include "framework/core/file.h"

// The bytes of one part, appended in order.
class COutputPart {
public:
  COutputPart() = default;
  COutputPart(const COutputPart&) = delete;
  COutputPart& operator=(const COutputPart&) = delete;

  void Append(const char* p, std::size_t n) {
    if (n <= static_cast<std::size_t>(m_pEnd - m_pPut)) {
      std::memcpy(m_pPut, p, n);
      m_pPut += n;
    } else {
      AppendGrowing(p, n);
    }
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }

  std::string_view Bytes() const noexcept {
    return {m_buffer.Data(), static_cast<std::size_t>(m_pPut - m_buffer.Data())};
  }
  // Forgets the bytes; the memory stays for the next part.
  void Clear() noexcept { m_pPut = m_buffer.Data(); }

private:
  void AppendGrowing(const char* p, std::size_t n);

  CBulkBuffer m_buffer;      // the bytes
  char* m_pPut = nullptr;    // where the next byte goes
  char* m_pEnd = nullptr;    // the end of the buffer
};

using FillPart = std::function<void(std::size_t nPart, COutputPart& part)>;

// Produces the parts 0 to nParts - 1 with fill and writes them to the file
// in that order, on two threads when bTwoThreads and a worker can be made.
// fill must be safe to call from two threads at once for different parts.
// Throws what fill throws, or the file's CFileException of a failed write;
// nothing more is written then.
void WriteParts(CFile& file, std::size_t nParts, bool bTwoThreads, const FillPart& fill);
