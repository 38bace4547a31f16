// Candidate areas of reverse video and their solidity tests. Level 1 is the
// page reduced by 2^sx1 across and 2^sy1 down; rx and ry are its pixels
// per inch.
#include "pageprep/reverse_video.h"
#include "pageprep/mask_steps.h"

#include <algorithm>

#include "pageprep/owned_bitmap.h"
#include "pageprep/prep_state.h"
#include "pageprep/seed_fill.h"
#include "pageprep/white_lines.h"
#include "raster/ccr.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "raster/resample.h"
#include "raster/scaled_mask.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kConvert = 1;
constexpr int kSquare3 = 1, kSquare4 = 2;
constexpr int kConnect4 = 0;
constexpr int kBlitOr = 28;
constexpr int kMinDensity = 56;  // % of the area black on the page

using Bmp = OwnedBitmap;

RastImage* Blank(const RastImage* like) { return RastClone(like, false); }
// Rounds up to a multiple of 32: 33 gives 64, while 32 stays 32. Cut-outs may thus be larger than
// the area they hold, so callers keep w1 and h1 beside them.
int32_t RoundUp32(int32_t v) { return (v + 31) / 32 * 32; }

// Seeds: pieces of black runs of 2/3 inch or more that belong to vertical
// structures (gaps up to 1/2 inch bridged) a tenth of an inch high.
int WideRunSeeds(RastImage* auxL1, RastImage* out, int32_t rx) {
  Bmp t1(Blank(auxL1)), t2(Blank(auxL1));
  if (!t1 || !t2) return kRastNoMemory;
  int r = RastRunsShrinkRight(auxL1, out, std::max(1, (2 * rx) / 3));
  if (r == 0) r = RastRunFilterRangeV(out, t1, std::max(1, rx / 2), 0);
  if (r == 0) r = MorphOpenLine(t1, t2, std::min(rx / 2, rx / 10));
  // The bridged gaps serve only to find the structures; ANDing with the shortened runs removes
  // them, so a seed never lies on a filled gap.
  if (r == 0) RastOp(t2, out, kRastOpAnd);
  return r;
}

// The level-1 candidate areas Fc from the ink away from long white lines.
int CandidateAreas(const ReverseVideoInputs& in, int32_t rx, int32_t ry, RastImage* fc, RastImage* e) {
  Bmp b(Blank(fc)), zc(Blank(fc)), zv(Blank(fc)), d(Blank(fc)), s0(Blank(fc));
  if (!b || !zc || !zv || !d || !s0) return kRastNoMemory;
  int r = RastReduce2(in.copyL0, b, 2, kConvert);
  if (r == 0) r = HorizontalWhiteLinesOr(in.copyL0, zc, rx / 2);
  if (r == 0) r = VerticalWhiteLinesOr(in.copyL0, zv, ry / 2);
  if (r != 0) return r;
  RastOp(zv, zc, kRastOpOr);
  if ((r = MorphClose(zc, zv, StrelGetStd(kSquare4))) != 0) return r;
  // zv now holds the closed union of both white-line maps, no longer the vertical lines alone.
  // Taking it out of the ink b cuts the paths along which seeds could spread from one block to
  // another.
  RastOp(zv, b, kRastOpAndNot);
  if ((r = RastReduce2(in.solidL0, d, 4, kConvert)) != 0) return r;
  if ((r = WideRunSeeds(in.auxL1, s0, rx)) != 0) return r;
  // e is the second result: the inverse of the reduced strict level, handed on to
  // ReverseVideoAreaTest as the cells with some white.
  RastOp(d, e, kRastOpNot);
  // The zones limit the ink, not the seeds; the fill below grows inside b, so its growth stays
  // within the zones.
  if (in.zones) RastOp(in.zones, b, kRastOpAnd);
  if ((r = SeedFill(s0, b, zc, kSeedFill8)) != 0) return r;
  if ((r = MorphDilate(zc, fc, StrelGetStd(kSquare3))) != 0) return r;
  // The dilation recovers rim pixels lost with the white lines, but also spreads onto white; the
  // AND keeps only what is black in the level-1 page copy.
  RastOp(in.copyL1, fc, kRastOpAnd);
  return 0;
}

