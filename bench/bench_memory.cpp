// Memory manager against the C heap: churn over a ring of live allocations
// (each step frees the oldest and allocates a new one) with the same sizes
// for the engine's pools and for malloc/free. mem_small: MemAlloc of up to
// 24 bytes (fixed-size pool elements); mem_fixed: one fixed-size pool;
// mem_variable: variable-size pool blocks;
// mem_arena: persistent allocations from the arena.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bare_memory.h"
#include "core/memory.h"

namespace {

constexpr size_t kRing = 512;
constexpr size_t kSizes = 4096;

std::vector<size_t> Sizes(size_t lo, size_t hi) {
  std::mt19937 rng(5);
  std::vector<size_t> sizes(kSizes);
  for (size_t& s : sizes) s = lo + rng() % (hi - lo + 1);
  return sizes;
}

template <typename Alloc, typename Free>
void Churn(benchmark::State& state, size_t lo, size_t hi, Alloc alloc, Free release) {
  const std::vector<size_t> sizes = Sizes(lo, hi);
  std::vector<void*> ring(kRing, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    void*& slot = ring[i % kRing];
    release(slot);
    slot = alloc(sizes[i % kSizes]);
    benchmark::DoNotOptimize(slot);
    ++i;
  }
  for (void* p : ring) release(p);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

struct EngineMemory {
  EngineMemory() {
    tvk::bench::BareMemoryStart(6963200, 51200);
    tvk::ArenaInit();
  }
  ~EngineMemory() {
    tvk::PoolsDestroyAll();
    tvk::ArenaRelease();
  }
};

void* HeapAlloc(size_t n) { return std::malloc(n); }
void HeapFree(void* p) { std::free(p); }

void BM_SmallTarvisk(benchmark::State& state) {
  EngineMemory memory;
  Churn(state, 1, 24, tvk::MemAlloc, tvk::MemFree);
}
void BM_SmallMalloc(benchmark::State& state) { Churn(state, 1, 24, HeapAlloc, HeapFree); }

// One fixed-size pool of 16-byte elements, 100 per block.
int g_fixedPool;
void* FixedAlloc(size_t) { return tvk::PoolAllocFixed(g_fixedPool); }
void FixedFree(void* p) { tvk::PoolFree(g_fixedPool, p); }

void BM_FixedTarvisk(benchmark::State& state) {
  EngineMemory memory;
  g_fixedPool = tvk::PoolCreate("bench fixed", tvk::kPoolPage, 0, 16, 100, nullptr);
  Churn(state, 16, 16, FixedAlloc, FixedFree);
}
void BM_FixedMalloc(benchmark::State& state) { Churn(state, 16, 16, HeapAlloc, HeapFree); }

void BM_VariableTarvisk(benchmark::State& state) {
  EngineMemory memory;
  Churn(state, 25, 2000, tvk::MemAlloc, tvk::MemFree);
}
void BM_VariableMalloc(benchmark::State& state) { Churn(state, 25, 2000, HeapAlloc, HeapFree); }

void BM_ArenaTarvisk(benchmark::State& state) {
  EngineMemory memory;
  Churn(state, 16, 2000, tvk::MemAllocPersistent, tvk::MemFree);
}
void BM_ArenaMalloc(benchmark::State& state) { Churn(state, 16, 2000, HeapAlloc, HeapFree); }

}  // namespace

BENCHMARK(BM_SmallTarvisk)->Name("mem_small/tarvisk");
BENCHMARK(BM_SmallMalloc)->Name("mem_small/malloc");
BENCHMARK(BM_FixedTarvisk)->Name("mem_fixed/tarvisk");
BENCHMARK(BM_FixedMalloc)->Name("mem_fixed/malloc");
BENCHMARK(BM_VariableTarvisk)->Name("mem_variable/tarvisk");
BENCHMARK(BM_VariableMalloc)->Name("mem_variable/malloc");
BENCHMARK(BM_ArenaTarvisk)->Name("mem_arena/tarvisk");
BENCHMARK(BM_ArenaMalloc)->Name("mem_arena/malloc");
