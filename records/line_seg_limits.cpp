// Resolution limits, the span-supply check and the per-run line state.
#include "records/line_seg_limits.h"

#include <algorithm>
#include <iterator>

#include "core/memory.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"

namespace tvk {
namespace {

RecogLimits g_limits{};
FragStream g_stream{};
constexpr int kZoneSlots = 2511;
int32_t g_completeRow[kZoneSlots] = {};
int32_t g_lowestBottom = 0;

}  // namespace

// Most limits use integer division, so the products come first to lose less. With a line height
// setting of 12 and y at 300, maxCharHeight is 55, blotHeight 82 and fragHeightLimit 149.
void LineSegSetLimits(int x, int y) {
  const int32_t s1 = SettingGet(kSettingCharSize), s2 = SettingGet(kSettingLineHeight);
  RecogLimits& l = g_limits;
  l.xResolution = x, l.yResolution = y;
  l.bucketWidth = 2 * x / 3;
  l.inchColumn = x;
  l.largeHeight = s1 * y / 152;
  if (y <= 150) l.largeHeight = std::max(l.largeHeight, 3);
  else if (y <= 200) l.largeHeight = std::max(l.largeHeight, 7);
  l.largeWidth = std::max(s1 * x / 288, 4);
  l.maxCharHeight = static_cast<int32_t>(s2 * y * 1.1 / 72);
  l.blotHeight = l.maxCharHeight + l.maxCharHeight / 2;
  l.wide = s2 * x / 90;
  l.veryWide = 2 * l.wide;
  l.fragHeightLimit = std::max(y / 2, l.maxCharHeight) - 1;
  l.supplierAttempts = y / 64;
  l.verticalTolerance = y / 100;
  l.bandMinBelowTop = 10 * y / 72;
  l.bandMinAboveBottom = y / 4;
  l.flushStep = y;
  l.rowTolerance = y / 16;
  l.histogramHeight = y / 18;
  l.runLimit = static_cast<float>(x) * 13.0f / 1200.0f;
  // Below 4 lines of resolution y / 4 is 0, so the test avoids a division by zero. At 300 the
  // ratio is 15 / 75 = 0.2.
  l.speckRatio = y / 4 > 0 ? 15.0f / static_cast<float>(y / 4) : 0.0f;
  l.heldMargin = x / 30, l.heldSeparation = x / 10, l.heldGap = x / 9;
  l.smallTextHeight = 11 * y / 72;
  // The steps run left to right and each one truncates: at 200 this gives 38, then 114, then 28.
  l.largeCharHeight = 14 * y / 72 * 3 / 4;
  l.pageSpace = x / 44;
  l.ruleReach = 3 * x / 8;
}

const RecogLimits& RecogLimitsGet() { return g_limits; }

bool RecogIsLowResolution() {
  return ImageModeForResolution(g_limits.xResolution, g_limits.yResolution) == kImageModeLowResolution;
}

// Returns 1 when the supply may go on, with status 0, and 0 when it must stop, with status -1.
int FragSupplyCheck(int32_t* status) {
  *status = 0;
  if (StateWord() & kStAbort) {
    *status = -1;
    return 0;
  }
  const SpanPoolControl& pool = SpanPoolState();
  const bool spansShort = pool.freeCount < pool.freeFloor;
  if (!spansShort && !MemReserveReached()) return 1;
  *status = -1;
  if (!spansShort) {
    ProgressEvent(kEvProducerAbort);
    // The abort bit is read again after the event, and only if it is still clear does work go on
    // with memory short.
    if (StateWord() & kStAbort) return 0;
    *status = 0;
    return 1;
  }
  if (SpanPoolGrow()) {
    *status = 0;
    return 1;
  }
  ProgressEvent(kEvSpansExhausted);
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStAbort));
  return 0;
}

void LineSegPageInit() {
  const bool eight =
      StateVarGet(kStateStrokeClass) == 1 || SettingGet(kSettingImageMode) == kImageModeLowResolution;
  FragStreamInit(&g_stream, eight ? 1 : 0);
  const bool none = RecogIsLowResolution() || SettingGet(kSettingCharBoxes) == 1;
  // These replace the minimum of 2 from FragStreamInit, so they must follow it. At 300 the result
  // is 1, and at 200 or less it is 0.
  g_stream.minWidth = static_cast<int16_t>(none ? 0 : std::max(g_limits.xResolution / 100 - 2, 0));
  g_stream.minHeight = static_cast<int16_t>(none ? 0 : std::max(g_limits.yResolution / 100 - 2, 0));
  LineSegReset();
}

void LineSegReset() {
  std::fill(std::begin(g_completeRow), std::end(g_completeRow), 0);
  g_lowestBottom = 0;
}

FragStream* LineSegPageStream() { return &g_stream; }

void LineSegCompleteRowSet(int32_t zone, int32_t row) {
  // Usable zones are 1 to 2510; others are ignored here and read back as row 0.
  if (zone > 0 && zone < kZoneSlots) g_completeRow[zone] = row;
}

int32_t LineSegCompleteRow(int32_t zone) { return zone > 0 && zone < kZoneSlots ? g_completeRow[zone] : 0; }

// The value only rises until LineSegReset sets it to 0.
void FragLowestBottomRaise(int32_t bottom) { g_lowestBottom = std::max(g_lowestBottom, bottom); }

int32_t FragLowestBottom() { return g_lowestBottom; }

// Both lists must be ordered by left edge. On a tie the fragment from a goes first.
Fragment* FragListMerge(Fragment* a, Fragment* b) {
  Fragment head{};
  Fragment* tail = &head;
  while (a && b) {
    // The reference names whichever list head was chosen, so advancing take below moves that list
    // on.
    Fragment*& take = b->box.left < a->box.left ? b : a;
    tail->next = take;
    tail = take;
    take = take->next;
  }
  tail->next = a ? a : b;
  return head.next;
}

}  // namespace tvk
