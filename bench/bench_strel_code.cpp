// Erosion and dilation of a 300-dpi page through compiled structuring
// elements. Bricks: the generated machine code, wide and word-column forms as
// morphology holds them (<case>/tarvisk_generated), and the portable plan
// (<case>/tarvisk_portable), beside the per-cell and Leptonica pairs of
// bench_morph.cpp under the same case names; a brick runs as morphology runs
// a separable element, its anchor row, then its anchor column, through a
// work buffer made once. Predefined elements: the whole template by its
// generated codes against the per-cell path (<case>/tarvisk).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bare_memory.h"
#include "bench/bench_ips_page.h"
#include "core/arena.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "raster/strel.h"
#include "tvk/ipsmorph.h"

namespace {

using tvk::bench::BenchPage;

// A compiled row or column template of a brick, in either form.
class BrickPass {
 public:
  // All cells are set, and the anchor is the integer half of each side: 5x1 anchors at (2, 0),
  // 11x1 at (5, 0). Run passes the same halves, so the two must change together.
  BrickPass(bool erode, bool generated, int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns) * rows, 1) {
    tvk::IpsContext ctx = Context();
    if (generated) {
      int32_t bound = 0, wordSize = 0, length = 0;
      (erode ? tvk::IpsStrelCodeSizeErode : tvk::IpsStrelCodeSizeDilate)(&ctx, columns, rows, columns / 2,
                                                                         rows / 2, &bound);
      std::vector<uint8_t> buffer(static_cast<size_t>(bound));
      // The compiler takes this pointer by address, so the install below reads from code instead
      // of from buffer.data().
      uint8_t* code = buffer.data();
      if ((erode ? tvk::IpsStrelCompileErode : tvk::IpsStrelCompileDilate)(&ctx, columns, rows, columns / 2,
                                                                           rows / 2, cells_.data(), &wordSize,
                                                                           &code, &length) == tvk::kIpsOk)
        code_ = tvk::IpsCodeInstall(code, static_cast<size_t>(length));
      // Stays null when nothing was installed, which is how ok() learns of the failure.
      routine_ = reinterpret_cast<tvk::IpsStrelRoutine>(code_);
      const int32_t wideBound = tvk::IpsStrelWideCodeSize(columns, rows);
      std::vector<uint8_t> wide(static_cast<size_t>(wideBound));
      if ((erode ? tvk::IpsStrelCompileWideErode : tvk::IpsStrelCompileWideDilate)(
              &ctx, columns, rows, columns / 2, rows / 2, cells_.data(), wide.data(), wideBound, &length) ==
          tvk::kIpsOk)
        wide_ = tvk::IpsCodeInstall(wide.data(), static_cast<size_t>(length));
      // The generated case counts as compiled only with both forms. Clearing routine_ makes ok()
      // false, while code_ keeps its pointer so that the destructor still releases it.
      if (!wide_) routine_ = nullptr;
    } else {
      // Rounds the byte count up to whole 64-bit words: 20 bytes give 27 / 8 = 3 words, or 24
      // bytes. The word storage also gives the plan 8-byte alignment for the cast below.
      plan_.resize((tvk::IpsStrelPlanBytes(columns, rows) + 7) / 8);
      if ((erode ? tvk::IpsStrelPlanErode : tvk::IpsStrelPlanDilate)(columns, rows, columns / 2, rows / 2,
                                                                     cells_.data(), plan_.data(),
                                                                     plan_.size() * 8) == tvk::kIpsOk)
        routine_ = tvk::IpsStrelPlanBind(reinterpret_cast<const tvk::IpsStrelPlan*>(plan_.data()));
    }
  }
  ~BrickPass() {
    tvk::IpsStrelPlanUnbind(routine_);
    tvk::IpsCodeRelease(code_);
    tvk::IpsCodeRelease(wide_);
  }
  // A copy would hold the same code_ and wide_, and both destructors would release them.
  BrickPass(const BrickPass&) = delete;
  BrickPass& operator=(const BrickPass&) = delete;

  bool ok() const { return routine_ != nullptr; }
  // erode must be the value given to the constructor, because routine_ and wide_ were compiled for
  // that operation. Width and height include the frame on both sides. Without a wide form, as in
  // the portable case, the wide step is 0.
  void Run(tvk::IpsContext* ctx, bool erode, BenchPage& dst, BenchPage& src) const {
    const int32_t fw = BenchPage::kWidth + 2 * BenchPage::kFrame,
                  fh = BenchPage::kHeight + 2 * BenchPage::kFrame;
    (erode ? tvk::IpsErode : tvk::IpsDilate)(ctx, dst.Bits(), src.Bits(), routine_, wide_, fw, fh, src.stride,
                                             dst.stride, 4, wide_ ? tvk::kIpsWideStep : 0, columns_, rows_,
                                             columns_ / 2, rows_ / 2, cells_.data());
  }
  static tvk::IpsContext Context() { return tvk::bench::HeapContext(); }

 private:
  int columns_, rows_;
  std::vector<uint8_t> cells_;
  // Filled only in the portable case; routine_ is bound to the plan stored here.
  std::vector<uint64_t> plan_;
  // Owned installed code, null in the portable case; routine_ is the same address as a callable
  // type.
  void* code_ = nullptr;
  void* wide_ = nullptr;  // the wide form, which the kernel runs on the page
  tvk::IpsStrelRoutine routine_ = nullptr;
};

