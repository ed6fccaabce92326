#include "engine/go1.h"

#include <new>

#include "engine/sort_groups.h"
#include "framework/core/exceptions.h"

KEM_IMPLEMENT_DYNCREATE(Go1, CDocument)

void Go1::OrderGroups() { SortGroups(m_groups); }

void Go1::Convert(Reporter& reporter) {
  try {
    if (ReadInput(reporter))
      OrderGroups();
    WriteOutput();
  } catch (const std::bad_alloc&) {
    // The standard library's containers and threads say that memory ran out
    // in their own way; the engine's callers hear the framework's.
    AfxThrowMemoryException();
  }
}
