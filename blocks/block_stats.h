// The statistics of one text-line block, handed whole to recognition with
// the line: working histograms (emptied after the line pass) and the line's
// measures, with the readers recognition uses by name.
#pragma once

#include <cstdint>

#include "core/int_histogram.h"

namespace tvk {

struct BlockStats {
  IntHistogram heights{1}, widths{1}, runLengths{1}, meanRunLengths{1};
  uint8_t computed = 0;
  int32_t top = 0, bottom = 0;
  int32_t baseline = 0;    // median bottom row of the tall components
  int32_t textHeight = 0;  // typical component height, specks excluded
  int32_t medianHeight = 0;
  int32_t strokeLow2 = 0, strokeLow5 = 0;  // low percentiles of run lengths
  int32_t strokeMedianUpper = 0, strokeMedian = 0;
  float skewAngle = 0;  // degrees

  int32_t Top() const { return top; }
  int32_t Bottom() const { return bottom; }
  int32_t Baseline() const { return baseline; }
  int32_t CharTop() const { return baseline - textHeight; }
  // Names recognition reads: the reference height H (baseline - top + 1, 1
  // without measures), m (the text height), the height measure (the median
  // stroke, 0 without measures) and the reference y (the stored baseline).
  int32_t ReferenceHeight() const { return computed ? baseline - top + 1 : 1; }
  int32_t MeasureM() const { return textHeight; }
  int32_t HeightMeasure() const { return computed ? strokeMedian : 0; }
  int32_t ReferenceY() const { return baseline; }
};

}  // namespace tvk
