// CBatchWriter: a file's bytes gathered and written in large batches.
//
// A write call costs several microseconds here, so writing a large output a
// line or a group at a time would cost more than everything else. The caller
// appends bytes; a full batch is handed to the file in one call.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "framework/core/bulk_memory.h"
#include "framework/core/file.h"

class CBatchWriter {
public:
  // Writes to the file through CFile::Write. REQUIRES: the file is open for
  // writing and nothing else writes to it until Finish.
  explicit CBatchWriter(CFile& file);
  ~CBatchWriter();
  CBatchWriter(const CBatchWriter&) = delete;
  CBatchWriter& operator=(const CBatchWriter&) = delete;

  // Appends bytes after those appended before.
  void Append(const char* p, std::size_t n) {
    if (n <= static_cast<std::size_t>(m_pEnd - m_pPut)) {
      std::memcpy(m_pPut, p, n);
      m_pPut += n;
    } else {
      AppendToNextBatch(p, n);
    }
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }

  // Writes out everything appended. Throws the file's CFileException when a
  // write fails.
  void Finish();

private:
  void AppendToNextBatch(const char* p, std::size_t n);
  void WriteBatch();

  CFile& m_file;         // where the batches go
  CBulkBuffer m_batch;   // the batch being filled
  char* m_pPut = nullptr;  // where the next byte goes
  char* m_pEnd = nullptr;  // the end of the batch
};
