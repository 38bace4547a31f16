// Run-list union against a naive reference that unions the same two masks
// as sorted vectors of pixel columns per row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench/bare_memory.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/run_list.h"

namespace {

constexpr int kRows = 400;
constexpr int kRunsPerRow = 40;

// Rows of sorted, disjoint random runs within 2,000 columns.
std::vector<std::vector<tvk::Run>> RandomRows(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<tvk::Run>> rows(kRows);
  for (auto& row : rows) {
    int x = 0;
    for (int k = 0; k < kRunsPerRow; ++k) {
      x += 1 + int(rng() % 20);
      const int end = x + int(rng() % 20);
      row.push_back({uint16_t(x), uint16_t(end)});
      x = end + 1;
    }
  }
  return rows;
}

tvk::RunList ToRunList(const std::vector<std::vector<tvk::Run>>& rows) {
  tvk::RunList l{};
  tvk::RunListInit(&l, kRows, kRows * kRunsPerRow, 0);
  int32_t n = 0;
  for (int r = 0; r < kRows; ++r) {
    l.rowStarts[r] = uint16_t(n);
    for (const auto& run : rows[r]) l.runs[n++] = run;
  }
  l.rowStarts[kRows] = uint16_t(n);
  return l;
}

struct Pools {
  Pools() {
    tvk::bench::BareMemoryStart(6963200, 51200);
    tvk::PPCreatePools();
  }
  ~Pools() {
    tvk::PPDestroyPools();
    tvk::PoolsDestroyAll();
  }
};

void BM_RunListUnion(benchmark::State& state) {
  Pools pools;
  tvk::RunList a = ToRunList(RandomRows(1)), b = ToRunList(RandomRows(2));
  for (auto _ : state) {
    tvk::RunList out{};
    tvk::RunListUnion(&a, &b, &out);
    benchmark::DoNotOptimize(out.runs);
    tvk::RunListFree(&out);
  }
}
BENCHMARK(BM_RunListUnion)->Name("runlist_union/tarvisk");

void BM_NaiveUnion(benchmark::State& state) {
  const auto a = RandomRows(1), b = RandomRows(2);
  for (auto _ : state) {
    std::vector<std::vector<int>> out(kRows);
    for (int r = 0; r < kRows; ++r) {
      for (const auto* rows : {&a, &b})
        for (const auto& run : (*rows)[r])
          for (int x = run.start; x <= run.end; ++x) out[r].push_back(x);
      std::sort(out[r].begin(), out[r].end());
      out[r].erase(std::unique(out[r].begin(), out[r].end()), out[r].end());
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NaiveUnion)->Name("runlist_union/naive");

}  // namespace
