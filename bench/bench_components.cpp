// Connected-component labelling against Leptonica's pixConnComp (boxes only),
// 4- and 8-connected, on the synthetic 300-dpi text page and on the same
// page with 3% salt noise. Each case first checks that both find the same
// number of components.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_ips_page.h"
#include "tvk/ipsruns.h"

namespace tvk::bench {
namespace {

// Times labelling of the same pixels by both libraries, for the clean and the noisy page at each
// connectivity. Page builds the two pages and hands out shared references. The engine reads the
// framed page directly, and Leptonica gets a frameless copy made before timing starts. Tarvisk
// also labels once with each library before its loop and compares the totals; box positions are
// not compared. Leptonica makes no check of its own.
struct Box4 {
  int32_t left, top, width, height;
};

// The user pointer must be the vector given by LabelTarvisk, since the cast checks nothing.
int Collect(IpsContext*, void* user, int32_t left, int32_t top, int32_t width, int32_t height, int64_t,
            int32_t, int32_t, int32_t) {
  static_cast<std::vector<Box4>*>(user)->push_back({left, top, width, height});
  return 0;
}

// Both pages are built on the first call, whichever is asked for, and live until the process
// exits. Callers share them and must not change them.
BenchPage& Page(bool noisy) {
  static BenchPage text = MakeBenchPage();
  static BenchPage noise = [] {
    BenchPage page = MakeBenchPage();
    std::mt19937 rng(99);
    std::bernoulli_distribution salt(0.03);
    // One draw per pixel in row order from a fixed seed. Set only turns bits on, so salt on a
    // black pixel changes nothing.
    for (int32_t y = 0; y < BenchPage::kHeight; ++y)
      for (int32_t x = 0; x < BenchPage::kWidth; ++x)
        if (salt(rng)) page.Set(x, y);
    return page;
  }();
  return noisy ? noise : text;
}

size_t LabelTarvisk(IpsContext* ctx, BenchPage& page, int connectivity, std::vector<Box4>& boxes) {
  // Without this the boxes of earlier passes would be counted again. Clearing keeps the capacity,
  // so later passes need not grow the vector afresh.
  boxes.clear();
  IpsLabelComponents(ctx, page.Bits(), page.stride, BenchPage::kFrame, BenchPage::kFrame, BenchPage::kWidth,
                     BenchPage::kHeight, 1, 1, connectivity == 8 ? 1 : 0, &boxes, Collect, nullptr);
  return boxes.size();
}

size_t LabelLeptonica(PIX* pix, int connectivity) {
  BOXA* boxa = pixConnComp(pix, nullptr, connectivity);
  const size_t n = static_cast<size_t>(boxaGetCount(boxa));
  boxaDestroy(&boxa);
  return n;
}

void Tarvisk(benchmark::State& state, bool noisy, int connectivity) {
  IpsContext ctx = tvk::bench::HeapContext();
  BenchPage& page = Page(noisy);
  std::vector<Box4> boxes;
  PIX* pix = ToLeptonica(page);
  const size_t want = LabelLeptonica(pix, connectivity);
  pixDestroy(&pix);
  // An error raised before the loop keeps its body from running, so a mismatch yields no timing.
  if (LabelTarvisk(&ctx, page, connectivity, boxes) != want) state.SkipWithError("counts differ");
  for (auto _ : state) benchmark::DoNotOptimize(LabelTarvisk(&ctx, page, connectivity, boxes));
  state.counters["components"] = static_cast<double>(want);
}

void Leptonica(benchmark::State& state, bool noisy, int connectivity) {
  PIX* pix = ToLeptonica(Page(noisy));
  for (auto _ : state) benchmark::DoNotOptimize(LabelLeptonica(pix, connectivity));
  pixDestroy(&pix);
}

BENCHMARK_CAPTURE(Tarvisk, text4, false, 4)->Name("components4_text/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Leptonica, text4, false, 4)
    ->Name("components4_text/leptonica")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tarvisk, text8, false, 8)->Name("components8_text/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Leptonica, text8, false, 8)
    ->Name("components8_text/leptonica")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tarvisk, noisy4, true, 4)->Name("components4_noisy/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Leptonica, noisy4, true, 4)
    ->Name("components4_noisy/leptonica")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tarvisk, noisy8, true, 8)->Name("components8_noisy/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Leptonica, noisy8, true, 8)
    ->Name("components8_noisy/leptonica")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvk::bench
