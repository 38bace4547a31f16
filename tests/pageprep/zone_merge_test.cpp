// Zone map merge passes: the heap sort against a plain sort, the passes
// in which areas and zones absorb others, the parent table's roots and
// relabelling, and the rule-crossing test.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/point_list.h"
#include "core/regions.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/zone_map_merge.h"
#include "pageprep/zone_rows_join.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

class ZoneMergeTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    // The page is 8.5 by 11 inches at 300 dpi, without bits. The pixel limits in the tests below
    // follow from that resolution.
    PagePrepPageStart(PrepPageImage{nullptr, 2550, 3300, 320, 300, 300, false, 0, 0});
    // The parent table is shared state indexed by region handle, so it is cleared before a test
    // adds regions and later asks for their parents.
    ZoneMapResetParents();
  }

  // A rectangular outline region of the kind (clockwise from top-left).
  static int Add(int32_t kind, RectI16 b, int32_t type = 0) {
    PointI16 pts[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    PointList outline{4, b, pts};
    // Shape kind 1 stores the region as an outline, the form Box reads back. The box handed over
    // with the points has to match them.
    const PropRecord props[3] = {
        {kRpKind, kind, 0, nullptr}, {kRpType, type, 0, nullptr}, {kRpShapeKind, 1, 0, nullptr}};
    const int h = RegionPropsSet(kRegionNew, 3, props, &outline);
    EXPECT_GT(h, 0);
    return h;
  }
  static bool Gone(int h) { return RegionPropGet(h, kRpKind) < 0; }
  static RectI16 Box(int h) {
    PointList o{};
    RegionPropsGet(h, 0, nullptr, &o);
    return o.box;
  }
};

TEST_F(ZoneMergeTest, TheHeapSortPutsTheLargestAreaFirstAndLosesNoRecord) {
  std::mt19937 rng(3);
  // The sizes cover an empty list, a single record, a full heap of 7 and a heap of 16, whose last
  // record stands alone on its level.
  for (int n : {0, 1, 2, 3, 7, 16, 61}) {
    std::vector<ZoneMergeRecord> records;
    for (int i = 0; i < n; ++i)
      records.push_back(
          ZoneMergeRecord{static_cast<uint16_t>(i + 1), static_cast<int32_t>(rng() % 9), 0, {}});
    std::vector<ZoneMergeRecord*> order;
    ZoneRecordsSortByArea(records, order);
    std::vector<int32_t> got, expected;
    for (const ZoneMergeRecord* r : order) got.push_back(r->area);
    for (const ZoneMergeRecord& r : records) expected.push_back(r.area);
    std::sort(expected.rbegin(), expected.rend());
    EXPECT_EQ(got, expected) << n << " records";
    std::vector<int> handles;
    // With ties among the areas, a record listed twice in place of another of equal area would
    // pass the comparison above. The handles are unique, so a repeated one gives it away.
    for (const ZoneMergeRecord* r : order) handles.push_back(r->handle);
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end()) << "each record once";
  }
}

TEST_F(ZoneMergeTest, AnAreaAbsorbsTheAreasItHoldsOrMostlyCoversButNotOneItBarelyTouches) {
  // The page's map with zones over its whole width.
  ASSERT_EQ(ZoneMapCreate(), 0);
  ZoneLabelMap* map = ZoneMapGet();
  map->zoneExtent =
      ZoneExtent{0, static_cast<int16_t>(map->width - 1), 0, static_cast<int16_t>(map->height - 1)};
  const int big = Add(kRegionKindPicture, {100, 100, 900, 900});
  const int inside = Add(kRegionKindPicture, {200, 200, 300, 300});
  const int mostly = Add(kRegionKindPicture, {850, 400, 950, 500});   // half inside: not enough
  const int covered = Add(kRegionKindPicture, {880, 600, 905, 700});  // 80 % inside
  EXPECT_EQ(ZoneMergeContained(), 0);
  EXPECT_TRUE(Gone(inside));
  EXPECT_TRUE(Gone(covered));
  EXPECT_FALSE(Gone(mostly));
  // The parent table still answers for a handle whose region is gone. That is how elements
  // labelled with an absorbed region find the one that took it in.
  EXPECT_EQ(ZoneParentOf(inside), big);
  EXPECT_EQ(ZoneParentOf(covered), big);
  EXPECT_GE(Box(big).right, 905) << "the joined outline takes the absorbed one in";
  ZoneMapFree();
}

