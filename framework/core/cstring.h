// CString: a byte string with value semantics.
//
// Text in the program is code page 932 byte text; CString counts and compares
// bytes and never converts anything. Copies share one buffer until either side
// changes (the sharing is invisible to callers). The buffer always carries a
// terminating zero byte after the text, but the text itself may hold zero bytes.
// Not thread-safe: copies of one string must stay on one thread.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "framework/core/ref_ptr.h"

class CString {
public:
  CString() noexcept = default;
  CString(const char* psz);  // NOLINT: implicit, as for a string literal
  CString(const char* pch, std::size_t nLength);
  explicit CString(std::string_view text);
  CString& operator=(const char* psz);
  CString& operator=(std::string_view text);

  // Number of bytes.
  std::size_t GetLength() const noexcept { return m_pData ? m_pData->m_nLength : 0; }
  bool IsEmpty() const noexcept { return GetLength() == 0; }
  void Empty() noexcept { m_pData.Reset(); }

  // The bytes, followed by a zero byte. Valid until this string changes.
  const char* GetString() const noexcept { return m_pData ? m_pData->m_chars : ""; }
  std::string_view View() const noexcept { return {GetString(), GetLength()}; }
  operator std::string_view() const noexcept { return View(); }  // NOLINT

  CString& operator+=(std::string_view text);

  // True when both strings use one shared buffer (or both are empty).
  bool SharesBufferWith(const CString& other) const noexcept { return m_pData.Get() == other.m_pData.Get(); }

  friend bool operator==(const CString& a, const CString& b) noexcept {
    return a.SharesBufferWith(b) || a.View() == b.View();
  }
  friend bool operator==(const CString& a, std::string_view b) noexcept { return a.View() == b; }
  friend bool operator==(const CString& a, const char* b) noexcept { return a.View() == std::string_view(b); }

private:
  // One block from malloc: the header, then the text and its terminator.
  struct Data {
    std::size_t m_nRefs;    // strings sharing this buffer
    std::size_t m_nLength;  // bytes of text, without the terminator
    char m_chars[1];        // the text and its terminating zero byte

    friend void AddRef(Data* p) noexcept { ++p->m_nRefs; }
    friend void Release(Data* p) noexcept {
      if (--p->m_nRefs == 0)
        std::free(p);
    }
  };

  // A new buffer for nLength bytes, its terminator set, held by one string.
  static CRefPtr<Data> Allocate(std::size_t nLength);
  void Assign(std::string_view text);

  CRefPtr<Data> m_pData;  // empty for the empty string
};

CString operator+(const CString& a, std::string_view b);
CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
