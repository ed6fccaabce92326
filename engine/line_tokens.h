// CLineTokens: the words of one input line, and the reading of the numbers in
// attribute lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/cstring.h"

class CLineTokens {
public:
  static constexpr int kMaxTokens = 20;

  CLineTokens() = default;
  virtual ~CLineTokens() = default;
  CLineTokens(const CLineTokens&) = default;
  CLineTokens& operator=(const CLineTokens&) = default;

  // Splits the line into words at each occurrence of the separator and stores
  // them from token 0 on; all twenty tokens are emptied first. Empty segments
  // (leading separators, separators in a row) store nothing. Returns the
  // number of non-empty segments that ended at a separator: below 20 the text
  // after the last separator (possibly empty) is in the token at that
  // position; at 20 the rest of the line is dropped. Lines of any length are
  // split in full, zero bytes included. An empty separator splits nothing:
  // the whole line is token 0, and the result is 0.
  // For the record interface and tests only: the conversion splits no line
  // (it takes the first word alone, FirstToken below, and reads a key's
  // numbers from the text after the tag), so nothing fast may be built on
  // the twenty tokens.
  int SplitLine(CString strLine, CString strSeparator);

  // The decimal number at the start of the text (after white space, with an
  // optional sign, digits until the first non-digit, wrapping as signed 32-bit
  // arithmetic); when that is 0, HexLetterValue of the whole text.
  std::int32_t ParseFieldNumber(std::string_view text) const;

  // 10 to 15 when the whole text is exactly one of "a" to "f"; otherwise 0.
  std::int32_t HexLetterValue(std::string_view text) const;
  std::int32_t HexLetterValue(const char* psz) const { return HexLetterValue(std::string_view(psz)); }

  CString m_strToken[kMaxTokens];  // the words of the line last split
};

// The first word of a line, the one reading of it that the conversion uses:
// the first run of bytes other than a space, leading spaces skipped; empty
// when the line holds only spaces (token 0 of SplitLine with the separator
// " "). Only its first nMaxBytes bytes are read and returned, so that a word
// of any length costs no more than the bytes that decide its kind.
inline std::string_view FirstToken(std::string_view line, std::size_t nMaxBytes = std::string_view::npos) {
  std::size_t begin = 0;
  while (begin < line.size() && line[begin] == ' ')
    ++begin;
  std::size_t end = begin;
  while (end < line.size() && end - begin < nMaxBytes && line[end] != ' ')
    ++end;
  return {line.data() + begin, end - begin};
}
