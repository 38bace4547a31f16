// The page layout pass on composed 300-dpi letter pages: four columns with
// a headline, a running header and a footer, and the same with a table of
// ten rows and six columns under the headline (a zone per cell): every zone
// of automatic zoning measured on the page, then the analyser's basic and
// scored runs over them (neighbour sets, headers and footers, bands,
// reading order) and the column run after them.
// Reference in the same run: Leptonica's 8-connected component boxes of
// the same page.
#include <benchmark/benchmark.h>

#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/prose_paragraphs.h"
#include "layout/lay_analyzer.h"
#include "pageprep/auto_zone.h"
#include "pageprep/zone_text_measure.h"
#include "tools/pagegen/page_compose.h"

namespace {

constexpr int32_t kDpi = 300;
constexpr char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

struct ComposedPage {
  tvkpagegen::Bitmap bits;
  std::vector<tvk::ZoneBox> zones;
};

ComposedPage Compose(bool table) {
  ComposedPage p;
  tvkpagegen::PageLayout layout;
  layout.dpi = kDpi;
  layout.width = 2550, layout.rows = 3300, layout.margin = 300, layout.gutter = 75;
  layout.columns = 4;
  layout.points = 9;
  layout.fontFile = kFont;
  tvkpagegen::PageParts parts;
  parts.header = "Weekly Bulletin";
  parts.pageNumber = 4;
  parts.headline = "The Ferry Timetable Changes for the Winter";
  parts.footer = "Island Press";
  if (table) parts.tableRows = 10, parts.tableColumns = 6, parts.tableRules = true;
  tvkpagegen::Greymap grey;
  std::vector<std::string> truth;
  std::vector<tvkpagegen::PartZone> zones;
  std::string error;
  if (!tvkpagegen::ComposePage(layout, parts, tvk::bench::ProseParagraphs(), false, p.bits, grey, truth,
                               zones, error))
    std::fprintf(stderr, "bench_layout_pass: %s\n", error.c_str());
  p.zones =
      tvk::AutoZoneBoxes(p.bits.bits.data(), p.bits.width, p.bits.rows, p.bits.BytesPerRow(), kDpi, kDpi);
  return p;
}

const ComposedPage& Page(bool table) {
  static const ComposedPage columns = Compose(false), withTable = Compose(true);
  return table ? withTable : columns;
}

int32_t Decimm(int32_t pixels) { return (pixels * 254 + kDpi / 2) / kDpi; }

void LayoutPassTarvisk(benchmark::State& state) {
  const ComposedPage& page = Page(state.range(0) != 0);
  tvk::PrepPageImage image{};
  image.bits = const_cast<uint8_t*>(page.bits.bits.data());
  image.width = page.bits.width, image.rows = page.bits.rows, image.bytesPerRow = page.bits.BytesPerRow();
  image.xResolution = image.yResolution = kDpi;
  for (auto _ : state) {
    tvk::LayAnalyzer analyser(Decimm(page.bits.width), Decimm(page.bits.rows), nullptr);
    int32_t id = 1;
    for (const tvk::ZoneBox& z : page.zones) {
      tvk::ZoneTextMeasures m{};
      if (!tvk::ZoneTextMeasure(image, z.left, z.top, z.right, z.bottom, &m)) continue;
      auto* t = new tvk::LayTextElement;
      t->Init(id++, &analyser.Store(), Decimm(z.top), Decimm(z.left), Decimm(z.bottom), Decimm(z.right), 0, 0,
              0, static_cast<int16_t>(Decimm(m.lineHeight)), m.lines, 0, false, false);
      analyser.AddText(t);
    }
    analyser.SetOptionsAndRun(0, 0, 1, 0, 0, 0);
    analyser.RunMain(1, 0, 0, 0, 0, 1, 0);
    analyser.RunColumns(1, 0, 0, 0, 0, 1, 0);
    benchmark::DoNotOptimize(analyser.Store().ResultCount());
  }
  state.counters["zones"] = static_cast<double>(page.zones.size());
}

void LayoutPassLeptonica(benchmark::State& state) {
  const ComposedPage& page = Page(state.range(0) != 0);
  PIX* pix = pixCreate(page.bits.width, page.bits.rows, 1);
  for (int32_t y = 0; y < page.bits.rows; ++y)
    for (int32_t x = 0; x < page.bits.width; ++x)
      if (page.bits.bits[static_cast<size_t>(y) * page.bits.BytesPerRow() + x / 8] & (0x80u >> (x % 8)))
        pixSetPixel(pix, x, y, 1);
  for (auto _ : state) {
    BOXA* boxes = pixConnCompBB(pix, 8);
    boxaDestroy(&boxes);
  }
  pixDestroy(&pix);
}

// Argument 0: the column page; 1: the page with the table.
BENCHMARK(LayoutPassTarvisk)->Name("layout_pass/tarvisk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutPassLeptonica)
    ->Name("layout_pass/leptonica_components")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
