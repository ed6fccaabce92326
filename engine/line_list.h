// CLineList: the body lines of a group, as a value.
//
// A whole input's body lines must fit in memory with little more than their
// own bytes, so a list does not keep one string per line. The lines live back
// to back, each followed by CR LF (as a text file holds them, ready to be
// written out as they are), in a shared append-only store; a list is a
// span of that store. Bytes once written to a store never change, so copies
// of a list can share the span: adding a line extends the span in place when
// it ends where the store ends, and otherwise first copies the span to the
// end of the store. Each list therefore behaves as an independent value.
// Not thread-safe: lists sharing a store must stay on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/cstring.h"

class CLineStore;

class CLineList {
public:
  CLineList() noexcept = default;
  CLineList(const CLineList& other) noexcept;
  CLineList(CLineList&& other) noexcept;
  CLineList& operator=(const CLineList& other) noexcept;
  CLineList& operator=(CLineList&& other) noexcept;
  ~CLineList();

  // Appends a copy of the line. REQUIRES: the line holds no LF.
  void Add(std::string_view line);
  // Removes every line.
  void RemoveAll() noexcept;
  // The number of lines; counted, in time in proportion to their length.
  std::int64_t GetCount() const noexcept;
  // A copy of the line at the index, 0 for the first. Reading the lines of
  // one list in increasing order costs time in proportion to their length.
  // REQUIRES: 0 <= nIndex < GetCount().
  CString GetAt(std::int64_t nIndex) const;
  // All lines in order, each followed by CR LF. Valid until a line is added
  // to any list.
  std::string_view GetText() const noexcept;

private:
  CLineStore* m_pStore = nullptr;  // shared store; nullptr until the first line
  std::uint64_t m_nBegin = 0;      // offset of the first line in the store
  std::uint64_t m_nEnd = 0;        // offset just past the last line's CR LF
};
