// Word finding on a rendered 300-dpi page of 10-point prose: the engine's
// word road (block cursor, raw lines cut at word spaces, mode-0 chunking,
// and scoring, which runs the template classifier on every chunk) against
// Leptonica's word boxes in text lines (pixGetWordBoxesInTextlines, which
// reads nothing) on the same bits. Both report the words found.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/rendered_page.h"
#include "tools/words/word_run.h"

namespace tvk::bench {
namespace {

constexpr int kLines = 40;

const tvkblocks::Page& ProsePage() {
  static const tvkblocks::Page page = [] {
    const std::string samples[] = {"A good loaf needs only four things: flour, water, salt and time.",
                                   "The baker on the corner starts his ovens long before the sun.",
                                   "Every morning the queue reaches the end of the narrow street."};
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(samples[i % 3]);
    return RenderTextPage(lines, 10, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  }();
  return page;
}

void WordsTarvisk(benchmark::State& state) {
  tvkblocks::Engine engine;
  std::string error;
  if (!tvkwords::LanguageLoad(TVK_BENCH_DATA, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t words = 0;
  for (auto _ : state) {
    const tvkwords::WordsResult run = tvkwords::WordsRun(engine, ProsePage(), {});
    words = 0;
    for (const tvkwords::LineRecord& line : run.lines) words += line.words.size();
    benchmark::DoNotOptimize(words);
  }
  state.counters["words"] = static_cast<double>(words);
}

void WordsLeptonica(benchmark::State& state) { LeptonicaWordBoxes(state, ProsePage()); }

BENCHMARK(WordsTarvisk)->Name("Words300dpi/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(WordsLeptonica)->Name("Words300dpi/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvk::bench
