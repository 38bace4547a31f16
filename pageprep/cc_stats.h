// Connected-component statistics of a rectangle of a 1-bit image: the
// imaging library's labeller gives the components, which are kept either as
// running statistics (sums, sums of squares, the widest, highest, largest,
// most inked and densest component) or as a list of raw records, optionally
// filtered by measure ranges and drawn into an owned bitmap.
#pragma once

#include <cstdint>
#include <optional>

#include "raster/rast_image.h"

namespace tvk {

// The measures of one component (or a statistic group of them). Fields are
// 64-bit so that sums of squares of large components do not wrap.
struct CcMeasure {
  uint64_t x, y, width, height, pixels, area, density, aspect;
};
inline constexpr int kCcMeasureFields = 8;

// A labelled component: its box relative to the rectangle's origin.
struct CcRaw {
  uint32_t x, y, width, height, pixels;
  CcRaw* next;
};

// Up to 8 minimum and 8 maximum tests, each a field index and a value.
struct CcRangeFilter {
  struct Test {
    int field;
    uint64_t value;
  };
  int minCount, maxCount;
  Test minTests[kCcMeasureFields], maxTests[kCcMeasureFields];
};

enum CcGroup : int {
  kCcSums,
  kCcSquares,
  kCcWidest,
  kCcHighest,
  kCcLargestArea,
  kCcMostPixels,
  kCcDensest,
  kCcGroupCount,
  kCcFirstRaw = 8,  // CcStatsGet: the first raw component
  kCcNextRaw = 9,   // CcStatsGet: the component at the cursor
};

struct CcStats {
  uint32_t count;
  CcRaw* cursor;
  CcRaw* head;
  CcRaw* tail;
  CcMeasure maxLimits, minLimits;  // zero fields: no test
  uint16_t computed, collected;
  CcMeasure groups[kCcGroupCount];
  int32_t connectivity;  // 0 four-connected, 1 eight-connected
  uint8_t* bits;
  int32_t bytesPerRow, x, y, width, height;  // the rectangle in the buffer, margins included
  CcRangeFilter filter;                      // while labelling
  bool filtering;
  RastImage* owned;  // the in-range components, CcStatsCollectInRange
};

// A new object over the rectangle (nothing labelled yet), with limits that
// every labelled component must pass (null: none); null for a rectangle
// outside the rows' bytes, a bad connectivity, or no memory.
CcStats* CcStatsCreateWithLimits(uint8_t* bits, int32_t bytesPerRow, int32_t x, int32_t y, int32_t width,
                                 int32_t height, const CcMeasure* minimum, const CcMeasure* maximum,
                                 int32_t connectivity);
// A new object over the box {x0, y0, x1, y1} (inclusive, image coordinates;
// null: the whole image area) of the bitmap.
CcStats* CcExtractRect(RastImage* bitmap, const int32_t* box, int32_t connectivity);
// Labels and keeps every component as a raw record: 1, -1 without object,
// -2 when memory fails.
int CcStatsCollect(CcStats* s);
// Labels with runs and keeps only the components that pass the range
// filter, drawing each into a new owned bitmap of the rectangle's size
// (32-pixel margins): 1, -1 without object, -2 when memory fails.
int CcStatsCollectInRange(CcStats* s, const CcMeasure* minimum, const CcMeasure* maximum);
// Computes the statistic groups once (from the raw list when collected,
// else by labelling), groups 0 and 1 divided by the count: 0, -1 without
// object, -2 when memory fails.
int CcStatsCompute(CcStats* s);
// The component count, labelling first when nothing was; -1 without object.
int32_t CcStatsCount(CcStats* s);
// Group 0 .. 6; kCcFirstRaw the first raw component (the cursor then at the
// second); kCcNextRaw the component at the cursor (which advances); none
// for other k or an exhausted list.
std::optional<CcMeasure> CcStatsGet(CcStats* s, int k);
// A new object over the same rectangle whose raw list holds copies of the
// components of s that pass the range filter; null when s has no raw list.
CcStats* CcStatsSelect(const CcStats* s, const CcMeasure* minimum, const CcMeasure* maximum);
// Frees the raw list, the owned bitmap and the object; null does nothing.
void CcStatsFree(CcStats* s);

// Measure helpers.
CcMeasure CcMeasureFromRaw(const CcRaw& raw);
void CcMeasureAdd(CcMeasure* sum, const CcMeasure& m);
CcMeasure CcMeasureSquare(const CcMeasure& m);
void CcMeasureDivide(CcMeasure* m, uint64_t n);  // nothing for n = 0
// The tests of the non-zero fields of the minimum and maximum (null: none).
CcRangeFilter CcRangeFilterBuild(const CcMeasure* minimum, const CcMeasure* maximum);
// 1 when every tested field is at least its minimum and at most its maximum.
int CcRangeFilterTest(const CcMeasure& m, const CcRangeFilter& filter);

}  // namespace tvk
