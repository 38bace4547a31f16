// Zone geometry over rectangle-list regions, checked pixel by pixel against
// sets of page pixels worked out naively from the rectangles.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/lifetime_pools.h"
#include "core/rect_list.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "layout/zone_access_table.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/zone_geometry_ops.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr int kW = 240, kH = 160;

// Rectangle edges are inclusive, so {10, 10, 60, 60} gives 51 x 51 pixels. A pixel covered by
// several rectangles enters the set once.
Pixels Of(const std::vector<RectI16>& rects) {
  Pixels p;
  for (const RectI16& r : rects)
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) p.insert({x, y});
  return p;
}

Pixels Minus(Pixels a, const Pixels& b) {
  for (const auto& q : b) a.erase(q);
  return a;
}

// The rectangle grown by one pixel on every side.
RectI16 Grown(RectI16 r) {
  // The sums are ints, and brace initialisation refuses to narrow them silently, hence the casts.
  // The result may leave the page: a top of 0 becomes -1, which does no harm when the set is only
  // subtracted.
  return RectI16{int16_t(r.left - 1), int16_t(r.top - 1), int16_t(r.right + 1), int16_t(r.bottom + 1)};
}

class ZoneGeometryTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    // The page has a size and a resolution but no bits, as these tests work on region shapes
    // alone.
    PagePrepPageStart(PrepPageImage{nullptr, kW, kH, 0, 300, 300, false, 0, 0});
    // Shape kind 2 selects rectangle lists. With kind 1 a merge answers kZmOutlineMode, so this
    // has to be set before a test merges anything.
    StateVarSet(kStateShapeKind, 2);
  }
  void TearDown() override {
    // The masks go before the base class shuts the engine down. Only the rule test builds them
    // itself, but the call is made after every test.
    ZoneMasksFree();
    StartedEngineTest::TearDown();
  }

  static int Add(int32_t kind, std::vector<RectI16> rects, int32_t type = 0, int32_t inversion = 0) {
    const int h = testzones::AddRegion(kind, std::move(rects), type, inversion);
    EXPECT_GT(h, 0);
    return h;
  }

  // The list fetched here is destroyed here, after its rectangles have been copied into the set. A
  // region without a list gives an empty set, so comparing with a non-empty expectation still
  // fails.
  static Pixels PixelsOf(int h) {
    RectList* l = RegionRectList(h, true);
    if (!l) return {};
    Pixels p = Of(std::vector<RectI16>(l->rects, l->rects + l->count));
    RectListDestroy(l);
    return p;
  }

  static bool Gone(int h) { return RegionPropGet(h, kRpKind) < 0; }

  // The iterator keeps its position outside this function, by kind, so the handles are all
  // collected before a test does anything else with the regions. A handle of 0 or less ends the
  // walk.
  static std::vector<int> OfKind(int32_t kind) {
    std::vector<int> out;
    RegionIterReset(kind);
    for (int h; (h = RegionIterNext(kind)) > 0;) out.push_back(h);
    return out;
  }
};

// The closing of a set by a rectangle larger than the page: the pixels
// each of whose four quadrants holds a pixel of the set.
Pixels NaiveClosing(const Pixels& set) {
  // reach[q][y][x]: the quadrant q of (x, y) holds a pixel, built by
  // sweeping from that quadrant's corner.
  std::vector<std::vector<std::vector<bool>>> reach(
      4, std::vector<std::vector<bool>>(kH, std::vector<bool>(kW)));
  // Bit 0 of q mirrors x and bit 1 mirrors y. Each sweep starts at its quadrant's corner, so the
  // two neighbours nearer that corner are already worked out when a pixel reads them. For q = 0
  // the sweep runs right and down, and reach says whether a set pixel lies at or above and left of
  // (x, y).
  for (int q = 0; q < 4; ++q) {
    const int sx = q & 1 ? -1 : 1, sy = q & 2 ? -1 : 1;
    for (int j = 0; j < kH; ++j)
      for (int i = 0; i < kW; ++i) {
        const int x = sx > 0 ? i : kW - 1 - i, y = sy > 0 ? j : kH - 1 - j;
        bool r = set.count({x, y}) > 0;
        if (x - sx >= 0 && x - sx < kW) r = r || reach[q][y][x - sx];
        if (y - sy >= 0 && y - sy < kH) r = r || reach[q][y - sy][x];
        reach[q][y][x] = r;
      }
  }
  Pixels out;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (reach[0][y][x] && reach[1][y][x] && reach[2][y][x] && reach[3][y][x]) out.insert({x, y});
  return out;
}

