/*
 * Combines raster operations into larger steps on 1-bit masks: reconstruction from a seed,
 * closing, enlarging, erosion at reduced height and a run-length filter. The functions share no
 * state and do not call one another; those returning int give 0 on success. Closing, enlarging and
 * erosion work in temporary bitmaps and write the destination last, so a failure before that
 * leaves it as it was.
 */
#include "pageprep/mask_steps.h"

#include <algorithm>

#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/rast_status.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kConvert = 1;

}  // namespace

RastImage* MaskLike(const RastImage* like) { return RastClone(like, false); }

int ReconstructKept(const RastImage* seed, const RastImage* mask, RastImage* out, int code, int passes) {
  // The copies are taken before out is cleared, so out may be the same bitmap as seed or mask.
  OwnedBitmap s(RastClone(seed, true)), m(RastClone(mask, true));
  if (!s || !m) return kRastNoMemory;
  RastClear(out);
  return MorphReconstruct(s, m, out, code, passes);
}

int MorphClosePadded(RastImage* source, RastImage* destination, int32_t nx, int32_t ny) {
  // The extra 32 pixels on each side give the dilations room past the source's edges before the
  // erosions shrink the shapes again.
  OwnedBitmap a(RastCreate(source->width + 64, source->height + 64, kFrame)),
      b(RastCreate(source->width + 64, source->height + 64, kFrame));
  if (!a || !b) return kRastNoMemory;
  int r = RastPasteAt32(source, a, 1, 1);
  if (r == 0) r = MorphDilateN(a, b, std::max(nx, 1), false);
  if (r == 0) r = MorphDilateLine(b, a, ny);
  if (r == 0) r = MorphErodeLine(a, b, ny);
  if (r == 0) r = MorphErodeN(b, a, std::max(nx, 1));
  if (r == 0) r = RastCutAt32(a, destination, 1, 1);
  if (r == 0) RastFillMargins(destination, 0);
  return r;
}

int ExpandOnto(RastImage* source, int32_t factor, RastImage* destination) {
  // The factor must be 2, 4 or 8, since any value other than 2 and 4 takes the eightfold
  // expansion.
  OwnedBitmap big(RastCreate(source->width * factor, source->height * factor, kFrame));
  if (!big) return kRastNoMemory;
  const int r = factor == 2   ? RastExpand2(source, big, kConvert)
                : factor == 4 ? RastExpand4(source, big, kConvert)
                              : RastExpand8(source, big, kConvert);
  if (r != 0) return r;
  RastClear(destination);
  RastCopyWords(big, destination);
  RastFillMargins(destination, 0);
  return 0;
}

int ErodeLineCoarse(const RastImage* source, int32_t halvings, int32_t n, RastImage* destination) {
  OwnedBitmap level(RastClone(source, true));
  if (!level) return kRastNoMemory;
  // Each halving joins two rows with AND, so a coarse row is black only where both were. The
  // erosion's n therefore counts coarse rows: after 2 halvings one stands for 4 source rows.
  for (int32_t i = 0; i < halvings; ++i) {
    OwnedBitmap half(RastCreate(level->width, std::max(1, level->height / 2), kFrame));
    if (!half) return kRastNoMemory;
    if (int r = RastReduceRowPairs(level, half, kRastOpAnd); r != 0) return r;
    std::swap(level.p, half.p);
  }
  OwnedBitmap eroded(RastClone(level, false));
  if (!eroded) return kRastNoMemory;
  if (int r = MorphErodeLine(level, eroded, std::max(n, 0)); r != 0) return r;
  for (int32_t i = 0; i < halvings; ++i) {
    OwnedBitmap twice(RastCreate(eroded->width, eroded->height * 2, kFrame));
    if (!twice) return kRastNoMemory;
    if (int r = RastDoubleRows(eroded, twice); r != 0) return r;
    std::swap(eroded.p, twice.p);
  }
  // Odd heights lose a row on halving: 101 rows become 50, then 25, and double back to 100, so the
  // last row has to be blanked here.
  RastClear(destination);
  RastCopyWords(eroded, destination);
  RastFillMargins(destination, 0);
  return 0;
}

int KeepRunsAtLeast(RastImage* source, int32_t n, bool vertical, RastImage* destination) {
  // The library keeps runs longer than its limit, hence n - 1: for n = 5 the limit is 4 and a run
  // of 5 stays.
  const int32_t longer = std::max(0, n - 1);
  RastImage* r = vertical ? RastKeepLongRunsV(source, longer, destination)
                          : RastKeepLongRunsH(source, longer, destination);
  return r ? 0 : kRastNoMemory;
}

}  // namespace tvk
