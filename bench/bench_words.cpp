// Word finding on a rendered 300-dpi page of 10-point prose: the engine's
// word road (block cursor, raw lines cut at word spaces, mode-0 chunking and
// scoring of every chunk) against Leptonica's word boxes in text lines
// (pixGetWordBoxesInTextlines) on the same bits. Both report the words found.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/pagegen/page_renderer.h"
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
    tvkpagegen::PageLayout layout;
    layout.points = 10;
    layout.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    tvkpagegen::Bitmap bitmap;
    std::string error;
    tvkblocks::Page out;
    if (!tvkpagegen::RenderPage(layout, lines, bitmap, error)) return out;
    out.width = bitmap.width, out.rows = bitmap.rows, out.bits = bitmap.bits;
    return out;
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

void WordsLeptonica(benchmark::State& state) {
  const tvkblocks::Page& page = ProsePage();
  PIX* pix = pixCreate(page.width, page.rows, 1);
  const int32_t rowBytes = (page.width + 7) / 8;
  for (int32_t y = 0; y < page.rows; ++y)
    std::memcpy(pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix),
                page.bits.data() + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(rowBytes));
  pixEndianByteSwap(pix);
  pixSetResolution(pix, 300, 300);
  int words = 0;
  for (auto _ : state) {
    BOXA* boxes = nullptr;
    pixGetWordBoxesInTextlines(pix, 10, 10, 500, 100, &boxes, nullptr);
    words = boxes ? boxaGetCount(boxes) : 0;
    boxaDestroy(&boxes);
  }
  pixDestroy(&pix);
  state.counters["words"] = words;
}

BENCHMARK(WordsTarvisk)->Name("Words300dpi/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(WordsLeptonica)->Name("Words300dpi/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvk::bench