// Times one brick as one or two passes. Pages, context and compiled templates are made before the
// loop, so their cost is not measured.
void Compiled(benchmark::State& state, bool erode, bool generated, int w, int h) {
  BenchPage page = tvk::bench::MakeBenchPage();
  BenchPage work, out;
  tvk::IpsContext ctx = BrickPass::Context();
  const BrickPass row(erode, generated, w, 1), column(erode, generated, 1, h);
  // Only a pass that will run has to compile: for 5x1 the 1x1 column is never used, so its result
  // is ignored.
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
      // The column pass reads what the row pass wrote to work, so the order is fixed. For 11x11
      // this takes 11 + 11 = 22 template cells instead of 121.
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
// 5x1 exercises the row pass alone and 1x5 the column pass alone; the square bricks run both
// through the work buffer.
constexpr Brick kBricks[] = {{"3x3", 3, 3}, {"5x1", 5, 1}, {"1x5", 1, 5}, {"11x11", 11, 11}};

// The predefined elements, built with the memory manager they live in when
// a benchmark of them runs.
struct PredefinedSets {
  PredefinedSets() {
    tvk::bench::BareMemoryStart(64 << 20, 51200);
    tvk::ArenaInit();
    tvk::PPCreatePools();
    tvk::StrelCodeAllocatorInit();
    tvk::StrelInit();
    tvk::StrelBuildAll();
  }
  ~PredefinedSets() { tvk::StrelQuit(); }
  PredefinedSets(const PredefinedSets&) = delete;
  PredefinedSets& operator=(const PredefinedSets&) = delete;

  // Resolves a name by its prefix: "line21" gives StrelGetLine(21), "std11" gives StrelGetStd(11),
  // and others such as "oval4x3" are looked up whole. Digits must follow "line" or "std", since
  // std::stoi throws without them.
  tvk::Strel* Get(const std::string& name) const {
    if (name.rfind("line", 0) == 0) return tvk::StrelGetLine(std::stoi(name.substr(4)));
    if (name.rfind("std", 0) == 0) return tvk::StrelGetStd(std::stoi(name.substr(3)));
    return tvk::StrelGetNamed(name.c_str());
  }
};

// A predefined element's whole template by its compiled codes as morphology
// holds them (generated) or cell by cell (per_cell, the <case>/tarvisk of
// the pair).
void Element(benchmark::State& state, const std::string& name, bool erode, bool generated) {
  // Declared first so that it is destroyed last: s and its code pointers are used until the loop
  // ends, and the destructor calls StrelQuit.
  const PredefinedSets sets;
  tvk::Strel* s = sets.Get(name);
  // The null test comes first, so a missing element never reaches the compiler. The per-cell case
  // skips compilation altogether.
  if (!s || (generated && (erode ? tvk::StrelCompileErode(s) : tvk::StrelCompileDilate(s)) == 0)) {
    state.SkipWithError("no element or no code");
    return;
  }
  // Flattened row by row, so cell (r, c) lands at r * columns + c.
  std::vector<uint8_t> cells;
  for (int r = 0; r < s->rows; ++r)
    for (int c = 0; c < s->columns; ++c) cells.push_back(static_cast<uint8_t>(s->cells[r][c]));
  // A null routine together with a null wide form leaves the kernel only the cells to work from,
  // which is the per-cell case.
  const auto code =
      reinterpret_cast<tvk::IpsStrelRoutine>(generated ? (erode ? s->erodeCode : s->dilateCode) : nullptr);
  const void* wide = generated ? (erode ? s->erodeCode64 : s->dilateCode64) : nullptr;
  BenchPage page = tvk::bench::MakeBenchPage();
  BenchPage out;
  tvk::IpsContext ctx = tvk::bench::HeapContext();
  const int32_t fw = BenchPage::kWidth + 2 * BenchPage::kFrame,
                fh = BenchPage::kHeight + 2 * BenchPage::kFrame;
  // One call applies the whole template with the element's own anchor; unlike a brick, it is not
  // split into a row and a column.
  for (auto _ : state) {
    (erode ? tvk::IpsErode : tvk::IpsDilate)(&ctx, out.Bits(), page.Bits(), code, wide, fw, fh, page.stride,
                                             out.stride, 4, wide ? tvk::kIpsWideStep : 0, s->columns, s->rows,
                                             s->anchorX, s->anchorY, cells.data());
    benchmark::DoNotOptimize(out.Bits());
  }
}

// Each name must be one that PredefinedSets::Get resolves; otherwise its benchmark is reported as
// skipped with an error.
constexpr const char* kElements[] = {
    "plus", "round4", "round6", "oval4x3", "oval3x4", "diag-up", "diag-down", "std0",   "std1",  "std2",
    "std3", "std4",   "std5",   "std8",    "std11",   "line3",   "line9",     "line21", "line39"};

// The initializer runs during static initialization, so the cases are registered before main
// starts. 19 names, two operations and two forms make 76 benchmarks, such as
// "erode_strel_plus/tarvisk_generated".
const bool kElementsRegistered = [] {
  for (const char* name : kElements)
    for (bool erode : {true, false}) {
      const std::string base = std::string(erode ? "erode_strel_" : "dilate_strel_") + name;
      benchmark::RegisterBenchmark((base + "/tarvisk_generated").c_str(), Element, name, erode, true)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((base + "/tarvisk").c_str(), Element, name, erode, false)
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

// Registers 4 bricks x 2 operations x 2 forms = 16 benchmarks in the same way. The value itself
// carries nothing; it exists so that the lambda runs.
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
