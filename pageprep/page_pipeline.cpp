// The page pipeline: the band loop and the first band pass that builds the
// pyramid, the work masks, the steps of one pipeline call, and the mask
// regions. A reduction of the band is chosen by the page's resolution class
// pair; every converter writes its band of each pyramid level straight into
// the level's rows, so the pyramid equals the whole-page reductions.
#include "pageprep/page_pipeline.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/area_classes.h"
#include "pageprep/auto_zone.h"
#include "pageprep/band_stats.h"
#include "pageprep/broken_print.h"
#include "pageprep/header_footer_zones.h"
#include "pageprep/inverted_mask.h"
#include "pageprep/lifetime_scope.h"
#include "pageprep/mask_regions.h"
#include "pageprep/orient_detect.h"
#include "pageprep/page_check_zones.h"
#include "pageprep/page_class.h"
#include "pageprep/page_layout_pass.h"
#include "pageprep/picture_mask.h"
#include "pageprep/picture_mask_clean.h"
#include "pageprep/picture_segment.h"
#include "pageprep/prep_flags.h"
#include "pageprep/prep_state.h"
#include "pageprep/region_draw.h"
#include "pageprep/region_image_stats.h"
#include "pageprep/region_passes.h"
#include "pageprep/resolution.h"
#include "pageprep/reverse_video.h"
#include "pageprep/rule_masks.h"
#include "pageprep/solid_block_split.h"
#include "pageprep/speckle_filter.h"
#include "pageprep/stroke_class.h"
#include "pageprep/text_mask.h"
#include "pageprep/top_band.h"
#include "pageprep/zone_label_map.h"
#include "pageprep/zoning_clean.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/resample.h"
#include "raster/scaled_mask.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr RastMargins kBare{0, 0, 0, 0};
constexpr int32_t kBandRows = 512;
constexpr int kConvert = 1;  // reductions put bitmaps into the library's order and back
constexpr int kRowsOr = kRastOpOr, kRowsAnd = kRastOpAnd;
constexpr int kHalveOr = 2, kHalveAnd = 3;
constexpr int kPageClassCells = 4;
constexpr int kRuleComponentsThin = 50;

const char* const kWorkNames[kPrepWorkCount] = {
    "PageCopyL0",       "PageSolidL0", "WorkL0",      "AuxL1",     "PageCopyL1",
    "WorkL1",           "PageCopyL2",  "PageSolidL2", "TextMask",  "TextMask2",
    "ReverseVideoMask", "PictureMask", "AuxMask",     "HRuleMask", "VRuleMask"};

// The class pair's band converter.
enum PairKind { kPair100, kPair100x200, kPair200x100, kPair200, kPair300, kPair600 };

struct Pipeline {
  RastImage* work[kPrepWorkCount] = {};
  RastImage* scratch = nullptr;  // one band of the page
  PairKind pair = kPair300;
  int32_t mapYShift = 0;
  int32_t out2 = 0, out1 = 0, out0 = 0;  // output rows of the band at levels 2, 1, 0
  const PrepPageImage* page = nullptr;
  PrepWorkObserver observer = nullptr;
  void* observerArgument = nullptr;
  bool hasH = false, hasV = false;  // the rule masks hold rules
  std::vector<RectI16> ruleRects;   // the vertical rules' page rectangles
} g_pipe;

RastImage*& W(int id) { return g_pipe.work[id]; }

PairKind PairOf(const WorkResolution& w) {
  if (w.xClass == 100 && w.yClass == 100) return kPair100;
  if (w.xClass == 100) return kPair100x200;
  if (w.xClass == 200 && w.yClass == 100) return kPair200x100;
  if (w.xClass == 200 && w.yClass == 200) return kPair200;
  return w.xClass == 600 ? kPair600 : kPair300;
}

int RastResult(int r) { return r == kRastNoMemory ? kPrepNoMemory : r; }

// Rows [first, first + n) of a level's image as a view; null without memory.
RastImage* LevelRows(int id, int32_t first, int32_t n) {
  const RastImage* level = W(id);
  return RastBand(level, level->marginTop + first, n);
}

