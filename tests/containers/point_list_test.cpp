// Polygon geometry: area, containment, clean-up, notch filling and joins on
// rectilinear fixtures (concave, collinear, self-touching), held against a
// naive crossing-count reference over the pixel grid.
#include "core/point_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "containers/fixture.h"
#include "containers/pixel_set.h"

namespace {

using tvk::PointI16;
using tvk::PointList;

// Checks the polygon functions on outlines made mostly of horizontal and vertical edges, against a
// slow reference that classifies grid points and cells one by one. Outline owns the points and
// offers them as a PointList with its bounds computed. ClosedRegion and CellArea give the expected
// region and area from the raw points, while Contained samples the tested containment function
// over the same grid, so results are compared as regions even where their point lists differ.
// Points are listed clockwise with y growing downwards; the reverse direction flips the area's
// sign and makes containment fail.
struct Outline {
  std::vector<PointI16> points;
  // The list borrows the vector's storage, so the vector must not be resized, nor the Outline
  // destroyed, while the list is in use.
  PointList list{};
  explicit Outline(std::vector<PointI16> p) : points(std::move(p)) {
    // Built after the parameter has been moved into the member, so the pointer refers to the
    // storage that stays.
    list = PointList{static_cast<int32_t>(points.size()), {}, points.data()};
    tvk::PointListBounds(&list);
  }
};

// Reference: the closed region of an outline, by testing every grid point
// for lying on an edge or having an odd crossing count to its right.
bool OnOutline(int x, int y, const std::vector<PointI16>& pts) {
  for (size_t i = 0; i < pts.size(); ++i) {
    // Edge i runs from the previous point to point i, and the modulo makes edge 0 the closing edge
    // from the last point.
    const PointI16 a = pts[(i + pts.size() - 1) % pts.size()], b = pts[i];
    // Testing the edge's bounding box is exact because edges are horizontal or vertical; a
    // repeated point gives a box of a single point.
    if (x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) &&
        y <= std::max(a.y, b.y))
      return true;
  }
  return false;
}

// Odd crossings to the right of (x2/2, y2/2) in doubled coordinates.
bool OddCrossings(int x2, int y2, const std::vector<PointI16>& pts) {
  bool odd = false;
  for (size_t i = 0; i < pts.size(); ++i) {
    const PointI16 a = pts[(i + pts.size() - 1) % pts.size()], b = pts[i];
    // A horizontal ray can cross vertical edges only, so the others are skipped.
    if (a.x != b.x) continue;
    // Doubling keeps cell centres whole: the centre (0.5, 0.5) becomes (1, 1).
    const int lo = 2 * std::min(a.y, b.y), hi = 2 * std::max(a.y, b.y);
    // The upper end is excluded, so where two vertical edges meet at a point the ray counts one
    // crossing, not two.
    if (lo <= y2 && y2 < hi && 2 * a.x > x2) odd = !odd;
  }
  return odd;
}

// Edge points are tested separately because the crossing count alone would take in some sides and
// leave out others.
ref::PixelSet ClosedRegion(const std::vector<PointI16>& pts, int lo, int hi) {
  ref::PixelSet s;
  for (int y = lo; y <= hi; ++y)
    for (int x = lo; x <= hi; ++x)
      if (OnOutline(x, y, pts) || OddCrossings(2 * x, 2 * y, pts)) s.insert({x, y});
  return s;
}

// Counts unit cells by their centres, so hi is exclusive here. A 10 x 10 square has 100 cells,
// though its closed region holds 121 grid points.
int CellArea(const std::vector<PointI16>& pts, int lo, int hi) {
  int cells = 0;
  for (int y = lo; y < hi; ++y)
    for (int x = lo; x < hi; ++x) cells += OddCrossings(2 * x + 1, 2 * y + 1, pts);
  return cells;
}

ref::PixelSet Contained(const PointList& polygon, int lo, int hi) {
  ref::PixelSet s;
  for (int y = lo; y <= hi; ++y)
    for (int x = lo; x <= hi; ++x)
      if (tvk::PolygonContainsPoint({int16_t(x), int16_t(y)}, &polygon)) s.insert({x, y});
  return s;
}

