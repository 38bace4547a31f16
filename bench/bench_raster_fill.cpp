// Hole filling and seed fill (reconstruction) of a 300-dpi page against
// Leptonica's pixHolesByFilling and pixSeedfillBinary, both with the
// background filled 4-connected.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench/bare_memory.h"
#include "bench/bench_ips_page.h"
#include "core/lifetime_pools.h"
#include "core/state_vars.h"
#include "raster/rast_ops.h"

namespace {

using tvk::RastImage;
using tvk::bench::BenchPage;

// Both Tarvisk benchmarks call this first, because they create rasters right after it. The state
// variables are initialized before one of them is set.
void StartEngineMemory() {
  tvk::bench::BareMemoryStart(6963200, 51200);
  tvk::PPCreatePools();
  tvk::StateVarsInit();
  tvk::StateVarSet(tvk::kStateRasterCodePath, 1);
}

// The Leptonica image as a byte-order bitmap with 32-pixel margins.
RastImage* ToRast(PIX* pix) {
  RastImage* r = tvk::RastCreate(pixGetWidth(pix), pixGetHeight(pix), {32, 32, 32, 32});
  const l_int32 wpl = pixGetWpl(pix);
  for (l_int32 y = 0; y < pixGetHeight(pix); ++y) {
    const l_uint32* src = pixGetData(pix) + size_t(y) * wpl;
    // Skips the 32 margin rows above and, in each row, the 32 margin pixels on the left, which at
    // one bit a pixel are 4 bytes.
    uint8_t* dst = r->bits + size_t(y + 32) * r->stride + 4;
    for (l_int32 i = 0; i < wpl; ++i) {
      // Leptonica packs pixels into 32-bit words with the leftmost in the highest bit; on a
      // little-endian machine the swap puts the byte with the leftmost eight pixels first.
      const uint32_t w = __builtin_bswap32(src[i]);
      std::memcpy(dst + 4 * i, &w, 4);
    }
  }
  // The loop copies whole words, so bits past the width land in the right margin: a width of 40
  // takes two words and brings 24 extra bits. The margins are therefore cleared last.
  tvk::RastFillMargins(r, 0);
  return r;
}

// Seeds scattered over the page's background.
PIX* BackgroundSeeds(PIX* page) {
  PIX* seed = pixCreateTemplate(page);
  std::mt19937 rng(5);
  // The generator starts from a fixed value, so both seed fill benchmarks get the same seeds.
  // Draws that hit ink are dropped, which leaves at most 200.
  for (int i = 0; i < 200; ++i) {
    const l_int32 x = rng() % pixGetWidth(page), y = rng() % pixGetHeight(page);
    l_uint32 v = 1;
    pixGetPixel(page, x, y, &v);
    if (v == 0) pixSetPixel(seed, x, y, 1);
  }
  return seed;
}

void FillHolesTarvisk(benchmark::State& state) {
  StartEngineMemory();
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  RastImage* source = ToRast(pix);
  RastImage* dest = tvk::RastClone(source, false);
  for (auto _ : state) benchmark::DoNotOptimize(tvk::MorphFillHoles(source, dest, 4));
  tvk::RastFree(&source);
  tvk::RastFree(&dest);
  pixDestroy(&pix);
}

void FillHolesLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  for (auto _ : state) {
    PIX* holes = pixHolesByFilling(pix, 4);
    benchmark::DoNotOptimize(holes);
    pixDestroy(&holes);
  }
  pixDestroy(&pix);
}

void SeedfillTarvisk(benchmark::State& state) {
  StartEngineMemory();
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  PIX* background = pixInvert(nullptr, pix);
  PIX* seeds = BackgroundSeeds(pix);
  RastImage* mask = ToRast(background);
  RastImage* pristine = tvk::RastClone(mask, true);
  RastImage* seed = ToRast(seeds);
  RastImage* out = tvk::RastClone(mask, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tvk::MorphReconstruct(seed, mask, out, 3, 1));
    // Without the restore, rounds after the first would run on a mask already missing the pixels
    // taken by the one before; the pause keeps the copy out of the measured time.
    state.PauseTiming();
    tvk::RastOp(pristine, mask, 1);  // reconstruction takes the filled pixels out of the mask
    state.ResumeTiming();
  }
  for (RastImage* r : {mask, pristine, seed, out}) tvk::RastFree(&r);
  pixDestroy(&pix);
  pixDestroy(&background);
  pixDestroy(&seeds);
}

void SeedfillLeptonica(benchmark::State& state) {
  BenchPage page = tvk::bench::MakeBenchPage();
  PIX* pix = tvk::bench::ToLeptonica(page);
  PIX* background = pixInvert(nullptr, pix);
  PIX* seeds = BackgroundSeeds(pix);
  for (auto _ : state) {
    // With no destination given, the result is a new image and the seeds and background stay as
    // they are, so no restore is needed between rounds.
    PIX* filled = pixSeedfillBinary(nullptr, seeds, background, 4);
    benchmark::DoNotOptimize(filled);
    pixDestroy(&filled);
  }
  pixDestroy(&pix);
  pixDestroy(&background);
  pixDestroy(&seeds);
}

}  // namespace

BENCHMARK(FillHolesTarvisk)->Name("fill_holes/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(FillHolesLeptonica)->Name("fill_holes/leptonica")->Unit(benchmark::kMillisecond);
BENCHMARK(SeedfillTarvisk)->Name("seedfill/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(SeedfillLeptonica)->Name("seedfill/leptonica")->Unit(benchmark::kMillisecond);
