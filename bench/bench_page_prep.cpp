// The band pipeline of page preparation on the 300-dpi letter page (the
// pyramid of six reductions read band by band) against the same reductions
// of the whole page done with Leptonica's rank cascade in the same run; the
// speckle filter over the page's bands of 512 rows (erosion by the 2 x 2
// square, reconstruction of the seeds, the band's picture mask) against
// Leptonica's brick erosion and binary seed fill of the same bands; the
// white-space areas of picture segmentation (each page row subsampled by 8,
// its white runs shortened and bridged down at four scales) against
// Leptonica's reduction by 8 and four vertical closings of the inverted
// reduction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_ips_page.h"
#include "bench/bench_prep_page.h"
#include "core/steps/engine_steps.h"
#include "pageprep/page_pipeline.h"
#include "pageprep/picture_segment.h"
#include "pageprep/prep_flags.h"
#include "pageprep/resolution.h"
#include "pageprep/speckle_filter.h"
#include "raster/rast_ops.h"
#include "raster/resample.h"

namespace {

using tvk::bench::BenchPage;

void PyramidTarvisk(benchmark::State& state) {
  tvk::EngineQuit();
  if (tvk::EngineInit(0, nullptr) != 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const tvk::bench::PrepBenchPage page;
  const tvk::PrepPageImage& image = page.image;
  for (auto _ : state) benchmark::DoNotOptimize(tvk::PagePrepRun(image, tvk::kPrepPreprocessWord, 0));
  tvk::EngineQuit();
}

void PyramidLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    PIX* copy0 = pixReduceRankBinaryCascade(pix, 1, 1, 0, 0);
    PIX* solid0 = pixReduceRankBinaryCascade(pix, 3, 4, 0, 0);
    PIX* aux1 = pixReduceRankBinaryCascade(pix, 3, 2, 2, 0);
    PIX* copy2 = pixReduceRankBinaryCascade(copy0, 2, 3, 0, 0);
    PIX* solid2 = pixReduceRankBinaryCascade(copy0, 4, 4, 0, 0);
    PIX* copy1 = pixReduceRankBinaryCascade(copy0, 1, 0, 0, 0);
    for (PIX* p : {copy0, solid0, aux1, copy2, solid2, copy1}) pixDestroy(&p);
  }
  pixDestroy(&pix);
}

constexpr int32_t kBandRows = 512;

// The page's bands with their level-2 copies, as the first band pass hands
// them to the filter.
struct SpeckleBands {
  std::vector<tvk::RastImage*> bands, light, solid;
  SpeckleBands() {
    const int32_t stride = (BenchPage::kWidth + 31) / 32 * 4;
    const std::vector<uint8_t> page = tvk::bench::MakeByteOrderPage(stride);
    constexpr tvk::RastMargins kBare{0, 0, 0, 0}, kFrame{32, 32, 32, 32};
    for (int32_t first = 0; first < BenchPage::kHeight; first += kBandRows) {
      tvk::RastImage* b = tvk::RastCreate(stride * 8, kBandRows, kBare);
      for (int32_t y = 0; y < kBandRows && first + y < BenchPage::kHeight; ++y)
        std::copy_n(page.begin() + static_cast<ptrdiff_t>(first + y) * stride, stride,
                    tvk::RastImageStart(b, y));
      tvk::RastImage* c0 = tvk::RastCreate(b->width / 4, kBandRows / 4, kFrame);
      tvk::RastImage* c2 = tvk::RastCreate(c0->width / 4, c0->height / 4, kFrame);
      tvk::RastImage* s2 = tvk::RastCreate(c0->width / 4, c0->height / 4, kFrame);
      tvk::RastReduce4(b, c0, 1, 1, 1);
      tvk::RastReduce4(c0, c2, 2, 3, 1);
      tvk::RastReduce4(c0, s2, 4, 4, 1);
      tvk::RastFree(&c0);
      bands.push_back(b), light.push_back(c2), solid.push_back(s2);
    }
  }
  ~SpeckleBands() {
    for (auto* v : {&bands, &light, &solid})
      for (tvk::RastImage*& r : *v) tvk::RastFree(&r);
  }
};