struct Level1 {
  int32_t sx1, sy1, rx, ry;
};

// M: the part of the cut-out of Fc that holds the component's first pixel.
RastImage* ComponentArea(RastImage* fc, const CcrComponent* c, int32_t x1, int32_t y1, int32_t w1, int32_t h1,
                         const Level1& l) {
  Bmp k(RastCreate(RoundUp32(w1), RoundUp32(h1), kFrame)), seed(nullptr);
  RastImage* m = k ? Blank(k) : nullptr;
  seed.p = k ? Blank(k) : nullptr;
  if (!m || !seed) {
    RastFree(&m);
    return nullptr;
  }
  RastCopyRect(fc, x1, y1, w1, h1, k, 0, 0);
  // The seed is a page pixel: it is shifted to level 1, made relative to the cut-out and moved by
  // the margins, since RastSetPixel counts from the frame's corner while RastCopyRect counts from
  // the image's.
  RastSetPixel(seed, (c->seedX >> l.sx1) - x1 + k->marginLeft, (c->seedY >> l.sy1) - y1 + k->marginTop, 1);
  if (SeedFill(seed, k, m, kSeedFill8) != 0) RastFree(&m);
  return m;
}

// A white hole of 3/8 inch or more inside the filled area N.
bool LargeWhiteHole(RastImage* n, RastImage* holesL2, int32_t x1, int32_t y1, int32_t w1, int32_t h1,
                    const Level1& l) {
  Bmp nr(RastCreate(n->width / 2, n->height / 2, kFrame));
  Bmp p(nr ? Blank(nr) : nullptr), q(nr ? Blank(nr) : nullptr);
  // A failure here answers true, as it does in ChangesUnderClosing, so the area is refused and no
  // error is reported.
  if (!nr || !p || !q || RastReduce2(n, nr, 1, kConvert) != 0) return true;
  RastCopyRect(holesL2, x1 / 2, y1 / 2, (w1 + 1) / 2, (h1 + 1) / 2, p, 0, 0);
  RastOp(nr, p, kRastOpAnd);
  // The bitmaps here have half the level-1 resolution, hence rx / 2: rx = 100 gives 9 * 50 / 24 =
  // 18 pixels. White must survive erosion by both lengths to count as a large hole.
  const int32_t across = std::max(1, 9 * (l.rx / 2) / 24), down = std::max(1, 9 * (l.ry / 2) / 24);
  if (MorphErodeN(p, q, across) != 0 || MorphErodeLine(q, p, down) != 0) return true;
  return !RastIsBlank(p);
}

// Closing N's gaps of up to an inch grows it by more than a ninth.
bool ChangesUnderClosing(RastImage* n, const Level1& l) {
  Bmp r(RastClone(n, true));
  if (!r || RastRunFilterRangeV(r, r, l.ry, 0) != 0 || RastRunFilterRangeH(r, r, l.rx, 0) != 0) return true;
  const int64_t cr = RastCountBlack(r), cn = RastCountBlack(n);
  // With cn = 900, a closed count of 1000 still passes (90000 against 90000) and 1001 fails.
  return 90 * cr > 100 * cn || cr == 0;
}

