/*
 * Appends copied lines and packed pieces to two blocks that grow through one doubling helper;
 * callers get offsets, not addresses, so a block can be resized later.
 */
#include "engine/line_store.h"

#include <algorithm>
#include <cstring>

#include "framework/core/exceptions.h"
#include "framework/core/text_mode.h"

namespace {

constexpr std::size_t kFirstBlock = std::size_t(4) << 10;

// Makes room for nMore bytes after nUsed in a block that grows by doubling.
void Reserve(CBulkBuffer& block, std::uint64_t nUsed, std::uint64_t nMore) {
  if (block.Size() - nUsed >= nMore)
    return;
  // Starting from at least 4 KiB keeps the doubling from sticking at zero: an empty block asked
  // for 5000 bytes goes to 4096, then 8192.
  std::uint64_t capacity = std::max<std::uint64_t>(block.Size(), kFirstBlock);
  while (capacity - nUsed < nMore)
    capacity *= 2;
  block.Resize(capacity);
}

}  // namespace

CRefPtr<CLineStore> CLineStore::Create(CInputView input) {
  if (input.Bytes().size() >= kOwnBase)
    AfxThrowMemoryException();
  return CRefPtr<CLineStore>(new CLineStore(std::move(input)));
}

std::uint64_t CLineStore::CopyLine(std::string_view line) {
  const std::uint64_t nBytes = line.size() + kLineEnd.size();
  // Keeps the returned offset below kOffsetLimit, which is twice kOwnBase, so it fits a piece's 40
  // bits.
  if (m_nOwnUsed + nBytes >= kOwnBase)
    AfxThrowMemoryException();
  Reserve(m_own, m_nOwnUsed, nBytes);
  char* p = m_own.Data() + m_nOwnUsed;
  if (!line.empty())
    std::memcpy(p, line.data(), line.size());
  std::memcpy(p + line.size(), kLineEnd.data(), kLineEnd.size());
  const std::uint64_t offset = kOwnBase + m_nOwnUsed;
  m_nOwnUsed += nBytes;
  return offset;
}

void CLineStore::AddPiece(CLinePiece piece) {
  Reserve(m_pieces, m_nPieces * sizeof(CLinePiece), sizeof(CLinePiece));
  reinterpret_cast<CLinePiece*>(m_pieces.Data())[m_nPieces++] = piece;
}
