// Component selection: before a region is decomposed, components lying in
// the page's picture and auxiliary masks are judged by the smoothness of
// their stroke edges. Text strokes have straight edges from row to row,
// halftone texture ragged ones; rough components are dropped and fine
// texture is opened away from the rest. Masks sit at level 0 of the zone
// label map: page column x falls on mask column (x >> shiftX) - originX.
#include <algorithm>
#include <vector>

#include "blocks/block_set.h"
#include "blocks/span_run_stats.h"
#include "core/int_histogram.h"
#include "core/prep_hooks.h"
#include "core/rect_list.h"
#include "core/regions.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/raster_start.h"
#include "raster/resample.h"
#include "raster/shape_draw.h"
#include "raster/strel.h"

namespace tvk {
namespace {

// Judges a region's components by how far their stroke edges move from row to row and settles
// which go on to decomposition. The run builds a low-resolution mask of the region, measures the
// plain set into one record per component and a histogram bank, and turns the mask into a texture
// area that is weighed against the text area. The stroke thickness of the smooth components then
// sets whether an opening comes before the split into kept and dropped, after it, or not at all.
// Records match components by position, so an opened set must be measured again before it is
// split.
constexpr RastMargins kFrame{32, 32, 32, 32};
// Components with more runs than this are erased from the plain set itself, before the mask is
// built or anything is measured.
constexpr uint32_t kMaxRuns = 65536;
// Arguments for StrelGetStd, not side lengths: kSquare5 is 3.
constexpr int kSquare2 = 0, kSquare3 = 1, kSquare5 = 3, kSquare6 = 4;
constexpr int kConnect8 = 4;
constexpr int kPasses = 4;
// In page pixels, compared with >, so a 600 by 600 box is still opened and a larger one passes
// through untouched.
constexpr int64_t kBatchArea = 360000;

// Does not own the mask; SelectComponents keeps the region's mask in an Owned beside it. The
// origin is in mask pixels, the shifts lead from page to mask pixels.
struct MaskGeometry {
  RastImage* mask = nullptr;
  int32_t originX = 0, originY = 0, shiftX = 0, shiftY = 0;
};

// Two populations side by side, smooth and rough, whose stroke thickness is compared later. A
// median run of m is counted in bin m - 1, so bin 0 stands for strokes one pixel wide.
struct SizeHistogramBank {
  IntHistogram smoothRuns{1}, smoothRunsInMask{1}, smoothMedians{1}, roughRuns{1}, roughMedians{1};
  IntHistogram smoothHeights{1}, roughHeights{1};
  int32_t heightBin = 1;
  void Resize(int32_t n, int32_t m, int32_t d) {
    for (IntHistogram* h : {&smoothRuns, &smoothRunsInMask, &smoothMedians, &roughRuns, &roughMedians})
      h->Reset(n);
    smoothHeights.Reset(m);
    roughHeights.Reset(m);
    heightBin = d;
  }
  // The measuring loop writes the bins directly, bypassing the histograms' own methods, so this
  // must follow it before totals are read.
  void Recount() {
    for (IntHistogram* h : {&smoothRuns, &smoothRunsInMask, &smoothMedians, &roughRuns, &roughMedians,
                            &smoothHeights, &roughHeights})
      h->Recount();
  }
};

// The score means little alone: it is compared with pixelsAboveCut, which makes large and small
// components comparable. medianRun is held to at least 1, since medianRun - 1 is used as a bin.
struct ComponentRecord {
  int32_t score = 0, pixelsAboveCut = 0, medianRun = 0, cutBin = 0;
};

// Frees its image at scope exit, which lets the mask functions return at any failed step. Do not
// copy one: both copies would free the same image.
struct Owned {
  RastImage* image = nullptr;
  ~Owned() { RastFree(&image); }
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

// The mask pixel under page pixel (x, y): 1 black, 0 white or outside.
int MaskPixelAt(const MaskGeometry& g, int32_t pageX, int32_t pageY) {
  // The shift comes first because the origin is already in mask pixels: page column 1000 with
  // shift 3 and origin 100 gives 125 - 100 = 25.
  const int32_t x = (pageX >> g.shiftX) - g.originX, y = (pageY >> g.shiftY) - g.originY;
  if (x < 0 || y < 0 || x >= g.mask->width || y >= g.mask->height) return 0;
  return RastGetImagePixel(g.mask, x, y);
}
// The mask pixel under the component's centre.
int CentrePixel(const MaskGeometry& g, const SpanObject* c) {
  return MaskPixelAt(g, (c->box.left + c->box.right) / 2, (c->box.Top() + c->box.Bottom()) / 2);
}
// False without a mask, so passing none makes each component open to opening and dropping. With a
// mask, components centred off its black area are exempt from both.
bool CentreOnWhite(const MaskGeometry* g, const SpanObject* c) { return g && g->mask && !CentrePixel(*g, c); }

using BoxFilter = bool (*)(const SpanObject* c, const int32_t* limits);

// Paints whole boxes, not runs, so the masks show areas covered by components. A null filter lets
// all of them through.
void SpanBoxesPaint(const SpanVector& v, RastImage* bitmap, BoxFilter filter, const int32_t* limits,
                    const MaskGeometry& g) {
  for (const SpanRef& r : v.items) {
    if (filter && !filter(r.get(), limits)) continue;
    // Both ends are inclusive and rounded down: columns 100 to 107 with shift 3 and origin 10
    // paint mask columns 2 and 3. A box wholly outside ends up with its start past its end and
    // paints nothing.
    const int32_t l = std::max(0, (r->box.left >> g.shiftX) - g.originX);
    const int32_t rt = std::min(bitmap->width - 1, (r->box.right >> g.shiftX) - g.originX);
    const int32_t t = std::max(0, (r->box.Top() >> g.shiftY) - g.originY);
    const int32_t b = std::min(bitmap->height - 1, (r->box.Bottom() >> g.shiftY) - g.originY);
    for (int32_t y = t; y <= b && l <= rt; ++y)
      RastSetRowSpan(bitmap, l + bitmap->marginLeft, rt + bitmap->marginLeft, y + bitmap->marginTop);
  }
}

// The limits are, in order, pixel count, width, height and mean run length; the mean is truncated,
// and a component without runs has mean 0.
bool SelectSmallSpeckTest(const SpanObject* c, const int32_t* limits) {
  const int64_t perRun = c->runCount ? c->pixelCount / c->runCount : 0;
  return c->pixelCount <= static_cast<uint32_t>(limits[0]) && c->box.Width() <= limits[1] &&
         c->box.Height() <= limits[2] && perRun <= limits[3];
}

bool SpanTooManyRuns(const SpanObject* c) { return c->runCount > kMaxRuns; }

// The region's shape at mask resolution, ANDed with the union of the page
// masks, and the speck clusters ORed in.
bool SelectRegionMask(const SpanVector& plain, int region, int32_t xDpi, int32_t yDpi, MaskGeometry* g) {
  // A false return can leave g->mask allocated, so the caller must take it over before looking at
  // the result. The rect list is destroyed on each way out.
  RectList* rects = PrepRegionRectList(region, true);
  if (!rects) return false;
  RectI16 box{};
  RectListBounds(rects, &box);
  g->shiftX = PrepMapShiftX(0);
  g->shiftY = PrepMapShiftY(0);
  g->originX = box.left >> g->shiftX;
  g->originY = box.top >> g->shiftY;
  // The far edge is rounded to the nearest mask pixel while the origin is rounded down. With shift
  // 3, left 800 and right 1004 give origin 100 and last column 126, so w is 27.
  const int32_t w = ((box.right + (1 << g->shiftX >> 1)) >> g->shiftX) - g->originX + 1;
  const int32_t h = ((box.bottom + (1 << g->shiftY >> 1)) >> g->shiftY) - g->originY + 1;
  g->mask = w > 0 && h > 0 ? RastCreate(w, h, kFrame) : nullptr;
  if (!g->mask) {
    RectListDestroy(rects);
    return false;
  }
  RastImage *m2502 = nullptr, *m2503 = nullptr;
  PrepPageMasks(&m2502, &m2503);
  if (m2502 || m2503) {
    RastDrawBoxes(rects, g->mask, g->originX, g->originY, -g->shiftX, -g->shiftY);
    Owned u;
    u.image = RastClone(g->mask, false);
    if (!u.image) return RectListDestroy(rects), false;
    // Each page mask is cut to the region's shape on its own and then added to u, which replaces
    // the shape once both are in. Without page masks the shape is not drawn at all.
    for (RastImage* m : {m2502, m2503}) {
      if (!m) continue;
      Owned part;
      part.image = RastClone(g->mask, true);
      Owned window;
      window.image = RastClone(g->mask, false);
      if (!part.image || !window.image) return RectListDestroy(rects), false;
      RastBlit(m, g->originX, g->originY, window.image, 0, 0, w, h, kRastOpCopy);
      RastOp(window.image, part.image, kRastOpAnd);
      RastOp(part.image, u.image, kRastOpOr);
    }
    RastCopyWords(u.image, g->mask);
  }
  RectListDestroy(rects);
  // Speck clusters at twice the mask resolution.
  MaskGeometry fine{nullptr, 2 * g->originX, 2 * g->originY, g->shiftX - 1, g->shiftY - 1};
  Owned specks, grown, seed, filled;
  specks.image = RastCreate(2 * w, 2 * h, kFrame);
  // The specks need twice the mask resolution, which a shift of 0 cannot give. From here on a
  // failure loses the specks alone and the mask built so far still counts as success.
  if (!specks.image || fine.shiftX < 0 || fine.shiftY < 0) return true;
  // At 300 dpi both ways a speck has at most 9 pixels, is at most 3 by 3, and has a mean run of at
  // most 3.
  const int32_t limits[4] = {(xDpi / 100) * (yDpi / 100), xDpi / 100, yDpi / 100, xDpi / 100};
  SpanBoxesPaint(plain, specks.image, SelectSmallSpeckTest, limits, fine);
  grown.image = RastClone(specks.image, false);
  seed.image = RastClone(specks.image, false);
  filled.image = RastClone(specks.image, false);
  if (!grown.image || !seed.image || !filled.image) return true;
  // The dilation joins neighbouring specks, the erosion with the larger element leaves a seed
  // where they form a large enough patch, and the reconstruction regrows those patches. Isolated
  // specks leave no seed and vanish.
  if (MorphDilate(specks.image, grown.image, StrelGetStd(kSquare2)) != 0 ||
      MorphErode(grown.image, seed.image, StrelGetStd(kSquare6)) != 0 ||
      MorphReconstruct(seed.image, grown.image, filled.image, kConnect8, kPasses) != 0)
    return true;
  Owned speckMap;
  speckMap.image = RastClone(g->mask, false);
  if (speckMap.image && RastReduce2(filled.image, speckMap.image, 1, 1) == 0)
    RastOp(speckMap.image, g->mask, kRastOpOr);
  return true;
}

// For 1000 pixels above the cut a score up to 714 is smooth and one from 1429 is rough. Scores
// between belong to neither population, and neither test holds when both numbers are 0.
bool IsSmooth(const ComponentRecord& r) { return 14 * r.score < 10 * r.pixelsAboveCut; }
bool IsRough(const ComponentRecord& r) { return 7 * r.score > 10 * r.pixelsAboveCut; }

void SelectMeasureComponents(const SpanVector& v, std::vector<ComponentRecord>* records,
                             SizeHistogramBank* bank, int32_t xDpi, int32_t yDpi, const MaskGeometry& g) {
  const int32_t k = xDpi / 140;
  std::vector<uint32_t> edges(static_cast<size_t>(k + 3));
  std::vector<int32_t> weight(static_cast<size_t>(k + 3));
  // Small edge movements cost little and the last two bins a lot: at 300 dpi k is 2 and the five
  // weights are 0, 0, 1, 4 and 10.
  for (int32_t i = 0; i <= k; ++i) weight[static_cast<size_t>(i)] = i / 2;
  weight[static_cast<size_t>(k + 1)] = xDpi / 70;
  weight[static_cast<size_t>(k + 2)] = xDpi / 28;
  const int32_t minWidth = std::min(xDpi / 30, 10), minHeight = std::min(yDpi / 30, 10);
  const int32_t wide = bank->smoothRuns.counts.maxIndex - 1;
  const int32_t lastHeightBin = bank->smoothHeights.counts.maxIndex - 1;
  std::vector<uint32_t> local(static_cast<size_t>(wide + 2));
  records->assign(v.size(), ComponentRecord{});
  for (size_t i = 0; i < v.size(); ++i) {
    SpanObject* c = v[i];
    ComponentRecord& r = (*records)[i];
    int32_t median = 0, cut = 0, above = 0, longest = 0;
    // A box this wide could hold runs beyond the local bins. The mean run length then stands in
    // for the median, all pixels count as above the cut, and the cut stays 0.
    const bool histogram = c->box.Width() < wide;
    std::fill(local.begin(), local.end(), 0u);
    if (histogram) {
      SpanRunLengthHistogram(c, local.data(), &median, &cut, &above, &longest);
    } else {
      median = c->runCount ? static_cast<int32_t>(c->pixelCount / c->runCount) : 0;
      above = static_cast<int32_t>(c->pixelCount);
    }
    // Also lifts a median of 0 to 1, so that median - 1 below is a valid bin.
    if (std::min(wide, median) < 2) median = 1;
    else if (median > wide) median = wide;
    std::fill(edges.begin(), edges.end(), 0u);
    SpanLineRunStats(c, xDpi / 50, edges.data(), k + 3, cut);
    int32_t score = 0;
    for (int32_t e = 0; e < k + 3; ++e)
      score += static_cast<int32_t>(edges[static_cast<size_t>(e)]) * weight[static_cast<size_t>(e)];
    r = ComponentRecord{score, above, median, cut};
    // Size is asked of smooth components alone: a small one with a low score enters no histogram,
    // while a small rough one still counts.
    const bool smooth = IsSmooth(r) && c->box.Width() > minWidth && c->box.Height() > minHeight;
    if (!smooth && !IsRough(r)) continue;
    IntHistogram& runs = smooth ? bank->smoothRuns : bank->roughRuns;
    if (histogram) {
      for (int32_t b = 0; b < wide; ++b) runs.counts.counts[b] += local[static_cast<size_t>(b)];
    } else {
      // Without a run histogram, all runs of the component are booked at its mean length.
      runs.counts.counts[median - 1] += c->runCount;
    }
    if (smooth && histogram && g.mask && CentrePixel(g, c)) {
      for (int32_t b = 0; b < wide; ++b)
        bank->smoothRunsInMask.counts.counts[b] += local[static_cast<size_t>(b)];
    }
    (smooth ? bank->smoothMedians : bank->roughMedians).counts.counts[median - 1] += 1;
    (smooth ? bank->smoothHeights : bank->roughHeights)
        .counts.counts[Clamp(c->box.Height() / bank->heightBin, 0, lastHeightBin)] += 1;
  }
  bank->Recount();
}

// Takes the classes from the ends inward, so the order of the tests matters. For 1000 pixels,
// scores above 3000 are very rough, above 2000 rough, and from 1429 mild; 715 to 1428 goes
// nowhere.
void SelectClassifyByScore(const SpanVector& v, SpanVector* smooth, SpanVector* mild, SpanVector* rough,
                           SpanVector* veryRough, const std::vector<ComponentRecord>& records) {
  for (size_t i = 0; i < v.size(); ++i) {
    const int64_t s = records[i].score, p = records[i].pixelsAboveCut;
    SpanVector* to = 14 * s < 10 * p  ? smooth
                     : s > 3 * p      ? veryRough
                     : s > 2 * p      ? rough
                     : 7 * s > 10 * p ? mild
                                      : nullptr;
    if (to) to->Append(v.items[i]);
  }
}

// regionMask becomes the rough (texture) area, smoothMask the text area.
bool SelectTextureMasks(const SpanVector& v, const MaskGeometry& g, RastImage* smoothMask,
                        const std::vector<ComponentRecord>& records) {
  SpanVector smooth, mild, rough, veryRough;
  SelectClassifyByScore(v, &smooth, &mild, &rough, &veryRough, records);
  Owned m1, m2;
  m1.image = RastClone(g.mask, false);
  m2.image = RastClone(g.mask, false);
  if (!m1.image || !m2.image) return false;
  SpanBoxesPaint(veryRough, m1.image, nullptr, nullptr, g);
  SpanBoxesPaint(rough, m2.image, nullptr, nullptr, g);
  // m2 now holds both rough classes and m1 just the very rough boxes, cut to the mask on the next
  // line. m1 grows into the seeds and m2 into the limit of the reconstruction.
  RastOp(m1.image, m2.image, kRastOpOr);
  RastOp(g.mask, m1.image, kRastOpAnd);
  Strel* e4 = StrelGetStd(kSquare6);
  // smoothMask serves as scratch space until the texture area is finished, which is why it is
  // cleared twice below.
  if (MorphClose(m1.image, smoothMask, e4) != 0) return false;
  // The opening discards seeds too small to be a texture area; a mask of nine rows or fewer takes
  // the smaller element, which removes less.
  if (MorphOpen(smoothMask, m1.image, StrelGetStd(g.mask->height > 9 ? kSquare5 : kSquare3)) != 0)
    return false;
  RastOp(m2.image, g.mask, kRastOpOr);
  if (MorphClose(g.mask, m2.image, e4) != 0) return false;
  RastClear(smoothMask);
  // Keeps those patches of mask and rough boxes that contain a very rough seed, so scattered rough
  // letters do not become texture.
  if (MorphReconstruct(m1.image, m2.image, smoothMask, kConnect8, kPasses) != 0) return false;
  if (MorphDilate(smoothMask, g.mask, e4) != 0) return false;
  RastClear(smoothMask);
  SpanBoxesPaint(smooth, smoothMask, nullptr, nullptr, g);
  return MorphDilate(smoothMask, m1.image, e4) == 0 && MorphDilate(m1.image, smoothMask, e4) == 0;
}

// First bin at which scale * cumulative reaches share * total, at most cap.
int32_t FirstBin(IntHistogram& h, int32_t scale, int32_t share, int32_t cap) {
  h.BuildCumulative();
  // With scale 100, share 30 and 40 entries the target is 1200, reached at a cumulative count of
  // 12. An empty histogram has target 0 and gives bin 0.
  const int64_t target = int64_t{share} * h.total;
  for (int32_t b = 0; b < cap && b < h.counts.maxIndex; ++b)
    if (int64_t{scale} * h.cumulative.counts[b] >= target) return b;
  return cap;
}
// The same below limit; fallback when no bin there qualifies.
int32_t FirstBinBelow(IntHistogram& h, int32_t scale, int32_t share, int32_t cap, int32_t limit,
                      int32_t fallback) {
  h.BuildCumulative();
  const int64_t target = int64_t{share} * h.total;
  for (int32_t b = 0; b < limit && b < h.counts.maxIndex; ++b)
    if (int64_t{scale} * h.cumulative.counts[b] >= target) return std::min(b, cap);
  return fallback;
}

// Returns the strength for an opening before the split, 0 for none; *second is the strength for
// one after the split, used when the first is 0. For example a = 6, b = 4 and e = 5 give c = 4 and
// m = 3. If the rough medians reach 75 % at bin 1 and not 90 % below bin 2, v is 1, *second
// becomes 2, and the result is 2 or 0.
int SelectOpeningStrength(SizeHistogramBank* bank, int32_t* second) {
  IntHistogram &c2 = bank->smoothMedians, &c4 = bank->roughMedians, &c1 = bank->smoothRunsInMask;
  const int32_t a = FirstBin(c2, 100, 30, 7), b = FirstBin(c2, 100, 3, 5);
  const int32_t c = std::min(a - 2, b);
  const int32_t j = c - 1 <= 0 ? 0 : FirstBinBelow(c4, 100, 75, 5, c - 1, c - 1);
  *second = c == 0 ? -1 : j;
  // When a tenth of the smooth components have a median run of one or two pixels, an opening would
  // eat the text, so both strengths are 0.
  const int32_t e = FirstBin(c2, 10, 1, 5);
  if (e <= 1) {
    *second = 0;
    return 0;
  }
  int32_t m = 0;
  if (e == 2) {
    m = std::min(*second, 1);
    *second = -1;
  } else {
    m = e - 2;
  }
  const int32_t f = m - 1 <= 0 ? 0 : FirstBinBelow(c4, 10, 9, 5, m - 1, 0);
  const int32_t v = std::max(f, *second);
  *second += 1;
  // Opening first must be worth it: runs in the mask up to bin v have to exceed a tenth of all
  // smooth runs there.
  c1.BuildCumulative();
  const int32_t at = Clamp(v, 0, c1.counts.maxIndex - 1);
  return 10 * int64_t{c1.cumulative.counts[at]} > c1.total ? v + 1 : 0;
}

// The element follows the resolution ratio, and strengths above 1 share one choice: 200 by 100 dpi
// gives 11, 204 by 98 gives 8.
Strel* OpeningElement(int strength, int32_t xDpi, int32_t yDpi) {
  if (strength == 1) return StrelGetStd(4 * yDpi > 3 * xDpi ? 0 : 5);
  if (yDpi > xDpi || 4 * yDpi >= 3 * xDpi) return StrelGetStd(1);
  return StrelGetStd(2 * yDpi >= xDpi ? 11 : 8);
}

// One batch drawn, opened, and labelled again into output.
void ReextractBatch(SpanSource* source, std::vector<SpanRef>* batch, SpanVector* output, Strel* element,
                    int32_t xDpi, int32_t yDpi, std::vector<const SpanObject*>* pieces) {
  const size_t before = output->size();
  // The batch is drawn relative to its common box; the same corner goes into SetWindow so that the
  // pieces come back in page coordinates.
  const SpanRect u = SpanRangeBounds(batch->begin(), batch->end());
  Owned drawn, opened;
  drawn.image = RastCreate(u.Width(), u.Height(), kFrame);
  opened.image = drawn.image ? RastClone(drawn.image, false) : nullptr;
  if (opened.image) {
    for (SpanRef& r : *batch)
      if (const RunList* runs = r->GetRuns()) RastDrawRuns(runs, drawn.image, u.left, u.Top(), 0, 0);
    if (MorphOpen(drawn.image, opened.image, element) == 0) {
      RastToCOrder(opened.image);
      SpanAllocator allocator(1);
      allocator.SetGeometry(opened.image->bits +
                                static_cast<int64_t>(opened.image->marginTop) * opened.image->stride +
                                opened.image->marginLeft / 8,
                            opened.image->stride, opened.image->width, opened.image->height, xDpi, yDpi, 0);
      SpanSource local(&allocator, source->connectivity, source);
      local.SetWindow(static_cast<uint32_t>(opened.image->height - 1) << 16,
                      static_cast<uint32_t>(opened.image->width - 1) << 16, static_cast<int16_t>(u.left),
                      static_cast<int16_t>(u.Top()));
      local.BuildSpans(output, 1, nullptr, nullptr);
    }
  }
  // What was appended since before came out of the opening; PictureComponentsDrop needs to know
  // these apart from untouched components.
  for (size_t i = before; i < output->size(); ++i) pieces->push_back((*output)[i]);
  batch->clear();
}

// Empties input. Components passed through are appended at once and opened pieces at each flush,
// so output does not keep the input's order.
void SelectReextract(SpanSource* source, SpanVector* input, SpanVector* output, int strength, int32_t xDpi,
                     int32_t yDpi, const MaskGeometry* g, std::vector<const SpanObject*>* pieces) {
  Strel* element = OpeningElement(strength, xDpi, yDpi);
  std::vector<SpanRef> batch;
  SpanRect unionBox;  // of the batch
  for (SpanRef& r : input->items) {
    if (CentreOnWhite(g, r.get()) || int64_t{r->box.Width()} * r->box.Height() > kBatchArea || !element) {
      output->Append(r);
      continue;
    }
    const SpanRect& b = r->box;
    if (batch.empty()) unionBox = b;
    else
      unionBox.Set(std::min(unionBox.Top(), b.Top()), std::max(unionBox.Bottom(), b.Bottom()),
                   std::min(unionBox.left, b.left), std::max(unionBox.right, b.right));
    batch.push_back(r);
    // The component that crosses the limit is already in the batch, so this sets when to flush,
    // not the largest raster.
    if (int64_t{unionBox.Width()} * unionBox.Height() > kBatchArea)
      ReextractBatch(source, &batch, output, element, xDpi, yDpi, pieces);
  }
  if (!batch.empty()) ReextractBatch(source, &batch, output, element, xDpi, yDpi, pieces);
  input->items.clear();
}

void SelectSplitByRecords(const std::vector<ComponentRecord>& records, SizeHistogramBank* bank,
                          const MaskGeometry* g, const SpanVector& v, SpanVector* keep, SpanVector* drop,
                          int32_t xDpi) {
  IntHistogram &c2 = bank->smoothMedians, &c4 = bank->roughMedians;
  c2.BuildCumulative();
  c4.BuildCumulative();
  for (size_t i = 0; i < v.size(); ++i) {
    const ComponentRecord& r = records[i];
    const int64_t s = r.score, p = r.pixelsAboveCut;
    // The second test is IsSmooth in smaller numbers. Scores from 10/7 of the pixels on are
    // dropped unless the mask exempts them; those between are decided by stroke thickness.
    bool kept = CentreOnWhite(g, v[i]) || 7 * s < 5 * p;
    if (!kept && 7 * s < 10 * p) {
      const int32_t bin = Clamp(r.medianRun - 1, 0, std::min(xDpi / 2 - 2, c2.counts.maxIndex - 1));
      // Counts rough components at least as thick as this one, against smooth ones at most as
      // thick. With 10 of 300 smooth, 30 rough keep it (30 <= 40), while 50 drop it, as 10 is also
      // below 5 % of 300.
      const int64_t roughAbove = bin == 0 ? c4.total : c4.total - c4.cumulative.counts[bin - 1];
      kept = roughAbove <= 4 * int64_t{c2.cumulative.counts[bin]} ||
             100 * int64_t{c2.cumulative.counts[bin]} >= 5 * int64_t{c2.total};
    }
    (kept ? keep : drop)->Append(v.items[i]);
  }
}

// A component whose box lies wholly in the page's picture mask is a part
// of the picture (a dark patch of a halftone that the opening left whole,
// a ragged blob too large to open) and goes to dropped; a solid box that
// was not opened (a bar, a black panel) stays.
void PictureComponentsDrop(SpanVector* selected, SpanVector* dropped,
                           std::vector<const SpanObject*>* pieces) {
  // Sorted by address for the binary search below.
  std::sort(pieces->begin(), pieces->end());
  RastImage *aux = nullptr, *pictures = nullptr;
  PrepPageMasks(&aux, &pictures);
  if (!pictures) return;
  // The page mask is not cut to the region, hence the zero origin.
  const MaskGeometry g{pictures, 0, 0, PrepMapShiftX(0), PrepMapShiftY(0)};
  auto inside = [&](const SpanRef& r) {
    const SpanRect& b = r->box;
    const bool solid = 10 * int64_t{r->pixelCount} >= 9 * int64_t{b.Width()} * b.Height();
    if (solid && !std::binary_search(pieces->begin(), pieces->end(), r.get())) return false;
    // The four corners stand for the box, and one white corner keeps the component.
    for (int32_t x : {int32_t{b.left}, int32_t{b.right}})
      for (int32_t y : {b.Top(), b.Bottom()})
        if (!MaskPixelAt(g, x, y)) return false;
    return true;
  };
  std::vector<SpanRef> kept;
  for (SpanRef& r : selected->items) (inside(r) ? dropped->items : kept).push_back(r);
  selected->items.swap(kept);
}

// The plain set less the parts of the picture in it: true when any was
// dropped (selected then holds the rest), else false with selected empty.
bool PlainWithoutPictures(SpanVector* plain, SpanVector* selected, SpanVector* dropped) {
  std::vector<const SpanObject*> none;
  // Works on a copy, so plain stays whole whichever way the result goes; with no opened pieces,
  // solid boxes stay.
  selected->items = plain->items;
  PictureComponentsDrop(selected, dropped, &none);
  if (!dropped->IsEmpty()) return true;
  selected->items.clear();
  return false;
}

}  // namespace

// On true, selected and dropped hold the outcome. On false, selected holds nothing and the caller
// still has plain, less the components with too many runs.
bool SelectComponents(SpanSource* source, int region, SpanVector* plain, SpanVector* selected,
                      SpanVector* dropped, int32_t xDpi, int32_t yDpi) {
  std::erase_if(plain->items, [](const SpanRef& r) { return SpanTooManyRuns(r.get()); });
  MaskGeometry g;
  Owned maskOwner;
  const bool made = SelectRegionMask(*plain, region, xDpi, yDpi, &g);
  maskOwner.image = g.mask;
  if (!made || !g.mask) return false;
  RectList* rects = PrepRegionRectList(region, true);
  const int64_t area = rects ? RectListArea(rects) : 0;
  RectListDestroy(rects);
  // Scaled from mask to page pixels: with both shifts 3, 500 black pixels count as 32000. A mask
  // under 4 % of the region's area is not worth the full judgement.
  const int64_t black = int64_t{RastCountBlack(g.mask)} << (g.shiftX + g.shiftY);
  if (RasterElementsEnsure() != 0) return false;
  if (25 * black < area) return PlainWithoutPictures(plain, selected, dropped);
  const int32_t n = std::max(2, xDpi / 2), m = 50, d = std::max(yDpi / 36, 1);
  SizeHistogramBank bank;
  bank.Resize(n, m, d);
  std::vector<ComponentRecord> records;
  SelectMeasureComponents(*plain, &records, &bank, xDpi, yDpi, g);
  bank.smoothMedians.BuildCumulative();
  // True when over a tenth of the smooth components have a median stroke of one pixel.
  const bool thin =
      100 * int64_t{bank.smoothMedians.cumulative.counts[0]} > 10 * int64_t{bank.smoothMedians.total};
  Owned smoothMask;
  smoothMask.image = RastClone(g.mask, false);
  if (!smoothMask.image || !SelectTextureMasks(*plain, g, smoothMask.image, records)) return false;
  const int64_t rough = RastCountBlack(g.mask), smooth = RastCountBlack(smoothMask.image);
  RastFree(&smoothMask.image);
  // By now g.mask holds the texture area. For a text area of 10000, texture above 7500 lifts the
  // mask so that all components are judged, unless strokes are thin; texture up to 400 ends the
  // work here.
  bool useMask = true;
  if (4 * rough > 3 * smooth && !thin) useMask = false;
  else if (25 * rough <= smooth) return PlainWithoutPictures(plain, selected, dropped);
  int32_t second = 0;
  const int strength = SelectOpeningStrength(&bank, &second);
  const MaskGeometry* mask = useMask ? &g : nullptr;
  std::vector<const SpanObject*> pieces;
  if (strength > 0) {
    // The opened pieces are measured from fresh histograms, and the records are rebuilt to match
    // work.
    bank.Resize(n, m, d);
    SpanVector work;
    SelectReextract(source, plain, &work, strength, xDpi, yDpi, mask, &pieces);
    SelectMeasureComponents(work, &records, &bank, xDpi, yDpi, g);
    SelectSplitByRecords(records, &bank, mask, work, selected, dropped, xDpi);
  } else if (second != 0) {
    // Here the split uses the first measurement, and the opening touches just what it kept; the
    // pieces are not judged again by score.
    SpanVector work;
    SelectSplitByRecords(records, &bank, mask, *plain, &work, dropped, xDpi);
    SelectReextract(source, &work, selected, second, xDpi, yDpi, mask, &pieces);
  } else {
    SelectSplitByRecords(records, &bank, mask, *plain, selected, dropped, xDpi);
  }
  PictureComponentsDrop(selected, dropped, &pieces);
  if (100 * rough > 20 * smooth) RegionFlagsSet(region, kRfTexture);
  return true;
}

}  // namespace tvk
