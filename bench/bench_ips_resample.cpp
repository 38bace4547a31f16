// Reduction by 2 and 4, enlargement by 2, skew detection and deskew of a
// 300-dpi page against Leptonica (pixReduceRankBinaryCascade,
// pixExpandBinaryPower2, pixFindSkew, pixDeskew), and the matrix-vector
// product on both paths against a plain loop.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_ips_page.h"
#include "tvk/ipslib.h"

namespace {

using tvk::bench::BenchPage;
// Measures the geometric operations on the plain page or on one rotated beforehand, and a matrix
// product on made-up data. Reductions read the inner page without its frame, while enlargement,
// skew detection and rotation take the framed page. SkewedPage feeds the skew and deskew cases of
// both libraries, so they look for the same angle. Buffers for the engine's results are allocated
// before timing, whereas Leptonica allocates a new image in each pass.
constexpr int32_t kW = BenchPage::kWidth, kH = BenchPage::kHeight, kF = BenchPage::kFrame;

// The bench page rotated by 2 degrees (lines falling to the right), both ways.
struct SkewedPage {
  BenchPage page = tvk::bench::MakeBenchPage();
  SkewedPage() {
    tvk::IpsContext ctx = tvk::bench::HeapContext();
    // Turns the page in place. Angles count 16384 to 180 degrees, as in the skew counter below, so
    // 182 is 182 * 180 / 16384, or just under 2 degrees.
    tvk::IpsDeskewRotate(&ctx, page.Bits(), kW + 2 * kF, kH + 2 * kF, page.stride, 182, 1, 0, 0, 0);
  }
};

void Reduce(benchmark::State& state, int f) {
  BenchPage page = tvk::bench::MakeBenchPage();
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  // One bit per pixel in rows of whole 8-byte words, without a frame. For f = 2: dw = 1275 and ds
  // = 1338 / 64 * 8 = 160 bytes.
  const int32_t dw = kW / f, dh = kH / f, ds = (dw + 63) / 64 * 8;
  std::vector<uint64_t> dst(static_cast<size_t>(ds / 8) * dh);
  // Skips the left frame, 32 pixels or 4 bytes. Pixels sit in 32-bit words, so this byte step
  // works only while the frame is a multiple of 32.
  const uint8_t* src = page.Row(0) + kF / 8;
  for (auto _ : state) {
    if (f == 2) tvk::IpsReduce2(&ctx, dst.data(), dw, dh, ds, src, kW, page.stride, 1);
    else tvk::IpsReduce4(&ctx, dst.data(), dw, dh, ds, src, kW, kH, page.stride, 1, 2);
    benchmark::DoNotOptimize(dst.data());
  }
}

void ReduceLeptonica(benchmark::State& state, int f) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    // Each nonzero level halves the page once and the first 0 ends the cascade. Levels 1 and 2
    // match the last two arguments given to IpsReduce4.
    PIX* out =
        f == 2 ? pixReduceRankBinaryCascade(pix, 1, 0, 0, 0) : pixReduceRankBinaryCascade(pix, 1, 2, 0, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}

void Expand2(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  // The page doubles but the frame allowance stays at 32 pixels a side: 5100 + 64 = 5164 pixels,
  // or 648 bytes a row.
  const int32_t ds = (2 * kW + 2 * kF + 63) / 64 * 8;
  std::vector<uint64_t> dst(static_cast<size_t>(ds / 8) * (2 * kH + 2 * kF));
  for (auto _ : state) {
    tvk::IpsExpand2(&ctx, dst.data(), ds, page.Bits(), kW + 2 * kF, kH + 2 * kF, 1, page.stride);
    benchmark::DoNotOptimize(dst.data());
  }
}

void Expand2Leptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    PIX* out = pixExpandBinaryPower2(pix, 2);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}

void Skew(benchmark::State& state) {
  SkewedPage s;
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  int32_t angle = 0, confidence = 0;
  for (auto _ : state) {
    tvk::IpsSkewDetect(&ctx, s.page.Bits(), kW + 2 * kF, kH + 2 * kF, s.page.stride, 4, &angle, &confidence,
                       0, 0);
    benchmark::DoNotOptimize(angle);
  }
  // Converts the engine's angle unit to degrees; Leptonica's result is in degrees already.
  state.counters["degrees"] = angle * 180.0 / 16384.0;
}

void SkewLeptonica(benchmark::State& state) {
  SkewedPage s;
  PIX* pix = tvk::bench::ToLeptonica(s.page);
  l_float32 angle = 0, conf = 0;
  for (auto _ : state) {
    pixFindSkew(pix, &angle, &conf);
    benchmark::DoNotOptimize(angle);
  }
  state.counters["degrees"] = angle;
  pixDestroy(&pix);
}

