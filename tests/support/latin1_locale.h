// A locale whose encoding cannot show Japanese (Latin-1), built on the spot:
// a test system rarely has one installed. A process finds it with LOCPATH.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline constexpr char kLatin1Locale[] = "en_US.ISO-8859-1";

// Builds the locale in the folder with the system's localedef; false when
// this system cannot (no localedef, or no locale sources: package locales).
inline bool MakeLatin1Locale(const std::filesystem::path& folder) {
  const std::filesystem::path target = folder / kLatin1Locale;
  const std::string command = "localedef -i en_US -f ISO-8859-1 '" + target.string() + "' >/dev/null 2>&1";
  // localedef reports warnings with exit code 1 and still builds the locale.
  (void)std::system(command.c_str());
  return std::filesystem::exists(target / "LC_CTYPE");
}