TEST_F(ZoneGeometryTest, AMergeClosesItsMembersLessTheZonesAndAreasBesideIt) {
  // The closing of a and b adds a bridge over columns 61 to 99 in rows 30 to 60, the rows both
  // share. Pixel (80, 50) has a on its left and b on its right in all four quadrants; (80, 80) has
  // nothing below and to the left, so it stays out. Both other and area lie within that bridge, so
  // each must cut a hole in it.
  const RectI16 a{10, 10, 60, 60}, b{100, 30, 150, 90}, other{65, 50, 95, 58}, area{75, 35, 85, 45};
  const int za = Add(kRegionKindUserZone, {a}, 3), zb = Add(kRegionKindUserZone, {b}, 5);
  const int zo = Add(kRegionKindUserZone, {other}), ar = Add(kRegionKindPicture, {area});
  EXPECT_EQ(ZonesMergePair(zb, za), za) << "the second survives";
  EXPECT_TRUE(Gone(zb));
  Pixels members = Of({a});
  for (const auto& q : Of({b})) members.insert(q);
  const Pixels expected = Minus(Minus(NaiveClosing(members), Of({Grown(other)})), Of({area}));
  EXPECT_EQ(PixelsOf(za), expected) << "zones beside it give way with a pixel more, areas without";
  EXPECT_EQ(RegionPropGet(za, kRpType), 0) << "members of different types leave type 0";
  EXPECT_EQ(PixelsOf(zo), Of({other}));
  EXPECT_EQ(PixelsOf(ar), Of({area}));
}

TEST_F(ZoneGeometryTest, MergesThatCannotBeMadeChangeNothing) {
  const int z1 = Add(kRegionKindUserZone, {{10, 10, 50, 50}});
  const int z2 = Add(kRegionKindUserZone, {{120, 10, 160, 50}});
  // The wall runs the full height of the page. Grown by a pixel it takes columns 79 to 91 out of
  // the closing of z1 and z2, which leaves 10 to 78 and 92 to 160 unconnected.
  const int wall = Add(kRegionKindUserZone, {{80, 0, 90, 159}});
  const int area = Add(kRegionKindPicture, {{10, 100, 50, 140}});
  const int inverted = Add(kRegionKindUserZone, {{10, 60, 30, 80}}, 0, 1);
  const int ruled = Add(kRegionKindUserZone, {{200, 10, 230, 30}}, 17);
  const int userArea = Add(kRegionKindPicture, {{200, 100, 230, 140}});
  const int area2 = Add(kRegionKindPicture, {{150, 100, 180, 140}});
  RegionFlagsSet(userArea, kRfCallerAdded);
  const Pixels before = PixelsOf(z1);
  struct Case {
    const char* why;
    std::vector<int32_t> members;
    int expected;
  } cases[] = {
      {"a zone with itself", {z1, z1}, kZmFewer},
      {"a zone with a region that does not exist", {z1, 2400}, kZmFewer},
      {"a zone and an area", {z1, area}, kZmKindsDiffer},
      {"zones of different inversion", {z1, inverted}, kZmInversionDiffers},
      {"a result in two pieces across a zone", {z1, z2}, kZmFallsApart},
      {"a ruled block", {ruled, z1}, kZmRefused},
      {"an area the caller added", {area2, userArea}, kZmRefused},
  };
  // All cases share one set of regions, so a refused merge that altered something would spoil the
  // cases after it. That is why every region is looked up again after each case.
  for (const Case& c : cases) {
    EXPECT_EQ(ZonesMergeList(c.members.data(), static_cast<int32_t>(c.members.size()), true, true),
              c.expected)
        << c.why;
    for (int h : {z1, z2, wall, area, inverted, ruled, userArea, area2}) EXPECT_FALSE(Gone(h)) << c.why;
    EXPECT_EQ(PixelsOf(z1), before) << c.why;
  }
  // The shape kind is changed last because it is engine state and would alter the answers of the
  // cases above.
  StateVarSet(kStateShapeKind, 1);
  EXPECT_EQ(ZonesMergePair(z2, z1), kZmOutlineMode);
}

TEST_F(ZoneGeometryTest, AZoneMergeTakesInARuleOfItsWidthButNotAWideOffCentreOne) {
  const int z1 = Add(kRegionKindUserZone, {{20, 10, 60, 30}});
  const int z2 = Add(kRegionKindUserZone, {{20, 50, 60, 70}});
  // The fitting rule lies in the gap between rows 30 and 50 and has the zones' own columns, 20 to
  // 60. The wide one covers 191 columns against their 41, and its centre is at 135 against 40.
  const int fitting = Add(kRegionKindUserZone, {{20, 38, 60, 40}}, 12);
  const int wide = Add(kRegionKindUserZone, {{40, 72, 230, 73}}, 12);
  ZoneMasksBuild();
  EXPECT_EQ(ZonesMergePair(z2, z1), z1);
  EXPECT_TRUE(Gone(fitting)) << "a rule of the zones' width is absorbed";
  EXPECT_FALSE(Gone(wide)) << "a rule far wider and off the centre stays a zone";
}

