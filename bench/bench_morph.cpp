// Brick erosion and dilation of a 300-dpi page against Leptonica's rasterop
// forms (pixErodeBrick, pixDilateBrick) and its DWA forms. Ours is the
// imaging library's per-cell path run as the separable brick's two passes
// (anchor row, then anchor column) through a work buffer, as morphology does
// for a solid rectangle without compiled code. Leptonica allocates its
// result; ours writes into buffers made once.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_ips_page.h"
#include "tvk/ipsmorph.h"

namespace {

using tvk::bench::BenchPage;

struct Brick {
  const char* name;
  int w, h;
};
constexpr Brick kBricks[] = {{"3x3", 3, 3}, {"5x1", 5, 1}, {"1x5", 1, 5}, {"11x11", 11, 11}};

void Tarvisk(benchmark::State& state, bool erode, int w, int h) {
  BenchPage page = tvk::bench::MakeBenchPage();
  BenchPage work, out;
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  const std::vector<uint8_t> row(static_cast<size_t>(w), 1), column(static_cast<size_t>(h), 1);
  auto* fn = erode ? tvk::IpsErode : tvk::IpsDilate;
  const int32_t fw = BenchPage::kWidth + 2 * BenchPage::kFrame,
                fh = BenchPage::kHeight + 2 * BenchPage::kFrame;
  for (auto _ : state) {
    if (h == 1 || w == 1) {
      fn(&ctx, out.Bits(), page.Bits(), nullptr, nullptr, fw, fh, page.stride, out.stride, 4, 0, w, h, w / 2,
         h / 2, w == 1 ? column.data() : row.data());
    } else {
      fn(&ctx, work.Bits(), page.Bits(), nullptr, nullptr, fw, fh, page.stride, work.stride, 4, 0, w, 1,
         w / 2, 0, row.data());
      fn(&ctx, out.Bits(), work.Bits(), nullptr, nullptr, fw, fh, work.stride, out.stride, 4, 0, 1, h, 0,
         h / 2, column.data());
    }
    benchmark::DoNotOptimize(out.Bits());
  }
}

void Leptonica(benchmark::State& state, bool erode, int w, int h, bool dwa) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    PIX* result = dwa ? (erode ? pixErodeBrickDwa(nullptr, pix, w, h) : pixDilateBrickDwa(nullptr, pix, w, h))
                      : (erode ? pixErodeBrick(nullptr, pix, w, h) : pixDilateBrick(nullptr, pix, w, h));
    benchmark::DoNotOptimize(result);
    pixDestroy(&result);
  }
  pixDestroy(&pix);
}

const bool kRegistered = [] {
  for (const Brick& b : kBricks)
    for (bool erode : {true, false}) {
      const std::string base = std::string(erode ? "erode_brick_" : "dilate_brick_") + b.name;
      benchmark::RegisterBenchmark((base + "/tarvisk").c_str(), Tarvisk, erode, b.w, b.h)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((base + "/leptonica").c_str(), Leptonica, erode, b.w, b.h, false)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((base + "/leptonica_dwa").c_str(), Leptonica, erode, b.w, b.h, true)
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

}  // namespace