void Deskew(benchmark::State& state) {
  SkewedPage s;
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  BenchPage work = s.page;
  for (auto _ : state) {
    state.PauseTiming();
    // Rotation overwrites its input, so each pass needs the skewed pixels back; otherwise later
    // passes would work on a page already straightened. The copy is made with the timer paused.
    work.store = s.page.store;
    state.ResumeTiming();
    int32_t angle = 0, confidence = 0;
    // Detection is timed along with the rotation because pixDeskew also does both.
    tvk::IpsSkewDetect(&ctx, work.Bits(), kW + 2 * kF, kH + 2 * kF, work.stride, 4, &angle, &confidence, 0,
                       0);
    tvk::IpsDeskewRotate(&ctx, work.Bits(), kW + 2 * kF, kH + 2 * kF, work.stride, angle, 1, 0, 0, 0);
    benchmark::DoNotOptimize(work.Bits());
  }
}

void DeskewLeptonica(benchmark::State& state) {
  SkewedPage s;
  PIX* pix = tvk::bench::ToLeptonica(s.page);
  for (auto _ : state) {
    // The 0 selects Leptonica's default reduction for the angle search.
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
}

// A 200 x 96 layer, the classifiers' shape, with 16-bit inputs.
struct MatVecCase {
  static constexpr int32_t kRows = 200, kColumns = 96;
  // Stored as 64-bit words to give the typed views 8-byte alignment. The sizes work out to 2400
  // words for 19,200 weights, 48 for 96 inputs and 100 for 200 sums, so changed dimensions must
  // still divide evenly.
  std::vector<int64_t> m = std::vector<int64_t>(kRows * kColumns / 8), v = std::vector<int64_t>(kColumns / 2),
                       out = std::vector<int64_t>(kRows / 2);
  MatVecCase() {
    std::mt19937 rng(1);
    for (auto& x : m) x = static_cast<int64_t>(uint64_t{rng()} << 32 | rng());
    // Inputs span -32768 to 32767 but are held in 32 bits. A row's sum stays within 96 * 128 *
    // 32768 = 402,653,184, which fits an int32_t.
    for (int32_t c = 0; c < kColumns; ++c) V()[c] = static_cast<int32_t>(rng() % 65536) - 32768;
  }
  int8_t* M() { return reinterpret_cast<int8_t*>(m.data()); }
  int32_t* V() { return reinterpret_cast<int32_t*>(v.data()); }
  int32_t* Out() { return reinterpret_cast<int32_t*>(out.data()); }
};

void MatVec(benchmark::State& state, bool mmx) {
  MatVecCase c;
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  // Selects the path under test; the fixed seed gives both paths and the plain loop the same
  // numbers.
  tvk::IpsSetMmx(&ctx, mmx);
  for (auto _ : state) {
    tvk::IpsMatVecS8(&ctx, c.M(), c.V(), c.Out(), c.kRows, c.kColumns);
    benchmark::DoNotOptimize(c.Out());
  }
}

void MatVecLoop(benchmark::State& state) {
  MatVecCase c;
  for (auto _ : state) {
    for (int32_t r = 0; r < c.kRows; ++r) {
      int32_t sum = 0;
      // Weights are stored row by row, so row r starts at r * kColumns.
      for (int32_t k = 0; k < c.kColumns; ++k) sum += c.M()[r * c.kColumns + k] * c.V()[k];
      c.Out()[r] = sum;
    }
    benchmark::DoNotOptimize(c.Out());
  }
}

}  // namespace

BENCHMARK_CAPTURE(Reduce, 2, 2)->Name("reduce2/tarvisk");
BENCHMARK_CAPTURE(ReduceLeptonica, 2, 2)->Name("reduce2/leptonica");
BENCHMARK_CAPTURE(Reduce, 4, 4)->Name("reduce4/tarvisk");
BENCHMARK_CAPTURE(ReduceLeptonica, 4, 4)->Name("reduce4/leptonica");
BENCHMARK(Expand2)->Name("expand2/tarvisk");
BENCHMARK(Expand2Leptonica)->Name("expand2/leptonica");
BENCHMARK(Skew)->Name("skew/tarvisk");
BENCHMARK(SkewLeptonica)->Name("skew/leptonica");
BENCHMARK(Deskew)->Name("deskew/tarvisk");
BENCHMARK(DeskewLeptonica)->Name("deskew/leptonica");
BENCHMARK_CAPTURE(MatVec, mmx, true)->Name("matvec/tarvisk_mmx");
BENCHMARK_CAPTURE(MatVec, plain, false)->Name("matvec/tarvisk_plain");
BENCHMARK(MatVecLoop)->Name("matvec/loop");