TEST_F(ZoneMergeTest, ZonesAbsorbWhatTheyHoldAndZonesTooSmallVanish) {
  const int column = Add(kRegionKindUserZone, {100, 100, 1000, 2000});
  const int held = Add(kRegionKindUserZone, {200, 300, 600, 400});
  const int speck = Add(kRegionKindUserZone, {1500, 100, 1510, 110});  // 100 < 300 x 300 / 600
  const int apart = Add(kRegionKindUserZone, {1500, 500, 2000, 900});
  // This zone lies inside apart and outside column, so two separate absorptions have to come out
  // of one pass, each with its own parent.
  const int chained = Add(kRegionKindUserZone, {1600, 600, 1700, 700});
  EXPECT_EQ(ZoneMergeByKind(), 0);
  EXPECT_TRUE(Gone(held));
  EXPECT_TRUE(Gone(speck));
  EXPECT_TRUE(Gone(chained));
  EXPECT_FALSE(Gone(apart));
  EXPECT_EQ(ZoneParentOf(speck), 0) << "a vanished zone's elements end with no label";
  EXPECT_EQ(ZoneParentOf(held), column);
  EXPECT_EQ(ZoneParentOf(chained), apart);
  EXPECT_FALSE(Gone(column));
  EXPECT_TRUE(ZoneParentsResolve());
}

TEST_F(ZoneMergeTest, ParentChainsResolveToTheirRootsAndTheMapIsRelabelled) {
  // The three zones are nested, so c may be taken in by b or by a directly. Either way its root is
  // a, which is all the test relies on.
  const int a = Add(kRegionKindUserZone, {100, 100, 2000, 2000});
  const int b = Add(kRegionKindUserZone, {200, 200, 1500, 1500});
  const int c = Add(kRegionKindUserZone, {300, 300, 400, 400});
  EXPECT_EQ(ZoneMergeByKind(), 0);
  ZoneLabelMap* map = ZoneLabelMapCreate(4, 1, 0, 0, kZoneMapLabels, kZoneMapSecondRecords);
  ASSERT_NE(map, nullptr);
  ZoneLabelMapReset(map, 0);
  const Pixmap* p = map->labels;
  auto* v = static_cast<uint16_t*>(p->data);
  // The labels sit inside a margin, so map position (0, 0) is margin rows down and margin columns
  // in. The stride counts 16-bit labels, not bytes, as the pointer is already typed.
  uint16_t* row = v + p->margin * p->stride + p->margin;
  row[0] = static_cast<uint16_t>(a), row[1] = static_cast<uint16_t>(b), row[2] = static_cast<uint16_t>(c);
  map->extent = ZoneExtent{0, 2, 0, 0};
  // The chains are reduced to their roots before the map is relabelled, so that each label can be
  // replaced by its final owner in one step. Column 3 holds label 0 and must keep it.
  EXPECT_TRUE(ZoneParentsResolve());
  ZoneMapRelabel(map);
  EXPECT_EQ(row[0], a);
  EXPECT_EQ(row[1], a);
  EXPECT_EQ(row[2], a);
  EXPECT_EQ(row[3], 0);
  ZoneLabelMapFree(&map);
}

