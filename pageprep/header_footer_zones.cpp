// The margin bands of the text zones measured on the page: the characters
// under the zone inside the band, sorted by the lines they reach past, and
// the rows that large characters cover where others reach the page's edge.
#include "pageprep/header_footer_zones.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/regions.h"
#include "pageprep/box_chains.h"
#include "pageprep/owned_bitmap.h"
#include "pageprep/prep_state.h"
#include "pageprep/region_draw.h"
#include "pageprep/region_image_stats.h"
#include "pageprep/zone_label_map.h"
#include "pageprep/zone_mask_regions.h"
#include "pageprep/zone_text_measure.h"
#include "raster/ccr.h"
#include "raster/morph_runs.h"
#include "raster/rast_context.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "tvk/ipslib.h"

namespace tvk {

namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr RastMargins kBare{0, 0, 0, 0};
constexpr int32_t kConnect8 = 1;
constexpr int kEightConnected = 4;
constexpr int kReconstructPasses = 4;

// The side's x on page row y of the band, from its top and bottom values.
int32_t SideAt(int32_t atTop, int32_t atBottom, const MarginBand& b, int32_t y) {
  if (b.bottom == b.top) return atTop;
  return atTop + static_cast<int32_t>(int64_t{atBottom - atTop} * (y - b.top) / (b.bottom - b.top));
}

// Fills the band into the bitmap whose pixel (0, 0) is page cell (x0, y0)
// at the shifts.
void BandFill(const MarginBand& b, RastImage* bitmap, int32_t x0, int32_t y0, int32_t xs, int32_t ys) {
  for (int32_t y = std::max(b.top, y0 << ys); y <= b.bottom; ++y) {
    const int32_t row = (y >> ys) - y0;
    if (row >= bitmap->height) break;
    const int32_t left = std::max((SideAt(b.leftTop, b.leftBottom, b, y) >> xs) - x0, 0);
    const int32_t right =
        std::min((SideAt(b.rightTop, b.rightBottom, b, y) >> xs) - x0, int32_t{bitmap->width} - 1);
    if (left <= right)
      RastSetRowSpan(bitmap, left + bitmap->marginLeft, right + bitmap->marginLeft, row + bitmap->marginTop);
  }
}

// Draws the boxes (page pixels) into the bitmap as BandFill places cells.
void BoxesDraw(const std::vector<MarginBox>& boxes, RastImage* bitmap, int32_t x0, int32_t y0, int32_t xs,
               int32_t ys) {
  for (const MarginBox& c : boxes) {
    const int32_t left = std::max((c.x >> xs) - x0, 0);
    const int32_t right = std::min(((c.x + c.width - 1) >> xs) - x0, int32_t{bitmap->width} - 1);
    const int32_t top = std::max((c.y >> ys) - y0, 0);
    const int32_t bottom = std::min(((c.y + c.height - 1) >> ys) - y0, int32_t{bitmap->height} - 1);
    for (int32_t row = top; left <= right && row <= bottom; ++row)
      RastSetRowSpan(bitmap, left + bitmap->marginLeft, right + bitmap->marginLeft, row + bitmap->marginTop);
  }
}

// The rows of a wide zone's band where large characters of list D touch a
// stretch of large characters as long as a word: the large ones joined
// across gaps of less than a letter and a half, kept where they run longer
// than four letters (at most half the band).
int32_t WordRowsCount(const std::vector<MarginBox>& d, const std::vector<MarginBox>& large, int32_t bandWidth,
                      int32_t bandRows, int32_t x0, int32_t y0, int32_t xs, int32_t ys, int32_t xResolution) {
  if (large.empty() || d.empty()) return 0;
  OwnedBitmap g1(RastCreate(bandWidth, bandRows, kFrame)), g2(RastCreate(bandWidth, bandRows, kFrame));
  OwnedBitmap g3(g1 ? RastClone(g1, false) : nullptr);
  if (!g1 || !g2 || !g3) return 0;
  RastClear(g1), RastClear(g2), RastClear(g3);
  BoxesDraw(d, g1, x0, y0, xs, ys);
  BoxesDraw(large, g2, x0, y0, xs, ys);
  std::vector<int32_t> widths;
  for (const MarginBox& c : large) widths.push_back(c.width);
  std::sort(widths.begin(), widths.end());
  const int32_t med = widths[widths.size() / 2];
  const int32_t join = std::max(xResolution >> (xs + 3), (3 * med) >> xs);
  const int32_t shortest = std::min(bandWidth / 2, (4 * med) >> xs);
  if (RastRunFilterRangeH(g2, g2, join, 0) != 0) return 0;
  RastOp(g2, g2, kRastOpNot);
  if (RastRunFilterRangeH(g2, g2, shortest, 0) != 0) return 0;
  RastOp(g2, g2, kRastOpNot);
  if (MorphReconstruct(g1, g2, g3, kEightConnected, kReconstructPasses) != 0) return 0;
  uint16_t box[4];
  RastBlackBox(g3, box);
  if (box[0] == 0xFFFF) return 0;
  int32_t rows = 0;
  for (int32_t y = box[1]; y <= box[3]; ++y) rows += RowCountBlack(g3, y + g3->marginTop) > 0 ? 1 : 0;
  return rows << ys;
}

// The parameters of the zone's bands by its width (the table of sizes) from
// its statistics: A a line's height, q the rows per line estimate, R and Ry
// the stroke across and down.
void SizesSet(MarginBandParams& p, int32_t w, int32_t a, int32_t q, int32_t r, int32_t ry, int32_t xres,
              int32_t yres) {
  if (w < xres) {
    p.largestHeight = 2 * yres, p.smallestHeight = ry, p.smallestWidth = r;
    p.largeHeight = std::max(yres / 24, ry), p.largeWidth = std::max(xres / 24, r);
  } else if (w < 3 * xres) {
    p.largestHeight = std::max({yres / 4, a, q}), p.smallestHeight = ry, p.smallestWidth = r;
    p.largeHeight = std::max(yres / 24, std::min(5 * ry, a / 4));
    p.largeWidth = std::max(xres / 24, std::min(5 * r, a / 5));
  } else {
    p.largestHeight = std::max({yres / 4, a, q}), p.smallestHeight = 2 * ry, p.smallestWidth = 2 * r;
    p.largeHeight = std::max(yres / 20, std::min(5 * ry, a / 2));
    p.largeWidth = std::max(xres / 20, std::min(5 * r, a / 5));
  }
}

// What the zones are measured against: the page, its side lines, its
// resolutions, the skew and the label map's shifts.
struct PageSides {
  RastImage* view;
  int32_t m, rightLine, xres, yres, width, centreY;
  int32_t angle;
  double sine;  // -sin(angle)
  int32_t xShift, yShift;
};

// The zone's plain and skewed bands at each side; none where the zone does
// not reach into that side's strip.
struct ZoneBands {
  std::optional<MarginBand> left, right, skewedLeft, skewedRight;
};

ZoneBands BandsOf(const RectI16& box, const PageSides& p) {
  ZoneBands b;
  if (box.left < p.m) b.left = MarginBand{box.top, box.bottom, box.left, box.left, p.xres, p.xres};
  if (box.right > p.rightLine)
    b.right = MarginBand{box.top, box.bottom, p.width - p.xres, p.width - p.xres, box.right, box.right};
  if (p.angle == 0) return b;
  // The zone's extreme sides where the skew puts them about the centre.
  const int32_t cy = p.centreY, s0 = p.angle < 0 ? box.bottom : box.top,
                s1 = p.angle < 0 ? box.top : box.bottom;
  const auto lean = [&](int32_t x, int32_t y) { return static_cast<int32_t>(x - p.sine * (cy - y)); };
  if (box.left + p.sine * (cy - s0) < p.m)
    b.skewedLeft = MarginBand{box.top, box.bottom, 0, 0, lean(p.xres, box.top), lean(p.xres, box.bottom)};
  if (box.right + p.sine * (cy - s1) > p.rightLine)
    b.skewedRight = MarginBand{
        box.top,     box.bottom, lean(p.width - p.xres, box.top), lean(p.width - p.xres, box.bottom),
        p.width - 1, p.width - 1};
  return b;
}

// The measurement's parameters from the zone's statistics (A a line's
// height, B its lines, R its stroke; before the region statistics are
// measured, those of the zone's text on the page; a text line a sixth of an
// inch without either), the covered rows the band needs (*limit) and their
// weight (*steps).
MarginBandParams ParamsOf(int z, int32_t w, int32_t h, const PageSides& page, int32_t* limit,
                          int32_t* steps) {
  int32_t a = RegionImageStatsA(z), b = RegionImageStatsB(z), r = RegionImageStatsC(z);
  if (int32_t v[5]; (a < 1 || b < 1) && ZoneRegionTextStats(z, v)) a = v[0], b = v[1], r = v[2];
  if (a < 1 || b < 1) {
    *limit = h / 2, a = page.yres / 6;
    b = std::max(h / std::max(2 * (page.yres / 6), 1), 1);
  } else {
    *limit = std::min(h, a * b);
  }
  *steps = std::clamp(24 * page.xres / w, 3, 8);
  const int32_t ry = r * page.yres / page.xres;
  MarginBandParams p{};
  SizesSet(p, w, a, h / b, r, ry, page.xres, page.yres);
  p.centreX = page.width / 2, p.centreY = page.centreY, p.cosTerm = 1.0, p.sinTerm = page.sine;
  return p;
}

// The sides (1 left, 2 right, 3 both) at which the zone's band is covered
// enough; 0 for none.
int32_t ZoneSides(int z, const RectI16& box, const PageSides& page) {
  const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
  if (w < 1 || h < 1) return 0;
  const ZoneBands bands = BandsOf(box, page);
  const bool onLeft = bands.left || bands.skewedLeft, onRight = bands.right || bands.skewedRight;
  if (!onLeft && !onRight) return 0;
  int32_t limit = 0, steps = 0;
  MarginBandParams p = ParamsOf(z, w, h, page, &limit, &steps);
  const bool inverted = RegionPropGet(z, kRpInversion) == 1;
  const auto covered = [&](const std::optional<MarginBand>& plain, const std::optional<MarginBand>& skewed) {
    return HeaderFooterBandMeasure(z, w, page.view, plain ? &*plain : nullptr, skewed ? &*skewed : nullptr,
                                   page.xShift, page.yShift, p, inverted) *
               steps >
           limit;
  };
  int32_t sides = 0;
  if (onLeft) {
    p.marginLine = page.m, p.innerLine = page.m + page.xres / 6, p.side = 0;
    if (covered(bands.left, bands.skewedLeft)) sides = 1;
  }
  if (onRight) {
    p.marginLine = page.rightLine, p.innerLine = page.rightLine - page.xres / 6, p.side = 1;
    if (covered(bands.right, bands.skewedRight)) sides = sides == 1 ? 3 : 2;
  }
  return sides;
}

}  // namespace