// The band's rows of the page copied into the scratch bitmap, rows beyond
// the page blank.
int BandLoad(int32_t first, int32_t rows) {
  const PrepPageImage& page = *g_pipe.page;
  const int32_t width = page.bytesPerRow * 8;
  if (!g_pipe.scratch || g_pipe.scratch->height != rows) {
    RastFree(&g_pipe.scratch);
    g_pipe.scratch = RastCreate(width, rows, kBare);
    if (!g_pipe.scratch) return kPrepNoMemory;
  }
  RastImage* b = g_pipe.scratch;
  RastClear(b);
  const int32_t inPage = std::max(0, std::min(rows, page.rows - first));
  for (int32_t y = 0; y < inPage; ++y)
    std::memcpy(RastImageStart(b, y), page.bits + static_cast<size_t>(first + y) * page.bytesPerRow,
                static_cast<size_t>(page.bytesPerRow));
  return kPrepOk;
}

// The band's rows of the level-0 page copy for the class pair.
int BandToCopyL0(RastImage* b, RastImage* c0) {
  switch (g_pipe.pair) {
    case kPair100: RastCopyWords(b, c0); return 0;
    case kPair100x200: return RastReduceRowPairs(b, c0, kRowsOr);
    case kPair200x100: return RastHalveWidthByTable(b, c0, kHalveOr);
    case kPair200: return RastReduce2(b, c0, 1, kConvert);
    case kPair300: return RastReduce4(b, c0, 1, 1, kConvert);
    case kPair600: return RastReduce8(b, c0, 1, 1, 1, kConvert);
  }
  return kRastBadArgument;
}

// The level-0 and level-1 reductions of the band for the class pair.
int BandToFinest(RastImage* b, RastImage* c0, RastImage* s0, RastImage* a1) {
  if (int r = BandToCopyL0(b, c0); r != 0) return r;
  switch (g_pipe.pair) {
    case kPair100: RastCopyWords(b, s0); return RastReduce2(c0, a1, 2, kConvert);
    case kPair100x200: {
      const int r = RastReduceRowPairs(b, s0, kRowsAnd);
      return r == 0 ? RastReduce2(s0, a1, 2, kConvert) : r;
    }
    case kPair200x100: {
      const int r = RastHalveWidthByTable(b, s0, kHalveAnd);
      return r == 0 ? RastReduce2(s0, a1, 2, kConvert) : r;
    }
    case kPair200: {
      const int r = RastReduce2(b, s0, 4, kConvert);
      return r == 0 ? RastReduce4(b, a1, 2, 2, kConvert) : r;
    }
    case kPair300: {
      const int r = RastReduce4(b, s0, 3, 4, kConvert);
      return r == 0 ? RastReduce8(b, a1, 3, 2, 2, kConvert) : r;
    }
    case kPair600: {
      const int r = RastReduce8(b, s0, 3, 3, 4, kConvert);
      return r == 0 ? RastReduce16(b, a1, 3, 3, 2, 2, kConvert) : r;
    }
  }
  return kRastBadArgument;
}

// The speckle filter on the band; when it filtered the band, the band's
// level-0 copy again from the filtered band. The picture mask's expansion
// to the band (mode, shift) by class pair.
int BandSpeckles(RastImage* b, RastImage* c0, const RastImage* c2, const RastImage* s2) {
  static constexpr int kMode[] = {0, 1, 2, 0, 0, 0}, kShift[] = {2, 3, 3, 4, 6, 8};
  const int f = BandSpeckleFilter(b, c2, s2, kMode[g_pipe.pair], kShift[g_pipe.pair]);
  return f == 1 ? BandToCopyL0(b, c0) : f;
}

// Level 2 from the band's level-0 rows: the lighter and the stricter copy.
int BandToCoarsest(RastImage* c0, RastImage* c2, RastImage* s2) {
  const bool fine = g_pipe.pair == kPair100 || g_pipe.pair == kPair100x200 || g_pipe.pair == kPair200x100;
  const bool mid = g_pipe.pair == kPair200;
  const int32_t light1 = fine ? 1 : 2, light2 = fine ? 3 : mid ? 4 : 3;
  const int32_t strict1 = fine ? 2 : 4, strict2 = 4;
  const int r = RastReduce4(c0, c2, light1, light2, kConvert);
  return r == 0 ? RastReduce4(c0, s2, strict1, strict2, kConvert) : r;
}

