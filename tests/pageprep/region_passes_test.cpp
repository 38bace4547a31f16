// Region passes: a zone read inverted is XORed into the page over exactly
// the cells its rectangle covers at the mask's scale and becomes normal; the
// type rewrite at the end of zoning; area and overlap.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/point_list.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "core/steps/page_steps.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/region_draw.h"
#include "pageprep/region_passes.h"
#include "pageprep/resolution.h"
#include "pageprep/reverse_video_zones.h"
#include "raster/rast_stats.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using testzones::AddZone;
using RegionPasses = testbench::StartedEngineTest;

TEST_F(RegionPasses, InvertedZonesAreXoredIntoThePageAtTheMaskScale) {
  constexpr int32_t kW = 200, kH = 90, kStride = 28;
  std::vector<uint8_t> bits(static_cast<size_t>(kH) * kStride);
  std::mt19937 rng(4);
  for (auto& b : bits) b = static_cast<uint8_t>(rng());
  for (int32_t y = 0; y < kH; ++y)  // the row padding, pixels 200 .. 223, white
    for (int32_t b = 25; b < kStride; ++b) bits[static_cast<size_t>(y) * kStride + b] = 0;
  const std::vector<uint8_t> before = bits;
  const PrepPageImage page{bits.data(), kW, kH, kStride, 300, 300, false, bits.size(), 0};
  // At 4 pixels a cell this box covers cells 3 .. 25 across and 1 .. 12 down, so pixels 12 .. 103
  // and 4 .. 51 are inverted, slightly more than the box itself.
  const RectI16 inv{13, 7, 101, 50};
  const int inverted = AddZone(inv, 1, 0, 1);
  const int normal = AddZone({120, 10, 180, 80}, 2, 0, 0);
  ASSERT_EQ(ZonesInvertMarked(page, kW / 4 + 1, kH / 4 + 1, 2, 2), 0);
  EXPECT_EQ(RegionPropGet(inverted, kRpInversion), 0);
  EXPECT_EQ(RegionPropGet(normal, kRpInversion), 0);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      // Comparing cell numbers rather than pixels rounds the box outward: pixel 12 is outside the
      // box, but 12 >> 2 equals 13 >> 2, so it must flip too.
      const bool cell = (x >> 2) >= (inv.left >> 2) && (x >> 2) <= (inv.right >> 2) &&
                        (y >> 2) >= (inv.top >> 2) && (y >> 2) <= (inv.bottom >> 2);
      const int was = (before[static_cast<size_t>(y) * kStride + x / 8] >> (7 - x % 8)) & 1;
      const int now = (bits[static_cast<size_t>(y) * kStride + x / 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(now, was ^ (cell ? 1 : 0)) << x << "," << y;
    }
  // Nothing marked: nothing changes.
  const std::vector<uint8_t> after = bits;
  // The first call reset the mark to 0, so this one has nothing to do. If the mark survived, a
  // second XOR would turn the zone back to its original pixels.
  ASSERT_EQ(ZonesInvertMarked(page, kW / 4 + 1, kH / 4 + 1, 2, 2), 0);
  EXPECT_EQ(bits, after);
}

TEST_F(RegionPasses, TypesAreFinishedAtTheEndOfZoning) {
  struct Case {
    int32_t type;
    bool callerAdded;
    int32_t afterFinal;  // -1: deleted by the clearing pass
    bool deleted;
  } cases[] = {{16, false, 0, false}, {17, false, 1, false}, {17, true, 17, false}, {18, false, 18, true},
               {12, false, 12, true}, {11, false, 11, true}, {3, false, 3, false}};
  std::vector<int> handles;
  for (const Case& c : cases) {
    const int h = AddZone({0, 0, 9, 9}, static_cast<int32_t>(handles.size()) + 1, c.type, 0);
    ASSERT_GT(h, 0);
    // The flag has to be set before the pass, since it is what keeps a type 17 zone at 17 instead
    // of 1.
    if (c.callerAdded) RegionFlagsSet(h, kRfCallerAdded);
    handles.push_back(h);
  }
  // Passing true rewrites types only: 16 becomes 0 and an unflagged 17 becomes 1, while the other
  // types here keep their value and even the zones due for deletion can still be read.
  ASSERT_EQ(ZoneTypesFinish(true), 0);
  for (size_t i = 0; i < handles.size(); ++i)
    EXPECT_EQ(RegionPropGet(handles[i], kRpType), cases[i].afterFinal) << i;
  // Passing false deletes the zones of type 18, 12 and 11. Both zones that began as 17 survive,
  // one of them now as type 1. A negative kRpKind is the sign of a deleted handle.
  ASSERT_EQ(ZoneTypesFinish(false), 0);
  for (size_t i = 0; i < handles.size(); ++i)
    EXPECT_EQ(RegionPropGet(handles[i], kRpKind) < 0, cases[i].deleted) << i;
}

TEST_F(RegionPasses, AreaAndOverlap) {
  const int a = AddZone({0, 0, 9, 4}, 1, 0, 0);
  const int b = AddZone({9, 4, 20, 20}, 2, 0, 0);
  const int c = AddZone({10, 0, 20, 3}, 3, 0, 0);
  // Edges are inclusive, so 0 .. 9 by 0 .. 4 is 10 x 5 pixels. Zone c begins at x = 10, right
  // beside a, and touching without a shared pixel is not overlap.
  EXPECT_EQ(RegionArea(a), 50);
  EXPECT_TRUE(RegionsOverlap(a, b)) << "they share pixel (9, 4)";
  EXPECT_FALSE(RegionsOverlap(a, c));
  EXPECT_EQ(RegionArea(2400), 0);
}

// Zones set to detection against a reverse-video mask R and page copy P at
// the label map's scale (8 page pixels a cell at 300 dpi).
TEST_F(RegionPasses, ReverseVideoDetectionDecidesEachZone) {
  // 300 dpi gives map shifts of 3, which is the 8 pixels a cell that the zone boxes below are
  // built on.
  ASSERT_EQ(ResolutionNormalize(300, 300), 0);
  constexpr RastMargins kFrame{32, 32, 32, 32};
  RastImage* R = RastCreate(120, 80, kFrame);
  RastImage* P = RastCreate(120, 80, kFrame);
  // RastSetPixel counts from the frame's corner, so 32 is added to each image coordinate. Step 0
  // fills the whole block; step 4 sets every fourth column and leaves vertical strokes.
  auto cells = [](RastImage* b, int x0, int y0, int x1, int y1, int step) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (step == 0 || x % step == 0) RastSetPixel(b, x + 32, y + 32, 1);
  };
  auto holes = [](RastImage* b, int x0, int y0, int x1, int y1) {  // white letters in the black
    for (int y = y0 + 2; y < y1; y += 4)
      for (int x = x0 + 2; x < x1; x += 4) RastSetPixel(b, x + 32, y + 32, 0);
  };
  // All reverse video: black background with white letters.
  cells(R, 10, 10, 49, 39, 0), cells(P, 10, 10, 49, 39, 0), holes(P, 10, 10, 49, 39);
  // Half reverse video, ordinary strokes beside it.
  cells(R, 10, 50, 59, 74, 0), cells(P, 10, 50, 59, 74, 0), holes(P, 10, 50, 59, 74);
  cells(P, 60, 52, 109, 72, 4);
  // No reverse video: ordinary strokes only.
  cells(P, 60, 10, 109, 39, 4);
  // Page pixels divided by 8 give the cells: 80 .. 399 is 10 .. 49 and 80 .. 319 is 10 .. 39,
  // exactly the first black block. The last argument, 2, requests detection.
  const int all = AddZone({80, 80, 399, 319}, 1, 0, 2);
  const int half = AddZone({80, 400, 879, 599}, 2, 0, 2);
  const int none = AddZone({480, 80, 879, 319}, 3, 0, 2);
  const int64_t before = RastCountBlack(R);
  // Only the first zone is taken as inverted. The mixed zone is settled as normal and its 50 x 25
  // cells stay in the mask; the zone without reverse video keeps the request value 2.
  ASSERT_EQ(ReverseVideoZonesUpdate(R, P), 0);
  EXPECT_EQ(RegionPropGet(all, kRpInversion), 1);
  EXPECT_EQ(RegionPropGet(half, kRpInversion), 0);
  EXPECT_EQ(RegionPropGet(none, kRpInversion), 2);
  EXPECT_EQ(RastCountBlack(R), before - 40 * 30) << "the zone's reverse video leaves the mask";
  EXPECT_EQ(RegionArea(all), 40 * 30 * 64) << "its shape is the covered cells";
  EXPECT_EQ(ReverseVideoZonesUpdate(nullptr, P), 0);
  RastFree(&R);
  RastFree(&P);
}

