// CAttrLines: the ten attribute lines of a group, one per slot, as a value.
//
// An input has millions of groups but few distinct attribute lines, and few
// distinct sets of ten. So a group holds one number: that of its set in a
// table that the groups of one input share. The table keeps each distinct
// line once (a CString whose copies share its buffer) and each distinct set
// once (the numbers of its ten lines). Lines and sets are only added, never
// changed, so copies share the table freely and each array stays an
// independent value. Not thread-safe: arrays sharing a table stay on one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/line_kind.h"
#include "engine/shared_ref.h"
#include "framework/core/cstring.h"

class CAttrTable;
void AddUser(CAttrTable* p) noexcept;
void DropUser(CAttrTable* p) noexcept;

class CAttrLines {
public:
  // Ten empty lines.
  CAttrLines() noexcept = default;

  // The line of a slot; empty when the slot has none. Valid while a copy of
  // this array lives. REQUIRES: 0 <= nSlot < 10.
  const CString& operator[](int nSlot) const noexcept;
  // Sets the line of a slot; an empty line empties it. REQUIRES: 0 <= nSlot < 10.
  void Set(int nSlot, const CString& strLine);
  // Sets all ten lines from an array of ten. Lines that SharedLine handed out
  // are found without looking at their text.
  void Assign(const CString (&strLines)[kSlotCount]);

  // A string holding the line, for a slot of this array's table: equal lines
  // share one buffer, so taking a line read many times allocates nothing.
  // The line is compared with the one last given for the slot first.
  const CString& SharedLine(int nSlot, std::string_view line);

  friend bool operator==(const CAttrLines& a, const CAttrLines& b) noexcept;

  // The array as the table and a number, for compact records of arrays that
  // share one table.
  const CSharedRef<CAttrTable>& GetTable() const noexcept { return m_table; }
  std::uint32_t GetSetNumber() const noexcept { return m_nSet; }
  static CAttrLines FromSetNumber(CSharedRef<CAttrTable> table, std::uint32_t nSet) noexcept {
    CAttrLines lines;
    lines.m_table = std::move(table);
    lines.m_nSet = nSet;
    return lines;
  }
  // The same lines as `other`, held in this array's table (made if needed).
  void AssignLines(const CAttrLines& other);

private:
  CAttrTable& Table();

  CSharedRef<CAttrTable> m_table;  // the shared table; none while the array has never held a line
  std::uint32_t m_nSet = 0;        // the number of the set in the table; 0: ten empty lines
};
