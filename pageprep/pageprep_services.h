// Services of page preparation that engine start and stop and the page
// steps call: the imaging library's start and stop, per-page releases.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rect_list.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "tvk/ipslib.h"

namespace tvk {

struct PagePart;

// A strip-reader region iterator: fetch(argument, &handle) stores the next
// region's handle (0 when there is none) and returns it. The argument is the
// iterator itself, which must stay in place while it is walked. An iterator
// without fetch yields nothing.
struct StripIter {
  int (*fetch)(void* argument, int* handle);
  void* argument;
  int region;                // the one region still to yield
  RegionIterState position;  // the list walk's own position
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
// With on set, an iterator over the ordered user-zone list 3520 from its
// start, skipping regions of type 18; otherwise one that yields nothing.
void StripIterList(int on, StripIter* iterator);
// An iterator that yields the region once.
void StripIterRegion(StripIter* iterator, int region);

// Region registry.
// The regions' run lists and cached block objects become stale.
void RegionShapesChanged();
// The map-level run lists are valid (RegionRunsValidMark) or stale.
void RegionRunsValidMark();
bool RegionRunsValid();
// The region preparation pass: nothing while the run lists are valid; in
// rectangle shape mode drops the regions' slot-30 run lists (page masks keep
// theirs) so that readers build them from the rectangles. 0, -250 or -800.
int ZoneMapPaintRegions();
// The declared page's size, to which region run lists are clipped.
void PageFrameSet(int32_t width, int32_t rows);
// A new list (header from the current lifetime pool) of the n rectangles:
// a copy, or the caller's array (freed with the list when owns is set).
// Null for n = 0 or when memory fails.
RectList* RectListFromArray(int32_t n, const RectI16* rectangles, bool copy, bool owns);
// A new list of the region's rectangles when its shape is a rectangle list
// (two outline points per rectangle); null otherwise.
RectList* RegionRectList(int handle, bool copy);
// The region's rectangles minus those of the regions lying over it (higher
// order key and property 19 of 0, or of type 20); null as RegionRectList.
RectList* RegionVisibleRects(int handle, bool copy);
// The region's run list: null for type 18; its slot-30 list (*owned false,
// *shift the map reduction); else for a rectangle-list region a new list of
// its visible rectangles clipped to the page (*owned true: the caller frees
// the arrays and the header from the current lifetime pool); else null.
RunList* RegionRunList(int handle, bool* owned, int* shift);
// The label-map extent of the regions' run lists: width in the low 16
// bits, height in the high 16 bits.
uint32_t RegionRunsExtent();
void RegionImageStatsRefresh();
// A page statistic of the image set-up; -1 until the set-up measures one.
int RegionImageStatsTotal();

// One horizontal rule segment of the page: its left column x1 at row y1,
// right column x2 at row y2, thickness and flags (2: no text decoration;
// 0x1000: recognition used it as an underline or fill-in rule).
struct RuleSegment {
  RuleSegment* next;
  int16_t x1, y1, x2, y2;
  int16_t thickness;
  uint16_t flags;
};
inline constexpr uint16_t kRuleNotText = 2;
inline constexpr uint16_t kRuleUsed = 0x1000;
// The page's horizontal rule segments in the order recorded, null for none.
RuleSegment* RuleSegmentFirstH();
struct Fragment;
// Records the fragment as a rule segment of the page (orientation 0
// horizontal, 1 vertical) through its box's middle row or column.
void RuleSegmentAdd(const Fragment* fragment, int orientation);

// 1 when fewer than a quarter of the fragment's pixels lie in the page's
// inverted-areas mask (page masks are not built yet: 0).
int InvertedMaskBoxTest(const Fragment* fragment);

// Pipeline services of the raster layer's long loops.
// Sends one work tick and answers whether the run should stop (not yet: 0).
int PipelineAbortArmed();
// Block callbacks of the imaging library's pools through the current
// lifetime pool.
void* CurrentPoolAllocCb(IpsContext* ctx, size_t bytes, int relocatable);
void CurrentPoolFreeCb(IpsContext* ctx, void* block, size_t bytes);

}  // namespace tvk
