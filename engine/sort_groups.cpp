#include "engine/sort_groups.h"

#include "engine/group_list.h"
#include "framework/core/worker.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr std::ptrdiff_t kSmallRange = 16;  // ranges this small are left to insertion
constexpr int kProbe = 8;                   // plain scan steps before asking the tree
constexpr std::size_t kTwoThreadsFrom = 65536;  // fewer groups are not worth a second thread

// The key the median of three picks: always the middle one of the three.
std::int32_t MedianKey(std::int32_t x, std::int32_t y, std::int32_t z) {
  if (x < y)
    return y < z ? y : (x < z ? z : x);
  return x < z ? x : (y < z ? z : y);
}

// Inserts v at p, moving it down only past entries with a greater key.
// REQUIRES: some entry below p has a key not greater than v's (the caller
// has put the range's smallest key first; checking it here would cost a scan).
void UnguardedInsert(CSortEntry* p, CSortEntry v) {
  while (v.m_nKey < p[-1].m_nKey) {
    *p = p[-1];
    --p;
  }
  *p = v;
}

void InsertionPass(CSortEntry* f, CSortEntry* l) {
  if (f == l)
    return;
  for (CSortEntry* m = f + 1; m < l; ++m) {
    CSortEntry v = *m;
    if (v.m_nKey < f->m_nKey) {
      std::copy_backward(f, m, m + 1);
      *f = v;
    } else {
      UnguardedInsert(m, v);
    }
  }
}

// Minimum and maximum of the keys over every power-of-two block of positions,
// to find where a long scan stops without stepping through it.
class KeyTree {
public:
  KeyTree(const CSortEntry* pEntries, std::size_t n)
      : m_nLeaves(std::bit_ceil(n)), m_min(2 * m_nLeaves, INT32_MAX), m_max(2 * m_nLeaves, INT32_MIN) {
    for (std::size_t i = 0; i < n; ++i)
      m_min[m_nLeaves + i] = m_max[m_nLeaves + i] = pEntries[i].m_nKey;
    for (std::size_t p = m_nLeaves - 1; p >= 1; --p)
      Pull(p);
  }

  void Set(std::size_t i, std::int32_t nKey) {
    std::size_t p = m_nLeaves + i;
    m_min[p] = m_max[p] = nKey;
    for (p >>= 1; p >= 1; p >>= 1)
      Pull(p);
  }

  // The first position from i on whose key is not less than k.
  // REQUIRES: there is one.
  std::size_t FirstNotLess(std::size_t i, std::int32_t k) const {
    std::size_t p = m_nLeaves + i;
    if (m_max[p] >= k)
      return i;
    for (; p > 1; p >>= 1) {
      if (!(p & 1) && m_max[p + 1] >= k) {
        for (p = p + 1; p < m_nLeaves;)
          p = m_max[2 * p] >= k ? 2 * p : 2 * p + 1;
        return p - m_nLeaves;
      }
    }
    assert(!"FirstNotLess: no such position");
    return m_nLeaves;
  }

  // The last position up to j whose key is not greater than k.
  // REQUIRES: there is one.
  std::size_t LastNotGreater(std::size_t j, std::int32_t k) const {
    std::size_t p = m_nLeaves + j;
    if (m_min[p] <= k)
      return j;
    for (; p > 1; p >>= 1) {
      if ((p & 1) && m_min[p - 1] <= k) {
        for (p = p - 1; p < m_nLeaves;)
          p = m_min[2 * p + 1] <= k ? 2 * p + 1 : 2 * p;
        return p - m_nLeaves;
      }
    }
    assert(!"LastNotGreater: no such position");
    return 0;
  }

private:
  void Pull(std::size_t p) {
    m_min[p] = std::min(m_min[2 * p], m_min[2 * p + 1]);
    m_max[p] = std::max(m_max[2 * p], m_max[2 * p + 1]);
  }

  std::size_t m_nLeaves;             // leaves: n rounded up to a power of two
  std::vector<std::int32_t> m_min;   // minimum key of each node's block
  std::vector<std::int32_t> m_max;   // maximum key of each node's block
};

class Arranger {
public:
  Arranger(CSortEntry* pBase, std::size_t n, std::uint64_t nBudget) : m_pBase(pBase), m_n(n), m_nBudget(nBudget) {}

  // The first step of the loop: partitions [f, l) around the median of three
  // and returns the split position. REQUIRES: l - f > 16.
  CSortEntry* PartitionOnce(CSortEntry* f, CSortEntry* l) {
    assert(l - f > kSmallRange);
    return Partition(f, l, MedianKey(f->m_nKey, f[(l - f) / 2].m_nKey, l[-1].m_nKey));
  }