// An outline zone's new shape is its reverse-video part as a map-level
// run list: drawn back at the map's scale it covers exactly the mask's
// cells inside the zone.
TEST_F(RegionPasses, ReverseVideoOutlineZoneTakesTheMasksCells) {
  std::vector<uint8_t> bits(static_cast<size_t>(120) * 640);
  PagePrepPageStart(PrepPageImage{bits.data(), 960, 640, 120, 300, 300, false, bits.size(), 0});
  PageFrameSet(960, 640);
  ASSERT_EQ(ZoneMapCreate(), 0);
  constexpr RastMargins kFrame{32, 32, 32, 32};
  RastImage* R = RastCreate(120, 80, kFrame);
  RastImage* P = RastCreate(120, 80, kFrame);
  // An L of reverse video, part of it outside the zone's box (cells 10 .. 59
  // across, 10 .. 49 down).
  for (int y = 5; y <= 45; ++y)
    for (int x = 20; x <= 70; ++x)
      if (x <= 35 || y >= 30) {
        // The mask is solid, while the page copy has a white cell wherever x + y is a multiple of
        // 5, in the place of letters.
        RastSetPixel(R, x + 32, y + 32, 1);
        RastSetPixel(P, x + 32, y + 32, (x + y) % 5 != 0);
      }
  PointI16 corners[4] = {{80, 80}, {479, 80}, {479, 399}, {80, 399}};
  PointList outline{4, {80, 80, 479, 399}, corners};
  const PropRecord requests[3] = {{kRpKind, kRegionKindUserZone, 0, nullptr},
                                  {kRpShapeKind, kRegionShapeOutline, 0, nullptr},
                                  {kRpInversion, 2, 0, nullptr}};
  const int zone = RegionPropsSet(kRegionNew, 3, requests, &outline);
  ASSERT_GT(zone, 0);
  // The copy must be made before the update, which takes the zone's reverse video out of R.
  RastImage* want = RastClone(R, true);
  ASSERT_EQ(ReverseVideoZonesUpdate(R, P), 0);
  EXPECT_EQ(RegionPropGet(zone, kRpInversion), 1);
  ASSERT_NE(RegionPropGetPtr(zone, kRpRuns), nullptr);
  RastImage* got = RastClone(R, false);
  RastClear(got);
  ASSERT_EQ(RegionDrawImage(zone, got, 3, 3), 0);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) {
      // The box 80 .. 479 by 80 .. 399 is cells 10 .. 59 by 10 .. 49, so the L's parts in rows 5
      // .. 9 and columns 60 .. 70 must be absent from got.
      const bool inside = x >= 10 && x <= 59 && y >= 10 && y <= 49;
      ASSERT_EQ(RastGetImagePixel(got, x, y), inside && RastGetImagePixel(want, x, y)) << x << "," << y;
    }
  for (RastImage* b : {R, P, want, got}) RastFree(&b);
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