// First band pass: the band reduced into every pyramid level.
int PageBandReduce(int32_t first, int32_t rows, void*) {
  if (int r = BandLoad(first, rows); r != kPrepOk) return r;
  const int32_t s = g_pipe.mapYShift;
  const int32_t n0 = rows >> (s - 1), n1 = rows >> s, n2 = rows >> (s + 1);
  RastImage* c0 = LevelRows(kWorkCopyL0, g_pipe.out0, n0);
  RastImage* s0 = LevelRows(kWorkSolidL0, g_pipe.out0, n0);
  RastImage* a1 = LevelRows(kWorkAuxL1, g_pipe.out1, n1);
  RastImage* c2 = LevelRows(kWorkCopyL2, g_pipe.out2, n2);
  RastImage* s2 = LevelRows(kWorkSolidL2, g_pipe.out2, n2);
  int r = c0 && s0 && a1 && c2 && s2 ? 0 : kRastNoMemory;
  if (r == 0) r = BandToFinest(g_pipe.scratch, c0, s0, a1);
  if (r == 0) r = BandToCoarsest(c0, c2, s2);
  if (r == 0) r = BandSpeckles(g_pipe.scratch, c0, c2, s2);
  for (RastImage* v : {s2, c2, a1, s0, c0}) RastFree(&v);
  g_pipe.out0 += n0;
  g_pipe.out1 += n1;
  g_pipe.out2 += n2;
  return RastResult(r);
}

// The pyramid levels, sized from the page and the work shifts, and the
// level-1 masks; -1 (unsupported geometry) or -2 when one cannot be made.
int PagePyramidAlloc(const PrepPageImage& page) {
  const WorkResolution& w = ResolutionState();
  const int32_t width0 = (page.bytesPerRow * 8) >> w.xShift;
  const int32_t height0 = ((page.rows + 31) / 32 * 32) >> w.yShift;
  const int32_t sizes[3][2] = {{width0, height0}, {width0 / 2, height0 / 2}, {width0 / 4, height0 / 4}};
  const int levelOf[kPrepWorkCount] = {0, 0, 0, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1};
  for (int id = 0; id < kPrepWorkCount; ++id) {
    const int l = levelOf[id];
    if (sizes[l][0] < 1 || sizes[l][1] < 1) return kPrepUnsupported;
    W(id) = RastCreate(sizes[l][0], sizes[l][1], kFrame);
    if (!W(id)) return kPrepNoMemory;
  }
  return kPrepOk;
}

int PagePyramidBuild(const PrepPageImage& page) {
  g_pipe.page = &page;
  g_pipe.hasH = g_pipe.hasV = false;
  g_pipe.ruleRects.clear();
  g_pipe.pair = PairOf(ResolutionState());
  if (SpeckleFilterStart(ResolutionState().xClass, ResolutionState().yClass, PagePrepAltPasses()) != 0)
    return kPrepNoMemory;
  int32_t mapXShift = 0;
  ResolutionReduction(&mapXShift, &g_pipe.mapYShift);
  if (int r = PagePyramidAlloc(page); r != kPrepOk) return r;
  PagePrepReady();
  return PageBandLoop(page.rows, g_pipe.mapYShift, PageBandReduce, nullptr);
}

void Observe(int stage) {
  if (g_pipe.observer) g_pipe.observer(stage, g_pipe.observerArgument);
}

void WorkFree(int id) { RastFree(&W(id)); }

// The page bits as a bitmap without margins (not owned).
RastImage* PageView() {
  const PrepPageImage& page = *g_pipe.page;
  return RastWrap(page.bytesPerRow * 8, page.rows, kBare, page.bits);
}

// The reverse-video search, over the zones whose inversion is to be
// detected when there are user zones, else over the whole page. Found
// areas are taken out of the page copies; without any the mask is freed.
int ReverseVideoFind(int* found) {
  *found = 0;
  const WorkResolution& w = ResolutionState();
  RastImage* zones = nullptr;
  if (RegionKindCount(kRegionKindUserZone) > 0) {
    zones = RastClone(W(kMaskReverseVideo), false);
    if (!zones) return kPrepNoMemory;
    RegionsDrawIf(zones, w.xShift + 1, w.yShift + 1, RegionIsDetectInverted);
  }
  RastImage* page = PageView();
  const ReverseVideoInputs in{
      page,     W(kWorkCopyL0), W(kWorkSolidL0),          W(kWorkAuxL1),           W(kWorkCopyL1), zones,
      w.xShift, w.yShift,       g_pipe.page->xResolution, g_pipe.page->yResolution};
  int r = page ? ReverseVideoSegment(in, W(kMaskReverseVideo)) : kRastNoMemory;
  RastFree(&page);
  RastFree(&zones);
  if (r != 1) {
    WorkFree(kMaskReverseVideo);
    return r < 0 ? RastResult(r) : kPrepOk;
  }
  *found = 1;
  RastImage* m2 = RastClone(W(kWorkCopyL2), false);
  r = m2 ? RastReduce2(W(kMaskReverseVideo), m2, 1, kConvert) : kRastNoMemory;
  if (r == 0) {
    RastOp(m2, W(kWorkCopyL2), kRastOpAndNot);
    RastOp(m2, W(kWorkSolidL2), kRastOpAndNot);
    r = RastExpand2(W(kMaskReverseVideo), W(kWorkL0), kConvert);
  }
  if (r == 0) RastOp(W(kWorkL0), W(kWorkCopyL0), kRastOpAndNot);
  RastFree(&m2);
  return RastResult(r);
}

