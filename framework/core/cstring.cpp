/*
 * Builds the buffers behind CString. Assignment and appending put new text into a fresh block from
 * Allocate and then swap it in, so a buffer is not rewritten once strings share it. Empty text
 * holds no buffer at all.
 */
#include "framework/core/cstring.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "framework/core/exceptions.h"

CRefPtr<CString::Data> CString::Allocate(std::size_t nLength) {
  // Half the range of size_t is the limit, so adding the header and terminator below cannot wrap
  // round to a small block.
  if (nLength > (std::size_t(-1) >> 1))
    AfxThrowMemoryException();
  void* block = std::malloc(offsetof(Data, m_chars) + nLength + 1);
  if (!block)
    AfxThrowMemoryException();
  Data* pData = static_cast<Data*>(block);
  pData->m_nRefs = 1;
  pData->m_nLength = nLength;
  pData->m_chars[nLength] = '\0';
  return CRefPtr<Data>(pData);
}

void CString::Assign(std::string_view text) {
  if (text.empty()) {
    m_pData.Reset();
    return;
  }
  // The text may lie in this string's own buffer: it is copied before that goes.
  CRefPtr<Data> pData = Allocate(text.size());
  std::memcpy(pData->m_chars, text.data(), text.size());
  m_pData = std::move(pData);
}

CString::CString(const char* psz) {
  if (psz)
    Assign(psz);
}

CString::CString(const char* pch, std::size_t nLength) { Assign(std::string_view(pch, nLength)); }

CString::CString(std::string_view text) { Assign(text); }

CString& CString::operator=(const char* psz) {
  Assign(psz ? std::string_view(psz) : std::string_view());
  return *this;
}

CString& CString::operator=(std::string_view text) {
  Assign(text);
  return *this;
}

CString& CString::operator+=(std::string_view text) {
  // Returning early keeps the buffer shared with other copies.
  if (text.empty())
    return *this;
  std::string_view mine = View();
  // Both parts are copied before the old buffer is let go, so s += s works: "ab" allocates 4 bytes
  // of text and gives "abab".
  CRefPtr<Data> pData = Allocate(mine.size() + text.size());
  std::memcpy(pData->m_chars, mine.data(), mine.size());
  std::memcpy(pData->m_chars + mine.size(), text.data(), text.size());
  m_pData = std::move(pData);
  return *this;
}

CString operator+(const CString& a, std::string_view b) {
  // The copy shares a's buffer until += gives the result its own, so a stays unchanged.
  CString result(a);
  result += b;
  return result;
}

CString operator+(const CString& a, const CString& b) { return a + b.View(); }

CString operator+(const CString& a, const char* b) { return a + std::string_view(b); }
