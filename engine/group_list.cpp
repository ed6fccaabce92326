/*
 * Packs groups into compact records on commit and rebuilds CLineGroup values on reading. push_back
 * makes sure that lines and attribute lines are in the list's tables, so Append has only numbers
 * to encode; operator[] decodes them through GetLineNumbers and GetPieces.
 */
#include "engine/group_list.h"

#include <algorithm>
#include <cassert>

#include "framework/core/exceptions.h"

CLineGroup CGroupList::operator[](std::size_t nIndex) const {
  assert(nIndex < size());
  CLineGroup group;
  group.m_nKey = m_entries[nIndex].m_nKey;
  group.m_strAttr = CAttrLines(m_table);
  std::uint32_t lines[kSlotCount];
  GetLineNumbers(nIndex, lines);
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    group.m_strAttr.SetLineNumber(nSlot, lines[nSlot]);
  const CLinePieces pieces = GetPieces(nIndex);
  group.m_lines = CLineList::FromPacked(m_store, pieces.m_nFirst, pieces.m_nCount);
  return group;
}

void CGroupList::push_back(const CLineGroup& group) {
  // The first tables that come are the list's.
  if (!m_store)
    m_store = group.m_lines.GetStore();
  if (!m_table)
    m_table = group.m_strAttr.GetTable();
  // A group without pieces refers to no bytes, so its store need not match.
  const bool sharesLines = group.m_lines.GetPieceCount() == 0 || group.m_lines.GetStore() == m_store;
  const bool sharesAttr = group.m_strAttr.GetTable() == m_table;
  if (sharesLines && sharesAttr) {
    Append(group.m_nKey, group.m_lines, group.m_strAttr);
    return;
  }
  // Another group's lines are copied into the list's tables.
  CLineList lines = group.m_lines;
  if (!sharesLines) {
    lines = CLineList(m_store);
    lines.AddCopiesOf(group.m_lines);
  }
  CAttrLines attr(m_table);
  attr.AssignLines(group.m_strAttr);
  if (!m_table)
    m_table = attr.GetTable();
  Append(group.m_nKey, lines, attr);
}

void CGroupList::Append(std::int32_t nKey, const CLineList& lines, const CAttrLines& attr) {
  // Record numbers are kept in 32 bits, so the list refuses to outgrow them.
  if (size() >= UINT32_MAX)
    AfxThrowMemoryException();
  CRecord record;
  switch (lines.GetPieceCount()) {
    case 0:
      record.m_nLines = 0;
      break;
    case 1:
      record.m_nLines = lines.GetPiece(0).Bits();
      break;
    default:
      m_lists.push_back({lines.PackedFirst(), lines.GetPieceCount()});
      // The size after the push is the new index plus one: the first long list gets offset 1,
      // which GetPieces reads as m_lists[0]. Offset 0 would look like a group without lines.
      record.m_nLines = CLinePiece(m_lists.size(), 0, false).Bits();
      break;
  }
  std::uint32_t numbers[kSlotCount];
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    numbers[nSlot] = attr.GetLineNumber(nSlot);
  record.m_nAttr = m_packing.Pack(numbers);
  // The record number is taken before the record is pushed, so it equals the index the record
  // gets.
  m_entries.push_back({nKey, static_cast<std::uint32_t>(m_records.size())});
  m_records.push_back(record);
}

void CGroupList::PrefetchRecord(std::size_t nIndex) const noexcept {
  __builtin_prefetch(&RecordAt(nIndex));
}

void CGroupList::PrefetchLines(std::size_t nIndex) const noexcept {
  const CLinePieces pieces = GetPieces(nIndex);
  if (pieces.m_nCount == 0)
    return;
  const CLinePiece piece = pieces.At(0);
  const char* bytes = m_store->Bytes(piece);
  constexpr std::uint64_t kAhead = 512;  // most groups' lines are shorter
  // One request per 64 bytes, at most eight: a 130-byte piece takes three, at 0, 64 and 128.
  for (std::uint64_t offset = 0; offset < piece.Length() && offset < kAhead; offset += 64)
    __builtin_prefetch(bytes + offset);
}
