// Outlines filled into the zone label map against a naive even-odd
// point-in-polygon test of every map cell (points on the outline count as
// inside), at the map's scale; the extents that the kinds grow.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/regions.h"
#include "pageprep/pixmap_fill_polygon.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

// Lattice point (x, y) lies on the closed polygon or inside it (even-odd).
bool Inside(const std::vector<PointI16>& pts, int32_t x, int32_t y) {
  bool odd = false;
  for (size_t i = 0; i < pts.size(); ++i) {
    const PointI16 p = pts[i], q = pts[(i + 1) % pts.size()];
    // A zero cross product puts (x, y) on the line through p and q, and the range checks limit
    // that to the segment itself. Outline points therefore return true before any parity counts.
    // Two equal vertices give zero everywhere, but then only that one point passes the ranges.
    const int64_t cross = int64_t(q.x - p.x) * (y - p.y) - int64_t(q.y - p.y) * (x - p.x);
    if (cross == 0 && x >= std::min(p.x, q.x) && x <= std::max(p.x, q.x) && y >= std::min(p.y, q.y) &&
        y <= std::max(p.y, q.y))
      return true;
    // The half-open test on y counts a vertex at the ray's height for just one of two edges
    // passing through it, and skips horizontal edges, so the division never sees zero.
    if ((p.y > y) != (q.y > y) && x < p.x + double(y - p.y) * (q.x - p.x) / (q.y - p.y)) odd = !odd;
  }
  return odd;
}

// A clockwise rectilinear outline: a skyline of steps over a common bottom.
std::vector<PointI16> Skyline(std::mt19937& rng, int32_t left, int32_t bottom, int steps) {
  std::uniform_int_distribution<int> width(3, 30), height(4, 60);
  std::vector<PointI16> top;
  int32_t x = left;
  for (int s = 0; s < steps; ++s) {
    // Tops lie between bottom - 60 and bottom - 4, so a step never touches the bottom edge.
    const auto y = static_cast<int16_t>(bottom - height(rng));
    top.push_back({static_cast<int16_t>(x), y});
    x += width(rng);
    top.push_back({static_cast<int16_t>(x), y});
  }
  // Starts at the bottom left, climbs over the steps and ends at the bottom right; the closing
  // edge back is implied. Three steps give 8 points.
  std::vector<PointI16> pts{{static_cast<int16_t>(left), static_cast<int16_t>(bottom)}};
  pts.insert(pts.end(), top.begin(), top.end());
  pts.push_back({static_cast<int16_t>(x), static_cast<int16_t>(bottom)});
  return pts;
}

PointList ListOf(std::vector<PointI16>& pts) {
  // The box starts inverted so that the first point sets all four sides. The list points into pts,
  // which must outlive it and not be resized.
  PointList l{static_cast<int32_t>(pts.size()), {32767, 32767, -1, -1}, pts.data()};
  for (PointI16 p : pts)
    l.box = {std::min(l.box.left, p.x), std::min(l.box.top, p.y), std::max(l.box.right, p.x),
             std::max(l.box.bottom, p.y)};
  return l;
}

class PixmapFill : public rtest::RasterTest {};

TEST_F(PixmapFill, CellsEqualANaiveEvenOddTestAtTheMapScale) {
  std::mt19937 rng(12);
  for (int shift : {0, 1, 3}) {
    ZoneLabelMap* map = ZoneLabelMapCreate(400 >> shift, 200 >> shift, shift, shift, 2500, 100);
    ASSERT_NE(map, nullptr);
    for (int trial = 0; trial < 6; ++trial) {
      ZoneLabelMapReset(map, 0);
      std::vector<PointI16> pts = Skyline(rng, 8 + 8 * trial, 180, 3 + trial);
      const PointList outline = ListOf(pts);
      ASSERT_EQ(PixmapFillPolygon(&outline, map, 77, 0, kRegionKindPicture), 0);
      // Vertices are shifted first and the test runs in map cells: at shift 3 the bottom 180
      // becomes row 22, which counts as inside.
      std::vector<PointI16> scaled;
      for (PointI16 p : pts)
        scaled.push_back({static_cast<int16_t>(p.x >> shift), static_cast<int16_t>(p.y >> shift)});
      const auto* cells = static_cast<const uint16_t*>(map->labels->data);
      // Cell (0, 0) lies margin rows and columns into the data, and stride is used here in 16-bit
      // cells.
      const int32_t stride = map->labels->stride, margin = map->labels->margin;
      for (int32_t y = 0; y < map->height; ++y)
        for (int32_t x = 0; x < map->width; ++x)
          ASSERT_EQ(cells[size_t(y + margin) * stride + x + margin], Inside(scaled, x, y) ? 77 : 0)
              << "shift " << shift << " trial " << trial << " at " << x << "," << y;
    }
    ZoneLabelMapFree(&map);
  }
}

TEST_F(PixmapFill, KindsGrowTheExtentsClampedToTheMap) {
  ZoneLabelMap* map = ZoneLabelMapCreate(50, 40, 2, 2, 2500, 100);
  std::vector<PointI16> pts{{20, 12}, {300, 12}, {300, 90}, {20, 90}};  // reaches past the map's right edge
  const PointList outline = ListOf(pts);
  ZoneLabelMapReset(map, 0);
  ASSERT_EQ(PixmapFillPolygon(&outline, map, 5, 0, kRegionKindHeaderFooter), 0);
  EXPECT_EQ(map->extent.x1, -1) << "kind 3512 grows nothing";
  ASSERT_EQ(PixmapFillPolygon(&outline, map, 5, 0, kRegionKindPicture), 0);
  // At shift 2 the outline spans 5 to 75 across and 3 to 22 down; the map is 50 cells wide, so x1
  // stops at 49.
  EXPECT_EQ((std::vector<int>{map->extent.x0, map->extent.y0, map->extent.x1, map->extent.y1}),
            (std::vector<int>{5, 3, 49, 22}));
  // A picture grows the general extent only; the user zone below grows this one.
  EXPECT_EQ(map->zoneExtent.x1, -1);
  ASSERT_EQ(PixmapFillPolygon(&outline, map, 5, 0, kRegionKindUserZone), 0);
  EXPECT_EQ(map->zoneExtent.x0, 5);
  EXPECT_EQ(map->zoneExtent.x1, 49);
  EXPECT_NE(PixmapFillPolygon(nullptr, map, 5, 0, kRegionKindUserZone), 0);
  ZoneLabelMapFree(&map);
}

}  // namespace
}  // namespace tvk
