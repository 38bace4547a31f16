// Pages for the page-road benchmarks: text lines rendered at 300 dpi by the
// project's page renderer, as the engine's page record and as a Leptonica
// image of the same bits.
#pragma once

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/blocks/block_run.h"
#include "tools/pagegen/page_renderer.h"

namespace tvk::bench {

// The lines set in the font at that size on a letter page; an empty page
// when the font cannot be used.
inline tvkblocks::Page RenderTextPage(const std::vector<std::string>& lines, double points,
                                      const std::string& fontFile) {
  tvkpagegen::PageLayout layout;
  layout.points = points;
  layout.fontFile = fontFile;
  tvkpagegen::Bitmap bitmap;
  std::string error;
  tvkblocks::Page out;
  if (!tvkpagegen::RenderPage(layout, lines, bitmap, error)) return out;
  out.width = bitmap.width, out.rows = bitmap.rows, out.bits = bitmap.bits;
  return out;
}

// The page as a 1-bit Leptonica image at 300 dpi; the caller destroys it.
inline PIX* PageToPix(const tvkblocks::Page& page) {
  PIX* pix = pixCreate(page.width, page.rows, 1);
  const int32_t rowBytes = (page.width + 7) / 8;
  for (int32_t y = 0; y < page.rows; ++y) {
    auto* line = reinterpret_cast<uint8_t*>(pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix));
    std::memcpy(line, page.bits.data() + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(rowBytes));
  }
  pixEndianByteSwap(pix);
  pixSetResolution(pix, 300, 300);
  return pix;
}

// The reference of the word pairs: Leptonica's word boxes in text lines
// (pixGetWordBoxesInTextlines, which reads nothing) on the page, timed by
// the state; the words found go to its "words" counter.
inline void LeptonicaWordBoxes(benchmark::State& state, const tvkblocks::Page& page) {
  PIX* pix = PageToPix(page);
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

// The engine's block road on the page, timed by the state; the lines the
// cursor handed over go to its "lines" counter and are returned.
inline size_t EngineTextLines(benchmark::State& state, const tvkblocks::Page& page) {
  tvkblocks::Engine engine;
  size_t lines = 0;
  for (auto _ : state) {
    const tvkblocks::RunResult run = engine.Run(page, {});
    lines = run.lines.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  return lines;
}

// The reference of the text-line pairs: Leptonica's word boxes in text
// lines on the page, timed by the state; the lines found go to its "lines"
// counter.
inline void LeptonicaTextLines(benchmark::State& state, const tvkblocks::Page& page) {
  PIX* pix = PageToPix(page);
  size_t lines = 0;
  for (auto _ : state) {
    BOXA* words = nullptr;
    NUMA* lineOfWord = nullptr;
    pixGetWordBoxesInTextlines(pix, 10, 10, 500, 100, &words, &lineOfWord);
    lines = 0;
    for (int i = 0; lineOfWord && i < numaGetCount(lineOfWord); ++i) {
      l_int32 v = 0;
      numaGetIValue(lineOfWord, i, &v);
      lines = std::max(lines, static_cast<size_t>(v) + 1);
    }
    boxaDestroy(&words);
    numaDestroy(&lineOfWord);
  }
  pixDestroy(&pix);
  state.counters["lines"] = static_cast<double>(lines);
}

}  // namespace tvk::bench
