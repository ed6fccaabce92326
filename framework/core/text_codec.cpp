#include "framework/core/text_codec.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <optional>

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

}  // namespace

CString TextFromSystem(std::string_view systemText) {
  return CString(ConvertOrReplace(systemText, "CP932", LocaleCodeset()));
}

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

CString TextFromUtf8(std::string_view utf8Text) { return CString(ConvertOrReplace(utf8Text, "CP932", "UTF-8")); }

std::string TextToUtf8(std::string_view cp932Text) { return ConvertOrReplace(cp932Text, "UTF-8", "CP932"); }
