// The image set-up on the 300-dpi letter page tilted by 2 degrees: deskew
// alone (measure and rotate through the set-up, as the module runs it)
// against Leptonica's pixDeskew, and the module's whole set-up word (dark
// test, orientation test, broken-print test, deskew and the pipeline)
// against pixDeskew with pixOrientDetect and a pixel count in the same run;
// the choice of quarter turn on the page standing sideways against
// pixUpDownDetect on the page upright (the same ascender test on lines
// across); the stroke histogram of every third row against Leptonica's run
// finder on the same rows; the page class against Leptonica's outline
// tracing of four one-inch cells (the cells the class measures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_ips_page.h"
#include "core/steps/engine_steps.h"
#include "pageprep/band_stats.h"
#include "pageprep/page_class.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "pageprep/resolution.h"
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

// The upright page in an engine buffer, with the engine started for the
// pipeline's allocations.
class StartedPage {
 public:
  explicit StartedPage(benchmark::State& state) {
    tvk::EngineQuit();
    if (tvk::EngineInit(0, nullptr) != 0) state.SkipWithError("the engine did not start");
    tvk::ResolutionNormalize(300, 300);
  }
  ~StartedPage() { tvk::EngineQuit(); }
  std::vector<uint8_t> bits = tvk::bench::MakeByteOrderPage(kStride);
  tvk::PrepPageImage image{
      bits.data(), BenchPage::kWidth, BenchPage::kHeight, kStride, 300, 300, false, bits.size(), 0};
};

void StrokeStatsTarvisk(benchmark::State& state) {
  StartedPage page(state);
  for (auto _ : state) benchmark::DoNotOptimize(tvk::PageBandStats(page.image, nullptr, false));
}

void StrokeStatsLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  std::vector<l_int32> start(BenchPage::kWidth), end(BenchPage::kWidth);
  std::vector<uint32_t> hist(6);
  for (auto _ : state) {
    std::fill(hist.begin(), hist.end(), 0);
    for (l_int32 y = 0; y < BenchPage::kHeight; y += 3) {
      l_int32 n = 0;
      pixFindHorizontalRuns(pix, y, start.data(), end.data(), &n);
      for (l_int32 i = 0; i < n; ++i) ++hist[std::min(5, end[i] - start[i] + 1)];
    }
    benchmark::DoNotOptimize(hist.data());
  }
  pixDestroy(&pix);
}

void PageClassTarvisk(benchmark::State& state) {
  StartedPage page(state);
  tvk::RastImage* copy = tvk::RastCreate(kStride * 8 / 4, kRounded / 4, tvk::RastMargins{32, 32, 32, 32});
  for (auto _ : state) {
    tvk::PageClassReset();
    benchmark::DoNotOptimize(tvk::PageClassify(page.image, nullptr, copy, 4));
  }
  tvk::RastFree(&copy);
}

void PageClassLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state)
    for (l_int32 k = 0; k < 4; ++k) {
      BOX* box = boxCreate(304 + 304 * k, 304 + 608 * k, 304, 304);
      PIX* cell = pixClipRectangle(pix, box, nullptr);
      PTAA* outlines = pixGetOuterBordersPtaa(cell);
      benchmark::DoNotOptimize(outlines);
      ptaaDestroy(&outlines);
      pixDestroy(&cell);
      boxDestroy(&box);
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
BENCHMARK(StrokeStatsTarvisk)->Name("page_stroke_stats/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(StrokeStatsLeptonica)->Name("page_stroke_stats/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(PageClassTarvisk)->Name("page_class/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(PageClassLeptonica)->Name("page_class/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
