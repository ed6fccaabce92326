#include "framework/ui/win32/windows_text.h"

#include <climits>
#include <cstdint>
#include <optional>

#include "framework/core/win32/windows_api.h"

namespace {

constexpr UINT kCodePage932 = 932;
constexpr unsigned char kEscape = 0xFF;  // begins an escape of the text codec; no byte of code page 932 text

// True for a byte that begins a two-byte character of code page 932.
bool IsLeadByte(unsigned char ch) { return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC); }
// True for a byte that can end a two-byte character.
bool IsTrailByte(unsigned char ch) { return ch >= 0x40 && ch <= 0xFC && ch != 0x7F; }
// True for a byte that is a character of its own. 0x80, 0xA0 and 0xFD to
// 0xFF are no text of code page 932 (Windows maps some of them to private
// characters, which no person could read).
bool IsSingleByte(unsigned char ch) { return ch < 0x80 || (ch >= 0xA1 && ch <= 0xDF); }

// The bytes of one character at the start of the text; 0 when they are no
// character of code page 932 by their form.
std::size_t CharacterLength(std::string_view text) {
  auto ch = static_cast<unsigned char>(text[0]);
  if (IsSingleByte(ch))
    return 1;
  if (IsLeadByte(ch) && text.size() >= 2 && IsTrailByte(static_cast<unsigned char>(text[1])))
    return 2;
  return 0;
}

// Appends the conversion of the bytes when all of them are text that code
// page 932 defines; false, with nothing appended, when some are not.
bool AppendConverted(std::wstring& out, std::string_view bytes) {
  if (bytes.empty())
    return true;
  if (bytes.size() > INT_MAX)
    return false;
  int nBytes = static_cast<int>(bytes.size());
  int nWide = MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, bytes.data(), nBytes, nullptr, 0);
  if (nWide <= 0)
    return false;
  std::size_t nAt = out.size();
  out.resize(nAt + static_cast<std::size_t>(nWide));
  MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, bytes.data(), nBytes, out.data() + nAt, nWide);
  return true;
}

// True when every character of the run is one of code page 932 by its form.
bool IsWellFormed(std::string_view run) {
  while (!run.empty()) {
    std::size_t nLength = CharacterLength(run);
    if (nLength == 0)
      return false;
    run.remove_prefix(nLength);
  }
  return true;
}

// Appends a run of bytes that hold no escape: all at once, or, when some
// character in it is not text of code page 932, character by character with
// "?" for each one that is not.
void AppendRun(std::wstring& out, std::string_view run) {
  if (IsWellFormed(run) && AppendConverted(out, run))
    return;
  while (!run.empty()) {
    std::size_t nLength = CharacterLength(run);
    if (nLength == 0 || !AppendConverted(out, run.substr(0, nLength))) {
      out += L'?';
      nLength = nLength == 0 ? 1 : nLength;
    }
    run.remove_prefix(nLength);
  }
}

// The value of the hexadecimal digits; none when one is not a digit.
std::optional<std::uint32_t> HexValue(std::string_view digits) {
  std::uint32_t nValue = 0;
  for (char ch : digits) {
    int nDigit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
    if (nDigit < 0)
      return std::nullopt;
    nValue = nValue * 16 + static_cast<std::uint32_t>(nDigit);
  }
  return nValue;
}

// Reads the escape at the start of the text (its 0xFF first) into out;
// returns its length, or 0 when it is no escape.
std::size_t AppendEscape(std::wstring& out, std::string_view text) {
  if (text.size() >= 8 && text[1] == 'U') {
    std::optional<std::uint32_t> cp = HexValue(text.substr(2, 6));
    if (!cp || *cp > 0x10FFFF)
      return 0;
    if (*cp >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((*cp - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((*cp - 0x10000) & 0x3FF));
    } else {
      // A lone surrogate of a UTF-16 name stays what it was.
      out += static_cast<wchar_t>(*cp);
    }
    return 8;
  }
  if (text.size() >= 4 && text[1] == 'X' && HexValue(text.substr(2, 2))) {
    out += L"\\x";
    out += static_cast<wchar_t>(text[2]);
    out += static_cast<wchar_t>(text[3]);
    return 4;
  }
  return 0;
}

}  // namespace

std::wstring WideFromText(std::string_view cp932Text) {
  std::wstring out;
  out.reserve(cp932Text.size());
  while (!cp932Text.empty()) {
    std::size_t nRun = cp932Text.find(static_cast<char>(kEscape));
    if (nRun == std::string_view::npos)
      nRun = cp932Text.size();
    AppendRun(out, cp932Text.substr(0, nRun));
    cp932Text.remove_prefix(nRun);
    if (cp932Text.empty())
      break;
    std::size_t nEscape = AppendEscape(out, cp932Text);
    if (nEscape == 0) {
      out += L'?';
      nEscape = 1;
    }
    cp932Text.remove_prefix(nEscape);
  }
  return out;
}
