// Text-line finding on a rendered 300-dpi letter page of 10-point text:
// the engine's block road (page declaration, component labelling, gap
// finder, block statistics and the cursor's fragment chains) against
// Leptonica's word and text-line boxes (pixGetWordBoxesInTextlines). Both
// must find every printed line.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/rendered_page.h"
#include "tools/blocks/block_run.h"

namespace tvk::bench {
namespace {

constexpr int kLines = 48;

const tvkblocks::Page& TextPage() {
  static const tvkblocks::Page page = [] {
    const std::string samples[] = {"The quick brown fox jumps over the lazy dog, again and again.",
                                   "Pack my box with five dozen liquor jugs; is it quite heavy?",
                                   "Sphinx of black quartz, judge my vow: yes, indeed it is so."};
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(samples[i % 3]);
    return RenderTextPage(lines, 10, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  }();
  return page;
}

void TextLinesTarvisk(benchmark::State& state) {
  if (EngineTextLines(state, TextPage()) != kLines) state.SkipWithError("not one block per line");
}

void TextLinesLeptonica(benchmark::State& state) { LeptonicaTextLines(state, TextPage()); }

BENCHMARK(TextLinesTarvisk)->Name("TextLines300dpi/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(TextLinesLeptonica)->Name("TextLines300dpi/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvk::bench
