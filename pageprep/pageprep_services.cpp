// Page preparation is not built yet: the imaging library's start creates
// the lifetime pools and its stop destroys them; the per-page releases have
// nothing to release.
#include "pageprep/pageprep_services.h"

#include "core/lifetime_pools.h"
#include "core/progress.h"

namespace tvk {

int ImageLibInit() { return PPCreatePools(); }
void ImageLibQuit() { PPDestroyPools(); }
void CpuOptionSet(int) {}
int RegionRunsSlotInit() { return 0; }
int PageAuxRecordClear() { return 0; }
void PageAuxRecordFree() {}
void RuleSegmentsFree() {}
void RuleBoxesFree() {}
void PagePrepFreeAll() {}
void PagePrepPageEnd() {}
void PagePrepPageStart() {}
void PageSplitReset() {}
void PageWorkMasksFree() {}
int ZoneMapCreate() { return 0; }
void StripBufferAlloc(int) {}
int ImageSetupRun(PagePart*, int32_t) { return 0; }
bool ImageSetupSucceeded() { return false; }
void ImageSetupSucceededClear() {}
int PreprocessRun(PagePart*) { return 0; }
void RulesSetThresholds() {}
int RuleSegmentCountV() { return 0; }
int RuleSegmentCountH() { return 0; }
uint32_t RegionRunsExtent() { return 0; }
void RegionImageStatsRefresh() {}
int InvertedMaskBoxTest(const Fragment*) { return 0; }

int PipelineAbortArmed() {
  ProgressEvent(kEvWorkTick);
  return 0;
}
void* CurrentPoolAllocCb(IpsContext*, size_t bytes, int) { return PPAlloc(bytes); }
void CurrentPoolFreeCb(IpsContext*, void* block, size_t) { PPFree(block); }

}  // namespace tvk
