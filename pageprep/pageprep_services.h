// Services of page preparation that engine start and stop and the page
// steps call: the imaging library's start and stop, per-page releases.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rect_list.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "pageprep/rule_boxes.h"
#include "pageprep/rule_segments.h"
#include "tvk/ipslib.h"

namespace tvk {

// The page image as page preparation sees it: one part of 1-bit rows
// (1 = black, byte order), bytes per row a multiple of 4, with at least 32
// blank rows of the same stride above and below the image.
struct PrepPageImage {
  uint8_t* bits;  // image row 0
  int32_t width, rows, bytesPerRow;
  int32_t xResolution, yResolution;
  bool inParts;          // the page is held in several parts
  size_t capacity;       // bytes from bits on that image rows may fill
  int32_t marginStride;  // largest stride whose 32 rows fit each blank margin
};

// Where a service below says "nothing yet" it answers as a page without
// that preparation data would.

// Engine start and stop of the imaging library: the lifetime pools
// (core/lifetime_pools.h), the library context, the raster layer's start
// and stop, the zone label map. ImageLibInit answers 0 or an engine code.
int ImageLibInit();
void ImageLibQuit();
// Processor option (kInitCpuOption): 0 detects (the library keeps its
// MMX kernels and MmxEnabled is true when the processor has them); 48879
// switches the kernels off with MmxEnabled true; any other value both off.
void CpuOptionSet(int option);
bool MmxEnabled();
// MemFree of a non-null block; the free callback of work arrays.
void PoolFreeIfSet(void* block);
// Engine start: the destructor of the regions' run-list slot; the page's
// auxiliary record (nothing to make yet).
int RegionRunsSlotInit();
// Engine start: the destructor of the regions' image statistics slot.
int RegionImageStatsSlotInit();
int PageAuxRecordClear();
// Releases of page preparation's data, at page end and engine stop: the
// auxiliary record, the ruling segments and boxes, everything it holds,
// the page's own data (nothing yet).
void PageAuxRecordFree();
void PagePrepFreeAll();
void PagePrepPageEnd();

// Page image steps.
// A page is declared: page preparation's per-page start (state, element
// codes, run-list mark) on the page image.
void PagePrepPageStart(const PrepPageImage& page);
// Forgets the page's split into parts and frees its working masks
// (nothing yet).
void PageSplitReset();
void PageWorkMasksFree();
// (Re)creates the zone label map of the declared page; 0, or -2 when memory
// fails.
int ZoneMapCreate();
// The strip reader's run buffer for pages of n pixels on their longer side.
void StripBufferAlloc(int n);
// The image set-up on the page with a flags word (prep_flags.h); 0 or an
// engine code. A turn updates the page's geometry and resolutions in place
// (the caller re-lays its page record out from them); a refused turn (-810
// for two turn bits, -800 for a page that does not fit its buffer) leaves
// the page as it was and the set-up goes on.
int ImageSetupRun(PrepPageImage& page, uint32_t flags);
// Set by a set-up that repaired broken print; for the page's recognition.
bool BrokenPrintMode();
// Whether the last image set-up produced a re-laid-out page (false until
// the pipeline exists); ImageSetupSucceededClear forgets it.
bool ImageSetupSucceeded();
void ImageSetupSucceededClear();
// Page preparation of the preprocessing step (the pipeline with the
// preprocessing word, once per page); 0, or an engine code: -810 for a
// resolution or page geometry it does not support, -130 without memory.
int PreprocessRun(const PrepPageImage& page);

// Region registry.
// The regions' run lists and cached block objects become stale.
void RegionShapesChanged();
// Marks the map-level run lists valid until the next RegionShapesChanged;
// RegionRunsValid answers whether they are.
void RegionRunsValidMark();
bool RegionRunsValid();
// The region preparation pass: nothing while the run lists are valid; in
// rectangle shape mode drops the regions' slot-30 run lists (page masks keep
// theirs) so that readers build them from the rectangles. kOk, kErrOutlinePaint or kErrPageInParts.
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
// order key and kRpBelowFlag of 0, or of type 20); null as RegionRectList.
RectList* RegionVisibleRects(int handle, bool copy);
// The region's run list: null for type 18; its slot-30 list (*owned false,
// *shift the map reduction); else for a rectangle-list region a new list of
// its visible rectangles clipped to the page (*owned true: the caller frees
// the arrays and the header from the current lifetime pool); else null.
RunList* RegionRunList(int handle, bool* owned, int* shift);
// The label-map extent of the regions' run lists: width in the low 16
// bits, height in the high 16 bits.
uint32_t RegionRunsExtent();
// The region registry's hook after the regions turned: recomputes the
// texture words of every ordered region that has image statistics and,
// when any had, runs the page layout pass again over rebuilt zone masks.
void RegionImageStatsRefresh();
// The page total of the regions' line estimates; -1 until measured.
int RegionImageStatsTotal();

struct Fragment;
// 1 when the fragment is a ruling line of the orientation (0 horizontal, 1
// vertical): it becomes rule segments and the pieces of ink that touched it
// go onto *pieces; 0 otherwise, the fragment untouched, also when the span
// pool cannot supply the spans that bridge the strokes crossing the line.
int RuleLineTest(Fragment* fragment, int orientation, Fragment** pieces);
// A ruling-line segment of a zone from (x0, y0) to (x1, y1), inserted into
// the page's list of its orientation (0 horizontal, 1 vertical).
void RuleSegmentAddAt(int x0, int y0, int x1, int y1, int thickness, int orientation, int zoneId);
// For a fragment of a zone read inverted: 1 when fewer than a quarter of
// its pixels (at label-map scale) lie in the page's inverted-areas mask and
// its box's side columns are not both mostly inside it; 0 otherwise, and
// without a mask or a region of the fragment's zone.
int InvertedMaskBoxTest(const Fragment* fragment);

// Pipeline services of the raster layer's long loops.
// Sends one work tick and answers whether the run should stop (never: 0).
int PipelineAbortArmed();
// Block callbacks of the imaging library's pools through the current
// lifetime pool: a block of bytes (null when memory fails; relocatable is
// ignored), and its release.
void* CurrentPoolAllocCb(IpsContext* ctx, size_t bytes, int relocatable);
void CurrentPoolFreeCb(IpsContext* ctx, void* block, size_t bytes);

}  // namespace tvk
