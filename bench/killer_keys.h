// Key sequences built against the group ordering's median of three.
//
// The ordering takes its pivot as the median of the keys at first,
// first + size / 2 and last - 1, and partitions with two scans that stop at
// keys equal to the pivot. KillerKeys hands every partition of a range of s
// positions the smallest remaining key at first and the second smallest at
// the middle, every other key being larger. The median is then the second
// smallest; the upper scan walks down half the range to reach it, one
// exchange follows, and the split leaves two positions below and s - 2 above.
// The partition loop goes on with the s - 2, so the plain procedure makes
// about n * n / 8 scan steps in all. The insertion passes afterwards find
// every pair already in order and add only linear work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace kem_bench {

// Returns n distinct keys 0 .. n - 1, in sequence order, that make the plain
// ordering quadratic. Position 0 always gets key 0, so a caller that must
// start with a fixed key can add one offset to all of them.
inline std::vector<std::int32_t> KillerKeys(std::size_t n) {
  constexpr std::size_t kSmallRange = 16;  // the ordering leaves ranges this small to insertion
  // slot[p]: which sequence position's key now lies at p as the ordering runs.
  std::vector<std::size_t> slot(n);
  std::iota(slot.begin(), slot.end(), std::size_t{0});
  std::vector<std::int32_t> keys(n, 0);
  std::int32_t nNext = 0;
  std::size_t f = 0;
  const std::size_t l = n;
  while (l - f > kSmallRange) {
    const std::size_t mid = f + (l - f) / 2;
    keys[slot[f]] = nNext++;    // the smallest: the lower scan steps over it
    keys[slot[mid]] = nNext++;  // the median: the upper scan stops only here
    std::swap(slot[f + 1], slot[mid]);
    f += 2;
  }
  for (; f < l; ++f)
    keys[slot[f]] = nNext++;
  return keys;
}

}  // namespace kem_bench
