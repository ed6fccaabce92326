// CAttrLines: ten attribute lines, one per slot, as a value.
//
// Groups copy their attribute lines from the reader's latest lines at every
// commit, and consecutive groups of an input often carry the very same ten
// lines. The ten strings therefore live in one shared block: copying the
// array shares the block, and the first change through the non-const
// subscript gives this array a block of its own.
// Not thread-safe: arrays sharing a block must stay on one thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/line_kind.h"
#include "framework/core/cstring.h"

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
  // The line of a slot, to change it. REQUIRES: 0 <= nSlot < 10.
  CString& operator[](int nSlot);
  // Sets the line of a slot, sharing nothing new when it already holds that text.
  void Set(int nSlot, const CString& strLine);

  // True when both arrays use one block, so that they are certainly equal.
  bool SharesWith(const CAttrLines& other) const noexcept { return m_pBlock == other.m_pBlock; }
  friend bool operator==(const CAttrLines& a, const CAttrLines& b) noexcept;

private:
  friend class CAttrPool;

  struct Block {
    std::size_t m_nRefs;             // arrays sharing the block
    CString m_strLine[kSlotCount];   // the lines by slot
  };

  void Release() noexcept;

  Block* m_pBlock = nullptr;  // nullptr when all ten lines are empty
};

// A small memory of recently seen attribute lines and arrays, so that equal
// texts read many times are kept once. It only ever replaces a value by an
// equal one that shares its storage; nothing visible changes.
class CAttrPool {
public:
  CAttrPool();
  ~CAttrPool();
  CAttrPool(const CAttrPool&) = delete;
  CAttrPool& operator=(const CAttrPool&) = delete;

  // A string holding the line, sharing the buffer of an equal line seen before.
  CString Line(std::string_view line);
  // Makes the array share the block of an equal array seen before.
  void Share(CAttrLines& lines);

private:
  static constexpr std::size_t kEntries = 4096;  // slots of each table (a power of two)

  CString* m_pLines;     // recently seen lines, by hash
  CAttrLines* m_pArrays; // recently seen arrays, by hash
};