TEST_F(ZoneMergeTest, AnOutlineCrossesAMaskWhereAnEdgeRunsOverABlackPixel) {
  RastImage* mask = RastCreate(64, 64, RastMargins{32, 32, 32, 32});
  ASSERT_NE(mask, nullptr);
  // The mask has a margin of 32 on each side, which has to be added when a pixel is set directly.
  // The outlines below are given without it, so this pixel is (20, 10) to them.
  RastSetPixel(mask, 32 + 20, 32 + 10, 1);
  PointI16 square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  PointList crossing{4, RectI16{10, 10, 30, 30}, square};
  EXPECT_EQ(PolygonCrossesMask(0, 0, &crossing, mask), 1) << "on the top edge";
  PointI16 around[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  PointList enclosing{4, RectI16{0, 0, 50, 50}, around};
  EXPECT_EQ(PolygonCrossesMask(0, 0, &enclosing, mask), 0) << "a pixel inside is not crossed";
  // With both shifts at 1 the corners halve to (10, 10) and (40, 30). The top edge then runs along
  // row 10 from column 10 to 40 and meets the pixel at column 20.
  PointI16 scaled[4] = {{20, 20}, {80, 20}, {80, 60}, {20, 60}};
  PointList shifted{4, RectI16{20, 20, 80, 60}, scaled};
  EXPECT_EQ(PolygonCrossesMask(1, 1, &shifted, mask), 1)
      << "edges are walked at the shifts: top edge on row 10";
  PointI16 diagonal[2] = {{19, 9}, {21, 11}};
  PointList line{2, RectI16{19, 9, 21, 11}, diagonal};
  EXPECT_EQ(PolygonCrossesMask(0, 0, &line, mask), 1) << "the diagonal passes (20, 10)";
  RastFree(&mask);
}

TEST_F(ZoneMergeTest, ASmallZoneJoinsTheNeighbourBesideItUnlessARuleStandsBetween) {
  const int column = Add(kRegionKindUserZone, {100, 100, 1000, 400});
  const int word = Add(kRegionKindUserZone, {1015, 150, 1060, 200});    // 15 pixels right of it
  const int far = Add(kRegionKindUserZone, {1500, 150, 1550, 200});     // half an inch and more away
  const int fenced = Add(kRegionKindUserZone, {1015, 300, 1060, 350});  // beside it, past a rule
  RastImage* rules = RastCreate(1200, 500, RastMargins{32, 32, 32, 32});
  ASSERT_NE(rules, nullptr);
  // The rule stands in column 1008, between the column's right edge at 1000 and the fenced zone's
  // left edge at 1015. Its rows 290 to 360 overlap that zone's 300 to 350 but stay clear of the
  // word at rows 150 to 200, so one mask tests both outcomes.
  for (int yy = 290; yy <= 360; ++yy) RastSetPixel(rules, 32 + 1008, 32 + yy, 1);
  EXPECT_EQ(ZoneMapMergePass(rules), 0);
  EXPECT_TRUE(Gone(word));
  EXPECT_EQ(ZoneParentOf(word), column);
  EXPECT_GE(Box(column).right, 1060);
  EXPECT_FALSE(Gone(far));
  EXPECT_FALSE(Gone(fenced)) << "its joined outline would cross the rule";
  RastFree(&rules);
  // A null mask means that no rule stands in the way. The second pass works on what the first one
  // left, so the fenced zone joins a column that already includes the word.
  EXPECT_EQ(ZoneMapMergePass(nullptr), 0);
  EXPECT_TRUE(Gone(fenced)) << "without the rule it joins";
}

TEST_F(ZoneMergeTest, ConvertingZonesFillsNotchesShallowerThanHalfAnInch) {
  // A 400 x 300 block with a notch 40 deep cut into its top edge.
  PointI16 pts[8] = {{100, 100}, {200, 100}, {200, 140}, {300, 140},
                     {300, 100}, {500, 100}, {500, 400}, {100, 400}};
  PointList outline{8, RectI16{100, 100, 500, 400}, pts};
  const PropRecord kind{kRpKind, kRegionKindUserZone, 0, nullptr};
  const int h = RegionPropsSet(kRegionNew, 1, &kind, &outline);
  ASSERT_GT(h, 0);
  EXPECT_EQ(ZoneMapConvertUserZones(kRegionKindUserZone), 0);
  PointList after{};
  ASSERT_EQ(RegionPropsGet(h, 0, nullptr, &after), h);
  // The notch takes 100 x 40 = 4000 pixels from the block's 120000. Its depth of 40 is under the
  // 150 pixels of half an inch at 300 dpi, so the full 120000 must come back.
  EXPECT_EQ(PolygonArea(&after), 400 * 300) << "the notch is filled";
}

TEST_F(ZoneMergeTest, TheWordsOfOneRowBecomeOneZoneButNotAcrossAWideGapOrAnotherRow) {
  // 300 dpi: gaps up to 300 / 15 = 20 pixels join.
  const int first = Add(kRegionKindUserZone, {100, 100, 300, 140});
  const int second = Add(kRegionKindUserZone, {315, 102, 500, 140});
  const int third = Add(kRegionKindUserZone, {515, 100, 700, 140});
  const int wide = Add(kRegionKindUserZone, {760, 100, 900, 140});
  const int below = Add(kRegionKindUserZone, {100, 200, 300, 240});
  EXPECT_EQ(ZoneRowsJoin(), 0);
  EXPECT_TRUE(Gone(second));
  EXPECT_TRUE(Gone(third));
  // The third zone starts 215 pixels from the first one's right edge, far over the limit, so it
  // can only be joined by way of the second. Its parent must still be the first.
  EXPECT_EQ(ZoneParentOf(third), first);
  EXPECT_EQ(Box(first).right, 700);
  EXPECT_FALSE(Gone(wide)) << "a 60-pixel gap";
  EXPECT_FALSE(Gone(below));
}

TEST_F(ZoneMergeTest, ZonesUnderDifferentRulesStayApart) {
  const int left = Add(kRegionKindUserZone, {100, 100, 300, 140});
  // The gap is 10 pixels, within the limit of 20, and the rows are the same. Without the rule
  // nothing would keep these two apart.
  const int right = Add(kRegionKindUserZone, {310, 100, 500, 140});
  Add(3516, {300, 80, 520, 84});  // a rule over the right zone only
  EXPECT_EQ(ZoneRowsJoin(), 0);
  EXPECT_FALSE(Gone(left));
  EXPECT_FALSE(Gone(right));
}

TEST_F(ZoneMergeTest, SortingByLeftGivesTheLeftEdgesInAscendingOrder) {
  std::mt19937 rng(5);
  std::vector<ZoneRowRecord> records;
  for (int i = 0; i < 40; ++i) {
    ZoneRowRecord r{};
    r.handle = i + 1;
    // Forty records share twenty possible left edges, so equal edges are certain and the check
    // below has to allow them.
    r.outline.box.left = static_cast<int16_t>(rng() % 20);
    records.push_back(r);
  }
  std::vector<ZoneRowRecord*> order;
  ZoneRecordsSortByLeft(records, order);
  ASSERT_EQ(order.size(), records.size());
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_LE(order[i - 1]->outline.box.left, order[i]->outline.box.left);
}

TEST_F(ZoneMergeTest, ARuleUnderAZoneBecomesOneRectangleWithIt) {
  const int zone = Add(kRegionKindUserZone, {0, 0, 99, 49});
  const int rule = Add(3516, {5, 50, 95, 52});
  const int apart = Add(3516, {400, 50, 600, 52});  // under nothing
  ZoneLabelMap* map = ZoneLabelMapCreate(700, 60, 0, 0, kZoneMapLabels, kZoneMapSecondRecords);
  ASSERT_NE(map, nullptr);
  ZoneLabelMapReset(map, 0);
  Pixmap* p = map->labels;
  auto* v = static_cast<uint16_t*>(p->data);
  // Paints inclusive rectangles of labels, adding the margin in both directions. The pass is
  // handed this map, so the labels have to agree with the outlines the regions were added with.
  const auto paint = [&](int label, RectI16 b) {
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left; x <= b.right; ++x)
        v[(y + p->margin) * p->stride + p->margin + x] = static_cast<uint16_t>(label);
  };
  paint(zone, {0, 0, 99, 49});
  paint(rule, {5, 50, 95, 52});
  paint(apart, {400, 50, 600, 52});
  // The extent is inclusive and covers the whole 700 x 60 map, so the distant rule is in view of
  // the pass and is left alone for its position, not because it was never scanned.
  map->extent = ZoneExtent{0, 699, 0, 59};
  EXPECT_EQ(ZoneMergeNeighbours(map), 0);
  EXPECT_TRUE(Gone(zone));
  EXPECT_EQ(RegionPropGet(rule, kRpKind), kRegionKindUserZone) << "the rule takes the zone's kind";
  const RectI16 b = Box(rule);
  // The zone covers rows 0 to 49 and the rule rows 50 to 52 directly beneath, in columns 5 to 95.
  // The joined box takes the zone's full width and the rule's bottom edge, and it lives on under
  // the rule's handle.
  EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}), (std::vector<int>{0, 0, 99, 52}));
  EXPECT_EQ(ZoneParentOf(zone), rule);
  EXPECT_FALSE(Gone(apart));
  ZoneLabelMapFree(&map);
}

}  // namespace
}  // namespace tvk
