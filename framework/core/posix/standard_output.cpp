// Standard output on POSIX: the C library's stdout, flushed at once.
#include "framework/core/standard_output.h"

#include <cstdio>

bool AfxWriteStandardOutput(std::string_view text) {
  bool bWritten = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  bWritten = std::fflush(stdout) == 0 && bWritten;
  return bWritten;
}
