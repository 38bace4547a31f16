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
#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/inverted_mask.h"
#include "pageprep/page_pipeline.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "pageprep/prep_state.h"
#include "pageprep/region_image_stats.h"
#include "pageprep/zone_label_map.h"
#include "raster/strel.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

constexpr int kOutlineKindPolygon = 1;
constexpr int kPrepRowStep = 4;  // bytes per row must be a multiple of it

struct PrepState {
  PrepPageImage page{};
  bool ready = false;
  bool done = false;
  bool retry = false;
  bool succeeded = false;
  bool altPasses = false;
  int previousPool = 0;
  int32_t savedInversion = 0;
} g_prep;

// Entering and leaving a call: state bit 0x100, the call pool current.
void ImageSetupEnter() {
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStImageSetup));
  PPSelectLifetime(kLifeCall, &g_prep.previousPool);
  g_prep.retry = false;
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
  if (result == kPrepOk && (flags & kPrepPipelineBits)) result = PagePrepRun(page, flags, kPrepModeFull);
  g_prep.ready = result == kPrepOk;
  RegionPropSet(kRegionPage, kRpShapeKind, outlineKind);
  return PagePrepResultMap(result);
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
  RegionImageStatsTotalReset();
}

void PagePrepPageEnd() {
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
    if (result == kOk) result = PagePrepResultMap(InvertedMaskCreate());
    if (result == kOk) result = PagePipelineDispatch(page, kPrepPreprocessWord);
  }
  StrelFreeCodeAll();
  ImageSetupLeave();
  return result;
}

int ImageSetupRun(const PrepPageImage& page, uint32_t flags) {
  ImageSetupEnter();
  g_prep.page = page;
  if (flags & (kPrepRepair | kPrepTurnQuarterA | kPrepTurnQuarterB | kPrepInvert)) g_prep.done = false;
  g_prep.savedInversion = RegionPropGet(kRegionPage, kRpInversion);
  RegionPropSet(kRegionPage, kRpInversion, 0);
  int result = kOk;
  if (flags & kPrepZoning) {
    PagePrepFreeAll();
    result = PagePrepResultMap(ZoneMapCreate());
  }
  if (result == kOk) result = PagePipelineDispatch(page, flags);
  if ((flags & kPrepZoning) && result == kOk) g_prep.succeeded = true;
  ImageSetupLeave();
  RegionPropSet(kRegionPage, kRpInversion, g_prep.savedInversion);
  return result;
}

}  // namespace tvk
