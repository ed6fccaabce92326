// Standard error on Linux: the descriptor STDERR_FILENO, written with one
// writev for all the parts.
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "framework/core/standard_error.h"

namespace {

// The parts one writev takes here; more are written by the next one.
constexpr std::size_t kPartsPerWrite = 8;

}  // namespace

void WriteStandardError(std::span<const std::string_view> parts) noexcept {
  std::size_t nPart = 0;   // the first part not yet written whole
  std::size_t nDone = 0;   // its bytes written
  while (nPart < parts.size()) {
    iovec vectors[kPartsPerWrite];
    int nVectors = 0;
    std::size_t nBytes = 0;
    for (std::size_t i = nPart; i < parts.size() && nVectors < static_cast<int>(kPartsPerWrite); ++i) {
      std::string_view part = parts[i].substr(i == nPart ? nDone : 0);
      vectors[nVectors++] = {const_cast<char*>(part.data()), part.size()};
      nBytes += part.size();
    }
    ssize_t nWritten = 0;
    if (nBytes > 0) {
      nWritten = ::writev(STDERR_FILENO, vectors, nVectors);
      if (nWritten < 0 && errno == EINTR)
        continue;
      if (nWritten <= 0)
        return;  // a message that cannot be delivered is dropped
    }
    // What a write took whole goes; a part it took in part is finished by
    // the next one.
    auto nLeft = static_cast<std::size_t>(nWritten);
    for (; nPart < parts.size() && nLeft >= parts[nPart].size() - nDone; ++nPart) {
      nLeft -= parts[nPart].size() - nDone;
      nDone = 0;
    }
    nDone += nLeft;
  }
}
