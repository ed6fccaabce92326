// Standard error on Windows: the process's standard error handle, when it
// has one (a desktop program often has none), written with WriteFile. The
// bytes go as they are: the framework's lines are UTF-8 on Windows
// (text_codec.h).
#include <algorithm>
#include <cstring>

#include "framework/core/standard_error.h"
#include "framework/core/win32/handle_write.h"
#include "framework/core/win32/windows_api.h"

void WriteStandardError(std::span<const std::string_view> parts) noexcept {
  HANDLE hFile = GetStdHandle(STD_ERROR_HANDLE);
  if (hFile == nullptr || hFile == INVALID_HANDLE_VALUE)
    return;
  // The parts are gathered, so that a line goes in one write; a longer text
  // goes in pieces of the buffer's size.
  char buffer[4096];
  std::size_t nUsed = 0;
  for (std::string_view part : parts) {
    while (!part.empty()) {
      const std::size_t nCopy = std::min(part.size(), sizeof buffer - nUsed);
      std::memcpy(buffer + nUsed, part.data(), nCopy);
      nUsed += nCopy;
      part.remove_prefix(nCopy);
      if (nUsed == sizeof buffer) {
        if (!WriteWhole(hFile, buffer, nUsed))
          return;  // a message that cannot be delivered is dropped
        nUsed = 0;
      }
    }
  }
  WriteWhole(hFile, buffer, nUsed);
}
