// Blocks made of the system's pages, for the bulk blocks too large for the
// heap (bulk_memory.h). Private to framework/core; defined by the backend:
// framework/core/posix/system_pages.cpp (mappings, which grow by moving their
// pages) and framework/core/win32/system_pages.cpp (reservations with room to
// grow, committed as they grow).
#pragma once

#include <cstddef>

// A block of at least nBytes, zero-filled. Failures throw CMemoryException.
void* AllocatePages(std::size_t nBytes);
// The block made nNewBytes long, keeping the bytes that fit; it may move.
// Bytes it gains are zero. A failure throws CMemoryException and leaves the
// block as it was.
void* ReallocatePages(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes);
// Gives the block of nBytes back to the system.
void FreePages(void* pBlock, std::size_t nBytes) noexcept;
