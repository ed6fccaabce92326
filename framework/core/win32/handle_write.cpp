/*
 * Repeats WriteFile from where the last call stopped, since one call may take only part of the
 * bytes.
 */
#include "framework/core/win32/handle_write.h"

#include <algorithm>

bool WriteWhole(HANDLE hFile, const char* p, std::size_t nBytes) noexcept {
  while (nBytes > 0) {
    DWORD nWritten = 0;
    const auto nChunk = static_cast<DWORD>(std::min<std::size_t>(nBytes, 1u << 30));
    // A success that takes zero bytes also ends it, or the loop could spin forever.
    if (!WriteFile(hFile, p, nChunk, &nWritten, nullptr) || nWritten == 0)
      return false;
    p += nWritten;
    nBytes -= nWritten;
  }
  return true;
}
