// Ruled blocks: two rules enclosing text become one block; vertical rules
// between the zones make it a table whose zones are cells reaching the
// rules, without them the block takes its zones in, and a zone spanning the
// band keeps the rules apart.
#include <gtest/gtest.h>

#include "core/regions.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/ruled_blocks.h"
#include "pageprep/zone_map_merge.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

// Builds small page layouts of horizontal rules, vertical rules and text zones as regions, runs
// the block builder once and reads back what became of each region. The fixture starts a page and
// a zone label map first, because the results are checked both in the region properties and in the
// map's parent labels. The upper rule's handle lives on as the block, while the lower rule
// disappears into it.
constexpr int32_t kVRule = 3515, kHRule = 3516;

class RuledBlocksTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be checked
    // before the page is started.
    if (HasFatalFailure()) return;
    PagePrepPageStart(PrepPageImage{nullptr, 2560, 3328, 320, 300, 300, false, 0, 0});
    ASSERT_EQ(ZoneMapCreate(), 0);
    ZoneLabelMap* map = ZoneMapGet();
    map->zoneExtent =
        ZoneExtent{0, static_cast<int16_t>(map->width - 1), 0, static_cast<int16_t>(map->height - 1)};
    ZoneMapResetParents();
  }
  void TearDown() override {
    // The map is released while the engine is still running.
    ZoneMapFree();
    StartedEngineTest::TearDown();
  }
  static int Add(int32_t kind, RectI16 b) {
    PointI16 pts[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    PointList outline{4, b, pts};
    const PropRecord props[2] = {{kRpKind, kind, 0, nullptr}, {kRpShapeKind, 1, 0, nullptr}};
    const int h = RegionPropsSet(kRegionNew, 2, props, &outline);
    EXPECT_GT(h, 0);
    return h;
  }
  static RectI16 Box(int h) {
    PointList o{};
    RegionPropsGet(h, 0, nullptr, &o);
    return o.box;
  }
  // A region that no longer exists is recognised by a negative kind.
  static bool Gone(int h) { return RegionPropGet(h, kRpKind) < 0; }
  // Rules from x 100 to 1100 at rows 500 and 900 with two zones between.
  void Frame() {
    top_ = Add(kHRule, {100, 500, 1100, 506});
    bottom_ = Add(kHRule, {100, 900, 1100, 906});
    a_ = Add(kRegionKindUserZone, {150, 600, 500, 650});
    b_ = Add(kRegionKindUserZone, {700, 600, 1050, 650});
  }
  int top_ = 0, bottom_ = 0, a_ = 0, b_ = 0;
};

TEST_F(RuledBlocksTest, VerticalRulesBetweenTheZonesMakeATableOfCellsReachingTheRules) {
  Frame();
  // Left, middle and right verticals, each running from row 504 to 902 and so overlapping both
  // horizontal rules.
  for (int16_t x : {int16_t{102}, int16_t{600}, int16_t{1096}})
    Add(kVRule, {x, 504, static_cast<int16_t>(x + 3), 902});
  ASSERT_EQ(RuledBlocksBuild(), 0);
  EXPECT_TRUE(Gone(bottom_));
  EXPECT_EQ(RegionPropGet(top_, kRpKind), kRegionKindUserZone);
  EXPECT_EQ(RegionPropGet(top_, kRpType), 17);
  for (int cell : {a_, b_}) {
    EXPECT_EQ(RegionPropGet(cell, kRpType), kRegionTypeProtected);
    EXPECT_EQ(RegionPropGet(cell, kRpParent), top_);
    EXPECT_EQ(ZoneParentOf(cell), top_) << "the block's label covers its cells";
    EXPECT_EQ(Box(cell).top, 500);
    EXPECT_EQ(Box(cell).bottom, 906) << "the cell reaches the rules";
  }
  // The middle rule spans columns 600 to 603, whose centre rounds down to 601; both cells share
  // that column as their border.
  EXPECT_EQ(Box(a_).right, 601) << "the cell ends at the middle rule";
  EXPECT_EQ(Box(b_).left, 601);
  EXPECT_EQ(Box(top_).bottom, 906) << "the block takes in its lower rule";
}

TEST_F(RuledBlocksTest, WithoutVerticalRulesTheBlockTakesItsZonesIn) {
  Frame();
  ASSERT_EQ(RuledBlocksBuild(), 0);
  EXPECT_EQ(RegionPropGet(top_, kRpType), 1);
  EXPECT_TRUE(Gone(bottom_));
  EXPECT_TRUE(Gone(a_));
  EXPECT_TRUE(Gone(b_));
  // The zone's region is gone, but its old label must still resolve to the block.
  EXPECT_EQ(ZoneParentOf(a_), top_);
  const RectI16 box = Box(top_);
  EXPECT_EQ(box.top, 500);
  EXPECT_EQ(box.bottom, 906);
}

TEST_F(RuledBlocksTest, AZoneSpanningTheBandKeepsTheRulesApart) {
  Frame();
  // Covers columns 120 to 1080 of the rules' 100 to 1100, below the two smaller zones.
  const int wide = Add(kRegionKindUserZone, {120, 700, 1080, 760});
  ASSERT_EQ(RuledBlocksBuild(), 0);
  EXPECT_FALSE(Gone(bottom_));
  // The upper rule must remain a plain rule, not a block left half built.
  EXPECT_EQ(RegionPropGet(top_, kRpKind), kHRule);
  EXPECT_FALSE(Gone(wide));
  EXPECT_FALSE(Gone(a_));
}

}  // namespace
}  // namespace tvk
