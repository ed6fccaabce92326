// CGroupList: the committed groups of a converter, in commit order until they
// are sorted, then in key order.
//
// An input has millions of groups, so the list keeps no CLineGroup objects.
// For each group it keeps an 8-byte entry (key and record number), which is
// what the ordering arranges, and a 16-byte record (the number of its
// attribute set, and its body lines' pieces), which stays where it was
// committed. All groups share the list's one line store and one attribute
// table; an element is read as a CLineGroup value that shares them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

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

  std::size_t size() const noexcept { return m_nSize; }
  bool empty() const noexcept { return m_nSize == 0; }
  // The group at a position, as a value sharing the list's tables.
  // REQUIRES: nIndex < size().
  CLineGroup operator[](std::size_t nIndex) const;
  CLineGroup front() const { return (*this)[0]; }
  CLineGroup back() const { return (*this)[m_nSize - 1]; }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, m_nSize}; }

  // Appends a copy of the group. A group that shares the list's tables (the
  // converter's own) costs one entry and one record; any other group's lines
  // are copied into them.
  void push_back(const CLineGroup& group);

  // The entries in list order: arranging them reorders the list.
  CSortEntry* Entries() noexcept { return reinterpret_cast<CSortEntry*>(m_entries.Data()); }

  // Asks the processor, ahead of use, for the record of the group at a
  // position, or (once the record has come) for the bytes of its first
  // piece: the groups of a sorted list lie scattered in memory.
  void PrefetchRecord(std::size_t nIndex) const noexcept;
  void PrefetchLines(std::size_t nIndex) const noexcept;

private:
  struct CRecord {
    std::uint64_t m_nFirst;  // the pieces (see CLineList::PackedFirst)
    std::uint32_t m_nCount;  // the number of pieces
    std::uint32_t m_nSet;    // the attribute set in the table
  };

  const CSortEntry* Entries() const noexcept { return reinterpret_cast<const CSortEntry*>(m_entries.Data()); }
  const CRecord* Records() const noexcept { return reinterpret_cast<const CRecord*>(m_records.Data()); }

  CSharedRef<CLineStore> m_store;   // the store of every group's lines
  CAttrLines m_attr;                // holds the table of every group's attribute set
  CBulkBuffer m_entries;            // CSortEntry by position
  CBulkBuffer m_records;            // CRecord by commit
  std::size_t m_nSize = 0;          // groups in the list
};
