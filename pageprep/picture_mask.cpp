// The picture mask pass at pyramid level 2. Lengths are given at 75 dpi and
// scaled by the work resolution of the pyramid's finest level.
#include "pageprep/picture_mask.h"

#include <algorithm>
#include "pageprep/prep_state.h"
#include "pageprep/resolution.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/raster_start.h"
#include "raster/resample.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr int kSquare2 = 0, kSquare3 = 1;
constexpr int kConnect4 = 3, kConnect8 = 4;
constexpr int kReconstructPasses = 4;
constexpr int kConvert = 1;

// Bitmaps of one geometry freed together.
struct Scratch {
  RastImage* b[7] = {};
  ~Scratch() {
    for (RastImage*& p : b) RastFree(&p);
  }
  bool Make(const RastImage* like) {
    for (RastImage*& p : b)
      if (!(p = RastClone(like, false))) return false;
    return true;
  }
};

// Closing by a segment of nx and a line of ny (dilations, then erosions).
int CloseBoth(RastImage* source, RastImage* destination, RastImage* temp, int32_t nx, int32_t ny) {
  int r = MorphDilateN(source, temp, nx, false);
  if (r == 0) r = MorphDilateLine(temp, destination, ny);
  if (r == 0) r = MorphErodeLine(destination, temp, ny);
  if (r == 0) r = MorphErodeN(temp, destination, nx);
  return r;
}

// White runs of at least n along rows (vertical false) or columns, as black.
int WhiteRuns(const RastImage* source, RastImage* destination, int32_t n, bool vertical) {
  RastOp(source, destination, kRastOpNot);
  RastFillMargins(destination, 0);
  const int32_t keep = std::max(0, n - 1);
  RastImage* r = vertical ? RastKeepLongRunsV(destination, keep, destination)
                          : RastKeepLongRunsH(destination, keep, destination);
  return r ? 0 : kRastNoMemory;
}

// Reconstruction of seed inside a copy of mask (the mask is kept).
int Reconstruct(RastImage* seed, const RastImage* mask, RastImage* maskCopy, RastImage* output, int code) {
  RastCopyWords(mask, maskCopy);
  RastClear(output);
  return MorphReconstruct(seed, maskCopy, output, code, kReconstructPasses);
}

// Lines thinner than the solid cores taken out of light.
int ThinLinesRemove(RastImage* light, Scratch& s) {
  int r = MorphOpenN(light, s.b[0], LengthOnX(10));
  if (r == 0) r = MorphOpenLine(light, s.b[1], LengthOnY(10));
  if (r == 0) r = MorphOpen(light, s.b[2], StrelGetStd(kSquare2));
  if (r != 0) return r;
  RastOp(s.b[1], s.b[0], kRastOpOr);
  RastOp(s.b[2], s.b[0], kRastOpAndNot);
  RastOp(s.b[0], light, kRastOpAndNot);
  return 0;
}

// Texture kept where it reaches a block, long columns kept, the background
// gaps of the page cut out after a 3 x 3 closing.
int LightClean(RastImage* light, Scratch& s) {
  if (PagePrepAltPasses()) {
    RastCopyWords(light, s.b[0]);
    return MorphOpen(s.b[0], light, StrelGetStd(kSquare3));
  }
  if (!RastKeepLongRunsV(light, LengthOnY(10) - 1, s.b[0])) return kRastNoMemory;
  int r = MorphOpenN(light, s.b[1], std::max(LengthOnX(2), 2));
  if (r == 0) r = MorphOpenLine(s.b[1], s.b[2], LengthOnY(3));
  if (r == 0) r = Reconstruct(s.b[2], light, s.b[3], s.b[4], kConnect8);
  if (r != 0) return r;
  RastCopyWords(s.b[4], light);
  RastOp(s.b[0], light, kRastOpOr);
  r = WhiteRuns(light, s.b[0], std::min(LengthOnY(30), light->height / 4), true);
  if (r == 0) r = WhiteRuns(light, s.b[1], std::min(LengthOnX(40), light->width / 4), false);
  if (r == 0) r = MorphClose(light, s.b[2], StrelGetStd(kSquare3));
  if (r != 0) return r;
  RastOp(s.b[1], s.b[0], kRastOpOr);
  RastOp(s.b[0], s.b[2], kRastOpAndNot);
  RastCopyWords(s.b[2], light);
  return 0;
}

// The candidate grown from the cores, closed, corridors cut, filled.
int CandidateFinish(RastImage* cores, RastImage* light, RastImage* out, bool noZoning, Scratch& s) {
  RastImage* candidate = s.b[5];
  int r = Reconstruct(cores, light, s.b[0], candidate, PagePrepAltPasses() ? kConnect4 : kConnect8);
  if (r != 0) return r;
  r = WhiteRuns(candidate, s.b[0], candidate->height / 2, true);
  if (r == 0) r = WhiteRuns(candidate, s.b[1], candidate->width / 2, false);
  if (r == 0) r = CloseBoth(candidate, s.b[2], s.b[3], LengthOnX(5), LengthOnY(5));
  if (r != 0) return r;
  RastOp(s.b[1], s.b[0], kRastOpOr);
  RastOp(s.b[0], s.b[2], kRastOpAndNot);
  if (noZoning) {
    r = MorphHitMissFill(s.b[2], s.b[3], 3, 2, 3, 1);
    if (r != 0) return r;
    RastCopyWords(s.b[3], s.b[2]);
  }
  return RastExpand2(s.b[2], out, kConvert);
}

}  // namespace

int PagePassPictureMask(RastImage* solid, RastImage* light, RastImage* out, int* pictures, bool noZoning) {
  *pictures = 0;
  RastClear(out);
  Scratch s;
  if (!s.Make(solid) || RasterElementsEnsure() != 0) return kRastNoMemory;
  RastImage* cores = s.b[6];
  int r = MorphErodeN(solid, s.b[0], LengthOnX(5));
  if (r == 0) r = MorphErodeLine(s.b[0], cores, LengthOnY(5));
  if (r != 0) return r;
  RastFillMargins(cores, 0);
  *pictures = RastIsBlank(cores) ? 0 : 1;
  r = ThinLinesRemove(light, s);
  if (r == 0) r = LightClean(light, s);
  if (r != 0 || !*pictures) return r;
  r = CandidateFinish(cores, light, out, noZoning, s);
  if (r != 0) RastClear(out);
  RastFillMargins(out, 0);
  return r;
}

}  // namespace tvk
