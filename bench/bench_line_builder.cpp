// The line-segment builder on the 300-dpi letter page read through the
// image span supplier (fragments, bands, noise filter, segments and the
// lines handed on, counted) against Leptonica's pixGetWordBoxesInTextlines
// on the same page, which finds the words and groups them into text lines.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_ips_page.h"
#include "bench/bench_prep_page.h"
#include "core/steps/engine_steps.h"
#include "pageprep/rule_segments.h"
#include "recog/line_seg_builder.h"
#include "recog/recog_services.h"
#include "recog/span_suppliers.h"
#include "records/frag_stream.h"
#include "records/span_pool.h"

namespace {

using tvk::bench::BenchPage;

int CountLine(void* argument, const tvk::Fragment*, const tvk::BlockStats*) {
  ++*static_cast<int64_t*>(argument);
  return 0;
}

void LineBuilderTarvisk(benchmark::State& state) {
  tvk::bench::PrepBenchPage page;
  tvk::EngineQuit();
  if (tvk::EngineInit(0, nullptr) != 0) return state.SkipWithError("the engine did not start");
  tvk::FragSetResolution(300, 300);
  if (!tvk::SpanPoolAlloc()) return state.SkipWithError("no span pool");
  int64_t lines = 0;
  tvk::LineReceiverSet(CountLine, &lines);
  for (auto _ : state) {
    tvk::SpanPart part = page.BitmapPart();
    tvk::FragSourceSelect(&part, nullptr, nullptr);
    tvk::LineSegPageInit();
    tvk::LineSegBucketsFree();
    lines = 0;
    for (int i = 0; i < 100000 && tvk::LineSegNextLine(&part) != -6; ++i) {
    }
    // The page's end: the builder's state, the held boxes, the rules found
    // and the pieces that the rule test set aside.
    tvk::LineSegBucketsFree();
    tvk::FragHeldListFree();
    tvk::RuleSegmentsFree();
    tvk::LineFreeAll();
  }
  state.counters["lines"] = static_cast<double>(lines);
  tvk::LineReceiverSet(nullptr, nullptr);
  tvk::SpanPoolFree();
  tvk::EngineQuit();
}

void LineBuilderLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  l_int32 lines = 0;
  for (auto _ : state) {
    BOXA* words = nullptr;
    NUMA* lineOf = nullptr;
    pixGetWordBoxesInTextlines(pix, 4, 4, 500, 500, &words, &lineOf);
    l_int32 last = -1;
    for (l_int32 i = 0; lineOf && i < numaGetCount(lineOf); ++i) {
      l_int32 v = 0;
      numaGetIValue(lineOf, i, &v);
      last = std::max(last, v);
    }
    lines = last + 1;
    boxaDestroy(&words);
    numaDestroy(&lineOf);
  }
  state.counters["lines"] = lines;
  pixDestroy(&pix);
}

}  // namespace

BENCHMARK(LineBuilderTarvisk)->Name("line_builder_page/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(LineBuilderLeptonica)->Name("line_builder_page/leptonica")->Unit(benchmark::kMillisecond);
