// Text-line finding on a 300-dpi page of two columns whose lines do not line
// up (10-point text beside 12-point text, no zones), where the strip
// analyser splits the region into line blocks: the engine's block road
// against Leptonica's word and text-line boxes on the same bits.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <string>
#include <vector>

#include "bench/rendered_page.h"
#include "tools/blocks/block_run.h"

namespace tvk::bench {
namespace {

constexpr int kLinesPerColumn = 40;
constexpr int32_t kRightColumnShift = 1100;  // columns the second column moves right

const tvkblocks::Page& MisalignedPage() {
  static const tvkblocks::Page page = [] {
    const std::string samples[] = {"The quick brown fox jumps over", "the lazy dog, again and again.",
                                   "Pack my box with five dozen", "liquor jugs; is it quite heavy?"};
    std::vector<std::string> lines;
    for (int i = 0; i < kLinesPerColumn; ++i) lines.push_back(samples[i % 4]);
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    tvkblocks::Page left = RenderTextPage(lines, 10, font);
    const tvkblocks::Page right =
        RenderTextPage(std::vector<std::string>(lines.begin(), lines.begin() + 32), 12, font);
    if (left.bits.empty() || right.bits.size() != left.bits.size()) return tvkblocks::Page{};
    const int32_t rowBytes = (left.width + 7) / 8;
    for (int32_t y = 0; y < left.rows; ++y)
      for (int32_t x = 0; x + kRightColumnShift < left.width; ++x)
        if (right.bits[static_cast<size_t>(y) * rowBytes + x / 8] & (0x80 >> (x & 7))) {
          const int32_t px = x + kRightColumnShift;
          left.bits[static_cast<size_t>(y) * rowBytes + px / 8] |= static_cast<uint8_t>(0x80 >> (px & 7));
        }
    return left;
  }();
  return page;
}

void MisalignedTarvisk(benchmark::State& state) {
  if (MisalignedPage().bits.empty()) state.SkipWithError("no page");
  EngineTextLines(state, MisalignedPage());
}

void MisalignedLeptonica(benchmark::State& state) { LeptonicaTextLines(state, MisalignedPage()); }

BENCHMARK(MisalignedTarvisk)->Name("MisalignedColumns300dpi/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(MisalignedLeptonica)->Name("MisalignedColumns300dpi/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvk::bench
