#include "framework/core/win32/view_guard.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/core/guard_slots.h"
#include "framework/core/win32/windows_api.h"

namespace {

CGuardSlots g_guards;  // the guarded views; a slot's mark is the view's GuardState
std::uintptr_t g_nPageSize = 4096;

// Takes the view away and puts zero pages at its address; false when the
// address could not be had again.
bool ReplaceWithZeroPages(std::uintptr_t begin, std::uintptr_t end) {
  void* pBegin = reinterpret_cast<void*>(begin);
  if (!UnmapViewOfFile(pBegin))
    return false;
  return VirtualAlloc(pBegin, end - begin, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) == pBegin;
}

// True when the address is on a page of zeros that the guard put there.
bool OnZeroPage(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == sizeof info &&
         info.State == MEM_COMMIT && info.Protect == PAGE_READONLY;
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* pPointers) {
  const EXCEPTION_RECORD& record = *pPointers->ExceptionRecord;
  // A read (the first parameter 0) of an address (the second) that cannot
  // be had: gone beyond the file's end, or unreadable.
  if ((record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION && record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR) ||
      record.NumberParameters < 2 || record.ExceptionInformation[0] != 0)
    return EXCEPTION_CONTINUE_SEARCH;
  const std::uintptr_t address = record.ExceptionInformation[1];
  CGuardSlot* pSlot = g_guards.Find(address);
  if (!pSlot)
    return EXCEPTION_CONTINUE_SEARCH;
  std::atomic<std::uintptr_t>& state = pSlot->m_mark;
  // The first thread to fault replaces the view; one that faults meanwhile
  // (the second scanning thread) waits for it, then reads again.
  std::uintptr_t expected = kViewMapped;
  if (state.compare_exchange_strong(expected, kViewReplacing, std::memory_order_acq_rel)) {
    const bool bZeroed = ReplaceWithZeroPages(pSlot->m_begin.load(std::memory_order_acquire),
                                              pSlot->m_end.load(std::memory_order_acquire));
    state.store(bZeroed ? kViewZeroed : kViewUnguarded, std::memory_order_release);
  } else {
    while (state.load(std::memory_order_acquire) == kViewReplacing)
      SwitchToThread();
  }
  // Read again only where that now reads zeros: a fault there could not repeat.
  if (state.load(std::memory_order_acquire) == kViewZeroed && OnZeroPage(address))
    return EXCEPTION_CONTINUE_EXECUTION;
  return EXCEPTION_CONTINUE_SEARCH;
}

void InstallGuard() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    g_nPageSize = system.dwPageSize;
    AddVectoredExceptionHandler(1, OnFault);
  });
}

}  // namespace

int GuardView(const char* pBegin, std::size_t nBytes) {
  InstallGuard();
  return g_guards.Take(pBegin, nBytes, g_nPageSize, kViewMapped);
}

GuardState StateOf(int nSlot) { return static_cast<GuardState>(g_guards[nSlot].m_mark.load(std::memory_order_acquire)); }

void ReleaseView(int nSlot, const char* pBegin) {
  const GuardState state = StateOf(nSlot);
  g_guards.Release(nSlot);
  if (state == kViewMapped)
    UnmapViewOfFile(pBegin);
  else if (state == kViewZeroed)
    VirtualFree(const_cast<char*>(pBegin), 0, MEM_RELEASE);
}