// The tests of one page component; 1 when its area was accepted.
int ComponentJudge(const ReverseVideoInputs& in, RastImage* fc, RastImage* e, RastImage* holesL2,
                   const CcrComponent* c, const Level1& l, RastImage* mask) {
  const int32_t x1 = c->x >> l.sx1, y1 = c->y >> l.sy1;
  // The size comes from the last pixel's cell, not from the shifted width: x = 5, width 4 and
  // shift 1 cover cells 2 to 4, so w1 is 3, where 4 >> 1 would lose a column.
  const int32_t w1 = ((c->x + c->width - 1) >> l.sx1) - x1 + 1,
                h1 = ((c->y + c->height - 1) >> l.sy1) - y1 + 1;
  Bmp m(ComponentArea(fc, c, x1, y1, w1, h1, l));
  if (!m) return kRastNoMemory;
  // The component must supply at least a fifth of the page pixels under M: 1000 cells at shifts 2
  // and 2 stand for 16000 pixels, so 3200 are needed.
  if (5 * int64_t{c->pixels} < (int64_t{RastCountBlack(m)} << (l.sx1 + l.sy1))) return 0;
  Bmp n(Blank(m));
  if (!n || RastRunFilterRangeH(m, m, std::max(1, l.rx / 16), 0) != 0 || MorphFillHoles(m, n, kFill8) != 0)
    return kRastNoMemory;
  if (RastIsBlank(n) || LargeWhiteHole(n, holesL2, x1, y1, w1, h1, l) || ChangesUnderClosing(n, l)) return 0;
  Bmp under(PageUnderArea(in.page, n, x1, y1, w1, h1, l.sx1, l.sy1));
  if (!under) return kRastNoMemory;
  const int64_t q = RastCountBlack(under), area = int64_t{RastCountBlack(n)} << (l.sx1 + l.sy1);
  if (area == 0 || 100 * q < kMinDensity * area) return 0;
  const int r = ReverseVideoAreaTest(n, x1, y1, w1, h1, e, in.page, in.xdpi, in.ydpi, l.sx1, l.sy1);
  // ORed in, so areas accepted earlier stay where boxes overlap; only w1 x h1 is copied, leaving
  // out the padding of the cut-out.
  if (r == 1) RastBlitRect(n, 0, 0, w1, h1, mask, x1, y1, kBlitOr);
  return r;
}

}  // namespace

RastImage* PageUnderArea(RastImage* page, const RastImage* area, int32_t x1, int32_t y1, int32_t w1,
                         int32_t h1, int32_t sx1, int32_t sy1) {
  RastImage* x = RastCreate(w1 << sx1, h1 << sy1, kFrame);
  if (!x) return nullptr;
  RastCopyRect(page, x1 << sx1, y1 << sy1, w1 << sx1, h1 << sy1, x, 0, 0);
  RastApplyScaledMask(x, area, sx1, sy1, false, RowWordsAnd, nullptr);
  return x;
}

int ReverseVideoSegment(const ReverseVideoInputs& in, RastImage* mask) {
  const Level1 l{in.s0x + 1, in.s0y + 1, in.xdpi >> (in.s0x + 1), in.ydpi >> (in.s0y + 1)};
  if (l.rx < 8 || l.ry < 8) return 0;
  Bmp fc(Blank(mask)), e(Blank(mask));
  if (!fc || !e || RasterElementsEnsure() != 0) return kRastNoMemory;
  if (int r = CandidateAreas(in, l.rx, l.ry, fc, e); r != 0) return r;
  if (RastIsBlank(fc)) return 0;
  // Labelling runs on the page under Fc, so boxes and seeds are in page pixels and ComponentJudge
  // has to shift them.
  CcrSet* set = CcrExtractBitmapRuns(in.page, fc, l.sx1, l.sy1, 0, 0, kConnect4, 0, nullptr, 0,
                                     (2 * in.xdpi) / 3, in.ydpi / 10, 0);
  PipelineCheckpoint();
  if (!set) return kRastNoMemory;
  // A quarter of level 0 on each axis is half of level 1, which is why LargeWhiteHole halves its
  // coordinates.
  Bmp holes(RastCreate(in.solidL0->width / 4, in.solidL0->height / 4, kFrame));
  int r = holes ? RastReduce4(in.solidL0, holes, 1, 1, kConvert) : kRastNoMemory;
  if (r == 0) RastOp(holes, holes, kRastOpNot);
  int found = 0;
  for (const CcrComponent* c = set->first; c && r >= 0; c = c->next) {
    PipelineCheckpoint();
    const int judged = ComponentJudge(in, fc, e, holes, c, l, mask);
    if (judged < 0) r = judged;
    if (judged == 1) found = 1;
  }
  CcrFree(set);
  // A failure outranks areas already found, yet those drawn before it remain in mask.
  return r < 0 ? r : found;
}

}  // namespace tvk
