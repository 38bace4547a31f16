// Black-pixel count of a 300-dpi page against Leptonica's pixCountPixels.
#include <benchmark/benchmark.h>

#include "bench/bench_ips_page.h"
#include "tvk/ipslib.h"

namespace {

using tvk::bench::BenchPage;

// Counts the same page in both layouts, the engine skipping the white frame and Leptonica working
// on a frameless copy. The totals are kept from being optimised away but are not compared.
void CountTarvisk(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  for (auto _ : state) {
    int64_t n = 0;
    tvk::IpsCountPixels(nullptr, page.Bits(), BenchPage::kFrame, BenchPage::kFrame, BenchPage::kWidth,
                        BenchPage::kHeight, 1, page.stride, &n);
    benchmark::DoNotOptimize(n);
  }
}

void CountLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  // Built once outside the loop; without it pixCountPixels would make its own table on each call.
  l_int32* tab = makePixelSumTab8();
  for (auto _ : state) {
    l_int32 n = 0;
    pixCountPixels(pix, &n, tab);
    benchmark::DoNotOptimize(n);
  }
  LEPT_FREE(tab);
  pixDestroy(&pix);
}

}  // namespace

BENCHMARK(CountTarvisk)->Name("count_pixels/tarvisk");
BENCHMARK(CountLeptonica)->Name("count_pixels/leptonica");
