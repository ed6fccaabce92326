// Text written the way Kem's files are: each line followed by CR LF.
#pragma once

#include <initializer_list>
#include <string>

// The lines in order, each ended by CR LF.
inline std::string Crlf(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines)
    text += std::string(line) + "\r\n";
  return text;
}