// The page inverted inside the eroded reverse-video mask and cleared under
// the ring between the eroded and the whole mask; zones whose inversion was
// to be detected are then read as they now stand.
int ReverseVideoApply() {
  const WorkResolution& w = ResolutionState();
  RastImage* mask = W(kMaskReverseVideo);
  RastImage* eroded = RastClone(mask, false);
  RastImage* page = PageView();
  int r = eroded && page ? MorphErode(mask, eroded, StrelGetStd(1)) : kRastNoMemory;
  if (r == 0) {
    RastOp(eroded, mask, kRastOpAndNot);
    RastApplyScaledMask(page, eroded, w.xShift + 1, w.yShift + 1, true, RowWordsXor, nullptr);
    RastApplyScaledMask(page, mask, w.xShift + 1, w.yShift + 1, true, RowWordsAndNot, nullptr);
    RastOp(eroded, mask, kRastOpOr);
    RegionsPropSetIf(RegionIsDetectInverted, kRpInversion, 0);
  }
  RastFree(&page);
  RastFree(&eroded);
  return RastResult(r);
}

// The level-1 copy of PageCopyL0 into PageCopyL1 (threshold 1).
int CopyL1Rebuild() { return RastResult(RastReduce2(W(kWorkCopyL0), W(kWorkCopyL1), 1, kConvert)); }

// The picture mask at level 1; with pictures, the expanded mask taken out
// of the level-0 page copy.
int PicturesFind(uint32_t flags, int* pictures) {
  const int r =
      PagePassPictureMask(W(kWorkSolidL2), W(kWorkCopyL2), W(kMaskPicture), pictures, !(flags & kPrepZoning));
  if (r != 0 || !*pictures) return RastResult(r);
  const int e = RastExpand2(W(kMaskPicture), W(kWorkL0), kConvert);
  if (e == 0) RastOp(W(kWorkL0), W(kWorkCopyL0), kRastOpAndNot);
  // Zoning takes the ink joined to the pictures into them (without
  // pictures the cleaning changes nothing).
  if (e == 0 && (flags & kPrepZoning)) PictureMaskClean(W(kMaskPicture), W(kWorkCopyL0));
  return RastResult(e);
}

// The rule masks, kept out of the zones read inverted and, with pictures,
// out of the pictures; the pictures (WorkL0 was the passes' scratch) and
// then the rules are taken out of PageCopyL0.
int RulesFind(int pictures) {
  bool& hasH = g_pipe.hasH;
  bool& hasV = g_pipe.hasV;
  int r = PagePassRuleMasks(W(kWorkCopyL0), W(kWorkL0), W(kMaskHRule), W(kMaskVRule), &hasH, &hasV);
  if (r != 0) return RastResult(r);
  if (RegionsCountIf(RegionIsInverted) > 0) {
    const WorkResolution& w = ResolutionState();
    RastImage* zones = RastClone(W(kMaskHRule), false);
    if (!zones) return kPrepNoMemory;
    RegionsDrawIf(zones, w.xShift + 1, w.yShift + 1, RegionIsInverted);
    RastOp(zones, W(kMaskHRule), kRastOpAndNot);
    RastOp(zones, W(kMaskVRule), kRastOpAndNot);
    RastFree(&zones);
  }
  if (pictures) {
    r = RuleMasksClearPictures(W(kMaskVRule), W(kMaskHRule), W(kMaskPicture));
    if (r == 0) r = RastExpand2(W(kMaskPicture), W(kWorkL0), kConvert);
    if (r != 0) return RastResult(r);
    RastOp(W(kWorkL0), W(kWorkCopyL0), kRastOpAndNot);
  }
  if (hasV) {
    const WorkResolution& w = ResolutionState();
    RastImage* page = PageView();
    r = page ? VerticalRulesVerify(page, W(kWorkCopyL0), W(kMaskVRule), W(kMaskHRule), w.xShift + 1,
                                   w.yShift + 1, g_pipe.page->xResolution, g_pipe.page->yResolution,
                                   &g_pipe.ruleRects)
             : kRastNoMemory;
    RastFree(&page);
    if (r != 0) return RastResult(r);
    hasV = !RastIsBlank(W(kMaskVRule));
  }
  return RastResult(RuleMasksApply(W(kWorkCopyL0), W(kWorkL0), W(kMaskVRule), W(kMaskHRule)));
}

