// The repair works on a framed copy of the whole page, so that the three
// steps see every neighbour of a pixel (no band seams), and writes the
// result back only when every step succeeded.
#include "pageprep/broken_print.h"

#include <cstring>

#include "core/progress.h"
#include "pageprep/prep_flags.h"
#include "pageprep/resolution.h"
#include "raster/morph.h"
#include "raster/rast_image.h"
#include "raster/raster_start.h"

namespace tvk {
namespace {

// Up to three morphology steps run back and forth between two bitmaps of equal size, with elements
// picked by the page's resolution classes. Step swaps the two pointers after each operation, so
// the newest picture is under the first pointer whichever steps were skipped. The resolution is
// normalized and the raster elements are ensured before the pick, which reads both.
constexpr RastMargins kRepairFrame{32, 32, 32, 32};
constexpr int kSquare2 = 0, kSquare3 = 1, kSquare5 = 3, kBar3x1 = 8, kBar4x2 = 13, kBar2x4 = 14;

// A null element counts as success and swaps nothing, so from still holds the current picture for
// the next step. The swap happens even when the operation fails, so the result must be checked
// before from is used.
int Step(RastImage*& from, RastImage*& to, Strel* element, bool dilate) {
  if (!element) return 0;
  const int r = dilate ? MorphDilate(from, to, element) : MorphErode(from, to, element);
  std::swap(from, to);
  return r;
}

}  // namespace

BrokenPrintElements BrokenPrintStrelPick(int32_t xClass, int32_t yClass) {
  Strel* plus = StrelGetNamed("plus");
  if (xClass == 100 && yClass == 100) return {nullptr, nullptr, StrelGetStd(kSquare2)};
  if (xClass == 200 && yClass == 200) return {StrelGetStd(kSquare2), StrelGetStd(kSquare2), plus};
  if (xClass == 200 && yClass == 100) return {StrelGetStd(kBar3x1), StrelGetStd(kBar3x1), plus};
  if (xClass == 100 && yClass == 200) return {StrelGetLine(3), StrelGetLine(3), plus};
  if (xClass == 200 && yClass == 400) return {StrelGetStd(kBar2x4), plus, StrelGetNamed("oval3x4")};
  if (xClass == 400 && yClass == 200) return {StrelGetStd(kBar4x2), plus, StrelGetNamed("oval4x3")};
  // Tested after the exact pairs and on xClass alone; a pair such as 300 x 300 falls through to
  // the last set.
  if (xClass == 600) return {StrelGetStd(kSquare5), StrelGetStd(kSquare3), StrelGetNamed("round6")};
  return {StrelGetStd(kSquare3), StrelGetStd(kSquare2), StrelGetNamed("round4")};
}

int BrokenPrintRepair(const PrepPageImage& page) {
  if (ResolutionNormalize(page.xResolution, page.yResolution) != 0) return kPrepUnsupported;
  if (RasterElementsEnsure() != 0) return kPrepNoMemory;
  const WorkResolution& w = ResolutionState();
  const BrokenPrintElements e = BrokenPrintStrelPick(w.xClass, w.yClass);
  // Whole bytes, so each row copies with one memcpy and the padding bits at its end go through the
  // steps too.
  const int32_t width = page.bytesPerRow * 8;
  RastImage* a = RastCreate(width, page.rows, kRepairFrame);
  RastImage* b = RastCreate(width, page.rows, kRepairFrame);
  int r = a && b ? 0 : kPrepNoMemory;
  if (r == 0) {
    for (int32_t y = 0; y < page.rows; ++y)
      std::memcpy(RastImageStart(a, y), page.bits + static_cast<size_t>(y) * page.bytesPerRow,
                  page.bytesPerRow);
    ProgressEvent(kEvWorkTick);
    r = Step(a, b, e.firstDilation, true);
    if (r == 0) r = Step(a, b, e.erosion, false);
    if (r == 0) r = Step(a, b, e.secondDilation, true);
    ProgressEvent(kEvWorkTick);
  }
  if (r == 0)
    for (int32_t y = 0; y < page.rows; ++y)
      std::memcpy(page.bits + static_cast<size_t>(y) * page.bytesPerRow, RastImageStart(a, y),
                  page.bytesPerRow);
  RastFree(&a);
  RastFree(&b);
  return r == kRastNoMemory ? kPrepNoMemory : r;
}

}  // namespace tvk
