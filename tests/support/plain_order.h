// A plain, direct transcription of the group ordering procedure, kept apart
// from the engine's implementation so that each checks the other. It returns
// the input positions of the keys in the order the procedure leaves them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plain_order {

// Sorts by key with quicksort down to ranges of at most 16 items, then finishes with insertion.
// Each item keeps its input position, which shows where equal keys ended up. Up to 16 keys,
// insertion alone keeps equal keys in input order; beyond that, partitioning may swap them.
struct Item {
  std::int32_t key;
  std::size_t from;
};

// Has no lower bound: an item left of p must have a key no greater than v's, or j runs off the
// front.
inline void UnguardedInsert(std::vector<Item>& a, std::ptrdiff_t p, Item v) {
  std::ptrdiff_t j = p;
  while (v.key < a[j - 1].key) {
    a[j] = a[j - 1];
    j = j - 1;
  }
  a[j] = v;
}

inline void InsertionPass(std::vector<Item>& a, std::ptrdiff_t f, std::ptrdiff_t l) {
  if (f == l)
    return;
  for (std::ptrdiff_t m = f + 1; m < l; ++m) {
    Item v = a[m];
    // A new minimum is shifted in here, which gives UnguardedInsert its stop at a[f].
    if (v.key < a[f].key) {
      for (std::ptrdiff_t i = m; i > f; --i)
        a[i] = a[i - 1];
      a[f] = v;
    } else {
      UnguardedInsert(a, m, v);
    }
  }
}

inline std::int32_t Median(std::int32_t x, std::int32_t y, std::int32_t z) {
  if (x < y) {
    if (y < z)
      return y;
    if (x < z)
      return z;
    return x;
  }
  if (x < z)
    return x;
  if (y < z)
    return z;
  return y;
}

// k must be a key in the range, since it stops both scans. With keys 3, 1, 2 and k = 2 the result
// is 2, 1, 3 and the return value 2, where the upper part starts.
inline std::ptrdiff_t Partition(std::vector<Item>& a, std::ptrdiff_t f, std::ptrdiff_t l, std::int32_t k) {
  for (;;) {
    while (a[f].key < k)
      f = f + 1;
    l = l - 1;
    while (k < a[l].key)
      l = l - 1;
    if (l <= f)
      return f;
    Item t = a[f];
    a[f] = a[l];
    a[l] = t;
    f = f + 1;
  }
}

inline void PartitionLoop(std::vector<Item>& a, std::ptrdiff_t f, std::ptrdiff_t l) {
  while (l - f > 16) {
    std::int32_t k = Median(a[f].key, a[f + (l - f) / 2].key, a[l - 1].key);
    std::ptrdiff_t m = Partition(a, f, l, k);
    // Recursing into the smaller part keeps the depth logarithmic.
    if (l - m > m - f) {
      PartitionLoop(a, f, m);
      f = m;
    } else {
      PartitionLoop(a, m, l);
      l = m;
    }
  }
}

inline std::vector<std::size_t> Order(const std::vector<std::int32_t>& keys) {
  std::vector<Item> a;
  for (std::size_t i = 0; i < keys.size(); ++i)
    a.push_back({keys[i], i});
  const auto n = static_cast<std::ptrdiff_t>(a.size());
  if (n <= 16) {
    InsertionPass(a, 0, n);
  } else {
    PartitionLoop(a, 0, n);
    // The leftmost range has at most 16 items, so this puts the overall minimum at a[0], where it
    // stops the unguarded inserts below.
    InsertionPass(a, 0, 16);
    for (std::ptrdiff_t p = 16; p < n; ++p)
      UnguardedInsert(a, p, a[p]);
  }
  std::vector<std::size_t> order;
  for (const Item& item : a)
    order.push_back(item.from);
  return order;
}

}  // namespace plain_order
