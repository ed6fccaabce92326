/*
 * Copies appended bytes into one growing buffer and hands it to the file whenever it is full;
 * Finish writes the remainder, which the destructor does not.
 */
#include "framework/core/batch_writer.h"

#include <algorithm>

namespace {

// Batches start small, so that a small output costs little, and grow to this.
constexpr std::size_t kFirstBatch = std::size_t(64) << 10;
constexpr std::size_t kLargestBatch = std::size_t(1) << 20;

}  // namespace

CBatchWriter::CBatchWriter(CFile& file) : m_file(file) {}

CBatchWriter::~CBatchWriter() = default;

void CBatchWriter::AppendToNextBatch(const char* p, std::size_t n) {
  while (n > 0) {
    if (m_pPut == m_pEnd) {
      WriteBatch();
      // The old batch is already written, so its size can change here: 64 KiB at first, then
      // doubling up to 1 MiB, where it stays.
      if (m_batch.Size() < kLargestBatch)
        m_batch.Resize(m_batch.Size() == 0 ? kFirstBatch : m_batch.Size() * 2);
      m_pPut = m_batch.Data();
      m_pEnd = m_pPut + m_batch.Size();
    }
    const std::size_t part = std::min(n, static_cast<std::size_t>(m_pEnd - m_pPut));
    std::memcpy(m_pPut, p, part);
    m_pPut += part;
    p += part;
    n -= part;
  }
}

void CBatchWriter::WriteBatch() {
  if (m_pPut != m_batch.Data() && m_batch.Data())
    m_file.Write(m_batch.Data(), static_cast<std::size_t>(m_pPut - m_batch.Data()));
  // m_pEnd stays put, so the emptied batch can be filled again.
  m_pPut = m_batch.Data();
}

void CBatchWriter::Finish() { WriteBatch(); }
