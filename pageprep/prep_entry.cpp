// The door of page preparation: the preprocessing and image set-up entries,
// the dispatcher that runs the passes a flags word selects, the mapping of
// pass results to engine codes, and the per-page and per-call state.
//
// Each entry brackets its work in the call lifetime pool ("PPCall"): the
// pipeline's work bitmaps come from it and are gone when the call returns.
// The page-long results (label map, inverted-areas mask, mask regions) live
// in the permanent pool.
#include <cstring>

#include "core/lifetime_pools.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/broken_print.h"
#include "pageprep/inverted_mask.h"
#include "pageprep/page_class.h"
#include "pageprep/page_pipeline.h"
#include "pageprep/page_turn.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "pageprep/prep_state.h"
#include "pageprep/region_image_stats.h"
#include "pageprep/region_passes.h"
#include "pageprep/skew_correct.h"
#include "pageprep/strip_reader.h"
#include "pageprep/turn_direction.h"
#include "pageprep/zone_label_map.h"
#include "raster/strel.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

constexpr int kOutlineKindPolygon = 1;
constexpr int kPrepRowStep = 4;  // bytes per row must be a multiple of it
constexpr int kSetupRetries = 2;
constexpr int32_t kPrintQualityBroken = 3;
// What a retry keeps of the flags: no turn, test, inversion or preprocessing
// bit; the repair retry also drops the broken-print test.
constexpr uint32_t kPrepRetryTurnKeep = 0x76a646;
constexpr uint32_t kPrepRetryRepairKeep = 0x762646;

struct PrepState {
  PrepPageImage page{};
  bool ready = false;
  bool done = false;
  bool retry = false;
  bool succeeded = false;
  bool altPasses = false;
  bool brokenPrint = false;  // set by a set-up with repair; read by recognition
  int previousPool = 0;
  int32_t savedInversion = 0;
} g_prep;

// Entering and leaving a call: kStImageSetup, the call pool current.
void ImageSetupEnter() {
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStImageSetup));
  PPSelectLifetime(kLifeCall, &g_prep.previousPool);
  g_prep.retry = false;
  PageUprightSet();
  PagePrepStateInit();
}

void ImageSetupLeave() {
  PagePipelineFree();
  PPResetLifetime(kLifeCall);
  PPSetCurrent(g_prep.previousPool);
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageSetup));
}

// Inverts the image rows of the page in place; one progress tick before
// and after.
int PageInvert(const PrepPageImage& page) {
  ProgressEvent(kEvWorkTick);
  const size_t bytes = static_cast<size_t>(page.rows) * static_cast<size_t>(page.bytesPerRow);
  for (size_t i = 0; i < bytes; ++i) page.bits[i] = static_cast<uint8_t>(~page.bits[i]);
  ProgressEvent(kEvWorkTick);
  return kPrepOk;
}

// Runs the passes of a flags word on the page; the mapped result.
int PagePipelineDispatch(const PrepPageImage& page, uint32_t flags) {
  const int32_t outlineKind = RegionPropGet(kRegionPage, kRpShapeKind);
  RegionPropSet(kRegionPage, kRpShapeKind, kOutlineKindPolygon);
  int result = kPrepOk;
  if (!g_prep.ready) result = kPrepNotReady;
  g_prep.altPasses = (flags & kPrepAltPasses) != 0;
  if (result == kPrepOk && page.bytesPerRow % kPrepRowStep != 0) result = kPrepUnsupported;
  if (result == kPrepOk && (flags & kPrepInvert)) result = PageInvert(page);
  if (result == kPrepOk && (flags & kPrepRepair)) result = BrokenPrintRepair(page);
  if (result == kPrepOk && (flags & kPrepPipelineBits)) result = PagePrepRun(page, flags, kPrepModeFull);
  g_prep.ready = result == kPrepOk;
  RegionPropSet(kRegionPage, kRpShapeKind, outlineKind);
  return PagePrepResultMap(result);
}

// Flags that turn or change the page clear the upright flag and pipeline
// done before anything runs.
void ImageSetupPreFlags(uint32_t flags) {
  if (flags & (kPrepOrientTurn | kPrepOrientTest)) PageUprightClear();
  if (flags & (kPrepRepair | kPrepTurnQuarterA | kPrepTurnQuarterB | kPrepInvert)) g_prep.done = false;
}

