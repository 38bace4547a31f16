// The zoning attempt over page masks: columns become zones with their run
// lists, zoning keeps inside user zones and out of header or footer zones,
// rule zones end as text zones of their types, picture areas absorb the
// small zones they hold, and attempts that run out of handles are repeated
// on grown masks.
#include <gtest/gtest.h>

#include <vector>

#include "core/regions.h"
#include "core/run_list.h"
#include "core/state_vars.h"
#include "pageprep/auto_zone_build.h"
#include "pageprep/pageprep_services.h"
#include "raster/morph.h"
#include "raster/strel.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

// A page of 2560 x 3328 pixels at 300 dpi: its label map is 320 x 416
// cells of 8 x 8 pixels.
class AutoZoneBuildTest : public testbench::StartedEngineTest {
 protected:
  // A fatal failure in the base SetUp only returns from that function, so it is checked here
  // before the page and map are built on an engine that did not start.
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    // 2560 pixels make 320 bytes per row at one bit per pixel, and one map cell per byte of width:
    // 2560 / 8 = 320 cells, 3328 / 8 = 416 rows.
    PagePrepPageStart(PrepPageImage{nullptr, 2560, 3328, 320, 300, 300, false, 0, 0});
    ASSERT_EQ(ZoneMapCreate(), 0);
    map_ = ZoneMapGet();
    // Bitmaps at rest in byte order, as the engine keeps them.
    ASSERT_EQ(StateVarSet(kStateRasterCodePath, 1), 0);
    ASSERT_EQ(MorphSelectImpl(), 0);
    ASSERT_EQ(StrelBuildAll(), 0);
  }
  // Undoes SetUp in reverse: masks and map go before the base stops the engine. The masks are
  // freed here, so a test must not free one it got from Mask.
  void TearDown() override {
    for (RastImage*& m : masks_) RastFree(&m);
    ZoneMapFree();
    StartedEngineTest::TearDown();
  }
  // A mask of the map's size with the cells of the boxes (map cells) set.
  RastImage* Mask(std::initializer_list<RectI16> boxes) {
    // The 32-pixel margin surrounds the map area, so cell (x, y) lies at raster (x + 32, y + 32).
    // Box edges are inclusive: {20, 20, 299, 40} sets columns 52 to 331 in rows 52 to 72.
    RastImage* m = RastCreate(map_->width, map_->height, RastMargins{32, 32, 32, 32});
    for (const RectI16& b : boxes)
      for (int y = b.top; y <= b.bottom; ++y) RastSetRowSpan(m, b.left + 32, b.right + 32, y + 32);
    masks_.push_back(m);
    return m;
  }
  // Handles are positive, so the first value that is not ends the walk. The reset lets a test call
  // this again after zoning has changed the registry.
  static std::vector<int> Zones() {
    std::vector<int> out;
    RegionIterReset(kRegionKindUserZone);
    for (int h; (h = RegionIterNext(kRegionKindUserZone)) > 0;) out.push_back(h);
    return out;
  }
  // Asks for no properties, only the outline, and returns its box in page pixels with inclusive
  // edges.
  static RectI16 Box(int h) {
    PointList o{};
    RegionPropsGet(h, 0, nullptr, &o);
    return o.box;
  }
  // Adds a rectangular region given in page pixels, not map cells, with inclusive edges. The
  // corners run clockwise from the top left, and the outline carries the same rectangle as its
  // box. Callers check for a handle above zero.
  static int AddBox(int32_t kind, RectI16 b, int32_t type = 0) {
    PointI16 pts[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    PointList outline{4, b, pts};
    const PropRecord props[3] = {
        {kRpKind, kind, 0, nullptr}, {kRpType, type, 0, nullptr}, {kRpShapeKind, 1, 0, nullptr}};
    return RegionPropsSet(kRegionNew, 3, props, &outline);
  }
  // Rows of the zone's run list (page pixels wide, map rows) that hold runs.
  static int32_t RunRows(int h) {
    // A zone without a run list counts as zero rows, so the expectation fails instead of reading
    // through null.
    const auto* runs = static_cast<const RunList*>(RegionPropGetPtr(h, kRpRuns));
    return runs ? runs->rowCount : 0;
  }

  // Borrowed from ZoneMapGet and released by ZoneMapFree in TearDown.
  ZoneLabelMap* map_ = nullptr;
  std::vector<RastImage*> masks_;
};

