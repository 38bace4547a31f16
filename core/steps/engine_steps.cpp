// Engine start and stop, page open and close, document close.
//
// Start runs the subsystems' initialisers in a fixed order; the first
// failure ends the sequence and the engine is then stopped again, so no
// ready bit or half-built pool survives a failed start. Stop releases
// everything the engine holds even when it is refused (a page still open):
// the next start begins from an empty memory manager, so anything not
// released here would be lost for the life of the process.
#include "core/steps/engine_steps.h"

#include "blocks/block_services.h"
#include "core/memory.h"
#include "core/prep_hooks.h"
#include "core/region_hooks.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/page_steps.h"
#include "core/steps/run_steps.h"
#include "doc/doc_services.h"
#include "doc/zone_access_document.h"
#include "lang/lang_services.h"
#include "layout/layout_hooks.h"
#include "pageprep/inverted_mask.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/rule_boxes.h"
#include "pageprep/zone_geometry_ops.h"
#include "pageprep/zone_label_map.h"
#include "pageprep/zone_text_measure.h"
#include "raster/ccr.h"
#include "recog/recog_services.h"
#include "tvk/defines.h"

namespace tvk {

namespace {
constexpr int32_t kStartProbeBytes = 60000;

bool g_started;  // the memory manager holds engine memory

RegionPageInfo DeclaredPageForRegions() {
  const PageImageState& p = PageState();
  return RegionPageInfo{p.xOffset, p.yOffset,         p.pageWidth,      p.pageRows,
                        p.depth,   p.workXResolution, p.workYResolution};
}

// A region's outline changed: page preparation's run lists and the blocks'
// cached decompositions are both stale.
void RegionShapesStale() {
  RegionShapesChanged();
  RegionObjectsInvalidate();
}

// The zone access over regions measures in the declared page's work
// resolution.
void DeclaredPageForLayout(int32_t* width, int32_t* rows, int32_t* xResolution, int32_t* yResolution) {
  const PageImageState& p = PageState();
  *width = p.pageWidth, *rows = p.pageRows;
  *xResolution = p.workXResolution, *yResolution = p.workYResolution;
}

// The registry, region extraction and the layout code reach page
// preparation, recognition and the declared page through hooks, and the
// block cursor hands its blocks to text recognition's line builder.
void LowerLayerHooksInstall() {
  RegionHooksSet(RegionHooks{RegionShapesStale, ZoneMapPaintRegions, RegionRunsExtent,
                             RegionImageStatsRefresh, DeclaredPageForRegions});
  CcrHooksSet(CcrHooks{PipelineAbortArmed, CurrentPoolAllocCb, CurrentPoolFreeCb});
  PrepHooksSet(PrepHooks{RegionRunList, InvertedMaskBoxTest, RegionRectList, PageMasksGet, ZoneMapShiftXAt,
                         ZoneMapShiftYAt, RuleSegmentAddAt, RuleVerticalXsInBand});
  BlockLineSinkSet(LineBuildFromSegment);
  LayoutHooks layout{};
  layout.zonesMergePair = [](int b, int a) { return ZonesMergePair(b, a) > 0 ? 0 : -1; };
  layout.zonesMergeList = [](const int32_t* ids, int n) {
    return ZonesMergeList(ids, n, true, true) > 0 ? 0 : -1;
  };
  layout.reshapeToBox = [](int region, const RectI16& box) { return ZoneReshapeToBox(region, box); };
  layout.recognizeRegion = RecognizeRegion;
  layout.pageGeometry = DeclaredPageForLayout;
  layout.imageStats = ZoneRegionTextStats;
  layout.fillDocumentZones = [](ZoneAccessTable* table) {
    ZoneAccessFillDocZones(table);
    ZoneAccessFillDocTables(table);
  };
  LayoutHooksSet(layout);
}

// Regions go first: their run lists and readers live in page
// preparation's pools, which the imaging library's stop destroys.
void ReleaseEverything() {
  // The ruling-line lists outlive pages: free them while their memory is
  // live, or the next engine would free their stale pointers.
  RuleSegmentsFree();
  RuleBoxesFree();
  RegionDeleteKind(kRegionAll);
  ImageLibQuit();
  LangDataDone();
  PageSpanAllocatorDestroy();
  SettingsFree();
  StateVarsFree();
  PageBufferFree();
  PoolsDestroyAll();
}
}  // namespace

int ModulesInitChain() {
  int (*const chain[])() = {LineCreatePool, SchunkPoolsInit, GuessPoolInit, EstimateCreatePools,
                            WordPoolInit,   WordPipeInit,    WordProcInit};
  for (auto step : chain)
    if (int r = step(); r != 0) return r;
  return 0;
}

int EngineModulesInit() {
  RecognitionFirstRunSet();
  FragmentPoolsCreate();
  MpdCreatePools();
  ModulesInitChain();
  WordAlignInit();
  RuleSegmentsFree();
  FragHeldListFree();
  return 0;
}

EngineCode EngineInit(int count, const PropRecord* records) {
  if (int g = ApiGuard(kGuardEngineInit); g != 0) return ToEngineCode(g);
  InitParamsDefaults();
  LowerLayerHooksInstall();
  StateWordReset(0);
  int result = 0;
  for (int i = 0; i < count && result == 0; ++i) result = InitParamSet(records[i]);
  if (result == 0) {
    result = MemInit(InitParamGet(kInitBudget), InitParamGet(kInitReserve));
    if (result == 0) {
      g_started = true;
      result = ArenaInit();
    }
  }
  if (result == 0 && !MemProbe(kStartProbeBytes)) result = kErrNoMemory;
  if (result == 0) {
    PageSizeReset();
    result = AcqPoolsInit();
  }
  int (*const modules[])() = {LangDataInit,  DocModelInit,     RegionsInit,        EngineModulesInit,
                              StateVarsInit, SettingsDefaults, PageAuxRecordClear, ImageLibInit};
  for (auto step : modules)
    if (result == 0) result = step();
  CpuOptionSet(InitParamGet(kInitCpuOption));
  if (result == 0) result = RegionRunsSlotInit();
  if (result == 0) result = RegionImageStatsSlotInit();
  if (result != 0) {
    if (g_started) ReleaseEverything();
    ArenaRelease();
    g_started = false;
    StateWordReset(0);
    return ToEngineCode(result);
  }
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStReady));
  StateVarSet(kStateShapeKind, InitParamGet(kInitShapeKind));
  return kOk;
}

