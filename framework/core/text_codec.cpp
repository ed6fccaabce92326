#include "framework/core/text_codec.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <optional>
#include <utility>

namespace {

// True when the locale's encoding is plain ASCII (the "C" locale), which the
// program takes as UTF-8.
bool LocaleIsAscii() {
  const char* codeset = nl_langinfo(CODESET);
  return !codeset || !*codeset || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0;
}

const char* LocaleCodeset() { return LocaleIsAscii() ? "UTF-8" : nl_langinfo(CODESET); }

// ASCII reads the same in code page 932, UTF-8 and every locale encoding.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

enum class Unconvertible {
  Replace,  // a byte that does not convert becomes "?"
  Fail,     // the whole conversion fails
};

// Converts between two encodings; nullopt when the conversion cannot be made
// or, with Unconvertible::Fail, when some character does not convert.
std::optional<std::string> Convert(std::string_view text, const char* to, const char* from, Unconvertible mode) {
  if (IsAscii(text) || std::strcmp(to, from) == 0)
    return std::string(text);
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::nullopt;
  std::string out;
  out.reserve(text.size() * 2 + 8);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char buffer[1024];
  bool bFailed = false;
  while (inLeft > 0 && !bFailed) {
    char* pOut = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &pOut, &outLeft);
    out.append(buffer, static_cast<std::size_t>(pOut - buffer));
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      if (mode == Unconvertible::Fail) {
        bFailed = true;
        break;
      }
      // An invalid or unconvertible sequence (or one cut off at the end): skip a byte.
      out.push_back('?');
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* pOut = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &pOut, &outLeft);
  out.append(buffer, static_cast<std::size_t>(pOut - buffer));
  iconv_close(cd);
  if (bFailed)
    return std::nullopt;
  return out;
}

std::string ConvertOrReplace(std::string_view text, const char* to, const char* from) {
  return Convert(text, to, from, Unconvertible::Replace).value_or(std::string(text));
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

// Code page 932 text for text in the encoding; what code page 932 cannot
// hold is escaped (a character it lacks, a byte that is no text).
std::string ToCodePage932(std::string_view text, const char* from) {
  if (IsAscii(text))
    return std::string(text);
  iconv_t toUnicode = iconv_open("UTF-32LE", from);
  iconv_t toCp932 = iconv_open("CP932", "UTF-32LE");
  if (toUnicode == reinterpret_cast<iconv_t>(-1) || toCp932 == reinterpret_cast<iconv_t>(-1)) {
    if (toUnicode != reinterpret_cast<iconv_t>(-1))
      iconv_close(toUnicode);
    if (toCp932 != reinterpret_cast<iconv_t>(-1))
      iconv_close(toCp932);
    return ConvertOrReplace(text, "CP932", from);
  }
  std::string out;
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    // One character at a time: which one does not convert must be known.
    char unit[4];
    char* pUnit = unit;
    std::size_t unitLeft = sizeof unit;
    std::size_t rc = iconv(toUnicode, &in, &inLeft, &pUnit, &unitLeft);
    if (pUnit == unit) {
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // No character of the encoding (or one cut off at the end).
        AppendEscape(out, kEscapedByte, static_cast<unsigned char>(*in), 2);
        ++in;
        --inLeft;
        iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
      }
      continue;
    }
    std::uint32_t cp = static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1]) << 8 |
                       static_cast<unsigned char>(unit[2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(unit[3])) << 24;
    char encoded[8];
    char* pIn = unit;
    std::size_t nIn = sizeof unit;
    char* pOut = encoded;
    std::size_t outLeft = sizeof encoded;
    if (iconv(toCp932, &pIn, &nIn, &pOut, &outLeft) == static_cast<std::size_t>(-1) || pOut == encoded) {
      AppendEscape(out, kEscapedCharacter, cp, 6);
      iconv(toCp932, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(encoded, static_cast<std::size_t>(pOut - encoded));
    }
  }
  iconv_close(toUnicode);
  iconv_close(toCp932);
  return out;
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
  auto add = [&](long bits) { utf8 += static_cast<char>(bits); };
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
  return std::make_pair(utf8, std::size_t{8});
}

}  // namespace

CString TextFromSystem(std::string_view systemText) { return CString(ToCodePage932(systemText, LocaleCodeset())); }

std::string TextToSystem(std::string_view cp932Text) {
  if (IsAscii(cp932Text))
    return std::string(cp932Text);
  return Utf8ToSystem(TextToUtf8(cp932Text));
}

std::string Utf8ToSystem(std::string_view utf8Text) {
  std::optional<std::string> text = Convert(utf8Text, LocaleCodeset(), "UTF-8", Unconvertible::Fail);
  return text ? *text : std::string(utf8Text);
}

bool SystemTakesUtf8() { return std::strcmp(LocaleCodeset(), "UTF-8") == 0; }

bool IsSystemText(std::string_view bytes) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  locale_t previous = LocaleIsAscii() && utf8 ? uselocale(utf8) : static_cast<locale_t>(nullptr);
  std::mbstate_t state{};
  bool bText = true;
  for (std::size_t i = 0; bText && i < bytes.size();) {
    std::size_t n = std::mbrtowc(nullptr, bytes.data() + i, bytes.size() - i, &state);
    bText = n != static_cast<std::size_t>(-1) && n != static_cast<std::size_t>(-2);
    i += n == 0 ? 1 : n;
  }
  if (previous)
    uselocale(previous);
  return bText;
}

CString TextFromUtf8(std::string_view utf8Text) { return CString(ToCodePage932(utf8Text, "UTF-8")); }

std::string TextToUtf8(std::string_view cp932Text) {
  std::string out;
  for (std::size_t pos = 0; pos < cp932Text.size();) {
    std::size_t escape = std::min(cp932Text.find(kEscape, pos), cp932Text.size());
    out += ConvertOrReplace(cp932Text.substr(pos, escape - pos), "UTF-8", "CP932");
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
