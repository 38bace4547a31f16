// Quarter turn of a 300-dpi page against Leptonica's pixRotateOrth (which
// also allocates its result; ours writes into a destination made once).
#include <benchmark/benchmark.h>

#include "bench/bench_ips_page.h"
#include "tvk/ipslib.h"

namespace {

using tvk::bench::BenchPage;

// Times one clockwise quarter turn of the same framed page in two libraries. Both functions build
// the page before the loop, so only the rotation is timed, plus Leptonica's allocation and release
// of its result.
void RotateTarvisk(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  // The turn swaps the axes, so the source height sets the row length, rounded up to 64-bit words:
  // 3301 bits would take 52 words, 416 bytes.
  const int32_t dstStride = (BenchPage::kHeight + 2 * BenchPage::kFrame + 63) / 64 * 8;
  std::vector<uint64_t> dst(static_cast<size_t>(dstStride / 8) * (BenchPage::kWidth + 2 * BenchPage::kFrame));
  for (auto _ : state) {
    tvk::IpsRotate90Cw(&ctx, dst.data(), page.Bits(), BenchPage::kWidth + 2 * BenchPage::kFrame,
                       BenchPage::kHeight + 2 * BenchPage::kFrame, page.stride, dstStride, 1);
    benchmark::DoNotOptimize(dst.data());
  }
}

void RotateLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    // A count of 1 means 90 degrees clockwise.
    PIX* out = pixRotateOrth(pix, 1);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}

}  // namespace

BENCHMARK(RotateTarvisk)->Name("rotate90/tarvisk");
BENCHMARK(RotateLeptonica)->Name("rotate90/leptonica");
