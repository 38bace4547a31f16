// The top-band search on the top three inches of the level-0 copy: rows
// whose longest white run spans most of the width are near-white gaps; the
// print above a gap within the first 0.6 inch is measured on the page
// (run lengths across and down, margins, the gap below) and confirmed by
// the rules of the page class.
#include "pageprep/top_band.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "pageprep/mask_steps.h"
#include "pageprep/resolution.h"
#include "raster/count_vectors.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int32_t kTypeTopBand = 4, kQualityRagged = 3;

struct Interval {
  int32_t first, last;
};

// The candidate band; positions in 1/100 inch.
struct TopBandRec {
  int32_t top = 0, bottom = 0, height = 0, topPos = 0, whiteEnd = 0;
  int64_t hShort = 0, hMedium = 0, hLong = 0, vShort = 0, vMedium = 0, vLong = 0;
  int32_t hMode = 0, vMode = 0;
  int32_t leftMargin = 0, rightMargin = 0, gapBelow = 0, inkWidth = 0, hGrow = 0, vGrow = 0;
  int pageClass = 0;
};

// Intervals of rows with p >= t, each narrowed to its core (rows within
// 95 % of its peak).
std::vector<Interval> RowBandsFromProfile(const std::vector<int32_t>& p, int32_t t) {
  std::vector<Interval> out;
  const int32_t n = static_cast<int32_t>(p.size());
  for (int32_t r = 0; r < n;) {
    if (p[r] < t) {
      ++r;
      continue;
    }
    const int32_t s = r;
    while (r < n && p[r] >= t) ++r;
    const int32_t e = r - 1;
    const int32_t peak = *std::max_element(p.begin() + s, p.begin() + e + 1), core = 95 * peak / 100;
    int32_t s1 = e, e1 = e;
    for (int32_t i = s; i < e; ++i)
      if (p[i] >= core) {
        s1 = i;
        break;
      }
    for (int32_t i = s1; i < e; ++i)
      if (p[i] <= core) {
        e1 = i;
        break;
      }
    out.push_back({s1, e1});
  }
  return out;
}

// The longest white run of every row of s and of the blank row below it.
std::vector<int32_t> LongestWhiteRuns(const RastImage* s) {
  std::vector<int32_t> p(static_cast<size_t>(s->height) + 1, s->width);
  for (int32_t y = 0; y < s->height; ++y) {
    int32_t best = 0, run = 0;
    for (int32_t x = 0; x < s->width; ++x) {
      run = RastGetImagePixel(s, x, y) ? 0 : run + 1;
      best = std::max(best, run);
    }
    p[static_cast<size_t>(y)] = best;
  }
  return p;
}

// The black box of rows [first, first + n) of m: false without ink.
bool MapRowsInkColumns(const RastImage* m, int32_t first, int32_t n, int32_t* left, int32_t* right) {
  *left = m->width, *right = -1;
  for (int32_t y = std::max(first, 0); y < std::min<int32_t>(first + n, m->height); ++y)
    for (int32_t x = 0; x < m->width; ++x)
      if (RastGetImagePixel(m, x, y)) *left = std::min(*left, x), *right = std::max(*right, x);
  return *right >= 0;
}

