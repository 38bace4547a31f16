// Page-preparation services on the 300-dpi letter page, each against a
// reference in the same run: component statistics (the whole page labelled,
// 8-connected) against Leptonica's pixConnComp with the same box sums; the
// region texture (two hit-or-miss erosions, a third of their union, pixel
// counts) against the same erosions with Leptonica's pixHMT; the strip
// reader taking every run of a whole-page zone as row spans against a copy
// of the page with memcpy; the zone-image reader filling the rows of a
// whole-page zone in strips of 64 rows against the same copy with memcpy; the mask XOR of a coarse mask (a
// quarter of the page, at the label map's twice level) against Leptonica's expansion and XOR; the height
// doubling of half the page against Leptonica's replicating expansion; a zone outline filled into the label
// map against Leptonica's pixFillPolygon of the same outline at the same scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_ips_page.h"
#include "bench/bench_prep_page.h"
#include "core/regions.h"
#include "core/steps/engine_steps.h"
#include "core/strip_iter.h"
#include "pageprep/cc_stats.h"
#include "pageprep/page_image_ops.h"
#include "pageprep/pixmap_fill_polygon.h"
#include "pageprep/region_image_stats.h"
#include "pageprep/region_img_reader.h"
#include "pageprep/strip_reader.h"
#include "records/span_pool.h"

namespace {

using tvk::bench::BenchPage;

// The page under a started engine with one whole-page user zone.
struct ChassisPage : tvk::bench::PrepBenchPage {
  int zone = 0;
  bool Start() {
    tvk::EngineQuit();
    if (tvk::EngineInit(0, nullptr) != 0) return false;
    tvk::PageFrameSet(BenchPage::kWidth, BenchPage::kHeight);
    const tvk::RectI16 r{0, 0, BenchPage::kWidth - 1, BenchPage::kHeight - 1};
    tvk::PointI16 corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    tvk::PointList outline{2, r, corners};
    const tvk::PropRecord requests[4] = {{tvk::kRpKind, tvk::kRegionKindUserZone, 0, nullptr},
                                         {tvk::kRpOrder, 1, 0, nullptr},
                                         {tvk::kRpHostZoneIndex, 1, 0, nullptr},
                                         {tvk::kRpShapeKind, 2, 0, nullptr}};
    zone = tvk::RegionPropsSet(tvk::kRegionNew, 4, requests, &outline);
    return zone > 0;
  }
  ~ChassisPage() { tvk::EngineQuit(); }
};

void CcStatsTarvisk(benchmark::State& state) {
  ChassisPage page;
  if (!page.Start()) return state.SkipWithError("the engine did not start");
  uint64_t width = 0;
  for (auto _ : state) {
    tvk::CcStats* s = tvk::CcStatsCreateWithLimits(page.store.data(), page.stride, 0, 32, BenchPage::kWidth,
                                                   BenchPage::kHeight, nullptr, nullptr, 1);
    tvk::CcStatsCompute(s);
    width = tvk::CcStatsGet(s, tvk::kCcSums)->width;
    state.counters["components"] = tvk::CcStatsCount(s);
    tvk::CcStatsFree(s);
  }
  benchmark::DoNotOptimize(width);
}

void CcStatsLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    BOXA* boxa = pixConnComp(pix, nullptr, 8);
    const l_int32 n = boxaGetCount(boxa);
    uint64_t sum = 0, widest = 0;
    for (l_int32 i = 0; i < n; ++i) {
      l_int32 x, y, w, h;
      boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
      sum += static_cast<uint64_t>(w), widest = std::max<uint64_t>(widest, w);
    }
    benchmark::DoNotOptimize(sum / std::max(n, 1) + widest);
    boxaDestroy(&boxa);
  }
  pixDestroy(&pix);
}

void TextureTarvisk(benchmark::State& state) {
  ChassisPage page;
  if (!page.Start()) return state.SkipWithError("the engine did not start");
  int32_t d = 0, e = 0, f = 0;
  for (auto _ : state)
    if (tvk::RegionImageStatsUpdate(page.image, page.zone, &d, &e, &f) != 0)
      state.SkipWithError("no texture");
  state.counters["e3"] = f;
}

void TextureLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  // The 300-dpi pair of the second element set: a 3 x 3 and a 1 x 2
  // hit-or-miss template, then a 2 x 2 one on their union.
  SEL* a = selCreateFromString("xxx C  o ", 3, 3, "first");
  SEL* b = selCreateFromString("xO", 2, 1, "second");
  SEL* c = selCreateFromString(" ooX", 2, 2, "third");
  for (auto _ : state) {
    PIX* e1 = pixHMT(nullptr, pix, a);
    PIX* e2 = pixHMT(nullptr, pix, b);
    PIX* both = pixOr(nullptr, e1, e2);
    PIX* e3 = pixHMT(nullptr, both, c);
    l_int32 n1, n2, n3;
    pixCountPixels(e1, &n1, nullptr), pixCountPixels(e2, &n2, nullptr), pixCountPixels(e3, &n3, nullptr);
    benchmark::DoNotOptimize(n1 + n2 + n3);
    for (PIX* p : {e1, e2, both, e3}) pixDestroy(&p);
  }
  for (SEL* s : {a, b, c}) selDestroy(&s);
  pixDestroy(&pix);
}

void StripTarvisk(benchmark::State& state) {
  ChassisPage page;
  if (!page.Start()) return state.SkipWithError("the engine did not start");
  if (!tvk::SpanPoolAlloc()) return state.SkipWithError("no span pool");
  int64_t runs = 0;
  for (auto _ : state) {
    tvk::StripIter iterator{};
    tvk::StripIterRegion(&iterator, page.zone);
    tvk::StripReadStart(&page.image, &iterator);
    tvk::RowSpan* span = nullptr;
    int zone = 0;
    runs = 0;
    while (tvk::StripReadNext(&span, &zone) == 0) {
      tvk::RowSpanRelease(span);
      ++runs;
    }
  }
  state.counters["runs"] = static_cast<double>(runs);
  tvk::SpanPoolFree();
}

void StripMemcpy(benchmark::State& state) {
  const int32_t stride = (BenchPage::kWidth + 31) / 32 * 4;
  const std::vector<uint8_t> page = tvk::bench::MakeByteOrderPage(stride);
  std::vector<uint8_t> copy(page.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), page.data(), page.size());
    benchmark::DoNotOptimize(copy.data());
  }
}

