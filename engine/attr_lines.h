// CAttrLines: the ten attribute lines of a group, one per slot, as a value.
//
// An input has millions of groups but few distinct attribute lines in each
// slot. So an array holds for each slot the number of its line in a table
// that the arrays of one input share; the table keeps each distinct line of
// a slot once, as a CString whose copies share its buffer. Lines are only
// added, never changed, so copies share the table freely and each array
// stays an independent value. Not thread-safe: arrays sharing a table stay
// on one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/line_kind.h"
#include "framework/core/ref_ptr.h"
#include "framework/core/cstring.h"

class CAttrTable;
void AddRef(CAttrTable* p) noexcept;
void Release(CAttrTable* p) noexcept;

class CAttrLines {
public:
  // Ten empty lines.
  CAttrLines() noexcept = default;

  // The line of a slot; empty when the slot has none. Valid while a copy of
  // this array lives. REQUIRES: 0 <= nSlot < kSlotCount.
  const CString& operator[](int nSlot) const noexcept;
  // Sets the line of a slot; an empty line empties it. REQUIRES: 0 <= nSlot < kSlotCount.
  void Set(int nSlot, const CString& strLine);
  // Sets all ten lines from an array of ten. Lines that SharedLine handed out
  // are found without looking at their text.
  void Assign(const CString (&strLines)[kSlotCount]);

  // A string holding the line, kept in this array's table for the slot:
  // equal lines share one buffer, so taking a line read many times allocates
  // nothing. The line last given for the slot is compared first.
  const CString& SharedLine(int nSlot, std::string_view line);

  friend bool operator==(const CAttrLines& a, const CAttrLines& b) noexcept;

  // The numbers of the lines in the table (0: empty), for compact records of
  // arrays that share one table.
  const CRefPtr<CAttrTable>& GetTable() const noexcept { return m_table; }
  std::uint32_t GetLineNumber(int nSlot) const noexcept { return m_nLine[nSlot]; }
  void SetLineNumber(int nSlot, std::uint32_t nLine) noexcept { m_nLine[nSlot] = nLine; }
  // No lines, kept in the given table.
  explicit CAttrLines(CRefPtr<CAttrTable> table) noexcept : m_table(std::move(table)) {}
  // The same lines as `other`, kept in this array's table (made if needed).
  void AssignLines(const CAttrLines& other);
  // The line of a slot with a number in a table; empty for 0.
  static const CString& LineIn(const CAttrTable* pTable, int nSlot, std::uint32_t nLine) noexcept;
  // The greatest line number of a slot in a table (none: 0).
  static std::uint32_t LineCountIn(const CAttrTable* pTable, int nSlot) noexcept;

private:
  CAttrTable& Table();

  CRefPtr<CAttrTable> m_table;          // the shared table; none while the array has never held a line
  std::uint32_t m_nLine[kSlotCount] = {};  // each slot's line number in the table; 0: empty
};
