/*
 * Builds and recognises temporary names: a dot, the target's name, the tag, a file number, "-" and
 * random letters or digits, as in ".a.txt.kem-42-" and the letters. TempNamePrefix makes the part
 * before the number, NewTempName completes it, and TempNameNumber reads the number back given the
 * same prefix, so the three must agree on the form.
 */
#include "framework/core/temp_name.h"

namespace {

constexpr std::string_view kTag = ".kem-";
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kNumberDigits = 20;  // the most a 64-bit file number takes

// ASCII text in the units of the names.
template <class Char>
std::basic_string<Char> Units(std::string_view ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

template <class Char>
bool IsLetterOrDigit(Char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

template <class Char>
std::basic_string<Char> TempNamePrefix(std::basic_string_view<Char> name, std::size_t nLongestName) {
  // "." before the name, then the tag, the number, "-" and the letters.
  constexpr std::size_t kRest = 1 + kTag.size() + kNumberDigits + 1 + kTempNameLetters;
  // The cut leaves room for a 20-digit number. The subtraction is unsigned, so nLongestName must
  // be at least kRest. Names that differ only past the cut get the same prefix.
  return Units<Char>(".") + std::basic_string<Char>(name.substr(0, nLongestName - kRest)) + Units<Char>(kTag);
}

template <class Char>
std::basic_string<Char> NewTempName(std::basic_string_view<Char> prefix, std::uint64_t nFile,
                                    const unsigned char (&random)[kTempNameLetters]) {
  std::basic_string<Char> name(prefix);
  name += Units<Char>(std::to_string(nFile) + "-");
  for (unsigned char byte : random)
    name.push_back(static_cast<Char>(kLetters[byte % kLetters.size()]));
  return name;
}

// Returns 0 for a name not of this form, so a file number of 0 cannot be told from no match.
template <class Char>
std::uint64_t TempNameNumber(std::basic_string_view<Char> name, std::basic_string_view<Char> prefix) {
  if (name.substr(0, prefix.size()) != prefix)
    return 0;
  name.remove_prefix(prefix.size());
  std::uint64_t nFile = 0;
  std::size_t nDigits = 0;
  for (; !name.empty() && name[0] >= '0' && name[0] <= '9'; name.remove_prefix(1), ++nDigits) {
    const auto digit = static_cast<std::uint64_t>(name[0] - '0');
    // Tested before multiplying, so that nFile cannot wrap: after 1844674407370955161 the digit 5
    // still gives UINT64_MAX, while 6 is refused.
    if (nDigits == kNumberDigits || nFile > (UINT64_MAX - digit) / 10)
      return 0;
    nFile = nFile * 10 + digit;
  }
  if (nDigits == 0 || name.empty() || name[0] != '-')
    return 0;
  name.remove_prefix(1);
  if (name.size() != kTempNameLetters)
    return 0;
  for (Char c : name)
    if (!IsLetterOrDigit(c))
      return 0;
  return nFile;
}

// The templates are defined only here, so callers elsewhere link to these char and wchar_t
// versions.
template std::string TempNamePrefix(std::string_view, std::size_t);
template std::wstring TempNamePrefix(std::wstring_view, std::size_t);
template std::string NewTempName(std::string_view, std::uint64_t, const unsigned char (&)[kTempNameLetters]);
template std::wstring NewTempName(std::wstring_view, std::uint64_t, const unsigned char (&)[kTempNameLetters]);
template std::uint64_t TempNameNumber(std::string_view, std::string_view);
template std::uint64_t TempNameNumber(std::wstring_view, std::wstring_view);
