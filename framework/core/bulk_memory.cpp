#include "framework/core/bulk_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/core/exceptions.h"

// Under AddressSanitizer every block comes from the ordinary heap, where the
// sanitizer guards both ends, and the arena gives every request a block of
// its own: mapped memory and sub-allocation would hide overruns from it.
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

#if KEM_GUARDED_BULK

void* AllocateBulk(std::size_t nBytes) {
  void* p = std::calloc(1, nBytes);
  if (!p)
    AfxThrowMemoryException();
  return p;
}

void* ReallocateBulk(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes) {
  void* p = std::realloc(pBlock, nNewBytes);
  if (!p)
    AfxThrowMemoryException();
  if (nNewBytes > nOldBytes)
    std::memset(static_cast<char*>(p) + nOldBytes, 0, nNewBytes - nOldBytes);
  return p;
}

void FreeBulk(void* pBlock, std::size_t) noexcept { std::free(pBlock); }

#else

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

void* AllocateBulk(std::size_t nBytes) {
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
      ::munmap(aligned + nBytes, tail);
    begin = aligned;
    ::madvise(begin, nBytes, MADV_HUGEPAGE);  // a hint; without huge pages all still works
  }
  return begin;
}

void* ReallocateBulk(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes) {
  void* p = ::mremap(pBlock, nOldBytes, nNewBytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED)
    AfxThrowMemoryException();
  ::madvise(p, nNewBytes, MADV_HUGEPAGE);
  return p;
}

void FreeBulk(void* pBlock, std::size_t nBytes) noexcept {
  if (pBlock)
    ::munmap(pBlock, nBytes);
}

#endif

CBulkArena::~CBulkArena() {
  while (m_pChunks) {
    Chunk* pNext = m_pChunks->m_pNext;
    FreeBulk(m_pChunks, m_pChunks->m_nBytes);
    m_pChunks = pNext;
  }
}

void* CBulkArena::Allocate(std::size_t nBytes, std::size_t nAlign) {
  auto aligned = [nAlign](char* p) {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char*>((address + nAlign - 1) & ~(std::uintptr_t(nAlign) - 1));
  };
  char* p = m_pFree ? aligned(m_pFree) : nullptr;
  if (KEM_GUARDED_BULK || !p || nBytes > static_cast<std::size_t>(m_pEnd - p)) {
    const std::size_t header = (sizeof(Chunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    // Chunks grow with the arena, so that a small container stays small; a
    // guarded chunk holds the request alone and ends where it ends.
    std::size_t size = std::min(kChunkBytes, std::max<std::size_t>(std::size_t(64) << 10, m_nAllocated));
    if (KEM_GUARDED_BULK)
      size = header + nBytes + (nAlign > alignof(std::max_align_t) ? nAlign : 0);
    while (size < header + nBytes + (nAlign > alignof(std::max_align_t) ? nAlign : 0))
      size *= 2;
    auto* pChunk = static_cast<Chunk*>(AllocateBulk(size));
    pChunk->m_pNext = m_pChunks;
    pChunk->m_nBytes = size;
    m_pChunks = pChunk;
    m_nAllocated += size;
    m_pFree = reinterpret_cast<char*>(pChunk) + header;
    m_pEnd = reinterpret_cast<char*>(pChunk) + size;
    p = aligned(m_pFree);
  }
  m_pFree = p + nBytes;
  return p;
}
