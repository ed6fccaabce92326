// CGroupList: the committed groups of a converter, in commit order until they
// are sorted, then in key order.
//
// An input has millions of groups, so the list keeps no CLineGroup objects.
// For each group it keeps an 8-byte entry (key and record number), which is
// what the ordering arranges, and a 16-byte record (its body lines' piece,
// and the numbers of its attribute lines packed by CAttrPacking), which
// stays where it was committed. All groups share the list's one line store and one attribute
// table; an element is read as a CLineGroup value that shares them too.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "engine/attr_packing.h"
#include "engine/line_group.h"
#include "engine/sort_groups.h"
#include "framework/core/bulk_memory.h"

class CGroupList {
public:
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = CLineGroup;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = CLineGroup;

    const_iterator() = default;
    const_iterator(const CGroupList* pList, std::size_t nIndex) : m_pList(pList), m_nIndex(nIndex) {}
    CLineGroup operator*() const { return (*m_pList)[m_nIndex]; }
    CLineGroup operator[](difference_type n) const { return (*m_pList)[m_nIndex + static_cast<std::size_t>(n)]; }
    const_iterator& operator++() { ++m_nIndex; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++m_nIndex; return old; }
    const_iterator& operator--() { --m_nIndex; return *this; }
    const_iterator operator--(int) { const_iterator old = *this; --m_nIndex; return old; }
    const_iterator& operator+=(difference_type n) { m_nIndex += static_cast<std::size_t>(n); return *this; }
    const_iterator& operator-=(difference_type n) { m_nIndex -= static_cast<std::size_t>(n); return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.m_nIndex) - static_cast<difference_type>(b.m_nIndex);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_nIndex == b.m_nIndex; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_nIndex <=> b.m_nIndex; }

  private:
    const CGroupList* m_pList = nullptr;  // the list walked
    std::size_t m_nIndex = 0;             // position in it
  };

  CGroupList() = default;
  CGroupList(const CGroupList&) = delete;
  CGroupList& operator=(const CGroupList&) = delete;

  std::size_t size() const noexcept { return m_entries.size(); }
  bool empty() const noexcept { return m_entries.empty(); }
  // The group at a position, as a value sharing the list's tables.
  // REQUIRES: nIndex < size().
  CLineGroup operator[](std::size_t nIndex) const;
  CLineGroup front() const { return (*this)[0]; }
  CLineGroup back() const { return (*this)[size() - 1]; }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, size()}; }

  // Appends a copy of the group. A group that shares the list's tables (the
  // converter's own) costs one entry and one record; any other group's lines
  // are copied into them.
  void push_back(const CLineGroup& group);

  // The parts of the group at a position, read without making a CLineGroup:
  // no shared count is touched, so several threads may read a list that no
  // longer changes. REQUIRES: nIndex < size().
  void GetLineNumbers(std::size_t nIndex, std::uint32_t (&nLines)[kSlotCount]) const noexcept {
    assert(nIndex < size());
    m_packing.Unpack(RecordAt(nIndex).m_nAttr, nLines);
  }
  CLinePieces GetPieces(std::size_t nIndex) const noexcept {
    assert(nIndex < size());
    const std::uint64_t lines = RecordAt(nIndex).m_nLines;
    if (lines == 0)
      return {m_store.Get(), 0, 0};
    const CLinePiece piece = CLinePiece::FromBits(lines);
    if (piece.Length() == 0 && !piece.AddsCrLf()) {
      const CPieceList& list = m_lists[piece.Offset() - 1];
      return {m_store.Get(), list.m_nFirst, list.m_nCount};
    }
    return {m_store.Get(), lines, 1};
  }
  // The attribute line of a slot with a number that GetLineNumbers gave, and
  // the greatest such number.
  const CString& GetAttrLine(int nSlot, std::uint32_t nLine) const noexcept {
    return CAttrLines::LineIn(m_table.Get(), nSlot, nLine);
  }
  std::uint32_t GetAttrLineCount(int nSlot) const noexcept { return CAttrLines::LineCountIn(m_table.Get(), nSlot); }

  // The entries in list order: arranging them reorders the list.
  CSortEntry* Entries() noexcept { return m_entries.data(); }

  // Asks the processor, ahead of use, for the record of the group at a
  // position, or (once the record has come) for the bytes of its first
  // piece: the groups of a sorted list lie scattered in memory.
  void PrefetchRecord(std::size_t nIndex) const noexcept;
  void PrefetchLines(std::size_t nIndex) const noexcept;

private:
  // Most groups' body lines are one piece, which the record holds. A piece
  // of no bytes that adds no line end writes nothing, so that form (with a
  // non-zero offset) stands for the longer list at index offset - 1 of
  // m_lists; all bits 0 stand for no lines.
  struct CRecord {
    std::uint64_t m_nLines;  // the piece, or the list in m_lists
    std::uint64_t m_nAttr;   // the attribute line numbers, packed
  };
  struct CPieceList {
    std::uint64_t m_nFirst;  // the first piece in the store
    std::uint64_t m_nCount;  // the number of pieces
  };

  const CRecord& RecordAt(std::size_t nIndex) const noexcept { return m_records[m_entries[nIndex].m_nIndex]; }
  // Appends a group whose lines and attribute lines are in the list's tables.
  void Append(std::int32_t nKey, const CLineList& lines, const CAttrLines& attr);

  CRefPtr<CLineStore> m_store;   // the store of every group's lines
  CRefPtr<CAttrTable> m_table;   // the table of every group's attribute lines
  CAttrPacking m_packing;           // how records hold attribute line numbers
  CBulkArray<CPieceList> m_lists;   // body lines of more than one piece
  CBulkArray<CSortEntry> m_entries;  // by position
  CBulkArray<CRecord> m_records;     // by commit
};
