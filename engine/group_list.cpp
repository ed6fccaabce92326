#include "engine/group_list.h"

#include <algorithm>

#include "framework/core/exceptions.h"

CLineGroup CGroupList::operator[](std::size_t nIndex) const {
  const CRecord& record = RecordAt(nIndex);
  CLineGroup group;
  group.m_nKey = m_entries[nIndex].m_nKey;
  group.m_strAttr = CAttrLines(m_table);
  std::uint32_t lines[kSlotCount];
  GetLineNumbers(nIndex, lines);
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    group.m_strAttr.SetLineNumber(nSlot, lines[nSlot]);
  group.m_lines = CLineList::FromPacked(m_store, record.m_nFirst, record.m_nCount);
  return group;
}

void CGroupList::GetLineNumbers(std::size_t nIndex, std::uint32_t (&nLines)[kSlotCount]) const noexcept {
  const CRecord& record = RecordAt(nIndex);
  if (record.m_nLine[0] == kWide) {
    const auto& numbers = m_wide[static_cast<std::size_t>(record.m_nLine[1]) << 16 | record.m_nLine[2]];
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
      nLines[nSlot] = numbers[nSlot];
  } else {
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
      nLines[nSlot] = record.m_nLine[nSlot];
  }
}

CLinePieces CGroupList::GetPieces(std::size_t nIndex) const noexcept {
  const CRecord& record = RecordAt(nIndex);
  return {m_store.Get(), record.m_nFirst, record.m_nCount};
}

void CGroupList::push_back(const CLineGroup& group) {
  // The first tables that come are the list's.
  if (!m_store)
    m_store = group.m_lines.GetStore();
  if (!m_table)
    m_table = group.m_strAttr.GetTable();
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
    const std::int64_t count = group.m_lines.GetCount();
    for (std::int64_t i = 0; i < count; ++i)
      lines.Add(group.m_lines.GetAt(i).View());
  }
  CAttrLines attr(m_table);
  attr.AssignLines(group.m_strAttr);
  if (!m_table)
    m_table = attr.GetTable();
  Append(group.m_nKey, lines, attr);
}

void CGroupList::Append(std::int32_t nKey, const CLineList& lines, const CAttrLines& attr) {
  if (size() >= UINT32_MAX || lines.GetPieceCount() > UINT32_MAX)
    AfxThrowMemoryException();
  CRecord record;
  record.m_nFirst = lines.PackedFirst();
  record.m_nCount = static_cast<std::uint32_t>(lines.GetPieceCount());
  bool wide = false;
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
    const std::uint32_t number = attr.GetLineNumber(nSlot);
    wide |= number >= kWide;
    record.m_nLine[nSlot] = static_cast<std::uint16_t>(number);
  }
  if (wide) {
    if (m_wide.size() >= UINT32_MAX)
      AfxThrowMemoryException();
    const std::size_t index = m_wide.size();
    auto& numbers = m_wide.emplace_back();
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
      numbers[nSlot] = attr.GetLineNumber(nSlot);
    record.m_nLine[0] = kWide;
    record.m_nLine[1] = static_cast<std::uint16_t>(index >> 16);
    record.m_nLine[2] = static_cast<std::uint16_t>(index);
  }
  m_entries.push_back({nKey, static_cast<std::uint32_t>(m_records.size())});
  m_records.push_back(record);
}

void CGroupList::PrefetchRecord(std::size_t nIndex) const noexcept {
  __builtin_prefetch(&RecordAt(nIndex));
}

void CGroupList::PrefetchLines(std::size_t nIndex) const noexcept {
  const CRecord& record = RecordAt(nIndex);
  if (record.m_nCount == 0)
    return;
  const CLinePiece piece = record.m_nCount == 1 ? CLinePiece::FromBits(record.m_nFirst) : m_store->PieceAt(record.m_nFirst);
  const char* bytes = m_store->Bytes(piece);
  constexpr std::uint64_t kAhead = 512;  // most groups' lines are shorter
  for (std::uint64_t offset = 0; offset < piece.Length() && offset < kAhead; offset += 64)
    __builtin_prefetch(bytes + offset);
}
