/*
 * Draws each picture region into a scratch bitmap and types it by the ink it covers in two masks.
 */
#include "pageprep/area_classes.h"

#include "core/regions.h"
#include "pageprep/mask_steps.h"
#include "pageprep/region_draw.h"
#include "pageprep/zone_mask_regions.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/rast_status.h"

namespace tvk {
namespace {

constexpr int32_t kAreaTypeAuxiliary = 5, kAreaTypePicture = 6;

}  // namespace

int AreaClassify(const RastImage* pictures, const RastImage* aux, int32_t xShift, int32_t yShift) {
  OwnedBitmap p(MaskLike(pictures)), q(MaskLike(pictures));
  if (!p || !q) return kRastNoMemory;
  for (int h : RegionHandlesOf(kRegionKindPicture)) {
    RastClear(p);
    // A region that cannot be drawn keeps the type it had.
    if (RegionDrawImage(h, p, xShift, yShift) != 0) continue;
    // Copied before the picture mask trims p, so q starts from the whole area.
    RastCopyWords(p, q);
    RastOp(pictures, p, kRastOpAnd);
    if (aux) RastOp(aux, q, kRastOpAnd);
    else RastClear(q);
    // Against 800 picture pixels, 100 auxiliary ones give 6 and 101 give 5; no ink in either gives
    // 6.
    const bool auxiliary = 8 * int64_t{RastCountBlack(q)} > int64_t{RastCountBlack(p)};
    RegionPropSet(h, kRpType, auxiliary ? kAreaTypeAuxiliary : kAreaTypePicture);
  }
  return 0;
}

}  // namespace tvk