// The page was turned: the page frame follows and the masks of the old
// frame go; a half turn turns the regions and ruling boxes with the page,
// a quarter turn rebuilds the label map unless zoning does.
int PageTurnedRebuild(uint32_t turn, uint32_t flags) {
  PageFrameSet(g_prep.page.width, g_prep.page.rows);
  InvertedMaskFree();
  PageMasksFree();
  if (turn == kPrepTurnHalf) return PagePrepResultMap(PageTurned180Update(g_prep.page));
  if (flags & kPrepZoning) return kOk;
  PagePrepFreeAll();
  return PagePrepResultMap(ZoneMapCreate());
}

int PageTurn(uint32_t flags) {
  const int r = PageRotateOrtho(g_prep.page, flags);
  if (r != kPrepOk) return PagePrepResultMap(r);
  PagePrepDoneClear();
  return PageTurnedRebuild(flags & kPrepTurnBits, flags);
}

// Dark-page test, inversion and repair on the page image.
int ImageSetupImageSteps(uint32_t& flags) {
  int result = kOk;
  if (flags & (kPrepDarkTest | kPrepDarkInvert)) {
    bool dark = false;
    result = PagePrepResultMap(PageDarkTest(g_prep.page, &dark));
    flags &= ~kPrepInvert;
    if (result == kOk && dark && (flags & kPrepDarkInvert)) {
      flags |= kPrepInvert;
      g_prep.done = false;
    }
  }
  if (result == kOk && (flags & kPrepInvert)) {
    flags &= ~kPrepInvert;
    result = PagePipelineDispatch(g_prep.page, kPrepInvert);
  }
  if (result == kOk && (flags & kPrepRepair)) {
    flags &= ~(kPrepRepair | kPrepBrokenTest);
    result = PagePipelineDispatch(g_prep.page, kPrepRepair);
  }
  return result;
}

// An asked turn; a refused one (two turn bits, a page that does not fit)
// leaves the page as it was and the set-up goes on.
int ImageSetupTurnStep(uint32_t& flags) {
  if (flags & kPrepTurnBits) {
    const int r = PageTurn(flags);
    if (r == kErrNoMemory) return r;
    flags &= ~kPrepTurnBits;
  }
  return kOk;
}

// Skew, the orientation test and the passes of the flags.
int ImageSetupPassStep(uint32_t flags) {
  if (SkewCorrect(flags) < 0) return kErrPageInParts;
  if (SkewPending() && (flags & (kPrepOrientTurn | kPrepOrientTest))) {
    const int r = PagePrepRun(g_prep.page, 0, kPrepModeOrientOnly);
    if (r != kPrepOk) return PagePrepResultMap(r);
    if (!PageUpright()) return kOk;
    if (SkewCorrect(flags) < 0) return kErrPageInParts;
    return PagePipelineDispatch(g_prep.page, flags & ~(kPrepOrientTurn | kPrepOrientTest));
  }
  return PagePipelineDispatch(g_prep.page, flags);
}

// The page was found turned: a quarter turn the way its lines' ascenders
// point, skew measured again on the turned page, the passes again.
int ImageSetupRetryRotated(uint32_t& flags) {
  flags &= kPrepRetryTurnKeep;
  if (int r = PageTurn(QuarterTurnToUpright(g_prep.page)); r != kOk) return r;
  PageUprightSet();
  SkewStateReset();
  if (SkewCorrect(flags) < 0) return kErrPageInParts;
  PagePrepFreeAll();
  if (int r = PagePrepResultMap(ZoneMapCreate()); r != kOk) return r;
  return PagePipelineDispatch(g_prep.page, flags);
}

// The broken-print test fired: the passes again with the repair first.
int ImageSetupRetryRepair(uint32_t& flags, uint32_t before) {
  SettingSet(kSettingImageMode, kPrintQualityBroken);
  flags &= kPrepRetryRepairKeep;
  g_prep.retry = false;
  PagePrepFreeAll();
  PagePrepStateInit();
  if (int r = PagePrepResultMap(ZoneMapCreate()); r != kOk) return r;
  if (SkewCorrect(before) < 0) return kErrPageInParts;
  g_prep.brokenPrint = true;
  return PagePipelineDispatch(g_prep.page, flags | kPrepRepair);
}

}  // namespace

int PagePrepResultMap(int passResult) {
  switch (passResult) {
    case kPrepOk: return kOk;
    case kPrepUnsupported: return kErrPageUnsupported;
    case kPrepNoMemory: return kErrNoMemory;
    case kPrepOutlineFailed: return kErrOutlinePaint;
    case kPrepNoPagePart: return kErrPrepNoPart;
    default: return kErrPageInParts;
  }
}