bool PageBit(const PrepPageImage& p, int32_t x, int32_t y) {
  return (p.bits[static_cast<size_t>(y) * p.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// Run-length counts of one direction by range: short (1 .. a), medium
// (a + 1 .. b), long (b + 1 .. l - 1), and the most frequent short length
// (the shortest on ties; 0 without short runs).
void RunRanges(const std::vector<int64_t>& h, int32_t a, int32_t b, int32_t l, int64_t* s, int64_t* m,
               int64_t* lg, int32_t* mode) {
  *s = *m = *lg = 0;
  *mode = 0;
  int64_t best = 0;
  for (int32_t k = 1; k < l && k < static_cast<int32_t>(h.size()); ++k) {
    if (k <= std::min(a, l - 1)) {
      *s += h[k];
      if (h[k] > best) best = h[k], *mode = k;
    } else if (k <= std::min(b, l - 1)) {
      *m += h[k];
    } else {
      *lg += h[k];
    }
  }
}

// The band's run lengths on the page over its middle three quarters, the
// stroke thickening they ask for, and the band widened down by it.
void TopBandMeasure(const PrepPageImage& p, TopBandRec* rec) {
  const int32_t xdpi = p.xResolution, ydpi = p.yResolution;
  const int32_t m = 3 * rec->height / 4, first = rec->top + (rec->height - m) / 2;
  const int32_t l = std::max(xdpi, ydpi) / 4;
  std::vector<int64_t> hh(static_cast<size_t>(l) + 1), hv(static_cast<size_t>(l) + 1);
  const int32_t width = p.bytesPerRow * 8;
  for (int32_t y = first; y < first + m && y < p.rows; ++y)
    for (int32_t x = 0, run = 0; x <= width; ++x) {
      const bool ink = x < p.width && PageBit(p, x, y);
      if (ink) ++run;
      else if (run > 0 && run <= l) hh[run] += 1, run = 0;
      else run = 0;
    }
  for (int32_t x = 0; x < p.width; ++x)
    for (int32_t y = first, run = 0; y <= first + m; ++y) {
      const bool ink = y < first + m && y < p.rows && PageBit(p, x, y);
      if (ink) ++run;
      else if (run > 0 && run <= l) hv[run] += 1, run = 0;
      else run = 0;
    }
  RunRanges(hh, xdpi / 100, xdpi / 40, l, &rec->hShort, &rec->hMedium, &rec->hLong, &rec->hMode);
  RunRanges(hv, ydpi / 100, ydpi / 40, l, &rec->vShort, &rec->vMedium, &rec->vLong, &rec->vMode);
  rec->hGrow = rec->hMode && rec->hShort > rec->hMedium + rec->hLong ? xdpi / 60 - (rec->hMode - 1) : 0;
  rec->vGrow = rec->vMode && rec->vShort > rec->vMedium + rec->vLong ? ydpi / 50 - (rec->vMode - 1) : 0;
  if (rec->vGrow >= 2) {
    int32_t xs = 0, ys = 0;
    ResolutionReduction(&xs, &ys);
    const int32_t g = rec->vGrow / 2;
    rec->top = std::max(0, rec->top - g);
    if ((rec->bottom + g) >> ys < rec->whiteEnd >> ys) rec->bottom += g;
    rec->height = rec->bottom - rec->top + 1;
  }
}

// The confirmation rules of the page class; m is the strip's quarter map.
bool TopBandConfirm(const TopBandRec& r, const RastImage* m, const PrepPageImage& p) {
  const WorkResolution& w = ResolutionState();
  const int32_t xdpi = p.xResolution, ydpi = p.yResolution;
  if (r.height > ydpi / 3) return false;
  const int32_t q = r.whiteEnd >> (w.yShift + 2),
                k = std::min(m->height - q - 1, (ydpi / 4) >> (w.yShift + 2));
  int32_t left = 0, right = 0;
  const bool below = k >= 1 && MapRowsInkColumns(m, q, k, &left, &right);
  const int32_t belowLeft = (left << (w.xShift + 2)) * 100 / xdpi;
  const int32_t belowRight = (p.width - (right << (w.xShift + 2)) - 1) * 100 / xdpi;
  const bool nearBelow = r.gapBelow < 50 && below;
  if (r.pageClass == 2) {
    if (nearBelow && (std::abs(belowLeft - r.leftMargin) < 25 || std::abs(belowRight - r.rightMargin) < 25))
      return false;
    if (r.topPos >= 15 || r.gapBelow <= 25) return false;
  }
  if (r.pageClass == 1 && nearBelow &&
      (std::abs(belowLeft - r.leftMargin) < 10 || std::abs(belowRight - r.rightMargin) < 10))
    return false;
  if (r.topPos < 15 && (r.pageClass == 3 || r.pageClass == 4)) return true;
  if (r.hShort + r.hMedium < r.hLong || r.vShort + r.vMedium < r.vLong) return false;
  if (r.inkWidth < 100) return false;
  if (r.topPos < 20) return true;
  if (r.pageClass == 1 || r.inkWidth < 200) return false;
  if (r.height > ydpi / 6) return false;
  return r.leftMargin < 50 || r.rightMargin < 50 || (r.leftMargin < 100 && r.rightMargin < 100);
}

// The band's strokes thickened in the page image: across by hGrow, down by
// vGrow (each from 2 on).
void TopBandThicken(const PrepPageImage& p, const TopBandRec& r) {
  if (r.hGrow < 2 && r.vGrow < 2) return;
  const int32_t rows = std::min(r.height, p.rows - r.top), width = p.bytesPerRow * 8;
  OwnedBitmap band(RastCreate(width, rows, kFrame)), t(RastCreate(width, rows, kFrame));
  if (!band || !t) return;
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(RastImageStart(band, y), p.bits + static_cast<size_t>(r.top + y) * p.bytesPerRow,
                p.bytesPerRow);
  if (r.hGrow < 2) RastCopyWords(band, t);
  else if (MorphDilateN(band, t, r.hGrow, false) != 0) return;
  if (r.vGrow < 2) RastCopyWords(t, band);
  else if (MorphDilateLine(t, band, r.vGrow) != 0) return;
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(p.bits + static_cast<size_t>(r.top + y) * p.bytesPerRow, RastImageStart(band, y),
                p.bytesPerRow);
}

}  // namespace

int TopBandDetect(RastImage* copyL0, const PrepPageImage& page, int pageClass) {
  const WorkResolution& w = ResolutionState();
  const int32_t h = copyL0->height, xdpi = page.xResolution, ydpi = page.yResolution;
  const int32_t limit = std::min(6 * w.yDpi / 10, h - 1);
  const int32_t d = (std::min(3 * w.yDpi, h - 1) + 31) / 32 * 32;
  const int32_t minGap = ydpi / 16;
  OwnedBitmap s(RastCreate(copyL0->width, d, kFrame)), m(RastCreate(copyL0->width / 4, d / 4, kFrame)),
      t(RastCreate(copyL0->width / 4, d / 4, kFrame));
  if (!s || !m || !t || d < 32 || RasterElementsEnsure() != 0) return 0;
  RastCopyWords(copyL0, s);
  const std::vector<int32_t> p = LongestWhiteRuns(s);
  const std::vector<Interval> gaps = RowBandsFromProfile(p, 8 * (copyL0->width - 1) / 10);
  if (RastReduce4(s, m, 2, 1, 1) != 0 || MorphCloseN(m, t, 4) != 0 || MorphOpenN(t, m, 4) != 0) return 0;
  TopBandRec rec;
  bool found = false;
  for (size_t i = 0, y = 0; i < gaps.size() && static_cast<int32_t>(y) <= limit && !found; ++i) {
    const int32_t n = gaps[i].first - static_cast<int32_t>(y), height = n << w.yShift;
    int32_t left = 0, right = 0;
    if (height > minGap && MapRowsInkColumns(m, static_cast<int32_t>(y) >> 2, (n + 3) >> 2, &left, &right)) {
      left <<= w.xShift + 2, right <<= w.xShift + 2;
      rec = TopBandRec{};
      rec.top = static_cast<int32_t>(y) << w.yShift;
      rec.height = height;
      rec.bottom = rec.top + height - 1;
      rec.whiteEnd = gaps[i].last << w.yShift;
      rec.topPos = rec.top * 100 / ydpi;
      rec.leftMargin = left * 100 / xdpi;
      rec.rightMargin = (page.width - right - 1) * 100 / xdpi;
      rec.inkWidth = (right - left) * 100 / xdpi;
      rec.gapBelow = (rec.whiteEnd - rec.bottom) * 100 / ydpi;
      rec.pageClass = pageClass;
      TopBandMeasure(page, &rec);
      found = rec.height >= minGap && rec.vShort + rec.vMedium + rec.vLong > int64_t{7} * rec.height;
    }
    y = static_cast<size_t>(gaps[i].last + 1);
  }
  if (!found || !TopBandConfirm(rec, m, page)) return 0;
  TopBandThicken(page, rec);
  BoxLimitsSetMin(rec.bottom);
  if (pageClass == 2) SettingSet(kSettingImageMode, kQualityRagged);
  return 0;
}

int TopBandZoneCreate(const PrepPageImage& page) {
  const int32_t b = BoxLimitsGetMin();
  if (b < 1) return 0;
  const int16_t right = static_cast<int16_t>(std::min(page.width - 1, 32767)),
                bottom = static_cast<int16_t>(b);
  PointI16 corners[4] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
  const PointList outline{4, RectI16{0, 0, right, bottom}, corners};
  const PropRecord kind{kRpKind, kRegionKindUserZone, 0, nullptr};
  const int h = RegionPropsSet(kRegionNew, 1, &kind, &outline);
  if (h < 1 || h > kRegionMaxApiSlot) return -2;
  RegionPropSet(h, kRpType, kTypeTopBand);
  return 0;
}

}  // namespace tvk
