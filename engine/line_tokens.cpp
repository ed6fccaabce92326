/*
 * Cuts a line into words and reads numbers from text. Number reading tries decimal first and falls
 * back to a single hex letter, so a result of 0 stands for a real zero and for unreadable text
 * alike. Only the splitting changes the stored tokens.
 */
#include "engine/line_tokens.h"

int CLineTokens::SplitLine(CString strLine, CString strSeparator) {
  for (CString& token : m_strToken)
    token.Empty();
  std::string_view rest = strLine.View();
  const std::string_view separator = strSeparator.View();
  if (separator.empty()) {
    m_strToken[0] = rest;
    return 0;
  }
  int nCount = 0;
  for (;;) {
    std::string_view::size_type pos = rest.find(separator);
    if (pos == std::string_view::npos) {
      m_strToken[nCount] = rest;
      return nCount;
    }
    // An empty segment leaves the count as it is, so the next word lands in
    // the same token.
    m_strToken[nCount] = rest.substr(0, pos);
    // With a space as separator, " a  b" puts "a" in token 0 and "b" in token 1 and returns 1.
    if (pos != 0)
      ++nCount;
    rest.remove_prefix(pos + separator.size());
    // Stops before the next pass would write past the last token.
    if (nCount == kMaxTokens)
      return nCount;
  }
}

std::int32_t CLineTokens::ParseFieldNumber(std::string_view text) const {
  std::size_t i = 0;
  auto isSpace = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
  while (i < text.size() && isSpace(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic wraps modulo 2^32, which is the signed 32-bit wrap.
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  if (negative)
    value = 0u - value;
  // "c" has no digits and so becomes 12 below; " c" stays 0, because the fallback sees the space
  // too.
  if (value != 0)
    return static_cast<std::int32_t>(value);
  return HexLetterValue(text);
}

std::int32_t CLineTokens::HexLetterValue(std::string_view text) const {
  if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'f')
    return 10 + (text[0] - 'a');
  return 0;
}
