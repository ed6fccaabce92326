// CAttrLines: the ten attribute lines of a group, one per slot, as a value.
//
// An input has many groups but few distinct attribute lines, and every group
// carries ten of them. So a group does not hold ten strings: it holds the
// number of each line in a table of distinct lines that the groups of one
// input share. The table only grows and its lines never change, so copies
// share it freely and each array stays an independent value.
// Not thread-safe: arrays sharing a table must stay on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/line_kind.h"
#include "framework/core/cstring.h"

class CAttrTable;

class CAttrLines {
public:
  CAttrLines() noexcept = default;
  CAttrLines(const CAttrLines& other) noexcept;
  CAttrLines(CAttrLines&& other) noexcept;
  CAttrLines& operator=(const CAttrLines& other) noexcept;
  CAttrLines& operator=(CAttrLines&& other) noexcept;
  ~CAttrLines();

  // The line of a slot; empty when the slot has none. REQUIRES: 0 <= nSlot < 10.
  const CString& operator[](int nSlot) const noexcept;
  // Sets the line of a slot; an empty line empties it. REQUIRES: 0 <= nSlot < 10.
  void Set(int nSlot, const CString& strLine);
  // Sets all ten lines from an array of ten.
  void Assign(const CString (&strLines)[kSlotCount]);

  friend bool operator==(const CAttrLines& a, const CAttrLines& b) noexcept;

private:
  CAttrTable* m_pTable = nullptr;            // shared table of lines; nullptr while all are empty
  std::uint32_t m_nLine[kSlotCount] = {};    // number of each slot's line in the table; 0: empty
};

// A small memory of recently read lines, so that a line read many times is
// kept in one buffer instead of being allocated again each time.
class CLineCache {
public:
  CLineCache();
  ~CLineCache();
  CLineCache(const CLineCache&) = delete;
  CLineCache& operator=(const CLineCache&) = delete;

  // A string holding the line, sharing the buffer of an equal line seen before.
  CString Line(std::string_view line);

private:
  static constexpr std::size_t kEntries = 65536;  // a power of two, well above the distinct lines of a typical input

  CString* m_pLines;  // recently seen lines, by hash
};
