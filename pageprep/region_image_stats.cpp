// Region image statistics: the per-region measure on the statistics bitmap
// (line height, line estimate), the sampled stroke run of the page rows,
// the erosion texture of the page inside a region, the property-29 record
// with its accessors, and the page total of the line estimates.
#include "pageprep/region_image_stats.h"

#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "core/regions.h"
#include "pageprep/lifetime_scope.h"
#include "pageprep/page_layout_pass.h"
#include "pageprep/prep_state.h"
#include "pageprep/region_draw.h"
#include "pageprep/region_stat_measures.h"
#include "pageprep/resolution.h"
#include "pageprep/zone_geometry_ops.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/raster_start.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kHalveOr = 2;
constexpr int32_t kTypeSkipA = 11, kTypeSkipB = 12;
constexpr int32_t kInverted = 1;
constexpr int32_t kMaxRun = 1023;
constexpr int32_t kUpdateBandRows = 256;
// Rows read above and below an update band, so that the erosions (3 x 3 at
// most, then 2 x 2) see the same neighbours as on the whole region.
constexpr int32_t kUpdateOverlap = 4;
constexpr int kThirdElement = 29;
constexpr int kNoImage = -2, kNoElements = -1;
constexpr int kMeasured = 1, kSkipped = 0;

// -1 means that no region has been measured, which keeps it apart from a real total of 0.
int g_total = -1;

