// A CFile's bytes written and read whole, and what a replacement may have
// left in a folder, for the tests of files on every system.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/file.h"
#include "support/temp_folder.h"

inline void Write(CFile& file, std::string_view bytes) { file.Write(bytes.data(), bytes.size()); }

// The rest of the file's bytes, read as they come.
inline std::string ReadToEnd(CFile& file) {
  std::string bytes;
  char buffer[4096];
  while (std::size_t n = file.Read(buffer, sizeof buffer))
    bytes.append(buffer, n);
  return bytes;
}

// Names in the folder other than the ones given, sorted: leftovers of a replacement.
inline std::vector<std::string> OtherFiles(const TempFolder& folder, std::initializer_list<std::string> known) {
  std::vector<std::string> others;
  for (const std::string& name : folder.Entries())
    if (std::find(known.begin(), known.end(), name) == known.end())
      others.push_back(name);
  return others;
}