TEST_F(ZoneGeometryTest, OverlapsGoToTheLaterRegionAndZonesWinOverAreas) {
  const RectI16 a1{10, 10, 100, 80}, a2{60, 40, 150, 120}, zr{90, 20, 130, 60};
  const int first = Add(kRegionKindPicture, {a1}), second = Add(kRegionKindPicture, {a2});
  const int zone = Add(kRegionKindUserZone, {zr});
  ZoneOverlapResolve();
  EXPECT_EQ(PixelsOf(zone), Of({zr})) << "the zone is unchanged";
  // The earlier area gives way to both later regions, each grown by a pixel, which leaves a gap
  // between them. Pixel (70, 50) goes to the second area, while (59, 45) ends in neither.
  EXPECT_EQ(PixelsOf(first), Minus(Minus(Of({a1}), Of({Grown(a2)})), Of({Grown(zr)})));
  EXPECT_EQ(PixelsOf(second), Minus(Of({a2}), Of({Grown(zr)})));
}

TEST_F(ZoneGeometryTest, ARegionInPiecesBecomesOneRegionAPiece) {
  const RectI16 left{10, 10, 40, 40}, right{100, 10, 130, 40}, joined{41, 20, 60, 30};
  Add(kRegionKindUserZone, {left, right}, 16);
  const int whole = Add(kRegionKindUserZone, {{10, 100, 40, 120}, joined});
  (void)whole;
  EXPECT_TRUE(ZonesSplitDisjoint());
  std::vector<Pixels> pieces;
  // The pieces keep the type of the region they came from, so type 16 picks them out from the
  // other zone. Their order is left open, hence the two-way comparison below.
  for (int h : OfKind(kRegionKindUserZone))
    if (RegionPropGet(h, kRpType) == 16) pieces.push_back(PixelsOf(h));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE((pieces[0] == Of({left}) && pieces[1] == Of({right})) ||
              (pieces[0] == Of({right}) && pieces[1] == Of({left})));
  EXPECT_FALSE(ZonesSplitDisjoint()) << "nothing left to split";
}

TEST_F(ZoneGeometryTest, AReshapedZoneReachesTheBoxButNotIntoItsNeighbours) {
  const int z = Add(kRegionKindUserZone, {{10, 10, 50, 40}});
  const RectI16 neighbour{80, 0, 90, 159};
  Add(kRegionKindUserZone, {neighbour});
  // The neighbour grown by a pixel covers columns 79 to 91. That leaves 69 columns on the left and
  // 109 on the right over the same 51 rows, so the right piece wins although the zone's own
  // pixels, columns 10 to 50, were all on the left.
  EXPECT_EQ(ZoneReshapeToBox(z, RectI16{30, 20, 200, 60}), 0);
  // The grown box (10, 10) - (200, 60) less the neighbour grown by a pixel
  // leaves two pieces; the larger, right of the neighbour, stays.
  EXPECT_EQ(PixelsOf(z), Of({{92, 10, 200, 60}}));
  EXPECT_EQ(ZoneReshapeToBox(2400, RectI16{0, 0, 5, 5}), -1);
}

TEST_F(ZoneGeometryTest, NormalisingKeepsTheAreaInRectanglesThatDoNotOverlap) {
  // The rectangles hold 1581, 3111 and 861 pixels, 5553 together. The first two share 651 and the
  // last two 121, so the area is 4781.
  const std::vector<RectI16> rects{{10, 10, 60, 40}, {30, 20, 90, 70}, {20, 60, 40, 100}};
  const int z = Add(kRegionKindUserZone, rects);
  ZoneRectsNormalize();
  RectList* l = RegionRectList(z, true);
  ASSERT_NE(l, nullptr);
  size_t total = 0;
  // Counting each rectangle by itself counts a shared pixel twice, so the total equals the area
  // only when no two rectangles overlap. The pixel comparison after it shows that the area itself
  // was kept.
  for (int i = 0; i < l->count; ++i) total += Of({l->rects[i]}).size();
  EXPECT_EQ(total, Of(rects).size()) << "no pixel twice";
  EXPECT_EQ(PixelsOf(z), Of(rects));
  RectListDestroy(l);
}

// The layout pass's zone table over the registry merges through the
// engine's hooks: the zone named second goes into the first.
TEST_F(ZoneGeometryTest, TheZoneTableOverRegionsMergesThroughTheseOperations) {
  const int a = Add(kRegionKindUserZone, {{10, 10, 60, 60}});
  const int b = Add(kRegionKindUserZone, {{70, 10, 120, 60}});
  ZoneAccessTable table{};
  ASSERT_EQ(ZoneAccessFill(&table, kZatRegions), 0);
  // The argument order is the reverse of ZonesMergePair, where the second zone survives, and
  // success is 0 instead of a handle. The gap in columns 61 to 69 is closed, so the result is one
  // full rectangle.
  EXPECT_EQ(table.MergeZones(a, b), 0);
  EXPECT_TRUE(Gone(b));
  EXPECT_EQ(PixelsOf(a), Of({{10, 10, 120, 60}}));
}

}  // namespace
}  // namespace tvk
