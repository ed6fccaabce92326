#include "engine/group_list.h"

#include <algorithm>

#include "framework/core/exceptions.h"

namespace {

constexpr std::size_t kFirstGroups = 256;

// Makes room for one more element of the given size in a block that grows by doubling.
void Reserve(CBulkBuffer& block, std::size_t nUsed, std::size_t nElement) {
  if (block.Size() >= (nUsed + 1) * nElement)
    return;
  block.Resize(std::max(kFirstGroups * nElement, block.Size() * 2));
}

}  // namespace

CLineGroup CGroupList::operator[](std::size_t nIndex) const {
  const CSortEntry entry = Entries()[nIndex];
  const CRecord& record = Records()[entry.m_nIndex];
  CLineGroup group;
  group.m_nKey = entry.m_nKey;
  group.m_strAttr = CAttrLines::FromSetNumber(m_attr.GetTable(), record.m_nSet);
  group.m_lines = CLineList::FromPacked(m_store, record.m_nFirst, record.m_nCount);
  return group;
}

void CGroupList::push_back(const CLineGroup& group) {
  if (m_nSize >= UINT32_MAX)
    AfxThrowMemoryException();
  // The first tables that come are the list's.
  if (!m_store)
    m_store = group.m_lines.GetStore();
  if (!m_attr.GetTable())
    m_attr = CAttrLines::FromSetNumber(group.m_strAttr.GetTable(), 0);

  CLineList lines = group.m_lines;
  if (lines.GetPieceCount() > 0 && lines.GetStore() != m_store) {
    lines = CLineList(m_store);
    const std::int64_t count = group.m_lines.GetCount();
    for (std::int64_t i = 0; i < count; ++i)
      lines.Add(group.m_lines.GetAt(i).View());
  }
  CAttrLines attr = m_attr;
  attr.AssignLines(group.m_strAttr);
  if (lines.GetPieceCount() > UINT32_MAX)
    AfxThrowMemoryException();

  Reserve(m_entries, m_nSize, sizeof(CSortEntry));
  Reserve(m_records, m_nSize, sizeof(CRecord));
  reinterpret_cast<CRecord*>(m_records.Data())[m_nSize] = {lines.PackedFirst(),
                                                          static_cast<std::uint32_t>(lines.GetPieceCount()),
                                                          attr.GetSetNumber()};
  Entries()[m_nSize] = {group.m_nKey, static_cast<std::uint32_t>(m_nSize)};
  ++m_nSize;
}

void CGroupList::PrefetchRecord(std::size_t nIndex) const noexcept {
  __builtin_prefetch(&Records()[Entries()[nIndex].m_nIndex]);
}

void CGroupList::PrefetchLines(std::size_t nIndex) const noexcept {
  const CRecord& record = Records()[Entries()[nIndex].m_nIndex];
  if (record.m_nCount == 0)
    return;
  const CLinePiece piece = record.m_nCount == 1 ? CLinePiece::FromBits(record.m_nFirst) : m_store->PieceAt(record.m_nFirst);
  const char* bytes = m_store->Bytes(piece);
  for (std::uint64_t offset = 0; offset < piece.Length() && offset < 256; offset += 64)
    __builtin_prefetch(bytes + offset);
}