const PrepPageImage& PrepPage() { return g_prep.page; }
bool PagePrepDone() { return g_prep.done; }
void PagePrepDoneSet() { g_prep.done = true; }
void PagePrepDoneClear() { g_prep.done = false; }
void PagePrepRetrySet() { g_prep.retry = true; }
bool PagePrepAltPasses() { return g_prep.altPasses; }
bool ImageSetupSucceeded() { return g_prep.succeeded; }
void ImageSetupSucceededClear() { g_prep.succeeded = false; }

void PipelineCheckpoint() { ProgressEvent(kEvWorkTick); }

int PipelineAbortArmed() {
  PipelineCheckpoint();
  return 0;
}

int PagePrepStateInit() {
  g_prep.ready = true;
  return PagePrepReady();
}

void PageRotationReset() {
  g_prep.done = false;
  PageRotationAccumulatedClear();
  SkewStateReset();
  StateVarSet(kStatePageRotation, 0);
}

void PagePrepPageStart(const PrepPageImage& page) {
  g_prep.page = page;
  PPResetLifetime(kLifeAcq);
  StrelFreeCodeAll();
  StrelRecompileAll();
  RegionRunsValidMark();
  PagePrepStateInit();
  PageRotationReset();
  PageClassReset();
  RegionImageStatsTotalReset();
}

void PagePrepPageEnd() {
  StripBufferFree();
  StrelFreeCodeAll();
  PPResetLifetime(kLifeAcq);
}

void PagePrepFreeAll() {
  PagePipelineFree();
  ZoneMapFree();
  InvertedMaskFree();
  PageMasksFree();
}

int PreprocessRun(const PrepPageImage& page) {
  ImageSetupEnter();
  g_prep.page = page;
  int result = kOk;
  if (g_prep.done) {
    if (!InvertedMaskGet()) {
      result = PagePrepResultMap(InvertedMaskCreate());
      if (result == kOk) result = PagePipelineDispatch(page, kPrepReverseVideo);
    }
  } else {
    PagePrepFreeAll();
    result = PagePrepResultMap(ZoneMapCreate());
    SkewCorrect(kPrepPreprocess);
    if (result == kOk) result = PagePrepResultMap(InvertedMaskCreate());
    if (result == kOk) result = PagePipelineDispatch(page, kPrepPreprocessWord);
  }
  StrelFreeCodeAll();
  ImageSetupLeave();
  return result;
}

int ImageSetupRun(PrepPageImage& page, uint32_t flags) {
  ImageSetupEnter();
  g_prep.page = page;
  ImageSetupPreFlags(flags);
  g_prep.savedInversion = RegionPropGet(kRegionPage, kRpInversion);
  RegionPropSet(kRegionPage, kRpInversion, 0);
  if (flags & kPrepRepair) g_prep.brokenPrint = true;
  if (flags & (kPrepRepair | kPrepTopBandClass3)) SettingSet(kSettingImageMode, kPrintQualityBroken);
  if (PageClassDone() && !PageClassNonZero()) flags &= ~kPrepClassTopBand;
  int result = kOk;
  if (flags & kPrepZoning) {
    PagePrepFreeAll();
    result = PagePrepResultMap(ZoneMapCreate());
  }
  if (result == kOk) result = ImageSetupImageSteps(flags);
  if (result == kOk) result = ImageSetupTurnStep(flags);
  if (result == kOk) result = ImageSetupPassStep(flags);
  const uint32_t before = flags;
  for (int retry = 0; retry < kSetupRetries && result == kOk; ++retry) {
    const bool turnAgain = !PageUpright() && (flags & kPrepOrientTurn);
    if (!turnAgain && !g_prep.retry) break;
    PagePrepDoneClear();
    result = turnAgain ? ImageSetupRetryRotated(flags) : ImageSetupRetryRepair(flags, before);
  }
  // Zoning that made no zone leaves the page to the whole-page zone.
  if ((flags & kPrepZoning) && result == kOk && RegionKindCount(kRegionKindUserZone) > 0)
    g_prep.succeeded = true;
  page = g_prep.page;
  ImageSetupLeave();
  RegionPropSet(kRegionPage, kRpInversion, g_prep.savedInversion);
  return result;
}

bool BrokenPrintMode() { return g_prep.brokenPrint; }

}  // namespace tvk
