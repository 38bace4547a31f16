// Region shape access and the strip iterators: rectangle lists, the
// rectangles no region above covers, run lists built from them, the
// iterators over the ordered zone list and over one region, and the
// rectangle-mode region preparation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/lifetime_pools.h"
#include "core/regions.h"
#include "core/strip_iter.h"
#include "pageprep/pageprep_services.h"
#include "tests/blocks/pairwise_visible_rects.h"
#include "tools/blocks/block_run.h"

namespace tvk {
namespace {

// Shape kind for outlines whose points come in pairs, the top left and bottom right corner of each
// rectangle.
constexpr int32_t kRects = 2;

// Adds a region of one rectangle, whose outline box is the rectangle itself. Corners are
// inclusive, so {0, 0, 99, 99} covers 100 x 100 pixels. The order also serves as the host zone
// index. Callers take a positive return as a valid handle.
int AddRegion(RectI16 r, int32_t order, int32_t type = 0, int32_t kind = kRegionKindUserZone) {
  PointI16 corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  PointList outline{2, r, corners};
  const PropRecord requests[5] = {{kRpKind, kind, 0, nullptr},
                                  {kRpOrder, order, 0, nullptr},
                                  {kRpHostZoneIndex, order, 0, nullptr},
                                  {kRpShapeKind, kRects, 0, nullptr},
                                  {kRpType, type, 0, nullptr}};
  return RegionPropsSet(kRegionNew, 5, requests, &outline);
}

// Both ends of a run are inclusive, hence the + 1: a run from 10 to 29 counts 20 pixels.
int64_t Pixels(const RunList* runs) {
  int64_t n = 0;
  for (int32_t i = 0; i < runs->runCount; ++i) n += runs->runs[i].end - runs->runs[i].start + 1;
  return n;
}

// Gives each test a started engine and a 1000 x 1000 page frame. Regions outlive the test body, so
// they are deleted afterwards; left in place, they could cover the regions of the next test.
class RegionShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.Started());
    PageFrameSet(1000, 1000);
  }
  void TearDown() override { RegionDeleteAll(); }
  tvkblocks::Engine engine_;
};

TEST_F(RegionShapes, VisibleRectanglesLoseWhatARegionAboveCovers) {
  // The two squares share columns and rows 50 to 99, so the lower one keeps 10000 - 2500 = 7500
  // pixels.
  const int below = AddRegion({0, 0, 99, 99}, 1);
  const int above = AddRegion({50, 50, 149, 149}, 2);
  ASSERT_GT(below, 0);
  ASSERT_GT(above, 0);
  RectList* own = RegionRectList(below, true);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(RectListArea(own), 100 * 100);
  RectListDestroy(own);
  RectList* visible = RegionVisibleRects(below, true);
  ASSERT_NE(visible, nullptr);
  EXPECT_EQ(RectListArea(visible), 100 * 100 - 50 * 50);
  RectListDestroy(visible);
  RectList* top = RegionVisibleRects(above, true);
  EXPECT_EQ(RectListArea(top), 100 * 100) << "nothing lies over the upper region";
  RectListDestroy(top);
}

// A region of several rectangles (two corner points each).
int AddRects(const std::vector<RectI16>& rects, int32_t order, int32_t type, int32_t below) {
  std::vector<PointI16> corners;
  // The box starts from the first rectangle, so rects must not be empty. It has to grow around all
  // of them, because the pairwise reference skips regions whose boxes do not overlap.
  RectI16 box = rects.front();
  for (const RectI16& r : rects) {
    corners.push_back({r.left, r.top}), corners.push_back({r.right, r.bottom});
    box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
           std::max(box.bottom, r.bottom)};
  }
  PointList outline{static_cast<int32_t>(corners.size()), box, corners.data()};
  const PropRecord requests[5] = {{kRpKind, kRegionKindUserZone, 0, nullptr},
                                  {kRpOrder, order, 0, nullptr},
                                  {kRpShapeKind, kRects, 0, nullptr},
                                  {kRpType, type, 0, nullptr},
                                  {kRpBelowFlag, below, 0, nullptr}};
  return RegionPropsSet(kRegionNew, 5, requests, &outline);
}

// Takes over both lists and destroys them after the comparison. Two null lists count as equal.
// Rectangles are compared index by index, so the same area cut or ordered differently fails.
void ExpectSameRects(RectList* got, RectList* want, int region) {
  ASSERT_EQ(got == nullptr, want == nullptr) << region;
  if (!got) return;
  ASSERT_EQ(got->count, want->count) << region;
  for (int32_t i = 0; i < got->count; ++i) {
    const RectI16 &a = got->rects[i], &b = want->rects[i];
    EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
        << region << " rectangle " << i;
  }
  RectListDestroy(got);
  RectListDestroy(want);
}