std::vector<PointI16> Points(const PointList& l) {
  // Copies the points, so the result stays valid after the list's memory is freed.
  return std::vector<PointI16>(l.points, l.points + l.count);
}

struct Fixture {
  const char* why;
  std::vector<PointI16> points;
};

// The outlines include a corner visited twice, at (6, 6), and a repeated point, at (11, 3) in the
// thin bar, besides concave and collinear cases.
const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> f = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"L shape", {{0, 0}, {4, 0}, {4, 6}, {10, 6}, {10, 10}, {0, 10}}},
      {"U shape", {{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"collinear points", {{0, 0}, {5, 0}, {10, 0}, {10, 4}, {10, 10}, {0, 10}, {0, 3}}},
      {"squares touching at a corner", {{0, 0}, {6, 0}, {6, 6}, {12, 6}, {12, 12}, {6, 12}, {6, 6}, {0, 6}}},
      {"comb",
       {{0, 0}, {2, 0}, {2, 5}, {4, 5}, {4, 0}, {6, 0}, {6, 5}, {8, 5}, {8, 0}, {12, 0}, {12, 9}, {0, 9}}},
      {"thin bar", {{2, 3}, {11, 3}, {11, 3}, {11, 4}, {2, 4}}},
  };
  return f;
}

// PolygonNormalize and PolygonJoin return point arrays that the tests release with MemFree, so the
// memory manager has to be running around each test.
class PolygonTest : public MemoryFixture {};

TEST_F(PolygonTest, AreaAgreesWithCellCountAndFlipsWithDirection) {
  for (const auto& f : Fixtures()) {
    Outline o(f.points);
    // The range -2 to 16 encloses the fixtures, whose coordinates run from 0 to 12, so no cell is
    // cut off.
    EXPECT_EQ(tvk::PolygonArea(&o.list), CellArea(f.points, -2, 16)) << f.why;
    std::vector<PointI16> reversed(f.points.rbegin(), f.points.rend());
    Outline r(reversed);
    EXPECT_EQ(tvk::PolygonArea(&r.list), -CellArea(f.points, -2, 16)) << f.why;
  }
  Outline square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(tvk::PolygonArea(&square.list), 100);
  PointList empty{};
  EXPECT_EQ(tvk::PolygonArea(&empty), 0);
}

TEST_F(PolygonTest, ContainmentMatchesClosedRegion) {
  for (const auto& f : Fixtures()) {
    Outline o(f.points);
    EXPECT_EQ(Contained(o.list, -2, 15), ClosedRegion(f.points, -2, 15)) << f.why;
    std::vector<PointI16> reversed(f.points.rbegin(), f.points.rend());
    Outline r(reversed);
    // Reversal empties the whole region, points on the edges included.
    EXPECT_TRUE(Contained(r.list, -2, 15).empty()) << f.why << " listed anticlockwise";
  }
  Outline square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_TRUE(tvk::PolygonContainsPoint({5, 0}, &square.list));
  EXPECT_TRUE(tvk::PolygonContainsPoint({5, 5}, &square.list));
  EXPECT_FALSE(tvk::PolygonContainsPoint({11, 5}, &square.list));
  Outline three({{0, 0}, {10, 0}, {10, 10}});
  // The point lies inside the triangle, but an outline of three points contains nothing.
  EXPECT_FALSE(tvk::PolygonContainsPoint({9, 1}, &three.list));
  Outline inner({{1, 1}, {9, 9}, {0, 10}});
  // Just the points of the inner list are tested, so its slanted edges do not matter, and (0, 10)
  // on the square's corner counts as contained.
  EXPECT_TRUE(tvk::PolygonContainsAll(&inner.list, &square.list));
  Outline outside({{1, 1}, {11, 9}});
  EXPECT_FALSE(tvk::PolygonContainsAll(&outside.list, &square.list));
}