int32_t HeaderFooterBandMeasure(int zone, int32_t zoneWidth, RastImage* page, const MarginBand* band,
                                const MarginBand* skewedBand, int32_t xShift, int32_t yShift,
                                const MarginBandParams& params, bool inverted) {
  const PrepPageImage& image = PrepPage();
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const MarginBand* b : {band, skewedBand})
    if (b) {
      left = std::min({left, b->leftTop, b->leftBottom}),
      right = std::max({right, b->rightTop, b->rightBottom});
      top = std::min(top, b->top), bottom = std::max(bottom, b->bottom);
    }
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, image.width - 1), bottom = std::min(bottom, image.rows - 1);
  if (left > right || top > bottom) return 0;
  const int32_t x0 = left >> xShift, y0 = top >> yShift;
  const int32_t width = (right >> xShift) - x0 + 1, rows = (bottom >> yShift) - y0 + 1;
  OwnedBitmap mask(RastCreate(width, rows, kFrame));
  OwnedBitmap drawn(mask ? RastClone(mask, false) : nullptr);
  if (!mask || !drawn) return 0;
  RastClear(mask), RastClear(drawn);
  RegionDrawImage(zone, drawn, xShift, yShift, x0, y0);
  for (const MarginBand* b : {band, skewedBand})
    if (b) BandFill(*b, mask, x0, y0, xShift, yShift);
  RastOp(drawn, mask, kRastOpAnd);

  CcrSet* set = CcrExtractBitmapRuns(page, mask, xShift, yShift, x0, y0, kConnect8, 0, nullptr, 0, 1, 1,
                                     inverted ? 1 : 0);
  if (!set) return 0;
  std::vector<CcrComponent*> components(set->count);
  components.resize(CcrCollect(set, components.data()));
  MarginLists lists;
  for (const CcrComponent* c : components)
    MarginComponentSort({c->x, c->y, c->width, c->height}, lists, params);
  CcrFree(set);
  const std::vector<MarginBox> d = BoxesInCoveredRows(lists.margin, lists.inner, top, bottom);
  if (zoneWidth > 2 * image.xResolution)
    return WordRowsCount(d, lists.large, width, rows, x0, y0, xShift, yShift, image.xResolution);
  std::vector<uint8_t> flags(static_cast<size_t>(bottom - top + 1));
  RowCoverageFill(d, flags, top);
  return CoveredRowCount(flags);
}

