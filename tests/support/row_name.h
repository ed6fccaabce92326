// The name of a table's row for the test's name: its words run together,
// each begun with a capital ("a FIFO, not opened" gives "AFIFONotOpened").
#pragma once

#include <cctype>
#include <string>
#include <string_view>

inline std::string WordsRunTogether(std::string_view text) {
  std::string name;
  bool bWordStart = true;
  for (const char c : text) {
    const unsigned char ch = static_cast<unsigned char>(c);
    if (!std::isalnum(ch)) {
      bWordStart = true;
      continue;
    }
    name += bWordStart ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
    bWordStart = false;
  }
  return name;
}
