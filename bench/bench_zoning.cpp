// Automatic zoning of the 300-dpi letter page (ink grid, speck filter,
// layout cuts) against Leptonica's nearest analysis in the same run: the
// page reduced by 4 and its 8-connected components' boxes.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_ips_page.h"
#include "pageprep/auto_zone.h"

namespace {

using tvk::bench::BenchPage;

void ZoningTarvisk(benchmark::State& state) {
  const int32_t stride = (BenchPage::kWidth + 7) / 8;
  const std::vector<uint8_t> page = tvk::bench::MakeByteOrderPage(stride);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tvk::AutoZoneBoxes(page.data(), BenchPage::kWidth, BenchPage::kHeight, stride, 300, 300));
}

void ZoningLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    PIX* reduced = pixReduceRankBinaryCascade(pix, 1, 1, 0, 0);
    BOXA* boxes = pixConnCompBB(reduced, 8);
    boxaDestroy(&boxes);
    pixDestroy(&reduced);
  }
  pixDestroy(&pix);
}

BENCHMARK(ZoningTarvisk)->Name("auto_zoning/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(ZoningLeptonica)->Name("auto_zoning/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
