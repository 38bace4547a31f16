// Page preparation is not built yet: the imaging library's start creates
// the lifetime pools and its stop destroys them; the per-page releases have
// nothing to release.
#include "pageprep/pageprep_services.h"

#include "core/lifetime_pools.h"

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

}  // namespace tvk
