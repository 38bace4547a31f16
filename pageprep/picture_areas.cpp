/*
 * Finds the picture areas of a page at level 1 and has each judged on its page components.
 * PictureAreasJudge drives the steps: WhiteSeparators supplies the cuts, TextRegionMask turns the
 * ink outside the candidates into text blocks, PictureAreaBuild closes the candidates into areas,
 * and AreaJudge passes each connected area to PictureComponentClassify. The mask b.aux serves
 * twice, first for the areas to be judged and then for the accepted ones, so the areas are
 * extracted before it is cleared. A step that fails before the judging gives 0, the same answer as
 * a page without pictures.
 */
#include "pageprep/picture_areas.h"

#include <vector>

#include "core/progress.h"
#include "pageprep/mask_steps.h"
#include "pageprep/owned_components.h"
#include "pageprep/picture_classify.h"
#include "pageprep/resolution.h"
#include "pageprep/white_lines.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/resample.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr int kConvert = 1, kPasses = 4, kSquare6 = 4, kConnect8 = 1;
constexpr RastMargins kFrame{32, 32, 32, 32};

// Judges z; an area dominated by text regions is opened by the 6 x 6
// square and its pieces judged, a piece dominated again counting as text.
// The number of pictures accepted.
int AreaJudge(const CcrComponent* z, const PictureJudgeMasks& m, const PictureSegmentPage& page) {
  ProgressEvent(kEvWorkTick);
  const int code = PictureComponentClassify(z, m, page);
  if (code != kAreaTextDominated) return code == kAreaPicture ? 1 : 0;
  // Opening cuts the thin bridges inside the area, so a picture joined to text by a narrow strip
  // can still be accepted as a piece of its own. Pieces are not split a second time.
  OwnedBitmap drawn(MaskLike(m.aux)), opened(MaskLike(m.aux));
  if (!drawn || !opened || CcrDrawComponent(z, drawn, 0) != 0 ||
      MorphOpen(drawn, opened, StrelGetStd(kSquare6)) != 0)
    return 0;
  OwnedComponents pieces(CcrExtract(opened, nullptr, kConnect8, 1, nullptr, 0));
  int count = 0;
  for (const CcrComponent* c = pieces.set ? pieces.set->first : nullptr; c; c = c->next) {
    ProgressEvent(kEvWorkTick);
    count += PictureComponentClassify(c, m, page) == kAreaPicture ? 1 : 0;
  }
  return count;
}

}  // namespace

int WhiteSeparators(const RastImage* copyL0, RastImage* s) {
  OwnedBitmap down(MaskLike(s));
  if (!down) return kRastNoMemory;
  int r = VerticalWhiteLines(copyL0, down, 60);
  if (r == 0) r = HorizontalWhiteLines(copyL0, s, 50);
  if (r == 0) RastOp(down, s, kRastOpOr);
  return r;
}

RastImage* TextRegionMask(RastImage* y, const RastImage* s) {
  const WorkResolution& w = ResolutionState();
  // Level-1 pixels have half the work resolution: at 300 dpi q and v are 37, a quarter inch, and i
  // is 150, an inch.
  const int32_t q = w.xDpi / 8, v = w.yDpi / 2 / 4, i = w.xDpi / 2;
  OwnedBitmap a(MaskLike(y)), b(MaskLike(y)), c(MaskLike(y)), out(MaskLike(y));
  if (!a || !b || !c || !out) return nullptr;
  int r = MorphCloseN(y, a, q);
  if (r == 0) {
    // The cut comes between the two closings, so text joined across a separator by the first is
    // parted before lines are bridged down.
    RastOp(s, a, kRastOpAndNot);
    r = MorphCloseLine(a, b, v);
  }
  if (r == 0) r = MorphOpenN(b, a, i);
  if (r == 0) r = MorphOpenLine(a, c, v);
  // a and c only locate blocks that are wide and high enough; growing c inside b gives those
  // blocks back the outline the openings wore off.
  if (r == 0) r = ReconstructKept(c, b, a, kFill8, kPasses);
  if (r == 0) r = MorphCloseN(a, out, i);
  if (r != 0) return nullptr;
  // Ownership passes to the caller; without clearing out.p the destructor would free the returned
  // bitmap.
  RastImage* result = out.p;
  out.p = nullptr;
  return result;
}

