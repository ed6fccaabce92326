// Timings of the group ordering on its own, over {key, index} entries.
//
// Each iteration orders a fresh copy of one key sequence; the copy is made
// with the clock paused. The plain procedure (no scan budget) runs on the
// sequence built against the median of three at growing sizes only: its time
// grows with n squared, which is why ArrangeByKey watches its own work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/killer_keys.h"
#include "engine/sort_groups.h"

namespace {

using Keys = std::vector<std::int32_t>;

std::vector<CSortEntry> Entries(const Keys& keys) {
  std::vector<CSortEntry> entries(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    entries[i] = {keys[i], static_cast<std::uint32_t>(i)};
  return entries;
}

Keys RandomKeys(std::size_t n) {
  std::mt19937 gen(1);
  Keys keys(n);
  for (auto& k : keys)
    k = static_cast<std::int32_t>(gen());
  return keys;
}

// 16 layer groups by 16 layers, as a drawing has them.
Keys FewDistinctKeys(std::size_t n) {
  std::mt19937 gen(2);
  Keys keys(n);
  for (auto& k : keys)
    k = static_cast<std::int32_t>(100 * (1 + gen() % 16) + gen() % 16);
  return keys;
}

Keys EqualKeys(std::size_t n) { return Keys(n, 105); }

Keys SortedKeys(std::size_t n) {
  Keys keys(n);
  for (std::size_t i = 0; i < n; ++i)
    keys[i] = static_cast<std::int32_t>(i);
  return keys;
}

void Run(benchmark::State& state, const Keys& keys, bool bPlain) {
  const std::vector<CSortEntry> source = Entries(keys);
  std::vector<CSortEntry> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = source;
    state.ResumeTiming();
    if (bPlain)
      ArrangeByKey(work.data(), work.data() + work.size(), UINT64_MAX);
    else
      ArrangeByKey(work.data(), work.data() + work.size());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  state.SetComplexityN(static_cast<std::int64_t>(keys.size()));
}

constexpr std::size_t kMillion = 1000000;

void BM_Random(benchmark::State& state) { Run(state, RandomKeys(kMillion), false); }
void BM_FewDistinct(benchmark::State& state) { Run(state, FewDistinctKeys(kMillion), false); }
void BM_AllEqual(benchmark::State& state) { Run(state, EqualKeys(kMillion), false); }
void BM_Sorted(benchmark::State& state) { Run(state, SortedKeys(kMillion), false); }
void BM_Killer(benchmark::State& state) { Run(state, kem_bench::KillerKeys(kMillion), false); }

void BM_KillerAccelerated(benchmark::State& state) {
  Run(state, kem_bench::KillerKeys(static_cast<std::size_t>(state.range(0))), false);
}
void BM_KillerPlain(benchmark::State& state) {
  Run(state, kem_bench::KillerKeys(static_cast<std::size_t>(state.range(0))), true);
}
void BM_RandomPlain(benchmark::State& state) {
  Run(state, RandomKeys(static_cast<std::size_t>(state.range(0))), true);
}

}  // namespace

BENCHMARK(BM_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FewDistinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllEqual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Killer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KillerAccelerated)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_KillerPlain)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RandomPlain)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