TEST_F(AutoZoneBuildTest, TwoColumnsAndAHeadlineBecomeThreeZonesWithRunListsAndSpecksVanish) {
  RastImage* text = Mask({{20, 20, 299, 40},       // headline across both columns
                          {20, 60, 150, 390},      // left column
                          {170, 60, 299, 390},     // right column, a gutter of 19 cells
                          {310, 200, 310, 200}});  // a speck
  // Only the text mask is filled; the other work masks may be null.
  ZoneWorkMasks masks{text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(AutoZoneBuild(ZoneMaskFlags{false, true, false, false}, masks), 0);
  const std::vector<int> zones = Zones();
  ASSERT_EQ(zones.size(), 3u);
  std::vector<RectI16> boxes;
  for (int h : zones) boxes.push_back(Box(h));
  int left = 0, right = 0, headline = 0;
  for (size_t i = 0; i < zones.size(); ++i) {
    const RectI16& b = boxes[i];
    // Zones are told apart by place, so their order does not matter. The headline starts at cell
    // row 20, page row 160, and the columns at 60 * 8 = 480. Its last cell row 40 ends at page row
    // 41 * 8 - 1 = 327.
    if (b.top < 60 * 8) {
      ++headline;
      EXPECT_EQ(b.bottom, 41 * 8 - 1);
    } else if (b.right < 160 * 8) {
      ++left;
      EXPECT_EQ(b.left, 20 * 8);
    } else {
      ++right;
      EXPECT_EQ(b.right, 300 * 8 - 1);
    }
    EXPECT_EQ(RegionPropGet(zones[i], kRpType), 0);
    EXPECT_GT(RunRows(zones[i]), 0) << "every zone has its run list";
  }
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1) << "no zone crosses the gutter";
  EXPECT_EQ(headline, 1);
  EXPECT_TRUE(RegionRunsValid());
  EXPECT_EQ(map_->labels, nullptr) << "the label image went into the run lists";
}

