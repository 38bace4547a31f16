// Brick erosion and dilation of a 300-dpi page through compiled structuring
// elements: the generated machine code (<case>/tarvisk_generated) and the
// portable plan (<case>/tarvisk_portable), beside the per-cell and Leptonica
// pairs of bench_morph.cpp under the same case names. A brick runs as
// morphology runs a separable element: its anchor row, then its anchor
// column, through a work buffer made once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_ips_page.h"
#include "tvk/ipsmorph.h"

namespace {

using tvk::bench::BenchPage;

// A compiled row or column template of a brick, in either form.
class BrickPass {
 public:
  BrickPass(bool erode, bool generated, int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns) * rows, 1) {
    tvk::IpsContext ctx = Context();
    if (generated) {
      int32_t bound = 0, wordSize = 0, length = 0;
      (erode ? tvk::IpsStrelCodeSizeErode : tvk::IpsStrelCodeSizeDilate)(&ctx, columns, rows, columns / 2,
                                                                         rows / 2, &bound);
      std::vector<uint8_t> buffer(static_cast<size_t>(bound));
      uint8_t* code = buffer.data();
      if ((erode ? tvk::IpsStrelCompileErode : tvk::IpsStrelCompileDilate)(
              &ctx, columns, rows, columns / 2, rows / 2, cells_.data(), &wordSize, &code, &length) == tvk::kIpsOk)
        code_ = tvk::IpsCodeInstall(code, static_cast<size_t>(length));
      routine_ = reinterpret_cast<tvk::IpsStrelRoutine>(code_);
    } else {
      plan_.resize((tvk::IpsStrelPlanBytes(columns, rows) + 7) / 8);
      if ((erode ? tvk::IpsStrelPlanErode : tvk::IpsStrelPlanDilate)(columns, rows, columns / 2, rows / 2,
                                                                     cells_.data(), plan_.data(), plan_.size() * 8) == tvk::kIpsOk)
        routine_ = tvk::IpsStrelPlanBind(reinterpret_cast<const tvk::IpsStrelPlan*>(plan_.data()));
    }
  }
  ~BrickPass() {
    tvk::IpsStrelPlanUnbind(routine_);
    tvk::IpsCodeRelease(code_);
  }
  BrickPass(const BrickPass&) = delete;
  BrickPass& operator=(const BrickPass&) = delete;

  bool ok() const { return routine_ != nullptr; }
  void Run(tvk::IpsContext* ctx, bool erode, BenchPage& dst, BenchPage& src) const {
    const int32_t fw = BenchPage::kWidth + 2 * BenchPage::kFrame, fh = BenchPage::kHeight + 2 * BenchPage::kFrame;
    (erode ? tvk::IpsErode : tvk::IpsDilate)(ctx, dst.Bits(), src.Bits(), routine_, nullptr, fw, fh, src.stride,
                                             dst.stride, 4, 0, columns_, rows_, columns_ / 2, rows_ / 2,
                                             cells_.data());
  }
  static tvk::IpsContext Context() { return tvk::bench::HeapContext(); }

 private:
  int columns_, rows_;
  std::vector<uint8_t> cells_;
  std::vector<uint64_t> plan_;
  void* code_ = nullptr;
  tvk::IpsStrelRoutine routine_ = nullptr;
};

void Compiled(benchmark::State& state, bool erode, bool generated, int w, int h) {
  BenchPage page = tvk::bench::MakeBenchPage();
  BenchPage work, out;
  tvk::IpsContext ctx = BrickPass::Context();
  const BrickPass row(erode, generated, w, 1), column(erode, generated, 1, h);
  if ((w > 1 && !row.ok()) || (h > 1 && !column.ok())) {
    state.SkipWithError("compiling the brick failed");
    return;
  }
  for (auto _ : state) {
    if (h == 1) {
      row.Run(&ctx, erode, out, page);
    } else if (w == 1) {
      column.Run(&ctx, erode, out, page);
    } else {
      row.Run(&ctx, erode, work, page);
      column.Run(&ctx, erode, out, work);
    }
    benchmark::DoNotOptimize(out.Bits());
  }
}

struct Brick {
  const char* name;
  int w, h;
};
constexpr Brick kBricks[] = {{"3x3", 3, 3}, {"5x1", 5, 1}, {"1x5", 1, 5}, {"11x11", 11, 11}};

const bool kRegistered = [] {
  for (const Brick& b : kBricks)
    for (bool erode : {true, false}) {
      const std::string base = std::string(erode ? "erode_brick_" : "dilate_brick_") + b.name;
      benchmark::RegisterBenchmark((base + "/tarvisk_generated").c_str(), Compiled, erode, true, b.w, b.h)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((base + "/tarvisk_portable").c_str(), Compiled, erode, false, b.w, b.h)
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

}  // namespace
