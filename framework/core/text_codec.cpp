#include "framework/core/text_codec.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstring>

namespace {

const char* LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || !*codeset || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0)
    return "UTF-8";
  return codeset;
}

// Converts between two encodings; a byte that does not convert becomes "?".
std::string Convert(std::string_view text, const char* to, const char* from) {
  if (text.empty())
    return {};
  if (std::strcmp(to, from) == 0)
    return std::string(text);
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::string(text);
  std::string out;
  out.reserve(text.size() * 2 + 8);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* pOut = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &pOut, &outLeft);
    out.append(buffer, static_cast<std::size_t>(pOut - buffer));
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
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
  return out;
}

}  // namespace

CString TextFromSystem(std::string_view systemText) {
  return CString(Convert(systemText, "CP932", LocaleCodeset()));
}

std::string TextToSystem(std::string_view cp932Text) { return Convert(cp932Text, LocaleCodeset(), "CP932"); }

CString TextFromUtf8(std::string_view utf8Text) { return CString(Convert(utf8Text, "CP932", "UTF-8")); }

std::string TextToUtf8(std::string_view cp932Text) { return Convert(cp932Text, "UTF-8", "CP932"); }
