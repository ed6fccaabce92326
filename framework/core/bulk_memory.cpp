#include "framework/core/bulk_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/core/exceptions.h"

// Under AddressSanitizer every block comes from the ordinary heap, where the
// sanitizer guards both ends: mapped memory would hide overruns from it.
// ThreadSanitizer, too, follows memory through the heap, not through a
// mapping that moves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KEM_GUARDED_BULK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KEM_GUARDED_BULK 1
#endif
#endif
#ifndef KEM_GUARDED_BULK
#define KEM_GUARDED_BULK 0
#endif

namespace {

// A zeroed block from the heap.
void* HeapAllocate(std::size_t nBytes) {
  void* p = std::calloc(1, nBytes);
  if (!p)
    AfxThrowMemoryException();
  return p;
}

// A heap block resized, its new bytes zeroed.
void* HeapReallocate(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes) {
  void* p = std::realloc(pBlock, nNewBytes);
  if (!p)
    AfxThrowMemoryException();
  if (nNewBytes > nOldBytes)
    std::memset(static_cast<char*>(p) + nOldBytes, 0, nNewBytes - nOldBytes);
  return p;
}

}  // namespace

#if KEM_GUARDED_BULK

void* AllocateBulk(std::size_t nBytes) {
  assert(nBytes > 0);
  return HeapAllocate(nBytes);
}

void* ReallocateBulk(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes) {
  return HeapReallocate(pBlock, nOldBytes, nNewBytes);
}

void FreeBulk(void* pBlock, std::size_t) noexcept { std::free(pBlock); }

#else

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kPage = std::size_t(4) << 10;

// A mapping ends on a page boundary: its last bytes past a block's size are
// part of it.
constexpr std::size_t PageEnd(std::size_t nBytes) { return (nBytes + kPage - 1) & ~(kPage - 1); }

// Blocks smaller than this come from the heap: mapping one costs two system
// calls, which a small input would notice.
constexpr std::size_t kSmallBlock = std::size_t(64) << 10;

void* MapBlock(std::size_t nBytes) {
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

}  // namespace

void* AllocateBulk(std::size_t nBytes) {
  assert(nBytes > 0);
  if (nBytes < kSmallBlock)
    return HeapAllocate(nBytes);
  return MapBlock(nBytes);
}

void* ReallocateBulk(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes) {
  if (nOldBytes >= kSmallBlock && nNewBytes >= kSmallBlock) {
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
  if (nOldBytes < kSmallBlock && nNewBytes < kSmallBlock)
    return HeapReallocate(pBlock, nOldBytes, nNewBytes);
  // From the heap to a mapping, or back.
  void* p = AllocateBulk(nNewBytes);
  std::memcpy(p, pBlock, std::min(nOldBytes, nNewBytes));
  FreeBulk(pBlock, nOldBytes);
  return p;
}

void FreeBulk(void* pBlock, std::size_t nBytes) noexcept {
  if (!pBlock)
    return;
  if (nBytes < kSmallBlock)
    std::free(pBlock);
  else
    ::munmap(pBlock, nBytes);
}

#endif
