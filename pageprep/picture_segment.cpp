// The picture pass: the candidates, and with the auxiliary mask the picture
// areas built from them around the text regions, each judged on the page;
// the accepted ones leave the page copies and the rule masks.
#include "pageprep/picture_segment.h"

#include "core/progress.h"
#include "pageprep/mask_steps.h"
#include "pageprep/picture_areas.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr int kConvert = 1;

// The accepted pictures join the picture mask and leave the page copies
// and the rule masks; the flags follow what is left.
void PicturesTake(const PictureSegmentBitmaps& b, RastImage* e, bool* hasH, bool* hasV, int* pictures) {
  RastOp(b.aux, b.pictures, kRastOpOr);
  if (ExpandOnto(b.pictures, 2, e) == 0) {
    RastOp(e, b.copyL0, kRastOpAndNot);
    RastOp(e, b.workL0, kRastOpAndNot);
  }
  RastOp(b.pictures, b.vRules, kRastOpAndNot);
  RastOp(b.pictures, b.hRules, kRastOpAndNot);
  if (*hasH) *hasH = !RastIsBlank(b.hRules);
  if (*hasV) *hasV = !RastIsBlank(b.vRules);
  *pictures = RastIsBlank(b.pictures) ? 0 : 1;
}

}  // namespace

int PictureSegment(const PictureSegmentPage& page, const PictureSegmentBitmaps& b, bool* hasH, bool* hasV,
                   int* pictures) {
  OwnedBitmap p1(MaskLike(b.pictures)), k(MaskLike(b.pictures)), g(MaskLike(b.pictures));
  if (!p1 || !k || !g || RasterElementsEnsure() != 0 || RastReduce2(b.copyL0, p1, 1, kConvert) != 0) return 0;
  const int found = PictureCandidates(page, b, p1, k, g);
  ProgressEvent(kEvWorkTick);
  if (found != 0 || RastIsBlank(k) || !b.aux) return 0;
  const int accepted = PictureAreasJudge(page, b, p1, k, g);
  if (accepted > 0) {
    OwnedBitmap e(MaskLike(b.copyL0));
    if (e) PicturesTake(b, e, hasH, hasV, pictures);
  }
  return accepted;
}

}  // namespace tvk
