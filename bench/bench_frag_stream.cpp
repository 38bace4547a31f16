// The fragment stream on the 300-dpi letter page read through the image
// span supplier (every black run of the page labelled, 4-connected, the
// fragments' box widths summed) against Leptonica's pixConnComp of the same
// page, 4-connected, with the same sums.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_ips_page.h"
#include "bench/bench_prep_page.h"
#include "core/steps/engine_steps.h"
#include "recog/span_suppliers.h"
#include "records/frag_stream.h"
#include "records/span_pool.h"

namespace {

using tvk::bench::BenchPage;

void FragStreamTarvisk(benchmark::State& state) {
  tvk::bench::PrepBenchPage page;
  // An engine left running by an earlier benchmark is stopped before this one starts its own.
  tvk::EngineQuit();
  if (tvk::EngineInit(0, nullptr) != 0) return state.SkipWithError("the engine did not start");
  tvk::FragSetResolution(300, 300);
  if (!tvk::SpanPoolAlloc()) return state.SkipWithError("no span pool");
  int64_t fragments = 0;
  uint64_t sum = 0;
  for (auto _ : state) {
    tvk::SpanPart part = page.BitmapPart();
    tvk::FragSourceSelect(&part, nullptr, nullptr);
    tvk::FragStream stream{};
    tvk::FragStreamInit(&stream, 0);
    // Reset on each pass, so the counter reports one page's fragments and not the total over all
    // iterations.
    fragments = 0, sum = 0;
    tvk::Fragment* f = nullptr;
    while (tvk::FragStreamNext(&f, &stream, tvk::SpanSupplierChosen(), &part) == 0) {
      // Both box edges are inclusive, hence the + 1: a box from column 10 to 12 adds 3, as
      // Leptonica's w does.
      sum += static_cast<uint64_t>(f->box.right - f->box.left + 1);
      ++fragments;
      // The caller releases each fragment, after its box has been read; this cost is part of the
      // timing.
      tvk::FragmentFree(f);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["fragments"] = static_cast<double>(fragments);
  // Teardown reverses the set-up: the pool was allocated under the running engine, so it goes
  // first.
  tvk::SpanPoolFree();
  tvk::EngineQuit();
}

void FragStreamLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  l_int32 n = 0;
  for (auto _ : state) {
    // With a null second argument Leptonica returns only the boxes and builds no image per
    // component.
    BOXA* boxa = pixConnComp(pix, nullptr, 4);
    n = boxaGetCount(boxa);
    uint64_t sum = 0;
    for (l_int32 i = 0; i < n; ++i) {
      l_int32 x, y, w, h;
      boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
      sum += static_cast<uint64_t>(w);
    }
    benchmark::DoNotOptimize(sum);
    boxaDestroy(&boxa);
  }
  // Same counter name as the engine's benchmark, so the two counts can be compared in the report.
  state.counters["fragments"] = n;
  pixDestroy(&pix);
}

}  // namespace

BENCHMARK(FragStreamTarvisk)->Name("frag_stream_page/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(FragStreamLeptonica)->Name("frag_stream_page/leptonica")->Unit(benchmark::kMillisecond);
