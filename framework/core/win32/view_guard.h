// The guard over the views of the input on Windows: touching a page of a
// view that the file no longer backs (it was cut short: an access
// violation) or that the system cannot read (a network share whose server
// went away: an in-page error) raises an exception that would end the
// process. Private to the Win32 backend (win32/input_view.cpp).
//
// A process-wide vectored exception handler knows the guarded views by
// their fixed slots (guard_slots.h). It takes a read fault inside one of
// them, and only that: the whole view is replaced by zero pages at the same
// address (Windows cannot replace part of a view), and the access that
// faulted is made again and reads zero bytes. Any other fault goes on to
// the handlers after it, as if the guard were not there. Between taking the
// view away and putting the zero pages in its place, another thread of the
// process could be given that address for its own memory; the zero pages
// then cannot be put there, and the fault ends the process as it would
// without the guard.
#pragma once

#include <cstddef>

// What has become of a guarded view.
enum GuardState : int {
  kViewMapped,      // the file's pages, as mapped
  kViewReplacing,   // a thread is putting zero pages in its place
  kViewZeroed,      // zero pages at its address
  kViewUnguarded,   // the zero pages could not be put in place
};

// Guards the view of nBytes at pBegin; returns its slot, -1 when every slot
// is in use (the view is then not to be used).
int GuardView(const char* pBegin, std::size_t nBytes);
// What has become of the view.
GuardState StateOf(int nSlot);
// Gives the slot back and lets go of what is at the view's address: the
// view, or the zero pages in its place.
void ReleaseView(int nSlot, const char* pBegin);