// Random overlapping regions (a few of several rectangles, overlays,
// protected ones, ones marked below, equal orders), then a change of order
// and type and a deletion: every region's visible rectangles are those of
// the pairwise test, rectangle for rectangle.
TEST_F(RegionShapes, VisibleRectanglesMatchThePairwiseTest) {
  // The fixed seed gives the same layout on every run, so a reported region can be found again.
  std::mt19937 rng(7);
  auto rect = [&] {
    const int l = int(rng() % 900), t = int(rng() % 900);
    // Sides are 6 to 155 pixels long, and the far edges can reach 1053, past the page frame.
    return RectI16{int16_t(l), int16_t(t), int16_t(l + 5 + int(rng() % 150)),
                   int16_t(t + 5 + int(rng() % 150))};
  };
  std::vector<int> regions;
  for (int i = 0; i < 300; ++i) {
    std::vector<RectI16> rects{rect()};
    if (i % 7 == 0) rects.push_back(rect());
    // The overlay test comes first, so region 0, which both divisors match, becomes type 20.
    const int32_t type = i % 23 == 0 ? 20 : i % 29 == 0 ? kRegionTypeProtected : 0;
    // With 300 regions drawing from 100 orders, ties are certain.
    const int region = AddRects(rects, int32_t(rng() % 100), type, i % 11 == 0 ? 1 : 0);
    ASSERT_GT(region, 0);
    regions.push_back(region);
  }
  // Reads regions by reference, so the second call checks the handles left after the deletion.
  auto expectAll = [&] {
    for (int r : regions) ExpectSameRects(RegionVisibleRects(r, true), PairwiseVisibleRects(r), r);
  };
  expectAll();
  // Order 1000 lifts region 3 over the random 0 to 99, while type 20 lets region 5 cover others
  // whatever its order. The second pass would expose results still based on the earlier state.
  RegionPropSet(regions[3], kRpOrder, 1000);
  RegionPropSet(regions[5], kRpType, 20);
  RegionDeleteTree(regions[8]);
  // The deleted handle must leave the list before the regions are queried again.
  regions.erase(regions.begin() + 8);
  expectAll();
}

TEST_F(RegionShapes, RunListsAreBuiltOwnedAndClippedToThePage) {
  const int inside = AddRegion({10, 20, 29, 39}, 1);
  const int across = AddRegion({990, 990, 1200, 1200}, 2);
  const int hidden = AddRegion({0, 0, 9, 9}, 3, kRegionTypeProtected);
  // Both outputs start with values the checks below reject, so the call has to write them.
  bool owned = false;
  int shift = -1;
  RunList* runs = RegionRunList(inside, &owned, &shift);
  ASSERT_NE(runs, nullptr);
  EXPECT_TRUE(owned);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(runs->firstRow, 20);
  EXPECT_EQ(runs->rowCount, 20);
  EXPECT_EQ(Pixels(runs), 400);
  // The list is owned by the caller here. RunListFree goes first because it still needs the
  // structure that PPFree releases.
  RunListFree(runs);
  PPFree(runs);
  runs = RegionRunList(across, &owned, &shift);
  ASSERT_NE(runs, nullptr);
  // Of columns and rows 990 to 1200 only 990 to 999 lie on the page.
  EXPECT_EQ(Pixels(runs), 10 * 10) << "clipped to the 1000 x 1000 page";
  RunListFree(runs);
  PPFree(runs);
  EXPECT_EQ(RegionRunList(hidden, &owned, &shift), nullptr) << "type 18 has no run list";
  EXPECT_EQ(RectListFromArray(0, nullptr, true, true), nullptr);
}

TEST_F(RegionShapes, IteratorsWalkTheOrderedZonesSkippingType18) {
  // Regions are created out of order, so the expected result can only follow from their order
  // property, not from creation.
  const int second = AddRegion({0, 0, 9, 9}, 2);
  const int skipped = AddRegion({0, 20, 9, 29}, 3, kRegionTypeProtected);
  const int first = AddRegion({0, 40, 9, 49}, 1);
  ASSERT_GT(skipped, 0);
  StripIter list;
  StripIterList(1, &list);
  std::vector<int> got;
  int handle = 0;
  RegionIterReset(kRegionOrderedA);
  while (list.fetch(list.argument, &handle) > 0) {
    got.push_back(handle);
    RegionIterNext(kRegionOrderedA);  // the caller's own walk does not disturb it
  }
  EXPECT_EQ(got, (std::vector<int>{first, second}));
  StripIter one;
  StripIterRegion(&one, second);
  // A fetch returns the handle itself while there is one, then 0 at the end.
  EXPECT_EQ(one.fetch(one.argument, &handle), second);
  EXPECT_EQ(one.fetch(one.argument, &handle), 0) << "once";
  StripIter off;
  StripIterList(0, &off);
  // With 0 as first argument there is no fetch function, so callers must test the pointer before
  // calling it.
  EXPECT_EQ(off.fetch, nullptr);
}

TEST_F(RegionShapes, RectangleModePreparationDropsZoneRunListsButKeepsMasks) {
  // Zone and mask have the same rectangle and differ in kind and order.
  const int zone = AddRegion({0, 0, 9, 9}, 1);
  const int mask = AddRegion({0, 0, 9, 9}, 2, 0, kRegionKindPageMask);
  // Registered before any list is stored, so that lists dropped by the property store are freed in
  // full.
  RegionPropSetDestructor(kRpRuns, [](void* p) {
    RunListFree(static_cast<RunList*>(p));
    PPFree(p);
  });
  bool owned;
  int shift;
  ASSERT_EQ(RegionPropSetPtr(zone, kRpRuns, RegionRunList(zone, &owned, &shift)), 0);
  ASSERT_EQ(RegionPropSetPtr(mask, kRpRuns, RegionRunList(mask, &owned, &shift)), 0);
  RegionIterReset(kRegionAll);
  EXPECT_EQ(ZoneMapPaintRegions(), 0);
  EXPECT_EQ(RegionPropGetPtr(zone, kRpRuns), nullptr);
  EXPECT_NE(RegionPropGetPtr(mask, kRpRuns), nullptr);
  // The mask's list is cleared while the destructor is still registered; the other way round
  // nothing would free it. Removing the destructor then keeps it from reaching later tests.
  RegionPropSetPtr(mask, kRpRuns, nullptr);
  RegionPropSetDestructor(kRpRuns, nullptr);
}

}  // namespace
}  // namespace tvk