  void PartitionLoop(CSortEntry* f, CSortEntry* l) {
    while (l - f > kSmallRange) {
      std::int32_t k = MedianKey(f->m_nKey, f[(l - f) / 2].m_nKey, l[-1].m_nKey);
      CSortEntry* m = Partition(f, l, k);
      if (l - m > m - f) {
        PartitionLoop(f, m);
        f = m;
      } else {
        PartitionLoop(m, l);
        l = m;
      }
    }
  }

private:
  CSortEntry* Partition(CSortEntry* f, CSortEntry* l, std::int32_t k) {
    if (!m_pTree && m_nWork >= m_nBudget)
      m_pTree = std::make_unique<KeyTree>(m_pBase, m_n);
    for (;;) {
      f = ScanUp(f, k);
      l = ScanDown(l - 1, k);
      if (l <= f)
        return f;
      std::swap(*f, *l);
      if (m_pTree) {
        m_pTree->Set(static_cast<std::size_t>(f - m_pBase), f->m_nKey);
        m_pTree->Set(static_cast<std::size_t>(l - m_pBase), l->m_nKey);
      }
      ++f;
    }
  }

  // The first position from p on whose key is not less than k.
  CSortEntry* ScanUp(CSortEntry* p, std::int32_t k) {
    if (m_pTree) {
      for (int i = 0; i < kProbe; ++i, ++p)
        if (!(p->m_nKey < k))
          return p;
      return m_pBase + m_pTree->FirstNotLess(static_cast<std::size_t>(p - m_pBase), k);
    }
    CSortEntry* start = p;
    while (p->m_nKey < k)
      ++p;
    m_nWork += static_cast<std::uint64_t>(p - start) + 1;
    return p;
  }

  // The last position up to p whose key is not greater than k.
  CSortEntry* ScanDown(CSortEntry* p, std::int32_t k) {
    if (m_pTree) {
      for (int i = 0; i < kProbe; ++i, --p)
        if (!(k < p->m_nKey))
          return p;
      return m_pBase + m_pTree->LastNotGreater(static_cast<std::size_t>(p - m_pBase), k);
    }
    CSortEntry* start = p;
    while (k < p->m_nKey)
      --p;
    m_nWork += static_cast<std::uint64_t>(start - p) + 1;
    return p;
  }

  CSortEntry* m_pBase;                // the whole sequence
  std::size_t m_n;                    // its length
  std::uint64_t m_nWork = 0;          // scan steps taken so far
  std::uint64_t m_nBudget;            // scan steps a well-behaved sort would need
  std::unique_ptr<KeyTree> m_pTree;   // built once the budget is spent
};

std::uint64_t ScanBudget(std::ptrdiff_t nEntries) {
  // A well-behaved sort scans about 1.2 n log2 n steps; four times that means
  // the sequence works against the pivot choice.
  const auto n = static_cast<std::uint64_t>(nEntries);
  return 4 * n * std::bit_width(n) + 4096;
}

// Steps 3 and 4 of the procedure, once the partition loop has run on [f, l).
void InsertionSteps(CSortEntry* f, CSortEntry* l) {
  InsertionPass(f, std::min(f + kSmallRange, l));
  for (CSortEntry* p = f + kSmallRange; p < l; ++p)
    UnguardedInsert(p, *p);
}

}  // namespace

void ArrangeByKey(CSortEntry* pFirst, CSortEntry* pLast) { ArrangeByKey(pFirst, pLast, ScanBudget(pLast - pFirst)); }

void ArrangeByKey(CSortEntry* pFirst, CSortEntry* pLast, std::uint64_t nScanBudget) {
  if (pLast - pFirst <= kSmallRange) {
    InsertionPass(pFirst, pLast);
    return;
  }
  Arranger(pFirst, static_cast<std::size_t>(pLast - pFirst), nScanBudget).PartitionLoop(pFirst, pLast);
  InsertionSteps(pFirst, pLast);
}

void ArrangeByKeyOnTwoThreads(CSortEntry* pFirst, CSortEntry* pLast) {
  if (pLast - pFirst <= kSmallRange) {
    InsertionPass(pFirst, pLast);
    return;
  }
  // After the first partition every key before the split is at most the
  // pivot and every key from it on at least the pivot. The procedure then
  // arranges each part as if the other were not there: the partition loop
  // stays within a part, and no insertion moves a group past the split (the
  // groups before it are not greater), so each part's first 16 positions
  // can take the guarded pass that the whole range's first 16 take. Each
  // part is arranged on a thread of its own.
  CSortEntry* pSplit =
      Arranger(pFirst, static_cast<std::size_t>(pLast - pFirst), ScanBudget(pLast - pFirst)).PartitionOnce(pFirst, pLast);
  CWorker worker;
  if (!worker.Start([=] { ArrangeByKey(pSplit, pLast); }))
    ArrangeByKey(pSplit, pLast);
  ArrangeByKey(pFirst, pSplit);
  worker.Join();
}

void SortGroups(CGroupList& groups) {
  CSortEntry* const first = groups.Entries();
  if (groups.size() >= kTwoThreadsFrom && UsableProcessors() > 1)
    ArrangeByKeyOnTwoThreads(first, first + groups.size());
  else
    ArrangeByKey(first, first + groups.size());
}