EngineCode EngineQuit() {
  int guard = ApiGuard(kGuardEngineQuit);
  if (g_started) ReleaseEverything();
  ArenaRelease();
  g_started = false;
  StateWordReset(0);
  return ToEngineCode(guard);
}

EngineCode PageOpen() {
  if (int g = ApiGuard(kGuardPageOpen); g != 0) return ToEngineCode(g);
  if (int r = PlyxBeginDocument(); r != 0) return ToEngineCode(r);
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStReady));
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStPageOpen));
  PageAuxRecordFree();
  PageSizeReset();
  return kOk;
}

EngineCode PageClose() {
  if (int g = ApiGuard(kGuardPageClose); g != 0) return ToEngineCode(g);
  const uint32_t kept = StateWord() & (kStLanguageLoaded | kStCharSetLoaded);
  const int32_t codePage = StateVarGet(kStateShapeCodePage);
  PlyxPageOpenClear();
  PlyxProducerReset();
  DocModelFree();
  OutputListsFree();
  RegionDeleteAll();
  PagePrepFreeAll();
  PagePrepPageEnd();
  OutputReset();
  PlyxQueueModeSet(-1);
  DocModelReset(0);
  PlyxProducerInit();
  MpdReset();
  FontTabClear();
  PoolsTrimIdle(~0u);
  AcqStateClear();
  StateWordReset((StateWord() & ~0xFFFFFFu) | kStReady | kept);
  if (kept & kStLanguageLoaded) StateVarSet(kStateShapeCodePage, codePage);
  return kOk;
}

EngineCode DocumentClose() {
  if (int g = ApiGuard(kGuardDocumentClose); g != 0) return ToEngineCode(g);
  RuleSegmentsFree();
  RuleBoxesFree();
  PagePrepFreeAll();
  PagePrepPageEnd();
  RegionObjectsClearAll();
  PageSpanAllocatorDestroy();
  AcqStateClear();
  DocModelClear();
  OutputReset();
  PoolsTrimIdle(kPoolVariable);
  return kOk;
}

}  // namespace tvk