// Frees its image at the end of the scope, so the early returns of the measures need no cleanup.
// Copying is deleted because two owners would free the same image twice.
struct Owned {
  RastImage* image = nullptr;
  Owned() = default;
  explicit Owned(RastImage* i) : image(i) {}
  ~Owned() { RastFree(&image); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

void StatsFree(void* stored) { MemFree(stored); }

RegionImageStats* StatsOf(int region) {
  return static_cast<RegionImageStats*>(RegionPropGetPtr(region, kRpImageStats));
}

bool BoxOf(int region, RectI16* box) {
  PointList outline{};
  if (RegionPropsGet(region, 0, nullptr, &outline) <= 0 || outline.count < 1) return false;
  *box = outline.box;
  // Both edges belong to the box, so left equal to right is a box one pixel wide and still valid.
  return box->right >= box->left && box->bottom >= box->top;
}

// The leftmost pixel sits in the highest bit of its byte: x = 10 tests bit 5 of byte 1.
bool Black(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Adds the foreground runs of page pixels x0 .. x1 of row to the histogram.
void RowRunsAdd(const uint8_t* row, int32_t x0, int32_t x1, bool foreground,
                std::vector<uint32_t>& histogram) {
  int32_t run = 0;
  const int32_t longest = static_cast<int32_t>(histogram.size()) - 1;
  // The loop goes one step past x1 so that a run reaching the last pixel is closed and counted
  // too. The range test comes first, so the row is not read at that extra step.
  for (int32_t x = x0; x <= x1 + 1; ++x) {
    if (x <= x1 && Black(row, x) == foreground) {
      ++run;
      continue;
    }
    // A run longer than the histogram is dropped, not added to the last bin, so long rules and
    // solid areas do not pile up there.
    if (run > 0 && run <= longest) ++histogram[static_cast<size_t>(run)];
    run = 0;
  }
}

// The elements of the texture erosions for the page's resolution; false
// when the pixel aspect has none.
struct TextureElements {
  int first, second;
  bool doubleWidth;
};
bool TextureElementsFor(int32_t xDpi, int32_t yDpi, TextureElements* out) {
  if (xDpi <= 0 || yDpi <= 0) return false;
  // The aspect is in whole percent, rounded down: 204 x 196 gives 104 and counts as square, 200 x
  // 100 gives 200, 100 x 200 gives 50.
  const int32_t r = 100 * xDpi / yDpi;
  const bool square = r >= 96 && r < 105;
  // This test comes before the other aspects, so from 250 dpi on only square pixels have elements:
  // 300 x 150 is refused although 200 x 100 is accepted below.
  if (xDpi >= 250 || yDpi >= 250) {
    *out = {6, 26, false};
    return square;
  }
  if (r >= 191 && r < 210) {
    *out = {32, 4, false};
    return true;
  }
  if (r >= 49 && r < 53) {
    *out = {34, 25, true};
    return true;
  }
  *out = {34, 25, false};
  return square;
}

// Each pixel of the source twice side by side.
RastImage* DoubledWidth(const RastImage* source) {
  RastImage* out = RastCreate(source->width * 2, source->height, kFrame);
  if (!out) return nullptr;
  for (int32_t y = 0; y < source->height; ++y) {
    const uint8_t* from = RastImageStart(source, y);
    uint8_t* to = RastImageStart(out, y);
    // Source pixel x becomes pixels 2x and 2x + 1, four source pixels to an output byte. Pixel 5
    // goes to byte 1 with mask 0x30, which is output pixels 10 and 11. Bits are only ever set, so
    // the white ones rely on a fresh image that starts at zero.
    for (int32_t x = 0; x < source->width; ++x)
      if (Black(from, x)) to[x >> 2] |= static_cast<uint8_t>(0xC0 >> (2 * (x & 3)));
  }
  return out;
}

int64_t CountRows(const RastImage* image, int32_t first, int32_t last) {
  int64_t n = 0;
  // Rows are passed in without the margin, while RowCountBlack numbers them from the top of the
  // framed image, hence the added marginTop.
  for (int32_t y = first; y <= last; ++y) n += RowCountBlack(image, image->marginTop + y);
  return n;
}

// Black pixels left by the first erosion, by the second, and by the third erosion of those two
// ORed together. They are summed over all bands of a region before any score is taken.
struct ErosionCounts {
  int64_t e1 = 0, e2 = 0, e3 = 0;
};

// Page rows ya .. yz of the region (columns from x0, width w) ANDed with its
// image, eroded; the counts of rows ya + skip .. ya + skip + core - 1 added.
int UpdateBand(const PrepPageImage& page, int region, int32_t x0, int32_t w, int32_t ya, int32_t yz,
               int32_t skip, int32_t core, const TextureElements& el, ErosionCounts* counts) {
  Owned band(RastCreate(w, yz - ya + 1, kFrame));
  if (!band.image) return kNoImage;
  // The region is drawn at full page resolution into the band, which then serves as the mask for
  // the page rows.
  if (RegionDrawImage(region, band.image, 0, 0, x0, ya) != 0) return kNoImage;
  // The byte-wise AND needs x0 to be a multiple of 8, which the caller sees to. Where the band is
  // wider than what remains of the page row, the bytes beyond it are set to 0 and not read from
  // the next row.
  const int32_t bytes = std::min((w + 7) / 8, page.bytesPerRow - x0 / 8);
  for (int32_t y = 0; y < band.image->height; ++y) {
    uint8_t* row = RastImageStart(band.image, y);
    const uint8_t* pageRow = page.bits + static_cast<size_t>(ya + y) * page.bytesPerRow + x0 / 8;
    for (int32_t i = 0; i < (w + 7) / 8; ++i) row[i] = i < bytes ? row[i] & pageRow[i] : 0;
  }
  if (el.doubleWidth) {
    RastImage* doubled = DoubledWidth(band.image);
    if (!doubled) return kNoImage;
    RastFree(&band.image);
    band.image = doubled;
  }
  // Cloned only after the doubling, so that both targets have the size of the image that is
  // eroded.
  Owned t1(RastClone(band.image, false)), t2(RastClone(band.image, false));
  if (!t1.image || !t2.image) return kNoImage;
  // Overlap rows feed the erosions but are not counted. For a region from row 0, the band at row
  // 256 is read from row 252: skip is 4, and with a core of 256 the band rows 4 .. 259 count, page
  // rows 256 .. 511.
  const int32_t last = skip + core - 1;
  if (MorphErode(band.image, t1.image, StrelSetGet(el.first)) != 0 ||
      MorphErode(band.image, t2.image, StrelSetGet(el.second)) != 0)
    return kNoImage;
  counts->e1 += CountRows(t1.image, skip, last);
  counts->e2 += CountRows(t2.image, skip, last);
  // The OR goes into t1, and t2 is then reused as the target of the third erosion, so e2 has to be
  // counted before this point.
  RastOp(t2.image, t1.image, kRastOpOr);
  if (MorphErode(t1.image, t2.image, StrelSetGet(kThirdElement)) != 0) return kNoImage;
  counts->e3 += CountRows(t2.image, skip, last);
  return 0;
}

// Words A, B and C of one region: kMeasured, kSkipped (no box on the
// bitmap or no image), or kNoImage when memory fails.
int MeasureRegion(const PrepPageImage& page, RastImage* sb, int region, int32_t xs, int32_t ys,
                  RegionImageStats* out) {
  RectI16 box{};
  if (!BoxOf(region, &box)) return kSkipped;
  // Left edge down to a byte boundary, width up to whole bytes but not past the bitmap: columns 13
  // .. 30 give x0 = 8 and w = 24, so columns 8 .. 31.
  const int32_t x0 = std::max(0, box.left >> xs) & ~7, y0 = std::max(0, box.top >> ys);
  const int32_t x1 = std::min<int32_t>(box.right >> xs, sb->width - 1);
  const int32_t y1 = std::min<int32_t>(box.bottom >> ys, sb->height - 1);
  if (x1 < x0 || y1 < y0) return kSkipped;
  const int32_t w = std::min((x1 - x0 + 1 + 7) & ~7, sb->width - x0);
  // The filters work on this copy, so the statistics bitmap stays unchanged for the next region.
  Owned filtered(RastCreateFromRect(sb, x0, y0, w, y1 - y0 + 1, kFrame));
  if (!filtered.image) return kNoImage;
  Owned mask(RastClone(filtered.image, false));
  if (!mask.image) return kNoImage;
  RastClear(mask.image);
  if (RegionDrawImage(region, mask.image, xs, ys, x0, y0) != 0) return kSkipped;
  const bool inverted = RegionPropGet(region, kRpInversion) == kInverted;
  // Word C is measured on the page rows, not on the reduced bitmap, so the inversion is passed
  // along as a flag here.
  out->c = RegionRowRunMode(page, mask.image, x0, y0, xs, ys, box.top, box.bottom, inverted);
  // Inverting has to come before the AND with the mask; the other way round everything outside the
  // region would turn black.
  if (inverted) RastOp(filtered.image, filtered.image, kRastOpNot);
  RastOp(mask.image, filtered.image, kRastOpAnd);
  Owned turned(RastRotate90Cw(filtered.image, nullptr));
  if (!turned.image) return kNoImage;
  const int32_t gap = RegionMedianRun(turned.image, 0);
  const int32_t full = page.xResolution >> xs;
  // A small C, up to a twentieth of the resolution, limits the filter to twice the gap; the -1 of
  // an unmeasured C falls here too. At 300 dpi with xs = 2 full is 75, so with C at most 15 a gap
  // of 20 gives 40 and a gap of 50 gives 75.
  int32_t longest = out->c <= page.xResolution / 20 ? std::min(2 * gap, full) : full;
  longest = std::min<int32_t>(longest, filtered.image->width - 1);
  // A length of 0, from a zero gap or a copy one pixel wide, leaves out the filter.
  if (longest >= 1) {
    if (RastRunFilterRangeH(filtered.image, filtered.image, longest, 0) != 0) return kNoImage;
    // Masked again so that nothing the filter may have set outside the region enters the measures.
    RastOp(mask.image, filtered.image, kRastOpAnd);
  }
  // The filtered image kept its size, so the first turned bitmap can take the second turn.
  if (!RastRotate90Cw(filtered.image, turned.image)) return kNoImage;
  const int32_t median = RegionMedianRun(turned.image, 1);
  // Scaled back from bitmap rows to page rows: a median of 6 at ys = 2 becomes 24.
  out->a = median << ys;
  out->b = RegionBandRunMeasure(turned.image, median, xs, ys);
  return kMeasured;
}

template <typename Visit>
void EveryOrderedRegion(Visit visit) {
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionOrderedA);
  // The handles are collected before the first visit, so a visitor that moves the region iterators
  // cannot upset the walk.
  std::vector<int> handles;
  for (int r = RegionIterNext(kRegionOrderedA); r > 0; r = RegionIterNext(kRegionOrderedA))
    handles.push_back(r);
  for (int r : handles) visit(r);
  RegionIterRestore(&saved);
}

// The member pointer picks the word; a region without a record answers -1.
int32_t Word(int region, int32_t RegionImageStats::*word) {
  const RegionImageStats* s = StatsOf(region);
  return s ? s->*word : -1;
}

}  // namespace

// Records are allocated with MemAlloc, so the destructor given to the property slot has to be the
// matching MemFree.
int RegionImageStatsSlotInit() { return RegionPropSetDestructor(kRpImageStats, StatsFree); }

void RegionImageStatsTotalReset() { g_total = -1; }
int RegionImageStatsTotal() { return g_total; }

int32_t RegionImageStatsA(int region) { return Word(region, &RegionImageStats::a); }
int32_t RegionImageStatsB(int region) { return Word(region, &RegionImageStats::b); }
int32_t RegionImageStatsC(int region) { return Word(region, &RegionImageStats::c); }
int32_t RegionImageStatsD(int region) { return Word(region, &RegionImageStats::d); }
int32_t RegionImageStatsE(int region) { return Word(region, &RegionImageStats::e); }

// Reduces the page copy to a quarter of its width in two halvings and keeps the full height: 1000
// columns become 500, then 250. A width under 4 would leave no column. The caller owns the result;
// the half-width step is freed here.
RastImage* RegionStatsBitmap(const RastImage* pageCopyL0) {
  if (!pageCopyL0 || pageCopyL0->width < 4) return nullptr;
  Owned half(RastCreate(pageCopyL0->width / 2, pageCopyL0->height, kFrame));
  RastImage* quarter = RastCreate(pageCopyL0->width / 4, pageCopyL0->height, kFrame);
  if (!half.image || !quarter || RastHalveWidthByTable(pageCopyL0, half.image, kHalveOr) != 0 ||
      RastHalveWidthByTable(half.image, quarter, kHalveOr) != 0) {
    RastFree(&quarter);
    return nullptr;
  }
  return quarter;
}

int32_t RegionRowRunMode(const PrepPageImage& page, const RastImage* mask, int32_t x0, int32_t y0, int32_t xs,
                         int32_t ys, int32_t top, int32_t bottom, bool inverted) {
  // Runs up to half an inch are counted, at most 1023 pixels: 150 at 300 dpi, 1023 at 2400 dpi.
  const int32_t longest = std::min(page.xResolution / 2, kMaxRun);
  if (!mask || !page.bits || longest < 1 || top >= page.rows || bottom < 0) return -1;
  std::vector<uint32_t> histogram(static_cast<size_t>(longest) + 1, 0);
  bool sampled = false;
  // Samples every fourth mask row: with ys = 2 that is every 16th page row.
  const int32_t step = 4 << ys;
  for (int32_t y = top; y <= bottom && y < page.rows; y += step) {
    const int32_t my = (y >> ys) - y0;
    if (y < 0 || my < 0 || my >= mask->height) continue;
    const uint8_t* maskRow = RastImageStart(mask, my);
    const uint8_t* pageRow = page.bits + static_cast<size_t>(y) * page.bytesPerRow;
    for (int32_t mx = 0; mx < mask->width;) {
      if (!Black(maskRow, mx)) {
        ++mx;
        continue;
      }
      int32_t end = mx;
      while (end + 1 < mask->width && Black(maskRow, end + 1)) ++end;
      // A mask run is widened to the page columns it covers, the last one included: x0 = 8, mx =
      // 3, end = 5 and xs = 2 give 44 .. 55. The cap keeps the read inside the page row.
      const int32_t px0 = (x0 + mx) << xs, px1 = std::min(((x0 + end + 1) << xs) - 1, page.width - 1);
      if (px0 <= px1) {
        sampled = true;
        RowRunsAdd(pageRow, px0, px1, !inverted, histogram);
      }
      mx = end + 1;
    }
  }
  // No page pixel lay under the mask, which is answered with -1 and not with a mode taken from an
  // empty histogram.
  if (!sampled) return -1;
  // The last argument is the resolution over 200, rounded to the nearest whole: 1 at 200 dpi, 2 at
  // 300 dpi.
  return RegionRunModePick(histogram.data(), longest + 1, (page.xResolution + 100) / 200);
}

// Erodes the page inside the region band by band and scores the summed counts. The three outputs
// are written only on success, so after a failure the caller keeps its old values. An unsuitable
// pixel aspect answers -1, all other failures -2.
int RegionImageStatsUpdate(const PrepPageImage& page, int region, int32_t* d, int32_t* e, int32_t* f) {
  TextureElements el{};
  if (!TextureElementsFor(page.xResolution, page.yResolution, &el)) return kNoElements;
  RectI16 box{};
  // The elements have to be set up before StrelSetGet is asked for them below.
  if (!page.bits || !BoxOf(region, &box) || RasterElementsEnsure() != 0) return kNoImage;
  if (!StrelSetGet(el.first) || !StrelSetGet(el.second) || !StrelSetGet(kThirdElement)) return kNoImage;
  const int32_t x0 = std::max<int32_t>(0, box.left) & ~7, x1 = std::min<int32_t>(box.right, page.width - 1);
  const int32_t top = std::max<int32_t>(0, box.top), bottom = std::min<int32_t>(box.bottom, page.rows - 1);
  if (x1 < x0 || bottom < top) return kNoImage;
  LifetimeScope call(kLifeCall);
  ErosionCounts counts;
  // Bands bound the size of the work images: 600 rows from row 0 are counted as 0 .. 255, 256 ..
  // 511 and 512 .. 599. The overlap is clipped to the region's own rows.
  for (int32_t yb = top; yb <= bottom; yb += kUpdateBandRows) {
    const int32_t ye = std::min(bottom, yb + kUpdateBandRows - 1);
    const int32_t ya = std::max(top, yb - kUpdateOverlap), yz = std::min(bottom, ye + kUpdateOverlap);
    if (int r = UpdateBand(page, region, x0, x1 - x0 + 1, ya, yz, yb - ya, ye - yb + 1, el, &counts); r != 0)
      return r;
  }
  const RegionTexture t = RegionTextureScore(counts.e1, counts.e2, counts.e3);
  *d = t.d, *e = t.e, *f = t.f;
  return 0;
}

int RegionImageStatsBuild(const PrepPageImage& page, RastImage* statsBitmap, int32_t dx, int32_t dy) {
  if (!statsBitmap) return kNoImage;
  int32_t mapXs = 0, mapYs = 0;
  ResolutionReduction(&mapXs, &mapYs);
  // What the statistics bitmap is still reduced by against the page: a map shift of 3 with dx = 1
  // gives 2. A negative shift would mean a bitmap finer than the page and is refused, with the old
  // total left standing.
  const int32_t xs = mapXs - dx, ys = mapYs - dy;
  if (xs < 0 || ys < 0) return kNoImage;
  g_total = -1;
  int result = 0;
  LifetimeScope call(kLifeCall);
  EveryOrderedRegion([&](int region) {
    const int32_t type = RegionPropGet(region, kRpType);
    // The walk cannot be broken off, so after a failure the remaining regions are passed over
    // here.
    if (result != 0 || type == kTypeSkipA || type == kTypeSkipB) return;
    RegionImageStats s{};
    const int measured = MeasureRegion(page, statsBitmap, region, xs, ys, &s);
    if (measured != kMeasured) {
      if (measured == kNoImage) result = kNoImage;
      return;
    }
    // Without a texture image the region gets no record and adds nothing to the total, but the
    // build goes on. An aspect without elements still stores the record, with D, E and F as
    // initialised.
    if (RegionImageStatsUpdate(page, region, &s.d, &s.e, &s.f) == kNoImage) return;
    // Allocated only once the measures are complete; from RegionPropSetPtr on the property holds
    // the record and its destructor frees it.
    auto* record = static_cast<RegionImageStats*>(MemAlloc(sizeof(RegionImageStats)));
    if (!record) {
      result = kNoImage;
      return;
    }
    *record = s;
    RegionPropSetPtr(region, kRpImageStats, record);
    // The maximum keeps the starting -1 out of the sum: estimates of 5 and 3 give 5, then 8.
    g_total = std::max(g_total, 0) + s.b;
  });
  return result;
}

void RegionImageStatsRefresh() {
  const PrepPageImage& page = PrepPage();
  bool any = false;
  EveryOrderedRegion([&](int region) {
    if (RegionImageStats* s = StatsOf(region)) {
      // Only the texture words are measured again; A, B, C and the page total stay as built. If
      // the update fails, the old words remain.
      RegionImageStatsUpdate(page, region, &s->d, &s->e, &s->f);
      any = true;
    }
  });
  // Without any record there is nothing to refresh, and the page flags stay as they are.
  if (!any) return;
  // The turned page's layout, read over fresh zone masks.
  ZoneMasksBuild();
  PageFlagsInit();
  ZoneMasksFree();
}

}  // namespace tvk
