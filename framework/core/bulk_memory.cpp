#include "framework/core/bulk_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "framework/core/exceptions.h"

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
  if (!p || nBytes > static_cast<std::size_t>(m_pEnd - p)) {
    const std::size_t header = (sizeof(Chunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    // Chunks grow with the arena, so that a small container stays small.
    std::size_t size = std::min(kChunkBytes, std::max<std::size_t>(std::size_t(64) << 10, m_nAllocated));
    while (size < header + nBytes + nAlign)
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