// With zoning the text parts of the picture mask are split off; picture
// segmentation; then regions 2502 (the complement of the page's text-like
// areas) and 2503 (the picture mask). Afterwards the picture mask loses
// the solid text blocks and, with kPrepPictureAux, the accepted pictures
// again; the other text parts return to the level-0 page copy.
int MaskRegionsMake(uint32_t flags, int* pictures, bool segment) {
  RastImage* auxOut = RastClone(W(kMaskAux), false);
  if (!auxOut) return kPrepNoMemory;
  const WorkResolution& w = ResolutionState();
  const PictureSegmentPage page{g_pipe.page, w.xShift, w.yShift, g_pipe.page->xResolution,
                                g_pipe.page->yResolution};
  const bool keep = (flags & kPrepPictureAux) != 0;
  const PictureSegmentBitmaps b{W(kWorkCopyL0),
                                W(kWorkL0),
                                W(kMaskPicture),
                                W(kMaskVRule),
                                W(kMaskHRule),
                                W(kMaskReverseVideo),
                                keep ? W(kMaskAux) : nullptr,
                                auxOut};
  if (keep) RastClear(W(kMaskAux));
  RastImage *solid = nullptr, *rest = nullptr;
  int r = segment && (flags & kPrepZoning)
              ? SolidBlockSplit(W(kMaskPicture), *g_pipe.page, &solid, &rest, w.xShift + 1, w.yShift + 1)
              : 0;
  PipelineCheckpoint();
  const int accepted = segment ? PictureSegment(page, b, &g_pipe.hasH, &g_pipe.hasV, pictures) : 0;
  PipelineCheckpoint();
  if (int m = PageMaskRegionsCreate(auxOut, W(kMaskPicture)); r == 0) r = m;
  RastFree(&auxOut);
  if (accepted > 0) RastOp(W(kMaskAux), W(kMaskPicture), kRastOpAndNot);
  if (solid) RastOp(solid, W(kMaskPicture), kRastOpAndNot);
  if (rest && r == 0 && (r = RastExpand2(rest, W(kWorkL0), kConvert)) == 0)
    RastOp(W(kWorkL0), W(kWorkCopyL0), kRastOpOr);
  RastFree(&solid);
  RastFree(&rest);
  return RastResult(r);
}

// The page inverted inside the zones read inverted, at twice the label
// map's resolution; those zones then read as normal print.
int InvertedZonesToNormal(const PrepPageImage& page) {
  int32_t xs = 0, ys = 0;
  ResolutionReduction(&xs, &ys);
  const int32_t width = ((page.bytesPerRow * 8) >> xs) * 2, height = (((page.rows + 31) / 32 * 32) >> ys) * 2;
  return ZonesInvertMarked(page, width, height, xs - 1, ys - 1);
}

// The regions' image statistics on the statistics bitmap made from the
// finest level (its x shift the map's plus 1, its y shift the map's less 1).
int RegionStatsMeasure(const PrepPageImage& page) {
  RastImage* stats = RegionStatsBitmap(W(kWorkCopyL0));
  if (!stats) return kPrepNoMemory;
  const int r = RegionImageStatsBuild(page, stats, -1, 1);
  RastFree(&stats);
  return r;
}

