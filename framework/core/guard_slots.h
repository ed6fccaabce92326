// The fixed table of address ranges that an input view's guard watches
// (each backend's fault handler: SIGBUS on Linux, a vectored exception
// handler on Windows). A handler may run at any instant, on any thread, and
// may do next to nothing: it reads these slots, which are taken and given
// back with atomic steps alone, and finds the range of an address by them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One guarded range and what the backend keeps of it (its mark: on Linux
// the lowest address found gone, on Windows the state of the view).
struct CGuardSlot {
  std::atomic<std::uintptr_t> m_begin{0};  // first byte of the range; 0 when free, kBusy while changing
  std::atomic<std::uintptr_t> m_end{0};    // end of its last page
  std::atomic<std::uintptr_t> m_mark{0};   // the backend's word about the range

  // m_begin of a slot being taken or given back: not yet (or no longer) guarded.
  static constexpr std::uintptr_t kBusy = 1;
};

class CGuardSlots {
public:
  // Takes a free slot for the nBytes at pBegin, whole pages of nPageSize,
  // its mark nMark; -1 when every slot is in use. The handler sees the slot
  // only once its end and its mark are in place.
  int Take(const char* pBegin, std::size_t nBytes, std::uintptr_t nPageSize, std::uintptr_t nMark) noexcept {
    const auto begin = reinterpret_cast<std::uintptr_t>(pBegin);
    const std::uintptr_t end = (begin + nBytes + nPageSize - 1) & ~(nPageSize - 1);
    for (int i = 0; i < kSlots; ++i) {
      CGuardSlot& slot = m_slots[i];
      std::uintptr_t expected = 0;
      if (!slot.m_begin.compare_exchange_strong(expected, CGuardSlot::kBusy, std::memory_order_acquire))
        continue;
      slot.m_end.store(end, std::memory_order_relaxed);
      slot.m_mark.store(nMark, std::memory_order_relaxed);
      slot.m_begin.store(begin, std::memory_order_release);
      return i;
    }
    return -1;
  }
  // Gives the slot back: the handler no longer sees it.
  void Release(int nSlot) noexcept { m_slots[nSlot].m_begin.store(0, std::memory_order_release); }
  // The slot taken as nSlot.
  CGuardSlot& operator[](int nSlot) noexcept { return m_slots[nSlot]; }
  // The guarded slot whose range holds the address; nullptr when none. Safe
  // in a signal handler.
  CGuardSlot* Find(std::uintptr_t address) noexcept {
    for (CGuardSlot& slot : m_slots) {
      const std::uintptr_t begin = slot.m_begin.load(std::memory_order_acquire);
      const std::uintptr_t end = slot.m_end.load(std::memory_order_acquire);
      if (begin > CGuardSlot::kBusy && address >= begin && address < end)
        return &slot;
    }
    return nullptr;
  }

private:
  static constexpr int kSlots = 16;
  CGuardSlot m_slots[kSlots];  // the ranges; a process has a few views at most
};
