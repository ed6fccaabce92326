#include <algorithm>

#include "engine/go1.h"

namespace {

// The text of an attribute line after its first two bytes (its tag, when the
// line starts with it).
std::string_view AfterTag(const CString& strLine) {
  return strLine.View().substr(std::min<std::size_t>(2, strLine.GetLength()));
}

}  // namespace

void Go1::CommitGroup() {
  m_groups.push_back(m_current);
  m_current.ClearLines();
  m_current.m_strAttr.Assign(m_strLatest);
  const auto g = static_cast<std::uint32_t>(m_tokens.ParseFieldNumber(AfterTag(m_current.m_strAttr[0])));
  const auto y = static_cast<std::uint32_t>(m_tokens.ParseFieldNumber(AfterTag(m_current.m_strAttr[1])));
  // Unsigned arithmetic wraps modulo 2^32, which is the signed 32-bit wrap.
  m_current.m_nKey = static_cast<std::int32_t>(100u * g + y);
}