TEST_F(AutoZoneBuildTest, WithAUserZoneZoningHappensOnlyInsideItAndItIsReplaced) {
  // The zone covers the left half of the page, cells 0 to 159. The first text column (cells 20 to
  // 120) lies inside it, the second starts at cell 200, pixel 1600, outside.
  const int user = AddBox(kRegionKindUserZone, RectI16{0, 0, 1279, 3327});
  ASSERT_GT(user, 0);
  RastImage* text = Mask({{20, 60, 120, 390}, {200, 60, 299, 390}});
  ZoneWorkMasks masks{text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(AutoZoneBuild(ZoneMaskFlags{false, true, false, false}, masks), 0);
  const std::vector<int> zones = Zones();
  // One zone proves both points: the old user zone has the same kind and would be listed too, had
  // it stayed.
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_LE(Box(zones[0]).right, 1279) << "the column outside the user zone is not zoned";
  EXPECT_EQ(Box(zones[0]).left, 20 * 8);
}

TEST_F(AutoZoneBuildTest, AHeaderOrFooterZoneIsCutOutOfZoningAndRemoved) {
  // Page rows 3000 to 3327 are map rows 375 to 415, so the text at rows 390 to 400 falls inside
  // the footer while the block ending at row 300 does not.
  const int footer = AddBox(kRegionKindHeaderFooter, RectI16{0, 3000, 2559, 3327});
  ASSERT_GT(footer, 0);
  RastImage* text = Mask({{20, 60, 299, 300}, {100, 390, 200, 400}});
  ZoneWorkMasks masks{text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(AutoZoneBuild(ZoneMaskFlags{false, true, false, false}, masks), 0);
  const std::vector<int> zones = Zones();
  ASSERT_EQ(zones.size(), 1u) << "the footer's text is not zoned";
  EXPECT_LT(Box(zones[0]).bottom, 3000);
  RegionIterReset(kRegionKindHeaderFooter);
  EXPECT_EQ(RegionIterNext(kRegionKindHeaderFooter), -1) << "the footer zone is removed";
}

TEST_F(AutoZoneBuildTest, RulesEndAsTextZonesOfTheirTypesAndAreasTakeInSmallZonesUnderThem) {
  RastImage* vrule = Mask({{160, 60, 160, 390}});
  RastImage* hrule = Mask({{20, 400, 299, 400}});
  // The picture's cells enclose the small text box at {60, 100, 70, 104}, while the text column
  // starts at cell 180, beyond the picture and the vertical rule.
  RastImage* picture = Mask({{20, 60, 140, 200}});
  RastImage* text = Mask({{60, 100, 70, 104}, {180, 60, 299, 390}});
  ZoneWorkMasks masks{text, nullptr, hrule, vrule, picture, nullptr, nullptr, nullptr};
  ASSERT_EQ(AutoZoneBuild(ZoneMaskFlags{true, true, true, true}, masks), 0);
  int verticalRules = 0, horizontalRules = 0, text0 = 0;
  // Rules come back among the user zones and differ only by type: 11 for the vertical one, 12 for
  // the horizontal one. Had the small box kept its own zone, it would be a second type 0 zone with
  // its left edge at 60 * 8 = 480.
  for (int h : Zones()) {
    const int32_t type = RegionPropGet(h, kRpType);
    verticalRules += type == 11;
    horizontalRules += type == 12;
    if (type == 0) {
      ++text0;
      EXPECT_GE(Box(h).left, 180 * 8) << "the small zone inside the picture went into it";
    }
  }
  EXPECT_EQ(verticalRules, 1);
  EXPECT_EQ(horizontalRules, 1);
  EXPECT_EQ(text0, 1);
  RegionIterReset(kRegionKindPicture);
  const int area = RegionIterNext(kRegionKindPicture);
  ASSERT_GT(area, 0);
  EXPECT_EQ(Box(area).left, 20 * 8);
  EXPECT_EQ(RegionIterNext(kRegionKindPicture), -1) << "one picture area";
}

TEST_F(AutoZoneBuildTest, AnAttemptOutOfHandlesIsRepeatedOnGrownMasksWithoutItsRegions) {
  // 3200 pieces three cells apart: more than the registry's handles, one
  // piece once the masks have grown by three cells.
  RastImage* text = Mask({});
  // 80 rows of 40 single cells give the 3200 pieces.
  for (int y = 100; y < 340; y += 3)
    for (int x = 20; x < 140; x += 3) RastSetRowSpan(text, 32 + x, 32 + x, y + 32);
  // A region that exists before zoning, flagged as the caller's, to show that clearing up after a
  // failed attempt spares it.
  const int before = AddBox(kRegionKindPicture, RectI16{2000, 3000, 2100, 3100});
  RegionFlagsSet(before, kRfCallerAdded);
  ZoneWorkMasks masks{text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  const ZoneMaskFlags flags{false, true, false, false};
  EXPECT_EQ(AutoZoneBuild(flags, masks), kAzNoHandle);
  // User zones confine zoning, so any left by the failed build would limit the next call to their
  // own area.
  RegionDeleteKind(kRegionKindUserZone);
  ASSERT_EQ(AutoZoneAttempts(flags, masks), 0);
  EXPECT_EQ(Zones().size(), 1u);
  EXPECT_GT(RegionPropGet(before, kRpKind), 0) << "regions from before zoning stay";
}

TEST_F(AutoZoneBuildTest, OutlineModePreparationPaintsRegionsInKeyOrderIntoRunLists) {
  // Set before the regions are painted, as this mode is what the test prepares for.
  ASSERT_EQ(StateVarSet(kStateShapeKind, 1), 0);
  // In map cells the two zones share rows 10 to 99 and overlap from column 50 to 99; the header
  // covers rows 90 to 99 across both.
  const int under = AddBox(kRegionKindUserZone, RectI16{80, 80, 799, 799});
  const int over = AddBox(kRegionKindUserZone, RectI16{400, 80, 1199, 799});
  const int header = AddBox(kRegionKindHeaderFooter, RectI16{80, 720, 1199, 799});
  RegionPropSet(under, kRpOrder, 1);
  RegionPropSet(over, kRpOrder, 2);
  RegionPropSet(header, kRpOrder, 3);
  ASSERT_EQ(ZoneMapPaintRegions(), 0);
  EXPECT_TRUE(RegionRunsValid());
  // Both start at values the checks below reject, so a call that leaves them unwritten fails.
  bool owned = true;
  int shift = -1;
  const RunList* runs = RegionRunList(under, &owned, &shift);
  ASSERT_NE(runs, nullptr);
  EXPECT_FALSE(owned);
  EXPECT_EQ(shift, 3) << "map rows are eight page rows";
  EXPECT_EQ(runs->firstRow, 10);
  EXPECT_EQ(runs->rowCount, 90 - 10) << "the header's rows belong to no region";
  // Runs count in page pixels across although rows are map rows: the upper zone starts at pixel
  // 400, so the lower one's run ends at 399.
  EXPECT_EQ(runs->runs[0].end, 400 - 1) << "the later region lies over the earlier";
  EXPECT_EQ(RegionPropGetPtr(header, kRpRuns), nullptr);
  ASSERT_NE(RegionPropGetPtr(over, kRpRuns), nullptr);
  EXPECT_EQ(ZoneMapPaintRegions(), 0) << "valid run lists are kept";
  // The same pointer as before shows that the second painting did not rebuild the list.
  EXPECT_EQ(RegionRunList(under, &owned, &shift), runs);
}

}  // namespace
}  // namespace tvk
