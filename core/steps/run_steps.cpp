// Recognition-run steps: page and region runs, their initialisers and
// resets, and the adaptive dictionary's context choice.
#include "core/steps/run_steps.h"

#include <initializer_list>

#include "blocks/block_services.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "doc/doc_services.h"
#include "lang/lang_services.h"
#include "pageprep/pageprep_services.h"
#include "recog/recog_services.h"
#include "recog/span_suppliers.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Drives recognition of one region at a time. RecognizeUnit makes the region the block cursor's
// source, and RecognitionRun then initialises the modules if due and lets the PLYX producer emit
// words. PageEnd closes the run by keeping or dropping what was learned, resetting the modules and
// making the initialisers due again. RecognizeRegion wraps the same path for layout analysis,
// holding the run open until its counts are read. SelectMpdContext and RecognizePage are the
// preparation: the first picks the dictionary context, the second readies the regions.
constexpr int32_t kProducerNeverRan = -6;
constexpr uint32_t kRunEndClears = kStAbort | kStPreprocessed | kStProducing | kStTraceWait | kStWordExchange;

// Set again by each PageEnd. A run left open with kPageEndNoReset keeps it false, so a following
// run would continue with the modules as they stand.
bool g_firstRun = true;  // the per-run initialisers are due

void PageModulesInitAll() {
  WordPipeSetPassLimit();
  GridMatchCellsInit();
  GridMatchInit();
  CharAltInit();
  RulesSetThresholds();
  WordIterPageInit();
  LineSetThresholds();
  EstimateSetThresholds();
  SchunkSetResLimits();
}

bool HasKeys(const MpdContext& c, int32_t mode, int32_t x, int32_t y) {
  return c.imageMode == mode && c.xResolution == x && c.yResolution == y;
}

}  // namespace

void RecognitionFirstRunSet() { g_firstRun = true; }

EngineCode SelectMpdContext(int32_t xResolution, int32_t yResolution) {
  FragSetResolution(xResolution, yResolution);
  const int32_t mode = SettingGet(kSettingImageMode);
  MpdContext* current = MpdCurrentGet();
  // Keeping the current context skips PageModulesInitAll, but the fragment resolution above has
  // been set again even then.
  if (current && current->selected && HasKeys(*current, mode, xResolution, yResolution)) return kOk;
  MpdContext* table = MpdContextTable();
  MpdContext* chosen = nullptr;
  // A context with the same keys wins even when it holds labels, so a page of the same mode and
  // resolution goes on with them.
  for (int i = 0; i < kMpdContexts && !chosen; ++i)
    if (HasKeys(table[i], mode, xResolution, yResolution)) chosen = &table[i];
  // Only a context without live labels may be given new keys, because labels gathered under one
  // mode and resolution must not be matched under another.
  for (int i = 0; i < kMpdContexts && !chosen; ++i)
    if (table[i].liveLabels == 0) chosen = &table[i];
  if (!chosen) return kErrNoDictContext;
  MpdCurrentSet(chosen);
  chosen->selected = true;
  chosen->imageMode = mode;
  chosen->xResolution = xResolution;
  chosen->yResolution = yResolution;
  PageModulesInitAll();
  return kOk;
}

EngineCode RecognizePage(StripIter* iterator) {
  // Must come before the counts below, so that automatic zones left from an earlier pass do not
  // hide the need for a whole-page zone.
  RegionDeleteAutoOfKind(kRegionKindUserZone);
  if (RegionKindCount(kRegionKindUserZone) <= 0 && RegionKindCount(kRegionKindPicture) <= 0 &&
      RegionPropGet(kRegionPage, kRpKind) == kRegionKindUserZone && !ImageSetupSucceeded()) {
    if (int r = RegionAddPage(kRegionKindUserZone); r < 0) {
      PageEnd(kPageEndDiscard);
      return ToEngineCode(r);
    }
  }
  StripIterList(1, iterator);
  const int result = RegionPrepRun();
  BlockCursor::SetSource(*iterator);
  PageWorkMasksFree();
  return ToEngineCode(result);
}

EngineCode RecognitionRunInit() {
  GridMatchPageReset();
  LineSegPageInit();
  LineSegBucketsFree();
  LineReset();
  WordIterReset();
  PageWordSourceInstall();
  LinePostReset();
  UpDownReset();
  LexWorkspaceCreate();
  LangCurrentReset();
  return kOk;
}

