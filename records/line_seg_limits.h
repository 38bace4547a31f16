// Recognition's resolution limits (one record holding every name the
// recognition stages use for them), the span-supply check that keeps the
// span pool above its floor, the per-run state that block lines update (the
// row up to which a zone's lines are complete, the lowest fragment bottom),
// and the merge of two fragment chains.
#pragma once

#include <cstdint>

#include "records/fragments.h"

namespace tvk {

struct RecogLimits {
  int32_t xResolution, yResolution;
  int32_t bucketWidth;  // 2x/3
  int32_t inchColumn;   // x
  // Large height s1 * y / 152: the big-fragment height, the minimum character
  // height or size (RecogLargeFragMinHeight).
  int32_t largeHeight;
  // Large width s1 * x / 288: the big-fragment width, the minimum character
  // width (RecogLargeFragMinWidth).
  int32_t largeWidth;
  int32_t maxCharHeight;    // s2 * y * 1.1 / 72
  int32_t blotHeight;       // h + h / 2
  int32_t wide, veryWide;   // s2 * x / 90 and twice that
  int32_t fragHeightLimit;  // max(y / 2, h) - 1
  int32_t supplierAttempts;
  int32_t verticalTolerance;  // y / 100
  int32_t bandMinBelowTop, bandMinAboveBottom;
  int32_t flushStep, rowTolerance, histogramHeight;
  float runLimit, speckRatio;
  int32_t heldMargin, heldSeparation, heldGap;
  int32_t smallTextHeight;  // 11y/72
  int32_t largeCharHeight;  // 3/4 of 14y/72
  int32_t pageSpace;        // x/44, the minimum word gap
  int32_t ruleReach;        // 3x/8, the large-fragment neighbourhood
};

// Derives every limit from the resolution and recognition settings kSettingCharSize
// and kSettingLineHeight.
void LineSegSetLimits(int xResolution, int yResolution);
const RecogLimits& RecogLimitsGet();
// True when the recognition resolutions read as low resolution
// (ImageModeForResolution gives kImageModeLowResolution).
bool RecogIsLowResolution();

// 1 to go on, 0 to stop. *status 0 when enough spans are free (growing the
// pool below its floor), -1 when the abort bit is set or the pool cannot
// grow (which sets the abort bit) or the memory reserve was hit.
int FragSupplyCheck(int32_t* status);

// Per recognition run: the page stream (8-connected when kStateStrokeClass
// is 1 or kSettingImageMode is kImageModeLowResolution), its minimum sizes, and the zone state.
void LineSegPageInit();
// Per page: drops the zone state.
void LineSegReset();
// The page fragment stream.
FragStream* LineSegPageStream();

// The row up to which a zone's lines are complete (0 before any line,
// 32767 once the zone is finished).
void LineSegCompleteRowSet(int32_t zone, int32_t row);
int32_t LineSegCompleteRow(int32_t zone);
inline constexpr int32_t kRowComplete = 32767;
// The lowest fragment bottom seen in this run, raised by new fragments.
void FragLowestBottomRaise(int32_t bottom);
int32_t FragLowestBottom();

// Merges chains a and b (each ordered by left column) into one ordered by
// left column, a's fragment first on equal lefts; returns its head.
Fragment* FragListMerge(Fragment* a, Fragment* b);

}  // namespace tvk
