// The page word source on a rendered 300-dpi page of 10-point prose: the
// engine's whole word stream (block cursor, raw lines, the word pipeline,
// line assembly and PageNextWord, every word in reading order) against
// Leptonica's word boxes in text lines on the same bits. Both report the
// words found.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/rendered_page.h"
#include "recog/text_lines.h"
#include "tools/words/stream_mode.h"
#include "tools/words/word_run.h"

namespace tvk::bench {
namespace {

const tvkblocks::Page& StreamPage() {
  static const tvkblocks::Page page = [] {
    const std::string samples[] = {"Rain came early to the valley and stayed until the rivers rose.",
                                   "The ferry waited at the far bank while the children counted boats.",
                                   "By noon the market had sold its bread, its apples and its news."};
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(samples[i % 3]);
    return RenderTextPage(lines, 10, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  }();
  return page;
}

void StreamTarvisk(benchmark::State& state) {
  tvkblocks::Engine engine;
  std::string error;
  if (!tvkwords::LanguageLoad(TVK_BENCH_DATA, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t words = 0;
  for (auto _ : state) {
    const tvkwords::StreamResult run = tvkwords::StreamRun(engine, StreamPage(), {});
    words = 0;
    for (const tvkwords::StreamItem& i : run.items) words += i.status == kPageWord;
    benchmark::DoNotOptimize(words);
  }
  state.counters["words"] = static_cast<double>(words);
}

void StreamLeptonica(benchmark::State& state) { LeptonicaWordBoxes(state, StreamPage()); }

BENCHMARK(StreamTarvisk)->Name("PageWordStream300dpi/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(StreamLeptonica)->Name("PageWordStream300dpi/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvk::bench
