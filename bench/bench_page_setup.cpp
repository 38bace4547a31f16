// The image set-up on the 300-dpi letter page tilted by 2 degrees: deskew
// alone (measure and rotate through the set-up, as the module runs it)
// against Leptonica's pixDeskew, and the module's whole set-up word (dark
// test, orientation test, broken-print test, deskew and the pipeline)
// against pixDeskew with pixOrientDetect and a pixel count in the same run;
// the choice of quarter turn on the page standing sideways against
// pixUpDownDetect on the page upright (the same ascender test on lines
// across).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_ips_page.h"
#include "core/steps/engine_steps.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "pageprep/skew_correct.h"
#include "pageprep/turn_direction.h"

namespace {

using tvk::bench::BenchPage;

constexpr int32_t kTilt = 182;  // 2 degrees
constexpr int32_t kStride = (BenchPage::kWidth + 31) / 32 * 4;
constexpr int32_t kRounded = (BenchPage::kHeight + 31) / 32 * 32;
constexpr int32_t kMarginStride = std::max(kStride, kRounded / 8);

// A page buffer as the engine lays it out: 32 blank rows of the widest
// turned stride above and below, room for the rows rounded up to 32.
struct SetupPage {
  std::vector<uint8_t> store, tilted;
  tvk::PrepPageImage image{};
  SetupPage() {
    const size_t margin = 32 * static_cast<size_t>(kMarginStride);
    store.assign(2 * margin + static_cast<size_t>(kStride) * kRounded, 0);
    const std::vector<uint8_t> page = tvk::bench::MakeByteOrderPage(kStride);
    std::copy(page.begin(), page.end(), store.begin() + static_cast<ptrdiff_t>(margin));
    image = tvk::PrepPageImage{store.data() + margin,
                               BenchPage::kWidth,
                               BenchPage::kHeight,
                               kStride,
                               300,
                               300,
                               false,
                               static_cast<size_t>(kStride) * kRounded,
                               kMarginStride};
    tvk::PagePrepPageStart(image);
    tvk::SkewRotate(kTilt, 0);
    tilted = store;
  }
};

void SetupTarvisk(benchmark::State& state, uint32_t flags) {
  tvk::EngineQuit();
  if (tvk::EngineInit(0, nullptr) != 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  SetupPage page;
  for (auto _ : state) {
    state.PauseTiming();
    page.store = page.tilted;
    tvk::PrepPageImage image = page.image;
    tvk::PagePrepPageStart(image);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tvk::ImageSetupRun(image, flags));
  }
  tvk::EngineQuit();
}

PIX* TiltedLeptonica() {
  BenchPage page = tvk::bench::MakeBenchPage();
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  tvk::IpsDeskewRotate(&ctx, page.Bits(), BenchPage::kWidth + 2 * BenchPage::kFrame,
                       BenchPage::kHeight + 2 * BenchPage::kFrame, page.stride, kTilt, 1, 0, 0, 0);
  return tvk::bench::ToLeptonica(page);
}

void DeskewLeptonica(benchmark::State& state) {
  PIX* pix = TiltedLeptonica();
  for (auto _ : state) {
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}

void SetupLeptonica(benchmark::State& state) {
  PIX* pix = TiltedLeptonica();
  for (auto _ : state) {
    l_int32 black = 0;
    pixCountPixels(pix, &black, nullptr);
    l_float32 up = 0, left = 0;
    pixOrientDetect(pix, &up, &left, 0, 0);
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}

void TurnDirectionTarvisk(benchmark::State& state) {
  const std::vector<uint8_t> upright = tvk::bench::MakeByteOrderPage(kStride);
  const int32_t rows = BenchPage::kWidth, stride = (BenchPage::kHeight + 7) / 8;
  std::vector<uint8_t> turned(static_cast<size_t>(stride) * rows, 0);
  for (int32_t y = 0; y < BenchPage::kHeight; ++y)
    for (int32_t x = 0; x < BenchPage::kWidth; ++x)
      if ((upright[static_cast<size_t>(y) * kStride + x / 8] >> (7 - x % 8)) & 1) {
        const int32_t tx = BenchPage::kHeight - 1 - y;
        turned[static_cast<size_t>(x) * stride + tx / 8] |= static_cast<uint8_t>(0x80 >> (tx % 8));
      }
  const tvk::PrepPageImage image{turned.data(), BenchPage::kHeight, rows, stride, 300, 300,
                                 false,         turned.size(),      0};
  for (auto _ : state) benchmark::DoNotOptimize(tvk::QuarterTurnToUpright(image));
}

void TurnDirectionLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    l_float32 conf = 0;
    pixUpDownDetect(pix, &conf, 0, 0, 0);
    benchmark::DoNotOptimize(conf);
  }
  pixDestroy(&pix);
}

BENCHMARK_CAPTURE(SetupTarvisk, deskew, tvk::kPrepDeskew)
    ->Name("page_deskew/tarvisk")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DeskewLeptonica)->Name("page_deskew/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SetupTarvisk, setup, tvk::kPrepSetupWord)
    ->Name("page_setup_tilted/tarvisk")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SetupLeptonica)->Name("page_setup_tilted/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(TurnDirectionTarvisk)->Name("page_turn_direction/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(TurnDirectionLeptonica)->Name("page_turn_direction/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
