// CLineGroup: one group of body lines with the attribute lines in force for
// them and the key that orders the groups.
//
// A plain value without a virtual destructor: nothing derives from it, and a
// table pointer in each of millions of groups would be memory for nothing.
#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>

#include "engine/attr_lines.h"
#include "engine/line_list.h"
#include "framework/core/cstring.h"

class CLineGroup {
public:
  // Ten empty attribute lines, no body lines, key 0.
  CLineGroup() = default;

  // Appends body lines in a row of the input that the lines' store holds.
  void AddLines(const CLineRun& run) { m_lines.Add(run); }
  // Removes every body line; the key and the attribute lines stay.
  void ClearLines() noexcept { m_lines.RemoveAll(); }

  // Line by line, for groups built by hand and for tests (see CLineList):
  // the conversion never calls these, and each call walks the body lines
  // from the first.
  // Appends a copy of the line after the last body line. REQUIRES: no LF in it.
  void AddLine(const CString& strLine) {
    assert(strLine.View().find('\n') == std::string_view::npos);
    m_lines.Add(strLine.View());
  }
  // The number of body lines; counted, in time in proportion to their length.
  std::int64_t GetLineCount() const { return m_lines.GetCount(); }
  // A copy of the body line at the index, 0 for the first.
  // REQUIRES: 0 <= nIndex < GetLineCount().
  CString GetLine(std::int64_t nIndex) const {
    assert(0 <= nIndex && nIndex < GetLineCount());
    return m_lines.GetAt(nIndex);
  }

  // Groups are ordered by key alone, as signed 32-bit integers.
  friend bool operator<(const CLineGroup& a, const CLineGroup& b) noexcept { return a.m_nKey < b.m_nKey; }

  std::int32_t m_nKey = 0;  // the sort key
  CAttrLines m_strAttr;     // the attribute lines in force for the group, by slot
  CLineList m_lines;        // the body lines, in input order
};
