// The guard against pages that vanish under a mapping of the input (the
// file was cut short): touching such a page raises SIGBUS, which would end
// the process. Private to the POSIX backend (posix/input_view.cpp).
//
// A process-wide SIGBUS handler knows the guarded mappings (guard_slots.h).
// A fault inside one of them puts fresh zero pages over the rest of that
// mapping, notes the lowest address found gone, and returns, so the access
// that faulted reads zero bytes. Any other SIGBUS (another mapping's fault,
// or one sent by a process) goes to the action that was in place before the
// guard, as the system would have given it: ignored when it was ignored,
// the default action, or that handler with its mask and flags. The handler
// reads only fixed slots and calls only mmap, sigaction and raise, which are
// safe in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

// Guards the mapping of nBytes at pBegin; returns its slot, -1 when every
// slot is in use (the mapping is then not to be used).
int GuardMapping(const char* pBegin, std::size_t nBytes);
// The lowest address of the mapping found gone; 0 while none is.
std::uintptr_t LostAddress(int nSlot) noexcept;
// Ends the guard of the mapping (before it is unmapped).
void ReleaseGuard(int nSlot) noexcept;
