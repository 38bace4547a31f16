/*
 * Decides whether an area of a level-1 mask is text or picture by looking at the page components
 * beneath it. PictureComponentClassify first settles areas that are too small or dominated by text
 * regions, then sorts the components into an AreaLists, and ComponentsCode chooses between the
 * chain test and the strip coverage. The chain test links neighbours into chains, keeps those that
 * ChainIsLine accepts, and ChainImageCompare weighs the accepted ink against the rest.
 * BigTypeFilter uses the same chains to find lines of large type. Speck counts pass through the
 * global g_specks, which each extraction resets, so they must be read before the next one and
 * extractions must not overlap.
 */
#include "pageprep/picture_classify.h"

#include <algorithm>
#include <cmath>

#include "core/prop_tables.h"
#include "pageprep/box_chains.h"
#include "pageprep/mask_steps.h"
#include "pageprep/owned_components.h"
#include "pageprep/prep_state.h"
#include "pageprep/resolution.h"
#include "raster/morph.h"
#include "raster/morph_runs.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/rast_status.h"
#include "raster/resample.h"

namespace tvk {
namespace {

constexpr int32_t kConnect8 = 1, kChainMax = 1000, kChainLong = 200, kConvert = 1;
constexpr RastMargins kBare{0, 0, 0, 0};
constexpr RastMargins kFrame{32, 32, 32, 32};

// The speck tally of one extraction: components below both limits are
// counted and dropped.
struct SpeckTally {
  int32_t maxW, maxH;
  int64_t pixels, count;
} g_specks;

int SpeckCounter(int32_t, int32_t, int32_t width, int32_t height, int64_t pixels, int32_t, int32_t, int32_t,
                 IpsLabelRun*, uint32_t) {
  // Returning 1 keeps the component in the set; 0 drops it after it has been tallied. Reaching
  // either limit is enough to be kept.
  if (width >= g_specks.maxW || height >= g_specks.maxH) return 1;
  g_specks.pixels += pixels;
  g_specks.count += 1;
  return 0;
}

RastImage* PageWrap(const PictureSegmentPage& page) {
  const PrepPageImage& p = *page.image;
  return RastWrap(p.bytesPerRow * 8, p.rows, kBare, p.bits);
}

// Distance factors of the neighbour graph for the page's resolutions.
void DistanceFactors(int32_t xdpi, int32_t ydpi, int32_t* fx, int32_t* fy) {
  *fx = *fy = 1;
  // The ratio is rounded to the nearest whole number and applied to the coarser axis: 204 by 98
  // dpi gives fy = (49 + 204) / 98 = 2 and leaves fx at 1.
  if (xdpi < ydpi) *fx = (xdpi / 2 + ydpi) / xdpi;
  if (xdpi > ydpi) *fy = (ydpi / 2 + xdpi) / ydpi;
}

// Black pixels of b in the box (buffer coordinates), clipped to the buffer.
int64_t BlackInBox(const RastImage* b, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Components carry buffer coordinates, which include the margins, so the limits do too.
  const int32_t bw = b->width + b->marginLeft + b->marginRight,
                bh = b->height + b->marginTop + b->marginBottom;
  int64_t n = 0;
  for (int32_t r = std::max(y, 0); r < std::min(y + h, bh); ++r)
    for (int32_t c = std::max(x, 0); c < std::min(x + w, bw); ++c) n += RastGetPixel(b, c, r);
  return n;
}

// Sum of the pixels of the listed components.
int64_t PixelsOf(CcrComponent* const* list, const std::vector<uint16_t>& members) {
  int64_t n = 0;
  for (uint16_t i : members) n += list[i]->pixels;
  return n;
}

// A chain of m members judged as one text line: a straight baseline, few
// overlaps and few members far from the median height.
bool ChainIsLine(const std::vector<uint16_t>& g, CcrComponent* const* list, const BoxNeighbourGraph& graph,
                 int32_t xdpi, int32_t ydpi) {
  const double m = static_cast<double>(g.size());
  const CcrComponent* f = list[g[0]];
  double sx = 0, sb = 0, sxb = 0, sxx = 0, sbb = 0;
  size_t overlaps = 0;
  std::vector<int32_t> heights;
  for (uint16_t j : g) {
    const CcrComponent* c = list[j];
    // Positions are taken relative to the first member, which keeps the sums of the line fit small
    // wherever the chain lies on the page.
    const double cx = c->x + c->width / 2 - f->x, by = (c->y + c->height) - (f->y + f->height);
    sx += cx, sb += by, sxb += cx * by, sxx += cx * cx, sbb += by * by;
    overlaps += graph.entries[j].overlaps.size();
    heights.push_back(c->height);
  }
  if (overlaps > g.size()) return false;
  std::sort(heights.begin(), heights.end());
  const int32_t hm = heights[g.size() / 2];
  size_t outliers = 0;
  // With a median height of 20, members above 30 or below 10 are outliers; up to half the chain
  // may be.
  for (int32_t h : heights) outliers += h > hm + hm / 2 || h < std::max(hm - hm / 2, 0) ? 1 : 0;
  // Short chains may slope more, as one uneven letter tilts them easily: the limit is 0.5 for two
  // members, 0.125 for four and 0.1 from five on, scaled by the ratio of the resolutions.
  const double t = std::max(2.0 / (m * m), 0.1), limit = static_cast<double>(ydpi) / xdpi * t;
  const double d = m * sxx - sx * sx, nb = m * sxb - sb * sx, na = sxx * sb - sxb * sx;
  // d is 0 when the centres share one column, which includes a chain of one member, so a lone
  // component is not a line.
  if (d == 0 || !(std::fabs(nb) < std::fabs(d * limit))) return false;
  const double b = nb / d, a = na / d;
  const double residual = std::fabs((sbb - b * sxb - a * sb) / m);
  // residual is the mean squared distance from the fitted baseline, so the typical deviation may
  // reach a quarter of the median height.
  return residual <= hm * hm / 16 && outliers <= g.size() / 2;
}

// The chain test into accepted and rejected indices; false when the graph
// cannot be built.
bool ChainLineTest(CcrComponent* const* list, int32_t n, int32_t xdpi, int32_t ydpi,
                   std::vector<uint16_t>* accepted, std::vector<uint16_t>* rejected) {
  int32_t fx = 1, fy = 1;
  DistanceFactors(xdpi, ydpi, &fx, &fy);
  BoxNeighbourGraph* graph = BoxNeighbourGraphBuild(list, n, fx, fy, xdpi, true, xdpi / 4, ydpi / 4);
  if (!graph) return false;
  for (int32_t i = 0; i < n; ++i) {
    // A component without a group has no neighbours to form a line with and is rejected. The
    // indices fit 16 bits because callers pass at most kChainMax components.
    const int32_t gi = graph->entries[i].group;
    if (gi < 0) {
      rejected->push_back(static_cast<uint16_t>(i));
      continue;
    }
    const std::vector<uint16_t>& g = graph->groups[gi];
    // Each group is judged once, when the loop reaches its first member; that pass files all its
    // members.
    if (g.empty() || g[0] != i) continue;
    const bool line = g.size() < kChainLong && ChainIsLine(g, list, *graph, xdpi, ydpi);
    for (uint16_t j : g)
      (line && list[j]->runCount <= 8u * list[j]->height ? accepted : rejected)->push_back(j);
  }
  BoxNeighbourGraphFree(&graph);
  return true;
}

// The page components under the runs of the mask, specks below (w, h)
// counted apart.
CcrSet* PageComponentsUnder(const PictureSegmentPage& page, RastImage* mask, int32_t w, int32_t h) {
  // The tally must be reset before the extraction, since SpeckCounter reads its limits from it and
  // adds to its counts.
  g_specks = {w, h, 0, 0};
  RastImage* view = PageWrap(page);
  if (!view) return nullptr;
  CcrSet* set = CcrExtractBitmapRuns(view, mask, page.sx + 1, page.sy + 1, 0, 0, kConnect8, 0, SpeckCounter,
                                     0, 1, 1, 0);
  RastFree(&view);
  PipelineCheckpoint();
  return set;
}

// 1 (text) or 3 (picture) from the accepted and rejected ink closed by half
// an inch across and bridged down by a quarter inch.
int ChainImageCompare(RastImage* acceptedImage, RastImage* rejectedImage, bool small) {
  const WorkResolution& w = ResolutionState();
  int64_t count[2] = {};
  RastImage* images[2] = {acceptedImage, rejectedImage};
  for (int i = 0; i < 2; ++i) {
    OwnedBitmap q(RastCreate(std::max(1, images[i]->width / 2), std::max(1, images[i]->height / 2), kFrame)),
        c(RastCreate(std::max(1, images[i]->width / 2), std::max(1, images[i]->height / 2), kFrame));
    // These bitmaps are at level 2, where an eighth of the work resolution is half an inch. Any
    // failure here reads as text, so an area is not accepted on an incomplete comparison.
    if (!q || !c || RastReduce2(images[i], q, 1, kConvert) != 0 || MorphCloseN(q, c, w.xDpi / 8) != 0 ||
        RastRunFilterRangeV(c, c, std::max(1, w.yDpi / 8), 0) != 0)
      return kAreaText;
    count[i] = RastCountBlack(c);
  }
  const int64_t a = count[0], r = count[1];
  if (a > r) return kAreaText;
  if (!small) return kAreaPicture;
  // A small area holds little ink to judge by and is given to text more readily: 40 accepted
  // against 100 rejected is text here (120 > 100) but a picture when the area is large.
  return 3 * a > r ? kAreaText : kAreaPicture;
}

// Whether z looks like a large initial beside text: text regions on its
// right and below, or on its left and above.
bool TextNeighbourTest(int64_t total, int64_t tall, int32_t ex, int32_t ey, int32_t sizeW, int32_t sizeH,
                       const RastImage* r, const CcrComponent* z) {
  if (total > 3 || (tall != 1 && tall != 2) || z->height >= sizeH || z->width >= sizeW) return false;
  // The clamp keeps the strip of width ex, or height ey, inside the buffer when the area touches
  // the right or lower edge.
  const int32_t right = std::min<int32_t>(z->x + z->width, r->width + 31 - ex),
                below = std::min<int32_t>(z->y + z->height, r->height + 31 - ey);
  if (BlackInBox(r, right, z->y, ex, z->height) > 0 && BlackInBox(r, z->x, below, z->width, ey) > 0)
    return true;
  const int32_t left = std::max(z->x - ex, 0), above = std::max(z->y - ey, 0);
  return BlackInBox(r, left, z->y, ex, z->height) > 0 && BlackInBox(r, z->x, above, z->width, ey) > 0;
}

// What a classification needs of the area's page components.
struct AreaLists {
  // a takes the normal components and b the oversized or very elongated ones. The pointers belong
  // to the extracted set, which must outlive the lists.
  std::vector<CcrComponent*> a, b;
  int64_t pixA = 0, pixB = 0, tall = 0, specks = 0;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// The slanted-strip coverage says text: 1, else 0.
bool CoverageSaysText(const AreaLists& l, const std::vector<CcrComponent*>& list, int32_t xdpi,
                      int32_t ydpi) {
  int32_t value = 0, cover = 0;
  const int r = CcrStripCoverage(list.data(), static_cast<int32_t>(list.size()), l.x0, l.x1, l.y0, l.y1,
                                 3276800 / ydpi, static_cast<int32_t>(2316697.6 / xdpi),
                                 static_cast<int32_t>(2316697.6 / ydpi), xdpi, &value, &cover);
  if (r != 0) return true;
  // Besides good coverage, normal ink must hold its own against oversized ink: with cover 80 and
  // value 10 pixA must exceed pixB, while weaker coverage demands a larger lead.
  return (cover > 70 || value > 33) && (cover + 2 * value) * l.pixA > 100 * l.pixB;
}

// The chain test of the classification over list.
int ChainCode(const std::vector<CcrComponent*>& list, const AreaLists& l, const CcrComponent* z,
              const PictureJudgeMasks& m, const PictureSegmentPage& page) {
  const WorkResolution& w = ResolutionState();
  const int32_t s2 = SettingGet(kSettingLineHeight);
  if (TextNeighbourTest(static_cast<int64_t>(l.a.size() + l.b.size()), l.tall, w.xDpi / 16, w.yDpi / 16,
                        w.xDpi * s2 / 144, w.yDpi * s2 / 144, m.r, z))
    return kAreaInitial;
  // In level-1 pixels this means narrower than three inches and lower than one and a half.
  const bool small = 2 * z->width < 3 * w.xDpi && 4 * z->height < 3 * w.yDpi;
  const int32_t n = static_cast<int32_t>(list.size());
  if (n == 0 || n > kChainMax) return kAreaText;
  std::vector<uint16_t> acc, rej;
  if (!ChainLineTest(list.data(), n, page.xdpi, page.ydpi, &acc, &rej)) return kAreaText;
  // The oversized components start out as rejected, so their ink always speaks for a picture.
  std::vector<CcrComponent*> accepted, rejected(l.b);
  for (uint16_t i : acc) accepted.push_back(list[i]);
  for (uint16_t i : rej) rejected.push_back(list[i]);
  OwnedBitmap ai(MaskLike(m.pageL1)), ri(MaskLike(m.pageL1));
  if (!ai || !ri ||
      CcrPaintGroups(accepted, rejected, page.sx + 1, 32, page.sy + 1, 32, m.pageL1, m.rules, ai, ri) != 0)
    return kAreaText;
  return ChainImageCompare(ai, ri, small);
}

// The code of z from its page components.
int ComponentsCode(const AreaLists& l, const CcrComponent* z, const PictureJudgeMasks& m,
                   const PictureSegmentPage& page, int64_t pixArea, int64_t boxArea) {
  if (l.a.empty() && l.b.empty()) return kAreaEmpty;
  if (l.a.empty()) return kAreaPicture;
  // The areas are in hundredths of a square inch, so dense means over 80 components per square
  // inch of the area's ink or over 50 per square inch of its box. An area with an inch of ink in a
  // box of two passes at 81 by the first limit.
  auto dense = [&](int64_t n) { return 100 * n > 80 * pixArea || 100 * n > 50 * boxArea; };
  const int64_t na = static_cast<int64_t>(l.a.size());
  if (na <= kChainMax && (!dense(na) || na <= 50)) return ChainCode(l.a, l, z, m, page);
  if (CoverageSaysText(l, l.a, page.xdpi, page.ydpi)) return kAreaText;
  // Few specks beside many normal components suggest the texture of a picture. With many specks
  // the smallest components are dropped and the chains tried on the remainder.
  if (2 * l.specks <= na) return kAreaPicture;
  std::vector<CcrComponent*> tall;
  for (CcrComponent* c : l.a)
    if (c->height > page.ydpi / 32) tall.push_back(c);
  const int64_t nt = static_cast<int64_t>(tall.size());
  if (nt > kChainMax || (dense(nt) && nt > 50))
    return CoverageSaysText(l, l.a, page.xdpi, page.ydpi) ? kAreaText : kAreaPicture;
  return ChainCode(tall, l, z, m, page);
}

}  // namespace

int PictureComponentClassify(const CcrComponent* z, const PictureJudgeMasks& m,
                             const PictureSegmentPage& page) {
  const WorkResolution& w = ResolutionState();
  // At 300 dpi this asks for 100 level-1 pixels, two thirds of an inch, in both directions.
  if (6 * z->width < 2 * w.xDpi || 6 * z->height < 2 * w.yDpi) return kAreaTooSmall;
  const int64_t t = BlackInBox(m.r, z->x, z->y, z->width, z->height);
  // With 1000 black text-region pixels in the box, 499 candidate pixels leave the area to text and
  // 500 let it go on. A box without text regions is not dominated.
  if (t > 0 && 2 * BlackInBox(m.k, z->x, z->y, z->width, z->height) < t) return kAreaTextDominated;
  OwnedBitmap d(MaskLike(m.aux));
  if (!d || CcrDrawComponent(z, d, 0) != 0) return kAreaText;
  const int64_t scale = int64_t{w.xDpi} * w.yDpi;
  // Measured before the rules are taken out of d, so the density refers to the whole area; the
  // factor 400 turns level-1 pixels into hundredths of a square inch.
  const int64_t pixArea = RastCountBlack(d) * 400 / scale,
                boxArea = int64_t{z->width} * z->height * 400 / scale;
  RastOp(m.rules, d, kRastOpAndNot);
  const int32_t s1 = SettingGet(kSettingCharSize), s2 = SettingGet(kSettingLineHeight);
  OwnedComponents found(PageComponentsUnder(page, d, page.xdpi * s1 / 216, page.ydpi * s1 / 216));
  AreaLists l;
  l.specks = g_specks.count;
  const int32_t sx1 = page.sx + 1, sy1 = page.sy + 1;
  // Takes off the 32-pixel margin and scales to page pixels: with page.sx 0, a z->x of 132 becomes
  // 200.
  l.x0 = (z->x - 32) << sx1, l.x1 = l.x0 + (z->width << sx1);
  l.y0 = (z->y - 32) << sy1, l.y1 = l.y0 + (z->height << sy1);
  const int64_t maxH = int64_t{page.xdpi} * s2 / 72;
  for (CcrComponent* c : found.List()) {
    const int64_t cw = c->width, ch = c->height;
    // The two aspect tests multiply crosswise by the resolutions, so the limit of 20 to 1 holds
    // for real lengths even when xdpi and ydpi differ.
    const bool normal =
        ch <= maxH && cw * page.ydpi <= 20 * ch * page.xdpi && ch * page.xdpi <= 20 * cw * page.ydpi;
    (normal ? l.a : l.b).push_back(c);
    (normal ? l.pixA : l.pixB) += c->pixels;
    if (normal && ch > page.ydpi / 4) l.tall += 1;
  }
  const int code = ComponentsCode(l, z, m, page, pixArea, boxArea);
  // Acceptance is recorded here, so a caller needs only the code; the other codes leave aux
  // unchanged.
  if (code == kAreaPicture) CcrDrawComponent(z, m.aux, 0);
  return code;
}

int BigTypeFilter(RastImage* g, const PictureSegmentPage& page) {
  const WorkResolution& w = ResolutionState();
  const int32_t s2 = SettingGet(kSettingLineHeight);
  // Both limits are in level-1 pixels: at 300 dpi and a setting of 48, heights from 76 to 149 fit.
  // With a setting of 24 or less no height fits and all components are dropped.
  const int32_t hMax = 3 * w.yDpi * s2 / 288, hMin = w.yDpi / 4;
  OwnedBitmap drop(MaskLike(g)), one(MaskLike(g));
  OwnedComponents lines(CcrExtract(g, nullptr, kConnect8, 1, nullptr, 0));
  // Without memory or components g stays as it was.
  if (!drop || !one || !lines.set || lines.set->count == 0) return 0;
  for (const CcrComponent* c = lines.set->first; c; c = c->next) {
    bool keep = false;
    if (c->height < hMax && int64_t{c->width} * w.yDpi > int64_t{c->height} * w.xDpi && c->height > hMin) {
      // The mask is reused for every line and must be emptied first, or the components of earlier
      // lines would be counted again.
      RastClear(one);
      CcrDrawComponent(c, one, 0);
      OwnedComponents found(PageComponentsUnder(page, one, page.xdpi / 30, page.ydpi / 10));
      const std::vector<CcrComponent*> list = found.List();
      const int32_t n = static_cast<int32_t>(list.size());
      if (n >= 1 && n < kChainMax) {
        std::vector<uint16_t> acc, rej;
        // Keeps the line when the chain test cannot run or when accepted and rejected pixels are
        // equal.
        keep = !ChainLineTest(list.data(), n, page.xdpi, page.ydpi, &acc, &rej) ||
               PixelsOf(list.data(), rej) <= PixelsOf(list.data(), acc);
      }
    }
    if (!keep) CcrDrawComponent(c, drop, 0);
  }
  RastOp(drop, g, kRastOpAndNot);
  return 0;
}

}  // namespace tvk