int HeaderFooterZonesFind(int32_t angle, int32_t m, int32_t rightLine, int32_t xResolution) {
  const PrepPageImage& image = PrepPage();
  const ZoneLabelMap* map = ZoneMapGet();
  if (!image.bits || image.inParts || !map || xResolution < 1) return 0;
  OwnedBitmap view(RastWrap(image.bytesPerRow * 8, image.rows, kBare, image.bits));
  if (!view) return 0;
  int32_t sine = 0;
  IpsSinFx(RastIpsContext(), angle, &sine);
  const PageSides page{view,           m,     rightLine,       xResolution, image.yResolution, image.width,
                       image.rows / 2, angle, -sine / 32768.0, map->xShift, map->yShift};
  std::vector<int> noted;
  for (int z : RegionHandlesOf(kRegionKindUserZone)) {
    RegionPropSet(z, kRpHeaderFooter, 0);
    PointList outline{};
    if (RegionPropsGet(z, 0, nullptr, &outline) != z) continue;
    if (const int32_t sides = ZoneSides(z, outline.box, page); sides != 0) {
      RegionPropSet(z, kRpHeaderFooter, sides);
      noted.push_back(z);
    }
  }
  for (int z : noted) RegionPropSet(z, kRpKind, kRegionKindHeaderFooter);
  return 0;
}

}  // namespace tvk
