// The text codec's conversions on Linux: iconv. The system's text is in the
// encoding of the user's locale (nl_langinfo); a locale whose encoding is
// plain ASCII (the "C" locale) is taken as UTF-8.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

#include "framework/core/text_codec.h"
#include "framework/core/text_encoding.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// True when the locale's encoding is plain ASCII (the "C" locale), which the
// program takes as UTF-8.
bool LocaleIsAscii() {
  const char* codeset = nl_langinfo(CODESET);
  return !codeset || !*codeset || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0;
}

const char* LocaleCodeset() { return LocaleIsAscii() ? "UTF-8" : nl_langinfo(CODESET); }

// iconv's name of the encoding.
const char* CodesetOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::System: return LocaleCodeset();
    case Encoding::Utf8: return "UTF-8";
    case Encoding::CodePage932: return "CP932";
  }
  return "UTF-8";
}

// A code point as iconv reads and writes it here: UTF-32, little-endian.
constexpr char kCodePoints[] = "UTF-32LE";

// The code point of four bytes of UTF-32LE.
char32_t CodePointOf(const char* pUnit) {
  return static_cast<char32_t>(static_cast<unsigned char>(pUnit[0]) | static_cast<unsigned char>(pUnit[1]) << 8 |
                               static_cast<unsigned char>(pUnit[2]) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(pUnit[3])) << 24);
}

// Converts the whole text between two encodings; nullopt when the conversion
// cannot be made or some character does not convert.
std::optional<std::string> Convert(std::string_view text, const char* to, const char* from) {
  if (std::strcmp(to, from) == 0)
    return std::string(text);
  iconv_t cd = iconv_open(to, from);
  if (cd == kNoConverter)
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
    // An invalid or unconvertible sequence, or one cut off at the end.
    bFailed = rc == static_cast<std::size_t>(-1) && errno != E2BIG;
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

}  // namespace

class CTextConverter {
public:
  CTextConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~CTextConverter() {
    if (m_cd != kNoConverter)
      iconv_close(m_cd);
  }
  CTextConverter(const CTextConverter&) = delete;
  CTextConverter& operator=(const CTextConverter&) = delete;

  iconv_t m_cd;  // kNoConverter when the system cannot make the conversion
};

CTextDecoder::CTextDecoder(Encoding eFrom)
    : m_pConverter(std::make_unique<CTextConverter>(kCodePoints, CodesetOf(eFrom))) {}

CTextDecoder::~CTextDecoder() = default;

bool CTextDecoder::IsOpen() const { return m_pConverter->m_cd != kNoConverter; }

void CTextDecoder::Decode(std::string_view& text, std::u32string& codePoints) {
  assert(IsOpen());
  while (!text.empty()) {
    char buffer[1024];
    char* pOut = buffer;
    std::size_t outLeft = sizeof buffer;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t rc = iconv(m_pConverter->m_cd, &in, &inLeft, &pOut, &outLeft);
    text.remove_prefix(text.size() - inLeft);
    for (const char* p = buffer; p < pOut; p += 4)
      codePoints += CodePointOf(p);
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // No character of the encoding (or one cut off at the end).
      iconv(m_pConverter->m_cd, nullptr, nullptr, nullptr, nullptr);
      return;
    }
  }
}

CCodePage932Encoder::CCodePage932Encoder()
    : m_pConverter(std::make_unique<CTextConverter>(CodesetOf(Encoding::CodePage932), kCodePoints)) {}

CCodePage932Encoder::~CCodePage932Encoder() = default;

bool CCodePage932Encoder::IsOpen() const { return m_pConverter->m_cd != kNoConverter; }

bool CCodePage932Encoder::Append(char32_t cp, std::string& out) {
  assert(IsOpen());
  char unit[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), static_cast<char>((cp >> 16) & 0xFF),
                  static_cast<char>((cp >> 24) & 0xFF)};
  char encoded[8];
  char* pIn = unit;
  std::size_t nIn = sizeof unit;
  char* pOut = encoded;
  std::size_t outLeft = sizeof encoded;
  if (iconv(m_pConverter->m_cd, &pIn, &nIn, &pOut, &outLeft) == static_cast<std::size_t>(-1) || pOut == encoded) {
    iconv(m_pConverter->m_cd, nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  out.append(encoded, static_cast<std::size_t>(pOut - encoded));
  return true;
}

std::optional<std::string> SystemTextFromUtf8(std::string_view utf8Text) {
  return Convert(utf8Text, LocaleCodeset(), "UTF-8");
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
