// Baseline of the benchmark suite: the cost of moving one 300-dpi page of
// bits, the reference that pixel kernels are compared with.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

static void BM_PageCopy(benchmark::State& state) {
  std::vector<unsigned char> a(2560 / 8 * 3300, 0x5A), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_PageCopy)->Name("page_copy/memcpy");
