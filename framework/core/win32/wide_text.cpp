#include "framework/core/win32/wide_text.h"

#include <climits>

#include "framework/core/win32/windows_api.h"

std::wstring WideFromUtf8(std::string_view utf8Text) {
  if (utf8Text.empty() || utf8Text.size() > INT_MAX)
    return {};
  int nBytes = static_cast<int>(utf8Text.size());
  int nWide = MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), nBytes, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(nWide > 0 ? nWide : 0), L'\0');
  if (nWide > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), nBytes, out.data(), nWide);
  return out;
}

std::string Utf8FromWide(std::wstring_view wideText) {
  if (wideText.empty() || wideText.size() > INT_MAX)
    return {};
  int nWide = static_cast<int>(wideText.size());
  int nBytes = WideCharToMultiByte(CP_UTF8, 0, wideText.data(), nWide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(nBytes > 0 ? nBytes : 0), '\0');
  if (nBytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, wideText.data(), nWide, out.data(), nBytes, nullptr, nullptr);
  return out;
}
