// SortGroups: puts groups into ascending order of their keys.
//
// The groups themselves do not move: the procedure arranges small (key,
// record) entries, and the list is read in the order of its entries.
//
// The arrangement of groups with equal keys shows in the output, so it is
// fixed by one exact procedure, a quicksort:
//   - A range of 16 groups or fewer gets only the insertion pass.
//   - Otherwise the partition loop runs on the whole range: while its range
//     holds more than 16 groups, it takes as pivot key the median of the keys
//     at first, first + size / 2 and last - 1, partitions around it, runs
//     itself on the smaller part (the upper one when both are the same size)
//     and goes on with the larger. The partition scans up from first while the
//     key is less than the pivot, down from last - 1 while the pivot is less
//     than the key, stops when the scans meet (returning the upper scan's
//     position) and otherwise exchanges the two groups and steps past them.
//     Groups equal to the pivot stop both scans and are exchanged.
//   - Then the insertion pass runs on the first 16 positions and every later
//     group is inserted from its own position downwards, moving only past
//     groups with a greater key.
// The insertion pass inserts each group from the second on: a group with a
// key less than the first group's goes to the front; any other moves down
// past groups with a greater key. Only keys are compared, with less-than.
//
// The procedure takes time in proportion to n squared on sequences built
// against the median of three. The implementation gives exactly the same
// arrangement but watches its own work: when the scans have cost more than a
// well-behaved sort would, it answers further scans from a tree of key minima
// and maxima, which keeps the whole sort at about n log^2 n.
#pragma once

#include <cstdint>

class CGroupList;

struct CSortEntry {
  std::int32_t m_nKey;     // the group's key
  std::uint32_t m_nIndex;  // where the group stood before the sort
};

// Arranges the entries by key exactly as the procedure above arranges groups.
void ArrangeByKey(CSortEntry* pFirst, CSortEntry* pLast);
// The same, switching to the tree once the scans have taken nScanBudget steps
// (0: from the first partition on); the arrangement does not depend on it.
void ArrangeByKey(CSortEntry* pFirst, CSortEntry* pLast, std::uint64_t nScanBudget);

// The same arrangement, the two parts of the first partition arranged on two
// threads (on this one alone when no thread can be made).
void ArrangeByKeyOnTwoThreads(CSortEntry* pFirst, CSortEntry* pLast);

// Orders the whole list by key as the procedure above does, on two threads
// for a long list when there are two processors.
void SortGroups(CGroupList& groups);