TEST_F(PolygonTest, RemoveCollinearKeepsCorners) {
  struct Case {
    const char* why;
    std::vector<PointI16> in, out;
  } cases[] = {
      {"point inside the top edge",
       {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"first and last points on edges",
       {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
       {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"duplicate point",
       {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"two equal points", {{3, 3}, {3, 3}}, {{3, 3}}},
  };
  for (auto& c : cases) {
    // The clean-up works in place on the case's own vector and lowers the list's count, which is
    // why the cases are not const and Points reads the list rather than the vector.
    PointList l{static_cast<int32_t>(c.in.size()), {}, c.in.data()};
    ASSERT_EQ(tvk::PolygonRemoveCollinear(&l), 0);
    EXPECT_EQ(Points(l), c.out) << c.why;
  }
}

TEST_F(PolygonTest, SideTestsBoxesAndEdges) {
  const PointI16 o{5, 5};
  // The first two arguments give the direction of travel and the third is the point tested. The
  // inner side is the right hand of travel, which matches clockwise outlines.
  EXPECT_TRUE(tvk::PolygonInnerSideOrOn({5, 9}, o, {5, 0}));  // up, on the line
  EXPECT_FALSE(tvk::PolygonInnerSideStrict({5, 9}, o, {5, 0}));
  EXPECT_TRUE(tvk::PolygonInnerSideStrict({5, 9}, o, {6, 0}));  // up: right is inner
  EXPECT_TRUE(tvk::PolygonInnerSideStrict({0, 5}, o, {0, 6}));  // right: below is inner
  EXPECT_TRUE(tvk::PolygonInnerSideStrict({9, 5}, o, {0, 4}));  // left: above is inner
  EXPECT_TRUE(tvk::PolygonInnerSideStrict({5, 0}, o, {4, 9}));  // down: left is inner
  // An edge of no length has no direction, so no point is strictly on its inner side.
  EXPECT_FALSE(tvk::PolygonInnerSideStrict(o, o, {0, 0}));

  Outline a({{0, 0}, {9, 0}, {9, 9}, {0, 9}});
  // Box sides are measured as differences, 9 x 9 = 81, not as 10 x 10 covered pixels.
  EXPECT_EQ(tvk::BoxOverlapArea(&a.list, &a.list), 81);
  Outline far({{20, 20}, {30, 20}, {30, 30}, {20, 30}});
  EXPECT_EQ(tvk::BoxOverlapArea(&a.list, &far.list), 0);

  Outline square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  int16_t rMin, rMax, lMin, lMax;
  tvk::PolygonEdgeExtents(&square.list, &rMin, &rMax, &lMin, &lMax);
  EXPECT_EQ(std::vector<int>({rMin, rMax, lMin, lMax}), std::vector<int>({0, 10, 0, 10}));
  // The distance is signed and negative on the inner side: 0 - 3 for the left edge, 3 - 10 for the
  // right one.
  EXPECT_EQ(tvk::PolygonEdgeDistance(3, 5, &square.list, 4), -3);  // left edge runs up
  EXPECT_EQ(tvk::PolygonEdgeDistance(3, 5, &square.list, 0), -7);  // right edge runs down
  // No edge spans y = 50, and the largest 16-bit value reports that.
  EXPECT_EQ(tvk::PolygonEdgeDistance(3, 50, &square.list, 0), 32767);

  std::vector<PointI16> pts = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  tvk::PointListReverse(pts.data(), 4);
  // The first point keeps its place and the rest are reversed, so the outline changes direction
  // but not its starting point.
  EXPECT_EQ(pts, (std::vector<PointI16>{{0, 0}, {3, 3}, {2, 2}, {1, 1}}));
}

TEST_F(PolygonTest, RayHitFindsNearestFacingEdge) {
  Outline square({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  struct Case {
    const char* why;
    PointI16 from, to;
    // Decides whether an edge exactly at the end of the movement counts as hit.
    bool includeEnd;
    // An edge is numbered by the point it ends at: 0 is the left edge from (10, 10) to (10, 0),
    // then follow top, right and bottom. -1 means no hit.
    int32_t edge;
    // Where the moving point ends up: on the edge that was hit, or still at its start when there
    // was none.
    PointI16 moved;
  } cases[] = {
      {"right into the upward left edge", {0, 5}, {30, 5}, false, 0, {10, 5}},
      {"right stopping short of the edge", {0, 5}, {10, 5}, false, -1, {0, 5}},
      {"right reaching the edge with its end", {0, 5}, {10, 5}, true, 0, {10, 5}},
      {"left into the downward right edge", {30, 5}, {0, 5}, false, 2, {20, 5}},
      {"down into the rightward top edge", {15, -5}, {15, 30}, false, 1, {15, 0}},
      {"up into the leftward bottom edge", {15, 30}, {15, -5}, false, 3, {15, 10}},
      {"right along the bottom meets the cells above", {0, 10}, {30, 10}, false, 0, {10, 10}},
      {"right along the top: the cells above are outside", {0, 0}, {30, 0}, false, -1, {0, 0}},
      {"up along the right side meets the cells left of it", {20, 30}, {20, -5}, false, 3, {20, 10}},
      {"up along the left side: the cells left are outside", {10, 30}, {10, -5}, false, -1, {10, 30}},
      {"no movement", {0, 5}, {0, 5}, true, -1, {0, 5}},
  };
  for (const auto& c : cases) {
    // The call moves the point it is given, so it works on a copy of the start.
    PointI16 p = c.from;
    EXPECT_EQ(tvk::PolygonRayHit(&p, c.to, &square.list, c.includeEnd), c.edge) << c.why;
    EXPECT_EQ(p, c.moved) << c.why;
  }
}

TEST_F(PolygonTest, NormalizeFillsNotchesWithinGaps) {
  // A 20 x 20 square with a 4-wide, 3-deep notch on one side; the reference
  // result is the full square when the gap admits the notch.
  const std::vector<PointI16> square = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  struct Case {
    const char* why;
    std::vector<PointI16> in;
  } cases[] = {
      {"notch in the top", {{0, 0}, {8, 0}, {8, 3}, {12, 3}, {12, 0}, {20, 0}, {20, 20}, {0, 20}}},
      {"notch in the right side", {{0, 0}, {20, 0}, {20, 8}, {17, 8}, {17, 12}, {20, 12}, {20, 20}, {0, 20}}},
      {"notch in the bottom", {{0, 0}, {20, 0}, {20, 20}, {12, 20}, {12, 17}, {8, 17}, {8, 20}, {0, 20}}},
      {"notch in the left side", {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 12}, {3, 12}, {3, 8}, {0, 8}}},
      {"start on a lower corner", {{20, 20}, {0, 20}, {0, 0}, {8, 0}, {8, 3}, {12, 3}, {12, 0}, {20, 0}}},
  };
  for (const auto& c : cases) {
    Outline o(c.in);
    PointList wide{}, narrow{};
    // A gap of 5 admits the 4-wide notch, which is filled; the gap of 3 used below is too small
    // for it, and the outline keeps its region.
    ASSERT_EQ(tvk::PolygonNormalize(&o.list, &wide, 5, 5), 0) << c.why;
    EXPECT_EQ(ClosedRegion(Points(wide), -1, 21), ClosedRegion(square, -1, 21)) << c.why;
    // Equal regions alone would allow leftover points along the filled side; a count of 4 shows
    // that just the corners remain.
    EXPECT_EQ(wide.count, 4) << c.why;
    ASSERT_EQ(tvk::PolygonNormalize(&o.list, &narrow, 3, 3), 0) << c.why;
    EXPECT_EQ(ClosedRegion(Points(narrow), -1, 21), ClosedRegion(c.in, -1, 21)) << c.why;
    EXPECT_EQ(narrow.box.right, 20);
    // The results have their own point arrays, which the caller must free.
    tvk::MemFree(wide.points);
    tvk::MemFree(narrow.points);
  }
  Outline three({{0, 0}, {5, 0}, {5, 5}});
  PointList copy{};
  ASSERT_EQ(tvk::PolygonNormalize(&three.list, &copy, 5, 5), 0);
  // With three points there is nothing to fill, and the input comes back as a separate copy.
  EXPECT_EQ(Points(copy), three.points);
  tvk::MemFree(copy.points);
}

TEST_F(PolygonTest, NormalizeWithoutGapsKeepsEveryFixture) {
  for (const auto& f : Fixtures()) {
    Outline o(f.points);
    PointList out{};
    ASSERT_EQ(tvk::PolygonNormalize(&o.list, &out, 0, 0), 0) << f.why;
    // Regions are compared instead of points because clean-up may drop collinear or repeated ones;
    // the signed area below also catches a change of direction.
    EXPECT_EQ(ClosedRegion(Points(out), -2, 15), ClosedRegion(f.points, -2, 15)) << f.why;
    EXPECT_EQ(tvk::PolygonArea(&out), tvk::PolygonArea(&o.list)) << f.why;
    tvk::MemFree(out.points);
  }
}

TEST_F(PolygonTest, JoinTracesUnionOfOutlineAndBox) {
  const std::vector<PointI16> wide = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
  struct Case {
    const char* why;
    std::vector<PointI16> narrow;
    // Where the box lies apart from the wide outline, the strip between them belongs to the
    // result: the box below starts at y = 15, yet the expected outline runs from y = 10 to 18, for
    // an area of 200 + 5 * 8 = 240.
    std::vector<PointI16> expected;  // the union's outline
  } cases[] = {
      {"box overlapping the right side",
       {{15, 5}, {30, 5}, {30, 8}, {15, 8}},
       {{0, 0}, {20, 0}, {20, 5}, {30, 5}, {30, 8}, {20, 8}, {20, 10}, {0, 10}}},
      {"box below, reaching up to the bottom edge",
       {{5, 15}, {10, 15}, {10, 18}, {5, 18}},
       {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 18}, {5, 18}, {5, 10}, {0, 10}}},
      {"box inside", {{3, 3}, {6, 3}, {6, 6}, {3, 6}}, wide},
      {"box overlapping the left side",
       {{-10, 5}, {5, 5}, {5, 8}, {-10, 8}},
       {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 8}, {-10, 8}, {-10, 5}, {0, 5}}},
      {"box left, reaching right to the left edge",
       {{-10, 5}, {-5, 5}, {-5, 8}, {-10, 8}},
       {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 8}, {-10, 8}, {-10, 5}, {0, 5}}},
      {"box above, reaching down to the top edge",
       {{5, -8}, {10, -8}, {10, -5}, {5, -5}},
       {{0, 0}, {5, 0}, {5, -8}, {10, -8}, {10, 0}, {20, 0}, {20, 10}, {0, 10}}},
  };
  for (const auto& c : cases) {
    Outline w(wide), n(c.narrow);
    PointList out{};
    ASSERT_EQ(tvk::PolygonJoin(&n.list, &w.list, &out, true), 0) << c.why;
    // Comparing regions leaves the join free to start its outline at another point; the range -12
    // to 31 encloses the coordinates from -10 to 30.
    EXPECT_EQ(Contained(out, -12, 31), ClosedRegion(c.expected, -12, 31)) << c.why;
    EXPECT_EQ(tvk::PolygonArea(&out), CellArea(c.expected, -12, 31)) << c.why;
    tvk::MemFree(out.points);
  }
  // A box that holds every point of the other outline is the result.
  Outline small({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 3}});
  Outline big({{0, 0}, {1, 0}, {1, 9}, {0, 9}});
  Outline tallBox({{0, 0}, {9, 0}, {9, 9}, {0, 9}});
  PointList out{};
  ASSERT_EQ(tvk::PolygonJoin(&tallBox.list, &small.list, &out, false), 0);
  // Here the points themselves are compared: the containing box comes back with its order and
  // starting point unchanged.
  EXPECT_EQ(Points(out), tallBox.points);
  tvk::MemFree(out.points);
}

}  // namespace
