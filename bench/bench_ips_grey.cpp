// Grey reduction by 2, 4 and 8 and the horizontal and vertical run-length
// maps of a 300-dpi page against Leptonica (pixScaleToGray2/4/8, which
// writes 8-bit grey, and pixRunlengthTransform at depth 8).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_ips_page.h"
#include "tvk/ipsgrey.h"

namespace {

using tvk::bench::BenchPage;
// Runs each reduction and run map on one page, with the factor or direction chosen by the
// registration. The engine works on the framed page and writes into a buffer allocated once before
// timing. Leptonica returns a new image per call, so its times include allocating and freeing the
// result.
constexpr int32_t kW = BenchPage::kWidth, kH = BenchPage::kHeight, kF = BenchPage::kFrame;

void Grey(benchmark::State& state, int f) {
  BenchPage page = tvk::bench::MakeBenchPage();
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  // Grey cells take 4 bits, with a frame of kF cells on each side and rows rounded up to 8 bytes.
  // For f = 2: 1275 cells, 1339 with the frame, 5356 bits, so a pitch of 672. Division drops the
  // remainder, so f = 4 gives 637 cells.
  const int32_t cells = kW / f, rows = kH / f, pitch = (4 * (cells + 2 * kF) + 63) / 64 * 8;
  std::vector<uint64_t> grey(static_cast<size_t>(pitch / 8) * (rows + 2 * kF));
  // A factor other than 2 or 4 falls through to the reduction by 8.
  const auto reduce = f == 2 ? tvk::IpsReduceToGrey2 : f == 4 ? tvk::IpsReduceToGrey4 : tvk::IpsReduceToGrey8;
  for (auto _ : state) {
    reduce(&ctx, grey.data(), cells + 2 * kF, rows + 2 * kF, pitch, page.Bits(), page.stride, nullptr);
    benchmark::DoNotOptimize(grey.data());
  }
}

void GreyLeptonica(benchmark::State& state, int f) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    PIX* out = f == 2 ? pixScaleToGray2(pix) : f == 4 ? pixScaleToGray4(pix) : pixScaleToGray8(pix);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}

void RunMap(benchmark::State& state, bool vertical) {
  BenchPage page = tvk::bench::MakeBenchPage();
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  // The map holds one byte per pixel, frame included: 2614 rounded up to 2616. The buffer has to
  // cover the framed height as well, since the call is given the framed size.
  const int32_t pitch = (kW + 2 * kF + 7) / 8 * 8;
  std::vector<uint64_t> map(static_cast<size_t>(pitch / 8) * (kH + 2 * kF));
  const auto run = vertical ? tvk::IpsRunMapV : tvk::IpsRunMapH;
  for (auto _ : state) {
    run(&ctx, page.Bits(), page.stride, kW + 2 * kF, kH + 2 * kF, map.data(), pitch);
    benchmark::DoNotOptimize(map.data());
  }
}

void RunMapLeptonica(benchmark::State& state, bool vertical) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    // The argument 1 asks for runs of black pixels, and 8 for the output depth.
    PIX* out = pixRunlengthTransform(pix, 1, vertical ? L_VERTICAL_RUNS : L_HORIZONTAL_RUNS, 8);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}

}  // namespace

BENCHMARK_CAPTURE(Grey, 2, 2)->Name("grey2/tarvisk");
BENCHMARK_CAPTURE(GreyLeptonica, 2, 2)->Name("grey2/leptonica");
BENCHMARK_CAPTURE(Grey, 4, 4)->Name("grey4/tarvisk");
BENCHMARK_CAPTURE(GreyLeptonica, 4, 4)->Name("grey4/leptonica");
BENCHMARK_CAPTURE(Grey, 8, 8)->Name("grey8/tarvisk");
BENCHMARK_CAPTURE(GreyLeptonica, 8, 8)->Name("grey8/leptonica");
BENCHMARK_CAPTURE(RunMap, h, false)->Name("runmap_h/tarvisk");
BENCHMARK_CAPTURE(RunMapLeptonica, h, false)->Name("runmap_h/leptonica");
BENCHMARK_CAPTURE(RunMap, v, true)->Name("runmap_v/tarvisk");
BENCHMARK_CAPTURE(RunMapLeptonica, v, true)->Name("runmap_v/leptonica");
