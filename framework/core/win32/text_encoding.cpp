// The text codec's conversions on Windows. The system's text is UTF-8: the
// Windows backends convert UTF-8 to UTF-16 at every call of the Windows API
// (framework/core/win32/wide_text.h, framework/ui/win32/windows_text.h).
// Code page 932 is named explicitly,
// never reached through the ANSI code page, which is 932 only on a Windows
// whose system locale is Japanese.
//
// The conversions come out as Linux's converter (iconv) makes them, so that a
// text comes into the program and goes to the screen the same on both:
//   - the bytes 0x80, 0xA0 and 0xFD to 0xFF are no text of code page 932
//     (Windows maps some of them to U+0080 and to private characters, both
//     ways);
//   - nine characters that code page 932 holds only by a look-alike (YEN SIGN
//     as the backslash's byte, WAVE DASH as FULLWIDTH TILDE's, ...) come into
//     it as that look-alike, one way; Windows calls that a best fit and is
//     asked for none, so that no other character is ever replaced;
//   - UTF-8 is read strictly: no overlong form, no surrogate, nothing above
//     U+10FFFF.
#include <cassert>
#include <climits>

#include "framework/core/text_codec.h"
#include "framework/core/text_encoding.h"
#include "framework/core/win32/windows_api.h"

namespace {

constexpr UINT kCodePage932 = 932;

// True for a byte that begins a two-byte character of code page 932.
bool IsLeadByte(unsigned char ch) { return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC); }
// True for a byte that can end a two-byte character.
bool IsTrailByte(unsigned char ch) { return ch >= 0x40 && ch <= 0xFC && ch != 0x7F; }
// True for a byte that is a character of its own.
bool IsSingleByte(unsigned char ch) { return ch < 0x80 || (ch >= 0xA1 && ch <= 0xDF); }

// The bytes of the code page 932 character that the text begins with, by its
// form; 0 when its first bytes can be none.
std::size_t CodePage932Length(std::string_view text) {
  const auto ch = static_cast<unsigned char>(text[0]);
  if (IsSingleByte(ch))
    return 1;
  return IsLeadByte(ch) && text.size() >= 2 && IsTrailByte(static_cast<unsigned char>(text[1])) ? 2 : 0;
}

// The bytes of the UTF-8 character that the text begins with, by its first
// byte; 0 when that begins none, or the text ends before the character does.
std::size_t Utf8Length(std::string_view text) {
  const auto ch = static_cast<unsigned char>(text[0]);
  const std::size_t nLength = ch < 0x80 ? 1 : ch >= 0xC2 && ch <= 0xDF ? 2 : ch >= 0xE0 && ch <= 0xEF ? 3 : ch >= 0xF0 && ch <= 0xF4 ? 4 : 0;
  return nLength <= text.size() ? nLength : 0;
}

// The code point of the first nBytes of the text, if they are exactly one
// character of the code page (the system checks what the form cannot:
// continuation bytes, overlong forms, characters the code page lacks).
std::optional<char32_t> DecodeCharacter(UINT nCodePage, std::string_view text, std::size_t nBytes) {
  if (nBytes == 0)
    return std::nullopt;
  wchar_t wide[2];
  const int nWide = MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(nBytes), wide, 2);
  if (nWide == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF))
    return static_cast<char32_t>(wide[0]);
  if (nWide == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF)
    return 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) + (static_cast<char32_t>(wide[1]) - 0xDC00);
  return std::nullopt;
}

// The characters that code page 932 holds only by a look-alike, and the
// look-alike's bytes.
struct CLookAlike {
  char32_t m_cp;         // the character
  const char* m_pBytes;  // the code page 932 bytes it comes in as
};
constexpr CLookAlike kLookAlikes[] = {
    {0x00A2, "\x81\x91"},  // CENT SIGN as FULLWIDTH CENT SIGN
    {0x00A3, "\x81\x92"},  // POUND SIGN as FULLWIDTH POUND SIGN
    {0x00A5, "\x5C"},      // YEN SIGN as the backslash's byte
    {0x00AC, "\x81\xCA"},  // NOT SIGN as FULLWIDTH NOT SIGN
    {0x2014, "\x81\x5C"},  // EM DASH as HORIZONTAL BAR
    {0x2016, "\x81\x61"},  // DOUBLE VERTICAL LINE as PARALLEL TO
    {0x203E, "\x7E"},      // OVERLINE as the tilde's byte
    {0x2212, "\x81\x7C"},  // MINUS SIGN as FULLWIDTH HYPHEN-MINUS
    {0x301C, "\x81\x60"},  // WAVE DASH as FULLWIDTH TILDE
};

}  // namespace

class CTextConverter {
public:
  Encoding m_eFrom;  // the encoding read
};

CTextDecoder::CTextDecoder(Encoding eFrom) : m_pConverter(std::make_unique<CTextConverter>(CTextConverter{eFrom})) {}

CTextDecoder::~CTextDecoder() = default;

bool CTextDecoder::IsOpen() const { return true; }

void CTextDecoder::Decode(std::string_view& text, std::u32string& codePoints) {
  assert(IsOpen());
  const bool bCodePage932 = m_pConverter->m_eFrom == Encoding::CodePage932;
  while (!text.empty()) {
    const std::size_t nBytes = bCodePage932 ? CodePage932Length(text) : Utf8Length(text);
    std::optional<char32_t> cp = DecodeCharacter(bCodePage932 ? kCodePage932 : CP_UTF8, text, nBytes);
    if (!cp)
      return;
    codePoints += *cp;
    text.remove_prefix(nBytes);
  }
}

// Code page 932 is the system's own: the encoder needs no converter.
CCodePage932Encoder::CCodePage932Encoder() = default;

CCodePage932Encoder::~CCodePage932Encoder() = default;

bool CCodePage932Encoder::IsOpen() const { return true; }

bool CCodePage932Encoder::Append(char32_t cp, std::string& out) {
  assert(IsOpen());
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return true;
  }
  for (const CLookAlike& lookAlike : kLookAlikes) {
    if (lookAlike.m_cp == cp) {
      out += lookAlike.m_pBytes;
      return true;
    }
  }
  // Code page 932 holds characters of the 16-bit plane only, and no surrogate.
  if (cp >= 0x10000 || (cp >= 0xD800 && cp <= 0xDFFF))
    return false;
  const wchar_t wide = static_cast<wchar_t>(cp);
  char bytes[4];
  BOOL bReplaced = FALSE;
  const int nBytes = WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, nullptr, &bReplaced);
  if (nBytes <= 0 || bReplaced || CodePage932Length(std::string_view(bytes, static_cast<std::size_t>(nBytes))) != static_cast<std::size_t>(nBytes))
    return false;
  out.append(bytes, static_cast<std::size_t>(nBytes));
  return true;
}

std::optional<std::string> SystemTextFromUtf8(std::string_view utf8Text) { return std::string(utf8Text); }

bool SystemTakesUtf8() { return true; }

bool IsSystemText(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t nBytes = Utf8Length(bytes);
    if (!DecodeCharacter(CP_UTF8, bytes, nBytes))
      return false;
    bytes.remove_prefix(nBytes);
  }
  return true;
}
