// The band pipeline of page preparation on the 300-dpi letter page (the
// pyramid of six reductions read band by band) against the same reductions
// of the whole page done with Leptonica's rank cascade in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_ips_page.h"
#include "bench/bench_prep_page.h"
#include "core/steps/engine_steps.h"
#include "pageprep/page_pipeline.h"
#include "pageprep/prep_flags.h"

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

BENCHMARK(PyramidTarvisk)->Name("page_pyramid/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(PyramidLeptonica)->Name("page_pyramid/leptonica")->Unit(benchmark::kMillisecond);

}  // namespace
