#include "framework/core/cstring.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/exceptions.h"

CString::Data* CString::Allocate(std::size_t nLength) {
  if (nLength > (std::size_t(-1) >> 1))
    AfxThrowMemoryException();
  void* block = std::malloc(offsetof(Data, m_chars) + nLength + 1);
  if (!block)
    AfxThrowMemoryException();
  Data* pData = static_cast<Data*>(block);
  pData->m_nRefs = 1;
  pData->m_nLength = nLength;
  pData->m_chars[nLength] = '\0';
  return pData;
}

void CString::Release() noexcept {
  if (m_pData && --m_pData->m_nRefs == 0)
    std::free(m_pData);
  m_pData = nullptr;
}

void CString::Assign(std::string_view text) {
  if (text.empty()) {
    Release();
    return;
  }
  Data* pData = Allocate(text.size());
  std::memcpy(pData->m_chars, text.data(), text.size());
  Release();
  m_pData = pData;
}

CString::CString(const char* psz) {
  if (psz)
    Assign(psz);
}

CString::CString(const char* pch, std::size_t nLength) { Assign(std::string_view(pch, nLength)); }

CString::CString(std::string_view text) { Assign(text); }

CString::CString(const CString& other) noexcept : m_pData(other.m_pData) {
  if (m_pData)
    ++m_pData->m_nRefs;
}

CString::CString(CString&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }

CString::~CString() { Release(); }

CString& CString::operator=(const CString& other) noexcept {
  if (other.m_pData)
    ++other.m_pData->m_nRefs;
  Release();
  m_pData = other.m_pData;
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    Release();
    m_pData = other.m_pData;
    other.m_pData = nullptr;
  }
  return *this;
}

CString& CString::operator=(const char* psz) {
  Assign(psz ? std::string_view(psz) : std::string_view());
  return *this;
}

CString& CString::operator=(std::string_view text) {
  Assign(text);
  return *this;
}

void CString::Empty() noexcept { Release(); }

CString& CString::operator+=(std::string_view text) {
  if (text.empty())
    return *this;
  std::string_view mine = View();
  Data* pData = Allocate(mine.size() + text.size());
  std::memcpy(pData->m_chars, mine.data(), mine.size());
  std::memcpy(pData->m_chars + mine.size(), text.data(), text.size());
  Release();
  m_pData = pData;
  return *this;
}

CString operator+(const CString& a, std::string_view b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(std::string_view a, const CString& b) {
  CString result(a);
  result += b.View();
  return result;
}

CString operator+(const CString& a, const CString& b) { return a + b.View(); }

CString operator+(const CString& a, const char* b) { return a + std::string_view(b); }
