#include "engine/go1.h"

#include "engine/sort_groups.h"

KEM_IMPLEMENT_DYNCREATE(Go1, CDocument)

void Go1::OrderGroups() { SortGroups(m_groups); }

void Go1::Convert(Reporter& reporter) {
  if (ReadInput(reporter))
    OrderGroups();
  WriteOutput();
}
