// The blitter's copy, AND and OR of a 300-dpi page, against memcpy of the
// same rows and against Leptonica's pixRasterop.
#include <benchmark/benchmark.h>

#include "bench/bench_ips_page.h"
#include "tvk/ipslib.h"

namespace {

using tvk::bench::BenchPage;

// Combines a page with an identical second page, so copy, AND and OR each leave the destination
// pixels unchanged and repeated passes do the same work. The engine blits between two framed
// buffers, and Leptonica between two frameless images. The three codes are the engine's
// counterparts of the Leptonica operations registered next to them.
constexpr int32_t kCopy = 25, kAnd = 17, kOr = 29;

void BlitTarvisk(benchmark::State& state, int32_t code) {
  BenchPage src = tvk::bench::MakeBenchPage(), dst = tvk::bench::MakeBenchPage();
  for (auto _ : state) {
    // Both rectangles start at the frame's width, so the white border is neither read as picture
    // nor drawn on.
    tvk::IpsRasterOp(nullptr, dst.Bits(), 0, 0, 0, 0, BenchPage::kFrame, BenchPage::kFrame, BenchPage::kWidth,
                     BenchPage::kHeight, 1, dst.stride, code, src.Bits(), 0, 0, BenchPage::kFrame,
                     BenchPage::kFrame, 0, 0, 1, src.stride);
    benchmark::DoNotOptimize(dst.Bits());
  }
}

void BlitMemcpy(benchmark::State& state) {
  BenchPage src = tvk::bench::MakeBenchPage(), dst = tvk::bench::MakeBenchPage();
  // Whole rows with their side frames: 328 * 3300 = 1,082,400 bytes, starting below the top frame.
  const size_t bytes = static_cast<size_t>(src.stride) * BenchPage::kHeight;
  for (auto _ : state) {
    std::memcpy(dst.Row(0), src.Row(0), bytes);
    benchmark::DoNotOptimize(dst.Bits());
  }
}

void BlitLeptonica(benchmark::State& state, l_int32 op) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* src = tvk::bench::ToLeptonica(page);
  PIX* dst = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    pixRasterop(dst, 0, 0, BenchPage::kWidth, BenchPage::kHeight, op, src, 0, 0);
    benchmark::DoNotOptimize(pixGetData(dst));
  }
  pixDestroy(&src);
  pixDestroy(&dst);
}

}  // namespace

BENCHMARK_CAPTURE(BlitTarvisk, copy, kCopy)->Name("blit_copy/tarvisk");
BENCHMARK(BlitMemcpy)->Name("blit_copy/memcpy");
BENCHMARK_CAPTURE(BlitLeptonica, copy, PIX_SRC)->Name("blit_copy/leptonica");
BENCHMARK_CAPTURE(BlitTarvisk, and, kAnd)->Name("blit_and/tarvisk");
// Still a plain copy: it serves as the yardstick for AND and OR too.
BENCHMARK(BlitMemcpy)->Name("blit_and/memcpy");
BENCHMARK_CAPTURE(BlitLeptonica, and, PIX_SRC& PIX_DST)->Name("blit_and/leptonica");
BENCHMARK_CAPTURE(BlitTarvisk, or, kOr)->Name("blit_or/tarvisk");
BENCHMARK(BlitMemcpy)->Name("blit_or/memcpy");
BENCHMARK_CAPTURE(BlitLeptonica, or, PIX_SRC | PIX_DST)->Name("blit_or/leptonica");
