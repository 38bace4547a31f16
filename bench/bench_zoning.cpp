// Automatic zoning of the 300-dpi letter page (ink grid, speck filter,
// layout cuts), and the image set-up's pipeline with zoning (the cuts drawn
// as the text mask, traced, merged and turned into zones), against
// Leptonica's nearest analysis in the same run: the page reduced by 4 and
// its 8-connected components' boxes.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_ips_page.h"
#include "core/regions.h"
#include "core/steps/engine_steps.h"
#include "pageprep/auto_zone.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"

namespace {

using tvk::bench::BenchPage;

void ZoningTarvisk(benchmark::State& state) {
  const int32_t stride = (BenchPage::kWidth + 7) / 8;
  const std::vector<uint8_t> page = tvk::bench::MakeByteOrderPage(stride);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tvk::AutoZoneBoxes(page.data(), BenchPage::kWidth, BenchPage::kHeight, stride, 300, 300));
}

// The set-up word of a page without host zones less its tests: the
// pipeline with automatic zoning, or without it for the ratio the zoning
// costs; every round starts without zones.
void ZoningSetupTarvisk(benchmark::State& state, uint32_t flags) {
  tvk::EngineQuit();
  if (tvk::EngineInit(0, nullptr) != 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const int32_t stride = (BenchPage::kWidth + 31) / 32 * 4;
  std::vector<uint8_t> page = tvk::bench::MakeByteOrderPage(stride);
  page.resize(static_cast<size_t>(stride) * ((BenchPage::kHeight + 31) / 32 * 32), 0);
  const tvk::PrepPageImage image{
      page.data(), BenchPage::kWidth, BenchPage::kHeight, stride, 300, 300, false, page.size(), 0};
  for (auto _ : state) {
    state.PauseTiming();
    tvk::RegionDeleteKind(tvk::kRegionKindUserZone);
    tvk::PrepPageImage run = image;
    tvk::PagePrepPageStart(run);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tvk::ImageSetupRun(run, flags));
  }
  tvk::EngineQuit();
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
BENCHMARK_CAPTURE(ZoningSetupTarvisk, zoned, tvk::kPrepZoning)
    ->Name("auto_zoning/setup_tarvisk")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZoningSetupTarvisk, unzoned, 0u)
    ->Name("auto_zoning/setup_unzoned_tarvisk")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ZoningLeptonica)->Name("auto_zoning/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