// The page class's step: the top-band search with the class the flags ask
// for (kPrepTopBandClass3; with kPrepClassTopBand 4 below 230 dpi, 2 when
// the print quality is already ragged, else the page's class 1 or 2, class
// 1 also making it ragged); with kPrepClassQuality alone a page of class 1,
// or below 230 dpi, reads in print-quality mode 3.
void PageClassStep(const PrepPageImage& page, uint32_t flags, int pictures) {
  constexpr int32_t kQualityRagged = 3, kLowDpi = 230;
  const RastImage* mask = pictures ? W(kMaskPicture) : nullptr;
  const bool low = page.xResolution < kLowDpi || page.yResolution < kLowDpi;
  const bool ragged = SettingGet(kSettingImageMode) == kQualityRagged;
  if (flags & kPrepTopBandClass3) {
    TopBandDetect(W(kWorkCopyL0), page, 3);
  } else if (flags & kPrepClassTopBand) {
    int topClass = low ? 4 : ragged ? 2 : 0;
    if (topClass == 0) {
      const int c = PageClassify(page, mask, W(kWorkCopyL0), kPageClassCells);
      if (c == 1) SettingSet(kSettingImageMode, kQualityRagged);
      topClass = c == 1 || c == 2 ? c : 0;
    }
    if (topClass) TopBandDetect(W(kWorkCopyL0), page, topClass);
  } else if ((flags & kPrepClassQuality) && !ragged &&
             (low || PageClassify(page, mask, W(kWorkCopyL0), kPageClassCells) == 1)) {
    SettingSet(kSettingImageMode, kQualityRagged);
  }
}

// Blobs of a rule mask thicker than a rule: closed across by `close` and
// opened by 8 along `vertical` or the other way; taken out of the mask into
// kept. 0 or a raster result.
int RuleBlobsTake(RastImage* mask, bool vertical, RastImage* kept) {
  RastImage* a = RastClone(mask, false);
  RastImage* b = a ? RastClone(mask, false) : nullptr;
  int r = b ? 0 : kRastNoMemory;
  if (r == 0) r = vertical ? MorphCloseLine(mask, a, 3) : MorphCloseN(mask, a, 4);
  if (r == 0) r = vertical ? MorphOpenLine(a, b, 8) : MorphOpenN(a, b, 8);
  if (r == 0) {
    RastOp(b, mask, kRastOpAndNot);
    RastOp(b, kept, kRastOpOr);
  }
  RastFree(&b);
  RastFree(&a);
  return r;
}

// The ruling-line boxes; with more than 50 rule components the blobs
// thicker than rules leave the masks for the auxiliary and picture masks
// and the boxes are made again.
int RuleBoxesMake() {
  const WorkResolution& w = ResolutionState();
  const int32_t sx = w.xShift + 1, sy = w.yShift + 1;
  const int32_t xdpi = g_pipe.page->xResolution, ydpi = g_pipe.page->yResolution;
  RastImage* page = PageView();
  if (!page) return kPrepNoMemory;
  RastImage *v = W(kMaskVRule), *h = W(kMaskHRule);
  int n = RuleBoxesBuild(page, v, h, g_pipe.hasV, g_pipe.hasH, sx, sy, xdpi, ydpi);
  int r = n < 0 ? kRastNoMemory : 0;
  if (r == 0 && n > kRuleComponentsThin && v) {
    RastImage* kept = RastClone(v, false);
    r = kept ? RuleBlobsTake(v, false, kept) : kRastNoMemory;
    if (r == 0 && h) r = RuleBlobsTake(h, true, kept);
    if (r == 0) {
      n = RuleBoxesBuild(page, v, h, !RastIsBlank(v), h && !RastIsBlank(h), sx, sy, xdpi, ydpi);
      if (n < 0) r = kRastNoMemory;
      for (int id : {kMaskAux, kMaskPicture})
        if (W(id)) RastOp(kept, W(id), kRastOpOr);
    }
    RastFree(&kept);
  }
  RastFree(&page);
  return RastResult(r);
}

int PipelineEnd(int result) {
  Observe(1);
  PagePipelineFree();
  return result;
}

// The inverted-areas mask: made for zoning, and the zones read inverted
// added to it where the page has ink at level 1.
int InvertedMaskPrepare(uint32_t flags, int invertedZones) {
  int result = kPrepOk;
  if ((flags & kPrepZoning) && !InvertedMaskGet()) result = InvertedMaskCreate();
  if (result == kPrepOk && invertedZones > 0 && InvertedMaskGet()) {
    result = CopyL1Rebuild();
    if (result == kPrepOk) result = InvertedMaskAddZones(W(kWorkCopyL1));
  }
  return result;
}

// The reverse-video search; what it finds joins the inverted-areas mask.
int ReverseVideoSearch(int* found) {
  int result = CopyL1Rebuild();
  if (result == kPrepOk) result = ReverseVideoFind(found);
  PipelineCheckpoint();
  if (result == kPrepOk && W(kMaskReverseVideo) && InvertedMaskGet())
    result = InvertedMaskAddBitmap(W(kMaskReverseVideo));
  return result;
}

