// Services of page preparation that engine start and stop and the page
// steps call: the imaging library's start and stop, per-page releases.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk {

struct PagePart;

// A strip-reader zone iterator: the regions whose strips recognition reads,
// from an ordered region list or one region; empty when both are 0.
struct StripIter {
  int list;
  int region;
};

int ImageLibInit();
void ImageLibQuit();
// Processor option (init parameter 6): 0 detect, 48879 classifiers only, else off.
void CpuOptionSet(int option);
int RegionRunsSlotInit();
int PageAuxRecordClear();
void PageAuxRecordFree();
void RuleSegmentsFree();
void RuleBoxesFree();
void PagePrepFreeAll();
void PagePrepPageEnd();

// Page image steps.
void PagePrepPageStart();
void PageSplitReset();
void PageWorkMasksFree();
// (Re)creates the zone label map; non-zero when memory fails.
int ZoneMapCreate();
void StripBufferAlloc(int n);
// The image set-up pipeline on the page part; 0 or a negative code.
int ImageSetupRun(PagePart* part, int32_t mode);
bool ImageSetupSucceeded();
void ImageSetupSucceededClear();
// Page preparation of the preprocessing step; 0 or a negative code.
int PreprocessRun(PagePart* part);
void RulesSetThresholds();
int RuleSegmentCountV();
int RuleSegmentCountH();
// Iterator over ordered list 3520 without type-18 regions.
void StripIterList(int mode, StripIter* iterator);
// Iterator over one region.
void StripIterRegion(StripIter* iterator, int region);

// Region registry.
// The regions' run lists and cached block objects become stale.
void RegionShapesChanged();
// Paints the regions into the zone label map: 0, -250 or -800.
int ZoneMapPaintRegions();
// The label-map extent of the regions' run lists: width in the low 16
// bits, height in the high 16 bits.
uint32_t RegionRunsExtent();
void RegionImageStatsRefresh();

// Pipeline services of the raster layer's long loops.
// Sends one work tick and answers whether the run should stop (not yet: 0).
int PipelineAbortArmed();
// Block callbacks of the imaging library's pools through the current
// lifetime pool.
void* CurrentPoolAllocCb(IpsContext* ctx, size_t bytes, int relocatable);
void CurrentPoolFreeCb(IpsContext* ctx, void* block, size_t bytes);

}  // namespace tvk