// A rectangular outline zone (clockwise from top-left).
int AddOutlineZone(RectI16 b) {
  PointI16 pts[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  PointList outline{4, b, pts};
  const PropRecord props[3] = {
      {kRpKind, kRegionKindUserZone, 0, nullptr}, {kRpType, 0, 0, nullptr}, {kRpShapeKind, 1, 0, nullptr}};
  return RegionPropsSet(kRegionNew, 3, props, &outline);
}

TEST_F(RegionPasses, AHalfTurnJoinsSmallZonesToTheirNeighboursOnlyInOutlineMode) {
  const PrepPageImage page{nullptr, 2550, 3300, 320, 300, 300, false, 0, 0};
  RectI16 turnedColumn{}, turnedWord{};
  // Rectangle mode has to run first: it records where each zone lands on its own, and the outline
  // pass compares against those boxes.
  for (const int32_t shape : {kRegionShapeRectangles, kRegionShapeOutline}) {
    StartEngine();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(PageOpen(), 0);
    ASSERT_EQ(PageImageLoad(1, 6, 300, 300, 0, 0, page.rows, page.width, 1, page.bytesPerRow, 0, page.rows, 0,
                            0, 0),
              0);
    PagePrepPageStart(page);
    StateVarSet(kStateShapeKind, shape);
    const int column = AddOutlineZone({1100, 100, 2000, 400});
    const int word = AddOutlineZone({1040, 150, 1085, 200});  // 15 pixels left of it
    ASSERT_GT(column, 0);
    ASSERT_GT(word, 0);
    // A half turn maps x to 2549 - x, so the column's 1100 .. 2000 goes to 549 .. 1449 and the
    // word's 1040 .. 1085 to 1464 .. 1509: the gap stays but the word changes sides.
    EXPECT_EQ(PageTurned180Update(page), 0);
    PointList o{};
    ASSERT_GT(RegionPropsGet(column, 0, nullptr, &o), 0);
    if (shape == kRegionShapeRectangles) {
      ASSERT_EQ(RegionPropGet(word, kRpKind), kRegionKindUserZone) << "left as it was";
      turnedColumn = o.box;
      PointList w{};
      ASSERT_GT(RegionPropsGet(word, 0, nullptr, &w), 0);
      turnedWord = w.box;
      EXPECT_GT(turnedWord.left, turnedColumn.right) << "the word now stands right of the column";
    } else {
      EXPECT_LT(RegionPropGet(word, kRpKind), 0) << "joined into the column";
      EXPECT_EQ(o.box.left, turnedColumn.left);
      EXPECT_GE(o.box.right, turnedWord.right);
    }
    PageClose();
  }
}

}  // namespace
}  // namespace tvk
