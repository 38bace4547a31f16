// Run-list union against a naive reference that unions the same two masks
// as sorted vectors of pixel columns per row; the test whether a box fits
// inside a mask against counting, column by column, the rows each column
// has held a box's start.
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

// Runs of at most 20 pixels hold no 24-pixel box: both walk every row.
constexpr int kBoxSide = 24;

void BM_RunListHoldsBox(benchmark::State& state) {
  Pools pools;
  tvk::RunList a = ToRunList(RandomRows(3));
  for (auto _ : state) benchmark::DoNotOptimize(tvk::RunListHoldsBox(&a, kBoxSide, kBoxSide));
  tvk::RunListFree(&a);
}
BENCHMARK(BM_RunListHoldsBox)->Name("runlist_holds_box/tarvisk");

void BM_NaiveHoldsBox(benchmark::State& state) {
  const auto rows = RandomRows(3);
  for (auto _ : state) {
    std::vector<int> held(2100, 0), next(2100, 0);
    bool holds = false;
    for (int r = 0; r < kRows && !holds; ++r) {
      std::fill(next.begin(), next.end(), 0);
      for (const auto& run : rows[r])
        for (int x = run.start; x + kBoxSide - 1 <= run.end; ++x)
          holds |= (next[x] = held[x] + 1) >= kBoxSide;
      std::swap(held, next);
    }
    benchmark::DoNotOptimize(holds);
  }
}
BENCHMARK(BM_NaiveHoldsBox)->Name("runlist_holds_box/naive");

}  // namespace
