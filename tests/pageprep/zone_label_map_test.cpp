// The label map turned into region run lists against a naive scan of the
// label image: every region gets exactly the runs of its label (map rows,
// page-pixel ends), handed out by the shape access with the map's row
// shift; labels without a live region keep no list.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/point_list.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/pixmap_fill_polygon.h"
#include "pageprep/zone_label_map.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int32_t kWidth = 640, kRows = 400, kStride = 80;

struct Row {
  int32_t mapRow, first, last;
  bool operator==(const Row&) const = default;
};

class ZoneLabelMapRuns : public testbench::StartedEngineTest {
 protected:
  std::vector<uint8_t> bits_ = std::vector<uint8_t>(static_cast<size_t>(kStride) * kRows, 0);
};

TEST_F(ZoneLabelMapRuns, RegionRunsEqualTheLabelsTheyCameFrom) {
  PagePrepPageStart(PrepPageImage{bits_.data(), kWidth, kRows, kStride, 300, 300, false, bits_.size(), 0});
  PageFrameSet(kWidth, kRows);
  ASSERT_EQ(ZoneMapCreate(), 0);
  ZoneLabelMap* map = ZoneMapGet();
  ASSERT_NE(map, nullptr);
  const int a = testzones::AddZone({40, 40, 300, 200}, 1, 0, 0);
  const int b = testzones::AddZone({320, 40, 600, 390}, 2, 0, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // A rectangle for a, an L over part of b's box for b (painted later, so
  // it wins where they meet), and a label no region has.
  std::vector<PointI16> rect = {{40, 40}, {300, 40}, {300, 200}, {40, 200}};
  std::vector<PointI16> ell = {{280, 60}, {600, 60}, {600, 390}, {500, 390}, {500, 150}, {280, 150}};
  std::vector<PointI16> stray = {{60, 300}, {200, 300}, {200, 380}, {60, 380}};
  for (auto& [points, label] : {std::pair{&rect, a}, std::pair{&ell, b}, std::pair{&stray, 2400}}) {
    PointList outline{static_cast<int32_t>(points->size()), {}, points->data()};
    PointListBounds(&outline);
    ASSERT_EQ(PixmapFillPolygon(&outline, map, static_cast<uint16_t>(label), 0, kRegionKindUserZone), 0);
  }
  // The naive scan: runs of each label, row by row.
  const int32_t unit = 1 << map->xShift;
  std::map<int, std::vector<Row>> want;
  const Pixmap* p = map->labels;
  for (int32_t y = 0; y < map->height; ++y) {
    const uint16_t* row =
        static_cast<const uint16_t*>(p->data) + static_cast<size_t>(y + p->margin) * p->stride + p->margin;
    for (int32_t x = 0; x < map->width; ++x) {
      if (row[x] == 0) continue;
      const int32_t start = x;
      while (x + 1 < map->width && row[x + 1] == row[start]) ++x;
      want[row[start]].push_back({y, start * unit, (x + 1) * unit - 1});
    }
  }
  ASSERT_EQ(want.size(), 3u);
  ASSERT_EQ(ZoneMapToRegionRuns(map), 0);
  for (int region : {a, b}) {
    bool owned = true;
    int shift = -1;
    const RunList* list = RegionRunList(region, &owned, &shift);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(owned);
    EXPECT_EQ(shift, map->yShift);
    std::vector<Row> got;
    for (int32_t r = 0; r < list->rowCount; ++r)
      for (int32_t k = list->rowStarts[r]; k < list->rowStarts[r + 1]; ++k)
        got.push_back({list->firstRow + r, list->runs[k].start, list->runs[k].end});
    EXPECT_EQ(got, want[region]) << "region " << region;
  }
  EXPECT_EQ(RegionPropGetPtr(2400, kRpRuns), nullptr);
}

}  // namespace
}  // namespace tvk