// The orientation test when asked for: whether the run ends with it (the
// test failed, the page was turned, or only the orientation was asked),
// with the result to end with in *end.
bool OrientationEndsRun(uint32_t flags, int mode, int result, int* end) {
  if (mode != kPrepModeOrientOnly && !(flags & (kPrepOrientTest | kPrepOrientTurn))) return false;
  int turned = 0;
  const int oriented = OrientDetect(W(kWorkCopyL0), &turned);
  *end = oriented != kPrepOk ? oriented : result;
  return oriented != kPrepOk || turned || mode == kPrepModeOrientOnly;
}

// The regions made from the masks: rules, reverse video when searched
// (inverted in place), the mask regions and the rule boxes; every step
// runs and the first failure is the result.
int MaskRegionsBuild(int result, bool searchReverse, uint32_t flags, int* pictures) {
  const bool zoning = (flags & kPrepZoning) != 0;
  if (int r = RulesRegionCreate(W(kMaskVRule), W(kMaskHRule), g_pipe.ruleRects); result == kPrepOk)
    result = r;
  PipelineCheckpoint();
  if (result == kPrepOk && searchReverse && W(kMaskReverseVideo)) {
    result = ReverseVideoApply();
    // The page now holds those areas the right way round: zoning must not
    // trace them again as zones to read inverted.
    if (zoning) WorkFree(kMaskReverseVideo);
  }
  if (int r = MaskRegionsMake(flags, pictures, result == kPrepOk); result == kPrepOk) result = r;
  if (int r = RuleBoxesMake(); result == kPrepOk) result = r;
  if (result == kPrepOk) result = CopyL1Rebuild();
  if (result == kPrepOk && zoning)
    result = RastResult(PagePassRuleClean(W(kWorkCopyL1), W(kMaskHRule), W(kMaskVRule)));
  return result;
}

// The masks automatic zoning reads: the picture mask without its bars
// along the page edges, the text mask, and the picture mask combined with it.
int ZoningMasksBuild(int pictures) {
  int r = pictures ? PagePassPictureRefine(W(kMaskPicture), W(kWorkCopyL1)) : 0;
  int textFound = 0;
  const TextMaskBitmaps b{W(kWorkCopyL1),  pictures ? W(kMaskPicture) : nullptr,
                          W(kWorkL1),      W(kWorkCopyL0),
                          W(kMaskHRule),   W(kMaskVRule),
                          W(kMaskPicture), W(kMaskText),
                          W(kMaskText2)};
  if (r == 0) r = PagePassTextMask(b, &textFound);
  PipelineCheckpoint();
  if (r == 0 && pictures)
    r = PagePassTextMaskCombine(W(kMaskPicture), W(kMaskHRule), W(kMaskVRule), W(kMaskText));
  PipelineCheckpoint();
  return RastResult(r);
}

// The page class, the band statistics, automatic zoning when asked and the
// region statistics, after the earlier steps' result.
int PageStatsAndZones(const PrepPageImage& page, uint32_t flags, int pictures, int result) {
  PageClassStep(page, flags, pictures);
  PipelineCheckpoint();
  if (result == kPrepOk && (flags & kPrepZoning)) result = ZoningMasksBuild(pictures);
  if (result == kPrepOk)
    result = PageBandStats(page, pictures ? W(kMaskPicture) : nullptr, (flags & kPrepStrokeVariant) != 0);
  if (result == kPrepOk && (flags & kPrepZoning)) {
    result = TopBandZoneCreate(page);
    if (result == kPrepOk) result = AutoZoneRun(pictures != 0, true, g_pipe.hasH, g_pipe.hasV);
    // The zones made of rules have served the merges: none is read.
    if (result == kPrepOk) ZoneTypesFinish(false);
    if (result == kPrepOk && SettingGet(kSettingMarginZones) != 0) {
      const int32_t margin = SettingGet(kSettingMarginWidth) * page.xResolution / 100;
      HeaderFooterZonesFind(StateVarGet(kStatePageRotation), margin, page.width - margin - 1,
                            page.xResolution);
    }
    int32_t xs = 0, ys = 0;
    ResolutionReduction(&xs, &ys);
    if (result == kPrepOk) result = RastResult(AreaClassify(W(kMaskPicture), W(kMaskAux), xs, ys));
    if (result == kPrepOk && !(flags & kPrepSkipPageChecks)) {
      // The page checks may ask the layout pass for frame grouping for this page only.
      const int32_t frames = SettingGet(kSettingFrameGrouping);
      if (SettingGet(kSettingSimpleLayout) == 0 && SettingGet(kSettingPageChecks) == 1) PageCheckZones();
      PageFlagsInit();
      SettingSet(kSettingFrameGrouping, frames);
    }
  }
  PagePrepDoneSet();
  StrokeClassSet();
  if (result == kPrepOk && (flags & (kPrepZoning | kPrepRegionStats))) result = RegionStatsMeasure(page);
  return result;
}

}  // namespace

