// The pages of bulk blocks on Windows. A block is a reservation of address
// space with room for it to grow to kRoomFactor times its size; its pages
// are committed as it grows and decommitted as it shrinks, so that a block
// grows in place, never copying its bytes, as long as it stays in its room.
// One that outgrows its room is copied into a new reservation, with room of
// its own: at most once for each kRoomFactor-fold growth. Address space costs
// nothing until it is committed, and a 64-bit process has terabytes of it;
// only committed pages count against the system's memory.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/core/exceptions.h"
#include "framework/core/system_pages.h"
#include "framework/core/win32/windows_api.h"

namespace {

static_assert(sizeof(void*) == 8, "the room a block reserves needs a 64-bit address space");

// Windows commits pages of 4 KiB and reserves address space in units of 64 KiB.
constexpr std::size_t kPage = std::size_t(4) << 10;
constexpr std::size_t kReserveUnit = std::size_t(64) << 10;
// The room a block reserves, in multiples of its size.
constexpr std::size_t kRoomFactor = 16;

// nBytes rounded up to a multiple of nUnit (a power of two); 0 when that
// size does not exist.
constexpr std::size_t RoundUp(std::size_t nBytes, std::size_t nUnit) {
  return nBytes > SIZE_MAX - (nUnit - 1) ? 0 : (nBytes + nUnit - 1) & ~(nUnit - 1);
}

// The committed bytes of a block of nBytes: whole pages.
std::size_t PageEnd(std::size_t nBytes) {
  const std::size_t nEnd = RoundUp(nBytes, kPage);
  if (nEnd == 0)
    AfxThrowMemoryException();
  return nEnd;
}

// A reservation with room for a block of nBytes to grow; where the address
// space has no room for that, one of the block's own size.
char* Reserve(std::size_t nBytes) {
  const std::size_t nRoom = nBytes <= SIZE_MAX / kRoomFactor ? RoundUp(nBytes * kRoomFactor, kReserveUnit) : 0;
  void* p = nRoom ? VirtualAlloc(nullptr, nRoom, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
  if (!p)
    p = VirtualAlloc(nullptr, PageEnd(nBytes), MEM_RESERVE, PAGE_NOACCESS);
  if (!p)
    AfxThrowMemoryException();
  return static_cast<char*>(p);
}

// The bytes of the block's reservation, committed or not.
std::size_t RoomOf(char* pBlock) {
  std::size_t nRoom = 0;
  MEMORY_BASIC_INFORMATION info;
  while (VirtualQuery(pBlock + nRoom, &info, sizeof info) == sizeof info && info.AllocationBase == pBlock &&
         info.State != MEM_FREE)
    nRoom += info.RegionSize;
  return nRoom;
}

}  // namespace

void* AllocatePages(std::size_t nBytes) {
  const std::size_t nCommit = PageEnd(nBytes);
  char* p = Reserve(nBytes);
  // Committed pages come zeroed.
  if (!VirtualAlloc(p, nCommit, MEM_COMMIT, PAGE_READWRITE)) {
    VirtualFree(p, 0, MEM_RELEASE);
    AfxThrowMemoryException();
  }
  return p;
}

void* ReallocatePages(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes) {
  char* p = static_cast<char*>(pBlock);
  const std::size_t nOldEnd = PageEnd(nOldBytes);
  const std::size_t nNewEnd = PageEnd(nNewBytes);
  if (nNewBytes <= nOldBytes) {
    // The pages past the new end go back to the system; should that fail,
    // they only stay committed.
    if (nNewEnd < nOldEnd)
      VirtualFree(p + nNewEnd, nOldEnd - nNewEnd, MEM_DECOMMIT);
    return p;
  }
  if (nNewEnd <= RoomOf(p)) {
    if (nNewEnd > nOldEnd && !VirtualAlloc(p + nOldEnd, nNewEnd - nOldEnd, MEM_COMMIT, PAGE_READWRITE))
      AfxThrowMemoryException();
    // Newly committed pages come zeroed; the rest of the old last page may
    // hold bytes of a block that was once longer.
    std::memset(p + nOldBytes, 0, std::min(nOldEnd, nNewBytes) - nOldBytes);
    return p;
  }
  // Outgrown: a new reservation, with room of its own.
  void* pNew = AllocatePages(nNewBytes);
  std::memcpy(pNew, p, nOldBytes);
  FreePages(p, nOldBytes);
  return pNew;
}

void FreePages(void* pBlock, std::size_t) noexcept { VirtualFree(pBlock, 0, MEM_RELEASE); }
