#include "framework/core/text_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "framework/core/text_encoding.h"

namespace {

// ASCII reads the same in code page 932, UTF-8 and every system's encoding.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// The escape in code page 932 text for what code page 932 cannot hold. 0xFF
// is no byte of code page 932 text, and every byte of an escape is a
// character of its own, so nothing else is ever read as one and an escape
// never splits a character.
constexpr char kEscape = '\xFF';
constexpr char kEscapedCharacter = 'U';  // then six hex digits: a character that code page 932 lacks
constexpr char kEscapedByte = 'X';       // then two hex digits: a byte that is no text of its encoding
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscape(std::string& out, char kind, std::uint32_t value, int nDigits) {
  out += kEscape;
  out += kind;
  for (int shift = 4 * (nDigits - 1); shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
}

// Appends the UTF-8 of a code point.
// REQUIRES: cp is a character of Unicode (not above U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, char32_t cp) {
  auto add = [&](char32_t bits) { out += static_cast<char>(bits); };
  if (cp < 0x80) {
    add(cp);
  } else if (cp < 0x800) {
    add(0xC0 | (cp >> 6));
    add(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    add(0xE0 | (cp >> 12));
    add(0x80 | ((cp >> 6) & 0x3F));
    add(0x80 | (cp & 0x3F));
  } else {
    add(0xF0 | (cp >> 18));
    add(0x80 | ((cp >> 12) & 0x3F));
    add(0x80 | ((cp >> 6) & 0x3F));
    add(0x80 | (cp & 0x3F));
  }
}

// Code page 932 text for text in the encoding; what code page 932 cannot
// hold is escaped (a character it lacks, a byte that is no text). Where the
// system cannot convert at all, the bytes stay as they are.
std::string ToCodePage932(std::string_view text, Encoding eFrom) {
  if (IsAscii(text))
    return std::string(text);
  CTextDecoder decoder(eFrom);
  CCodePage932Encoder encoder;
  if (!decoder.IsOpen() || !encoder.IsOpen())
    return std::string(text);
  std::string out;
  std::u32string codePoints;
  codePoints.reserve(text.size());
  while (!text.empty()) {
    codePoints.clear();
    decoder.Decode(text, codePoints);
    for (char32_t cp : codePoints)
      if (!encoder.Append(cp, out))
        AppendEscape(out, kEscapedCharacter, cp, 6);
    if (!text.empty()) {
      AppendEscape(out, kEscapedByte, static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
    }
  }
  return out;
}

// Appends the UTF-8 of code page 932 text that holds no escape; a byte that
// is no code page 932 text becomes "?". Where the system cannot read code
// page 932, the bytes stay as they are.
void AppendUtf8OfCodePage932(std::string& out, std::string_view text, std::optional<CTextDecoder>& decoder) {
  if (IsAscii(text)) {
    out += text;
    return;
  }
  if (!decoder)
    decoder.emplace(Encoding::CodePage932);
  if (!decoder->IsOpen()) {
    out += text;
    return;
  }
  std::u32string codePoints;
  codePoints.reserve(text.size());
  while (!text.empty()) {
    codePoints.clear();
    decoder->Decode(text, codePoints);
    for (char32_t cp : codePoints)
      AppendUtf8(out, cp);
    if (!text.empty()) {
      out += '?';
      text.remove_prefix(1);
    }
  }
}

// The value of the hex digits; -1 when one is no hex digit.
long HexValue(std::string_view digits) {
  long value = 0;
  for (char ch : digits) {
    const char* p = std::strchr(kHexDigits, ch);
    if (ch == '\0' || !p)
      return -1;
    value = value * 16 + (p - kHexDigits);
  }
  return value;
}

// The UTF-8 of an escape at the start of text, and its length; nullopt when
// text starts with no well-formed escape.
std::optional<std::pair<std::string, std::size_t>> ReadEscape(std::string_view text) {
  if (text.size() < 4 || text[0] != kEscape)
    return std::nullopt;
  if (text[1] == kEscapedByte) {
    long byte = HexValue(text.substr(2, 2));
    if (byte < 0)
      return std::nullopt;
    // A byte of no text is shown as what it is.
    return std::make_pair(std::string("\\x") + kHexDigits[byte >> 4] + kHexDigits[byte & 0xF], std::size_t{4});
  }
  long cp = text[1] == kEscapedCharacter && text.size() >= 8 ? HexValue(text.substr(2, 6)) : -1;
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  std::string utf8;
  AppendUtf8(utf8, static_cast<char32_t>(cp));
  return std::make_pair(utf8, std::size_t{8});
}

}  // namespace

CString TextFromSystem(std::string_view systemText) { return CString(ToCodePage932(systemText, Encoding::System)); }

std::string TextToSystem(std::string_view cp932Text) {
  if (IsAscii(cp932Text))
    return std::string(cp932Text);
  return Utf8ToSystem(TextToUtf8(cp932Text));
}

std::string Utf8ToSystem(std::string_view utf8Text) {
  if (IsAscii(utf8Text))
    return std::string(utf8Text);
  std::optional<std::string> text = SystemTextFromUtf8(utf8Text);
  return text ? *text : std::string(utf8Text);
}

CString TextFromUtf8(std::string_view utf8Text) { return CString(ToCodePage932(utf8Text, Encoding::Utf8)); }

std::string TextToUtf8(std::string_view cp932Text) {
  std::string out;
  std::optional<CTextDecoder> decoder;  // made for the first text that is not ASCII
  for (std::size_t pos = 0; pos < cp932Text.size();) {
    std::size_t escape = std::min(cp932Text.find(kEscape, pos), cp932Text.size());
    AppendUtf8OfCodePage932(out, cp932Text.substr(pos, escape - pos), decoder);
    if (escape == cp932Text.size())
      break;
    if (auto decoded = ReadEscape(cp932Text.substr(escape))) {
      out += decoded->first;
      pos = escape + decoded->second;
    } else {
      out += '?';  // 0xFF is no character
      pos = escape + 1;
    }
  }
  return out;
}