const char* PrepWorkName(int id) { return id >= 0 && id < kPrepWorkCount ? kWorkNames[id] : ""; }
RastImage* PrepWorkGet(int id) { return id >= 0 && id < kPrepWorkCount ? W(id) : nullptr; }

void PagePrepObserverSet(PrepWorkObserver observer, void* argument) {
  g_pipe.observer = observer;
  g_pipe.observerArgument = argument;
}

int PagePrepReady() {
  g_pipe.out0 = g_pipe.out1 = g_pipe.out2 = 0;
  return 0;
}

void PagePipelineFree() {
  LifetimeScope call(kLifeCall);
  for (int id = 0; id < kPrepWorkCount; ++id) WorkFree(id);
  RastFree(&g_pipe.scratch);
  g_pipe.ruleRects = {};
}

void PageWorkMasksFree() {
  LifetimeScope call(kLifeCall);
  for (int id = kMaskText; id < kPrepWorkCount; ++id) WorkFree(id);
}

int PageBandLoop(int32_t pageRows, int32_t s, PageBandFn band, void* argument) {
  if (s < 1) return kPrepBadBand;
  const int32_t g = 1 << (s + 1);
  for (int32_t first = 0; first < pageRows;) {
    PipelineCheckpoint();
    int32_t rows = pageRows - first;
    if (rows > kBandRows) rows = pageRows - first - kBandRows < g ? pageRows - first : kBandRows;
    rows = (rows + g - 1) / g * g;
    if (int r = band(first, rows, argument); r != 0) return r;
    first += rows;
  }
  return 0;
}

int PagePrepRun(const PrepPageImage& page, uint32_t flags, int mode) {
  LifetimeScope call(kLifeCall);
  const int inv1 = RegionsCountIf(RegionIsInverted), inv2 = RegionsCountIf(RegionIsDetectInverted);
  const bool reverseVideoOnly = flags == kPrepReverseVideo && mode == kPrepModeFull;
  if (reverseVideoOnly && inv1 == 0 && inv2 == 0) return kPrepOk;
  if (ResolutionNormalize(page.xResolution, page.yResolution) != 0) return kPrepUnsupported;
  if ((flags & kPrepZoning) && RegionKindCount(kRegionKindUserZone) > 0 && InvertedZonesToNormal(page) != 0)
    return kPrepNoMemory;
  int result = PagePyramidBuild(page);
  PipelineCheckpoint();
  if (result != kPrepOk) return PipelineEnd(result);
  Observe(0);
  result = InvertedMaskPrepare(flags, inv1);
  // Without user zones the whole page is searched for reverse video, also
  // by automatic zoning, which then zones the page inverted in place.
  const bool searchReverse = (flags & (kPrepReverseVideo | kPrepZoning)) &&
                             ((flags & kPrepZoning) || inv2 > 0 || RegionKindCount(kRegionKindUserZone) == 0);
  int reverseFound = 0;
  if (result == kPrepOk && searchReverse) result = ReverseVideoSearch(&reverseFound);
  else WorkFree(kMaskReverseVideo);
  WorkFree(kWorkSolidL0);
  WorkFree(kWorkAuxL1);
  PipelineCheckpoint();
  if ((reverseVideoOnly && !reverseFound) || result != kPrepOk) return PipelineEnd(result);
  PipelineCheckpoint();
  int pictures = 0;
  result = PicturesFind(flags, &pictures);
  PipelineCheckpoint();
  if (result == kPrepOk) result = RulesFind(pictures);
  if (int end = kPrepOk; OrientationEndsRun(flags, mode, result, &end)) return PipelineEnd(end);
  PipelineCheckpoint();
  if ((flags & kPrepBrokenTest) && BrokenPrintTest(page)) {
    PipelineCheckpoint();
    PagePrepRetrySet();
    return PipelineEnd(kPrepOk);
  }
  result = MaskRegionsBuild(result, searchReverse, flags, &pictures);
  PipelineCheckpoint();
  return PipelineEnd(PageStatsAndZones(page, flags, pictures, result));
}

}  // namespace tvk
