// The pages of bulk blocks on Linux: anonymous mappings, backed by huge pages
// where the system allows it, that grow by moving their pages (mremap).
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/core/exceptions.h"
#include "framework/core/system_pages.h"

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kPage = std::size_t(4) << 10;

// A mapping ends on a page boundary: its last bytes past a block's size are
// part of it.
constexpr std::size_t PageEnd(std::size_t nBytes) { return (nBytes + kPage - 1) & ~(kPage - 1); }

}  // namespace

void* AllocatePages(std::size_t nBytes) {
  // Blocks of a huge page or more start on a huge page boundary, so that all
  // of them can be backed by huge pages: map a little more, trim the ends.
  const std::size_t slack = nBytes >= kHugePage ? kHugePage : 0;
  void* p = ::mmap(nullptr, nBytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    AfxThrowMemoryException();
  char* begin = static_cast<char*>(p);
  if (slack) {
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > begin)
      ::munmap(begin, static_cast<std::size_t>(aligned - begin));
    if (std::size_t tail = slack - static_cast<std::size_t>(aligned - begin); tail > 0)
      ::munmap(aligned + PageEnd(nBytes), tail);
    begin = aligned;
    ::madvise(begin, nBytes, MADV_HUGEPAGE);  // a hint; without huge pages all still works
  }
  return begin;
}

void* ReallocatePages(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes) {
  void* p = ::mremap(pBlock, nOldBytes, nNewBytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED)
    AfxThrowMemoryException();
  // New pages come zeroed; the rest of the old last page may hold bytes
  // of a block that was once longer.
  if (nNewBytes > nOldBytes)
    std::memset(static_cast<char*>(p) + nOldBytes, 0, std::min(PageEnd(nOldBytes), nNewBytes) - nOldBytes);
  ::madvise(p, nNewBytes, MADV_HUGEPAGE);
  return p;
}

void FreePages(void* pBlock, std::size_t nBytes) noexcept { ::munmap(pBlock, nBytes); }