// Takes its input from the block cursor, so the source must be set before the call. The producer's
// end code goes to *status alone and does not change the returned code.
EngineCode RecognitionRun(PagePart*, int32_t* status, StripIter*, int mode) {
  *status = kProducerNeverRan;
  int result = kOk;
  if (g_firstRun) {
    result = RecognitionRunInit();
    g_firstRun = false;
  }
  const bool produced = result == kOk;
  if (produced) {
    StateVarSet(kStateWordVar, static_cast<int32_t>(kStProducing));
    *status = PlyxEmitPage();
  } else {
    RegionDeleteAutoOfKind(kRegionKindUserZone);
  }
  // The abort bit outranks the other results. It has to be read before PageEnd, which clears it.
  const bool aborted = StateWord() & kStAbort;
  if (aborted) result = kErrAborted;
  if (result != kOk) {
    // A page run stopped by the abort bit keeps the words it produced.
    PageEnd(aborted && produced && mode == 0 ? kPageEndAborted : kPageEndDiscard);
    return ToEngineCode(result);
  }
  // Mode 0 is no PageEndMode value; it asks for a commit here. Mode 3 skips PageEnd only on
  // success: a failed or aborted run has already been ended above.
  if (mode == 0) PageEnd(kPageEndCommit);
  else if (mode != kPageEndNoReset) PageEnd(mode);
  return kOk;
}

void PageEnd(int mode) {
  if (mode == kPageEndCommit) {
    MpdPageCommit();
    FontTabSave();
  } else {
    MpdPageDiscard();
    FontTabRestore();
    if (mode != kPageEndAborted) OutputCancel();
  }
  LexWorkspaceFree();
  PageModulesReset(mode);
  PPResetLifetime(kLifeRecog);
  g_firstRun = true;
  PlyxProducerFreeZones();
  // The negated mask clears these bits, where the positive value in RecognitionRun sets one.
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kRunEndClears));
}

void PageModulesReset(int mode) {
  WordPipeReset();
  PlyxProducerReset();
  WordAlignDrop(1);
  LineSegReset();
  LineSegBucketsFree();
  // A single-region run happens inside layout analysis, so the region iterators are left as they
  // are.
  if (mode != kPageEndRegion) RegionIterReset(kRegionAll);
  FragHeldListFree();
  RuleSegmentsFree();
  SpanPendingFree();
  SpanPoolFree();
  if (PoolsLiveCount(kPoolPage) > 0) {
    LineFreeAll();
    PoolsResetByClass(kPoolPage);
  }
}

void RecCountersClear() {
  for (int id : {kStateRecogWords, kStateRecogWordPasses, kStateRecogCount4, kStateRecogCount5,
                 kStateRecogSum, kStateRecogMaximum, kStateUpsideDownVote})
    StateVarSet(id, 0);
}

EngineCode RecognizeUnit(int region, int mode) {
  StateVarSet(kStatePagePart, region);
  if (!(StateWord() & kStLanguageLoaded)) return kErrNoLanguageData;
  StripIter iterator{};
  StripIterRegion(&iterator, region);
  BlockCursor::SetSource(iterator);
  int32_t status = 0;
  int result = RecognitionRun(const_cast<PagePart*>(PageState().first), &status, &iterator, mode);
  RegionObjectsClear(region);
  if (StateWord() & kStAbort) result = kErrAborted;
  StateVarSet(kStatePagePart, 0);
  return ToEngineCode(result);
}

// Runs the region with progress events and the kSettingRecognition setting at zero, and restores
// both whether or not the run succeeds.
bool RecognizeRegion(int region, int32_t counts[4]) {
  BlockCursorSuppressOn();
  counts[0] = counts[1] = counts[2] = counts[3] = 0;
  const int slot = RegionIndexChecked(region);
  if (slot < 1 || RegionPropGet(slot, kRpType) == kRegionTypeProtected) {
    BlockCursorSuppressOff();
    return false;
  }
  const int32_t progress = SettingGet(kSettingProgressEvents), ten = SettingGet(kSettingRecognition);
  SettingSet(kSettingProgressEvents, 0);
  SettingSet(kSettingRecognition, 0);
  PagePreprocessRun(1);
  // The run stays open because PageEnd frees the rule segments counted below; PageEnd follows once
  // the counts are taken.
  const bool ok = RecognizeUnit(slot, kPageEndNoReset) == kOk;
  if (ok) {
    counts[0] = StateVarGet(kStateRecogCount4);
    counts[1] = StateVarGet(kStateRecogSum);
    counts[2] = RuleSegmentCountV();
    counts[3] = RuleSegmentCountH();
    PageEnd(kPageEndRegion);
    DocModelClear();
  }
  SettingSet(kSettingProgressEvents, progress);
  SettingSet(kSettingRecognition, ten);
  BlockCursorSuppressOff();
  return ok;
}

}  // namespace tvk