void ZoneImageTarvisk(benchmark::State& state) {
  ChassisPage page;
  if (!page.Start()) return state.SkipWithError("the engine did not start");
  tvk::PagePrepPageStart(page.image);
  if (tvk::ZoneImgReaderAttach(page.zone) != 0) return state.SkipWithError("no zone-image reader");
  tvk::ZoneImgReader* reader = tvk::RegionImgReaderGet(page.zone);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (reader->fillRow = 0; reader->fillRow < reader->srcHeight;) {
      reader->fillRows = reader->rowsPerStrip;
      tvk::ZoneImgReaderFill(reader);
      bytes += reader->stripEnd - reader->stripStart;
      benchmark::DoNotOptimize(reader->stripStart);
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// A mask at a quarter of the page's resolution: the page's ink grown to
// cells of 4 x 4 pixels, every other one.
std::vector<uint8_t> QuarterMask(int32_t* width, int32_t* height) {
  *width = BenchPage::kWidth / 4, *height = BenchPage::kHeight / 4;
  std::vector<uint8_t> cells(static_cast<size_t>(*width) * *height, 0);
  for (int32_t y = 0; y < *height; ++y)
    for (int32_t x = 0; x < *width; ++x)
      cells[static_cast<size_t>(y) * *width + x] = ((x / 40 + y / 30) % 2) != 0;
  return cells;
}

void XorTarvisk(benchmark::State& state) {
  ChassisPage page;
  if (!page.Start()) return state.SkipWithError("the engine did not start");
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> cells = QuarterMask(&w, &h);
  tvk::RastImage* mask = tvk::RastCreate(w, h, tvk::RastMargins{32, 32, 32, 32});
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (cells[static_cast<size_t>(y) * w + x]) tvk::RastSetPixel(mask, x + 32, y + 32, 1);
  for (auto _ : state) tvk::PageXorMask(page.image, mask, 2, 2);
  tvk::RastFree(&mask);
}

void XorLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> cells = QuarterMask(&w, &h);
  PIX* mask = pixCreate(w, h, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (cells[static_cast<size_t>(y) * w + x]) pixSetPixel(mask, x, y, 1);
  for (auto _ : state) {
    PIX* big = pixExpandBinaryPower2(mask, 4);
    pixXor(pix, pix, big);
    pixDestroy(&big);
  }
  pixDestroy(&mask);
  pixDestroy(&pix);
}

void DoubleTarvisk(benchmark::State& state) {
  ChassisPage page;
  if (!page.Start()) return state.SkipWithError("the engine did not start");
  const size_t half = static_cast<size_t>(page.stride) * (BenchPage::kHeight / 2);
  const std::vector<uint8_t> source(page.image.bits, page.image.bits + half);
  tvk::PrepPageImage image = page.image;
  for (auto _ : state) {
    std::memcpy(page.image.bits, source.data(), half);
    image.rows = BenchPage::kHeight / 2;
    benchmark::DoNotOptimize(tvk::PageDoubleHeight(image));
  }
}

void DoubleLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  BOX* box = boxCreate(0, 0, BenchPage::kWidth, BenchPage::kHeight / 2);
  PIX* top = pixClipRectangle(pix, box, nullptr);
  for (auto _ : state) {
    PIX* doubled = pixExpandBinaryReplicate(top, 1, 2);
    pixDestroy(&doubled);
  }
  for (PIX* p : {top, pix}) pixDestroy(&p);
  boxDestroy(&box);
}

// A zone outline of the page: a column with a notch, at label-map scale 3.
std::vector<tvk::PointI16> ZoneOutline() {
  return {{150, 150}, {1250, 150}, {1250, 900}, {2400, 900}, {2400, 3150}, {150, 3150}};
}

void PolygonTarvisk(benchmark::State& state) {
  ChassisPage page;
  if (!page.Start()) return state.SkipWithError("the engine did not start");
  tvk::ZoneLabelMap* map =
      tvk::ZoneLabelMapCreate(BenchPage::kWidth >> 3, BenchPage::kHeight >> 3, 3, 3, 2500, 100);
  std::vector<tvk::PointI16> pts = ZoneOutline();
  const tvk::PointList outline{static_cast<int32_t>(pts.size()), {150, 150, 2400, 3150}, pts.data()};
  for (auto _ : state)
    benchmark::DoNotOptimize(tvk::PixmapFillPolygon(&outline, map, 7, 0, tvk::kRegionKindUserZone));
  tvk::ZoneLabelMapFree(&map);
}

void PolygonLeptonica(benchmark::State& state) {
  PIX* pix = pixCreate(BenchPage::kWidth >> 3, BenchPage::kHeight >> 3, 1);
  PTA* pta = ptaCreate(0);
  for (tvk::PointI16 p : ZoneOutline()) ptaAddPt(pta, p.x >> 3, p.y >> 3);
  for (auto _ : state) {
    PIX* edges = pixCreate(BenchPage::kWidth >> 3, BenchPage::kHeight >> 3, 1);
    pixRenderPolyline(edges, pta, 1, L_SET_PIXELS, 1);
    benchmark::DoNotOptimize(pixFillPolygon(edges, pta, 0, 0));
    pixDestroy(&edges);
  }
  ptaDestroy(&pta);
  pixDestroy(&pix);
}

BENCHMARK(CcStatsTarvisk)->Name("cc_stats_page/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(CcStatsLeptonica)->Name("cc_stats_page/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(TextureTarvisk)->Name("region_texture_page/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(TextureLeptonica)->Name("region_texture_page/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(StripTarvisk)->Name("strip_read_page/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(StripMemcpy)->Name("strip_read_page/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(ZoneImageTarvisk)->Name("zone_image_read_page/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(StripMemcpy)->Name("zone_image_read_page/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(XorTarvisk)->Name("page_xor_mask/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(XorLeptonica)->Name("page_xor_mask/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(DoubleTarvisk)->Name("page_double_height/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(DoubleLeptonica)->Name("page_double_height/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(PolygonTarvisk)->Name("zone_polygon_fill/tarvisk")->Unit(benchmark::kMicrosecond);
BENCHMARK(PolygonLeptonica)->Name("zone_polygon_fill/leptonica")->Unit(benchmark::kMicrosecond);

}  // namespace