int PictureAreaBuild(RastImage* k, RastImage* aux, const RastImage* r, RastImage* x, const RastImage* s) {
  const WorkResolution& w = ResolutionState();
  OwnedBitmap q(RastCreate(k->width / 2, k->height / 2, kFrame)), n(MaskLike(k)), grown(MaskLike(k));
  if (!q || !n || !grown) return kRastNoMemory;
  int e = RastReduce2(k, q, 1, kConvert);
  // q is at level 2, a quarter of the work resolution, so 75 pixels at 300 dpi make an inch.
  if (e == 0) e = MorphClosePadded(q, q, w.xDpi / 4, w.yDpi / 4);
  if (e == 0) e = ExpandOnto(q, 2, aux);
  if (e == 0) e = MorphCloseN(x, n, w.xDpi / 8);
  if (e != 0) return e;
  RastOp(r, aux, kRastOpAndNot);
  RastOp(s, aux, kRastOpAndNot);
  RastOp(s, n, kRastOpAndNot);
  if ((e = ReconstructKept(aux, n, grown, kFill8, kPasses)) != 0) return e;
  RastOp(grown, aux, kRastOpOr);
  return 0;
}

int PictureAreasJudge(const PictureSegmentPage& page, const PictureSegmentBitmaps& b, RastImage* p1,
                      RastImage* k, RastImage* g) {
  OwnedBitmap s(MaskLike(b.pictures)), y(RastClone(p1, true)), kept(MaskLike(g));
  if (!s || !y || !kept) return 0;
  RastOp(b.workL0, b.copyL0, kRastOpOr);
  const int sep = WhiteSeparators(b.copyL0, s);
  // Runs before sep is checked, so the ink of workL0 does not stay in copyL0 when the separator
  // search fails.
  RastOp(b.workL0, b.copyL0, kRastOpAndNot);
  if (sep != 0) return 0;
  RastOp(k, y, kRastOpAndNot);
  OwnedBitmap r(TextRegionMask(y, s));
  if (!r) return 0;
  if (b.reverse) RastOp(b.reverse, r, kRastOpOr);
  OwnedBitmap x(RastClone(y, true));
  if (!x || ReconstructKept(k, g, kept, kFill8, kPasses) != 0 || BigTypeFilter(kept, page) != 0) return 0;
  RastOp(r, x, kRastOpAndNot);
  // Large type that passed the filter changes sides: it stops being a candidate and counts as text
  // region when the areas are cut and judged.
  RastOp(kept, k, kRastOpAndNot);
  RastOp(kept, r, kRastOpOr);
  if (RastIsBlank(k) || PictureAreaBuild(k, b.aux, r, x, s) != 0) return 0;
  OwnedComponents areas(CcrExtract(b.aux, nullptr, kConnect8, 1, nullptr, 0));
  RastClear(b.aux);
  OwnedBitmap rules(RastClone(b.vRules, true)), pageL1(MaskLike(p1));
  if (!areas.set || !rules || !pageL1 || RastReduce2(b.copyL0, pageL1, 1, kConvert) != 0) return 0;
  RastOp(b.hRules, rules, kRastOpOr);
  RastOp(rules, k, kRastOpAndNot);
  RastOp(b.pictures, pageL1, kRastOpOr);
  RastOp(rules, pageL1, kRastOpOr);
  const PictureJudgeMasks m{k, r, rules, pageL1, b.aux};
  int count = 0;
  for (const CcrComponent* z = areas.set->first; z; z = z->next) count += AreaJudge(z, m, page);
  return count;
}

}  // namespace tvk
