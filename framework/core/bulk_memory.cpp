#include "framework/core/bulk_memory.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "framework/core/exceptions.h"
#include "framework/core/system_pages.h"

// Under AddressSanitizer every block comes from the ordinary heap, where the
// sanitizer guards both ends: the system's pages would hide overruns from it.
// ThreadSanitizer, too, follows memory through the heap, not through pages
// that move.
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

// Blocks smaller than this come from the heap: a block of the system's pages
// costs system calls to make and to free, which a small input would notice.
constexpr std::size_t kSmallBlock = std::size_t(64) << 10;

}  // namespace

void* AllocateBulk(std::size_t nBytes) {
  assert(nBytes > 0);
  if (nBytes < kSmallBlock)
    return HeapAllocate(nBytes);
  return AllocatePages(nBytes);
}

void* ReallocateBulk(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes) {
  if (nOldBytes >= kSmallBlock && nNewBytes >= kSmallBlock)
    return ReallocatePages(pBlock, nOldBytes, nNewBytes);
  if (nOldBytes < kSmallBlock && nNewBytes < kSmallBlock)
    return HeapReallocate(pBlock, nOldBytes, nNewBytes);
  // From the heap to the system's pages, or back.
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
    FreePages(pBlock, nBytes);
}

#endif
