// Picture areas absorb the text and rule zones inside them that do not look
// like text: the density mask of the auxiliary and picture masks, the layout
// scores of a zone, and the pass itself.
#include <algorithm>

#include "blocks/block_services.h"
#include "core/memory.h"
#include "core/point_list.h"
#include "core/regions.h"
#include "pageprep/prep_state.h"
#include "pageprep/zone_map_merge.h"
#include "pageprep/zone_mask_copies.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_runs.h"
#include "raster/resample.h"
#include "raster/shape_draw.h"
#include "raster/strel.h"

namespace tvk {

namespace {

// Decides for each picture area which text and rule zones it takes in. A zone first has to pass
// the geometric test in Candidate, then the joined outline must not be text-heavy, and last the
// zone must be dense or fail the layout scores. An accepted join is recorded in the parent table,
// the zone's region is deleted and the picture region gets the joined outline, which the following
// zones are then tested against. The pass itself writes no labels into the map. Ink is counted in
// the saved mask copies, so those must be in place beforehand.
constexpr int32_t kKindVerticalRule = 3515, kKindHorizontalRule = 3516;
constexpr int kSquare6 = 4;
constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kConvert = 1;
constexpr int kLayoutFirstMin = 76, kLayoutSecondMin = 51;

// Boxes are inclusive, so this is one less than the pixels covered: 10 to 19 gives 9.
// ZoneMergeTested takes one off the zone extent to match.
int32_t BoxWidth(const PointList& o) { return o.box.right - o.box.left; }
int32_t BoxHeight(const PointList& o) { return o.box.bottom - o.box.top; }

bool BoxesOverlap(const PointList& a, const PointList& b) {
  return a.box.left <= b.box.right && b.box.left <= a.box.right && a.box.top <= b.box.bottom &&
         b.box.top <= a.box.bottom;
}

// The mask reduced by 2 into out with its white gaps filled along columns
// and rows up to the limits; false when a step fails.
bool ReduceAndFill(RastImage* mask, RastImage* out, RastImage* scratch, int32_t xLimit, int32_t yLimit) {
  return RastReduce2(mask, out, 1, kConvert) == 0 && RastRunFilterRangeV(out, scratch, yLimit, 0) == 0 &&
         RastRunFilterRangeH(scratch, out, xLimit, 0) == 0;
}

// Too much text ink for a picture: more than 8 square inches of text, or
// more than a quarter of the picture ink.
bool TextHeavy(const RectI16& box, int32_t x, int32_t y) {
  const int64_t tp = ZoneTextMaskPixels(box), pp = ZonePictureMaskPixels(box);
  // At 300 by 300 dpi the first limit is 720000 pixels. A box without text ink is never heavy,
  // while one with text but no picture ink is.
  return tp > 8 * int64_t{x} * y || 4 * tp > pp;
}

// Whether an area takes zone j in before the joined outline is tried.
bool Candidate(const PointList& i, const PointList& j, int32_t kind, bool big, int32_t x, int32_t y) {
  const bool inside = PolygonContainsAll(&j, &i);
  if (!big) {
    if (inside) return true;
    const bool tallRule = kind == kKindVerticalRule && BoxHeight(j) > 3 * y;
    if (!tallRule && BoxOverlapArea(&i, &j) * 100 > 70 * int64_t{BoxWidth(j)} * BoxHeight(j)) {
      const int32_t w = BoxWidth(j), h = BoxHeight(j), area = PolygonArea(&j);
      // At 300 dpi these pass zones narrower than 150 pixels or lower than 37, then those under an
      // inch wide with less than a square inch of area, then those filling less than half their
      // box with under ten square inches.
      if (w < x / 2 || h < y / 8) return true;
      if (w < x && area < int64_t{x} * y) return true;
      if (2 * int64_t{area} < int64_t{w} * h && area < 10 * int64_t{x} * y) return true;
    }
  }
  // Only a big area gets past this line; it refuses an inside zone that is both half an inch wide
  // and over a tenth of an inch high, at 300 dpi from 150 by 31 pixels.
  if (!inside) return false;
  return !(BoxWidth(j) >= x / 2 && BoxHeight(j) > y / 10);
}

}  // namespace

RastImage* DensityMaskBuild(RastImage* aux, RastImage* pictures) {
  const ZoneLabelMap* map = ZoneMapGet();
  const RastImage* shape = aux ? aux : pictures;
  if (!map || !shape) return nullptr;
  const PrepPageImage& page = PrepPage();
  const int32_t sx = map->xShift + 1, sy = map->yShift + 1;
  // Four inches at half the map's scale: 300 dpi with shift 2 gives 4 * (300 >> 3) = 148.
  const int32_t xLimit = 4 * (page.xResolution >> sx), yLimit = 4 * (page.yResolution >> sy);
  const int32_t w = shape->width / 2, h = shape->height / 2;
  RastImage* first = RastCreate(w, h, kFrame);
  RastImage* second = RastCreate(w, h, kFrame);
  RastImage* third = RastCreate(w, h, kFrame);
  bool ok = first && second && third;
  Strel* square = StrelGetStd(kSquare6);
  if (ok && aux)
    ok = ReduceAndFill(aux, second, first, xLimit, yLimit) && MorphDilate(second, first, square) == 0 &&
         MorphDilate(first, third, square) == 0;
  if (ok && pictures) {
    RastClear(first);
    ok = ReduceAndFill(pictures, first, second, xLimit, yLimit);
    if (ok) RastOp(first, third, kRastOpOr);
  }
  RastFree(&first);
  RastFree(&second);
  if (!ok) RastFree(&third);
  return third;
}

bool ZoneTestDensity(const RectI16& box, const RastImage* density) {
  const ZoneLabelMap* map = ZoneMapGet();
  if (!density || !map) return false;
  const int32_t sx = map->xShift + 1, sy = map->yShift + 1;
  const int32_t x0 = box.left >> sx, y0 = box.top >> sy, x1 = box.right >> sx, y1 = box.bottom >> sy;
  const int64_t area = int64_t{x1 - x0 + 1} * (y1 - y0 + 1);
  // With shifts of 2 a page box of 0..799 by 0..399 becomes 100 by 50 cells, so 1667 black cells
  // pass and 1666 do not.
  return MaskPixelsInRect(density, x0, y0, x1, y1) * 3 > area;
}

bool ZoneTestLayoutScores(const PointList& outline) {
  const ZoneLabelMap* map = ZoneMapGet();
  const PrepPageImage& page = PrepPage();
  // Each failure in this function answers false, which the merge pass reads as not text.
  if (!map || !page.bits) return false;
  const int32_t xs = map->xShift, ys = map->yShift;
  const int32_t x0 = outline.box.left >> xs, y0 = outline.box.top >> ys;
  const int32_t x1 = outline.box.right >> xs, y1 = outline.box.bottom >> ys;
  RastImage* image = RastCreate(x1 - x0 + 1, y1 - y0 + 1, kFrame);
  if (!image) return false;
  RunList runs{};
  const bool drawn = RastFillPolygon(&outline, image, xs, ys, x0, y0) == 0 && RastToRuns(image, &runs) == 0;
  RastFree(&image);
  if (!drawn || runs.rowCount < 1) {
    RunListFree(&runs);
    return false;
  }
  // The runs placed on the map: rows and columns from the box's corner.
  runs.firstRow += y0;
  for (int32_t k = 0; k < runs.runCount; ++k) {
    runs.runs[k].start = static_cast<uint16_t>(runs.runs[k].start + x0);
    runs.runs[k].end = static_cast<uint16_t>(runs.runs[k].end + x0);
  }
  const PageImageContext context{page.bits, page.bytesPerRow, page.width,
                                 page.rows, page.xResolution, page.yResolution};
  int first = 0, second = 0;
  ZoneLayoutScores(context, ZoneRunSource{&runs, static_cast<uint16_t>(xs), static_cast<uint16_t>(ys)},
                   &first, &second);
  RunListFree(&runs);
  return first >= kLayoutFirstMin && second >= kLayoutSecondMin;
}

int ZoneMergeTested(RastImage* aux, RastImage* pictures) {
  const ZoneLabelMap* map = ZoneMapGet();
  if (!map) return 0;
  const PrepPageImage& page = PrepPage();
  const int32_t x = page.xResolution, y = page.yResolution;
  const int32_t wz = static_cast<int16_t>(((map->zoneExtent.x1 - map->zoneExtent.x0 + 1) << map->xShift) - 1);
  const int32_t hz = static_cast<int16_t>(((map->zoneExtent.y1 - map->zoneExtent.y0 + 1) << map->yShift) - 1);
  std::vector<ZoneMergeRecord> areas = ZoneMergeRecordsOf({kRegionKindPicture});
  if (areas.empty()) return 0;
  std::vector<ZoneMergeRecord> zones =
      ZoneMergeRecordsOf({kRegionKindUserZone, kKindHorizontalRule, kKindVerticalRule});
  RastImage* density = DensityMaskBuild(aux, pictures);
  int result = 0;
  for (ZoneMergeRecord& i : areas) {
    if (i.area == 0 || result != 0) continue;
    // Fixed before the zones are tried and not recomputed as the outline grows. An area filling 55
    // percent of its box is big, and so is one spanning over 80 percent of the zone extent's
    // height and 90 percent of its width.
    const bool big = 10 * int64_t{PolygonArea(&i.outline)} < 6 * int64_t{i.area} ||
                     (BoxHeight(i.outline) > 8 * hz / 10 && BoxWidth(i.outline) > 9 * wz / 10);
    if (TextHeavy(i.outline.box, x, y)) continue;
    for (ZoneMergeRecord& j : zones) {
      if (j.area == 0 || !BoxesOverlap(i.outline, j.outline)) continue;
      if (!Candidate(i.outline, j.outline, j.kind, big, x, y)) continue;
      PointList joined{};
      if (const int r = PolygonJoin(&j.outline, &i.outline, &joined, false)) {
        result = r;
        break;
      }
      // A null density mask makes ZoneTestDensity false, leaving the layout scores to decide that
      // half alone. A refused zone keeps its area and may be offered to a later picture area.
      const bool keep = TextHeavy(joined.box, x, y) ||
                        (!ZoneTestDensity(j.outline.box, density) && ZoneTestLayoutScores(j.outline));
      if (keep) {
        MemFree(joined.points);
        continue;
      }
      ZoneParentFollow(j.handle, i.handle);
      if (ZoneLabelMap* m = ZoneMapGet()) --m->zoneCount;
      RegionDeleteTree(j.handle);
      // A zero area keeps later picture areas from using this record, whose region is gone.
      j.area = 0;
      const bool stored = RegionPropsSet(i.handle, 0, nullptr, &joined) == i.handle;
      MemFree(joined.points);
      if (!stored) {
        result = kZpStoreFailed;
        break;
      }
      // The joined points are already freed, so the grown outline is read back from the region for
      // the zones still to come.
      RegionPropsGet(i.handle, 0, nullptr, &i.outline);
    }
  }
  RastFree(&density);
  return result;
}

}  // namespace tvk