void SpeckleTarvisk(benchmark::State& state) {
  tvk::EngineQuit();
  if (tvk::EngineInit(0, nullptr) != 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  {
    // The bands come from the engine's pools: freed before it stops.
    SpeckleBands page;
    for (auto _ : state) {
      // The alternative passes turn the filter on for every band.
      tvk::SpeckleFilterStart(300, 300, true);
      for (size_t i = 0; i < page.bands.size(); ++i)
        benchmark::DoNotOptimize(tvk::BandSpeckleFilter(page.bands[i], page.light[i], page.solid[i], 0, 6));
    }
  }
  tvk::EngineQuit();
}

void SpeckleLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  std::vector<PIX*> bands;
  for (int32_t first = 0; first < BenchPage::kHeight; first += kBandRows) {
    BOX* box = boxCreate(0, first, BenchPage::kWidth, std::min(kBandRows, BenchPage::kHeight - first));
    bands.push_back(pixClipRectangle(pix, box, nullptr));
    boxDestroy(&box);
  }
  for (auto _ : state)
    for (PIX* band : bands) {
      PIX* seed = pixErodeBrick(nullptr, band, 2, 2);
      PIX* kept = pixSeedfillBinary(nullptr, seed, band, 8);
      pixDestroy(&seed);
      pixDestroy(&kept);
    }
  for (PIX*& b : bands) pixDestroy(&b);
  pixDestroy(&pix);
}

void WhiteSpaceTarvisk(benchmark::State& state) {
  tvk::EngineQuit();
  if (tvk::EngineInit(0, nullptr) != 0 || tvk::ResolutionNormalize(300, 300) != 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const tvk::bench::PrepBenchPage page;
  constexpr tvk::RastMargins kFrame{32, 32, 32, 32};
  const tvk::WorkResolution& w = tvk::ResolutionState();
  const int32_t width = page.image.bytesPerRow * 8 >> (w.xShift + 1),
                rows = (BenchPage::kHeight + 31) / 32 * 32 >> (w.yShift + 1);
  tvk::RastImage* t = tvk::RastCreate(width, rows, kFrame);
  tvk::RastImage* v = tvk::RastCreate(width, rows, kFrame);
  tvk::RastImage* rules = tvk::RastCreate(width, rows, kFrame);
  const tvk::PictureSegmentPage p{&page.image, w.xShift, w.yShift, 300, 300};
  const int32_t heights[4] = {93, 18, 9, 4}, widths[4] = {112, 75, 37, 18};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tvk::WhiteSpaceAreas(p, rules, t, v, w.xShift + 1, w.yShift + 1, heights, widths));
  for (tvk::RastImage* b : {t, v, rules}) tvk::RastFree(&b);
  tvk::EngineQuit();
}

void WhiteSpaceLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  const int heights[4] = {93, 18, 9, 4};
  for (auto _ : state) {
    PIX* small = pixReduceRankBinaryCascade(pix, 1, 1, 1, 0);
    PIX* white = pixInvert(nullptr, small);
    for (int h : heights) {
      PIX* bridged = pixCloseBrick(nullptr, white, 1, h + 1);
      pixDestroy(&bridged);
    }
    pixDestroy(&white);
    pixDestroy(&small);
  }
  pixDestroy(&pix);
}

BENCHMARK(PyramidTarvisk)->Name("page_pyramid/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(PyramidLeptonica)->Name("page_pyramid/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(SpeckleTarvisk)->Name("page_speckle_filter/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(SpeckleLeptonica)->Name("page_speckle_filter/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(WhiteSpaceTarvisk)->Name("page_white_space/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(WhiteSpaceLeptonica)->Name("page_white_space/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
