// The visible rectangles of every zone of a page holding 1,500 zones in a
// grid and 500 nested ones, through the cover index (rebuilt each round, as
// after a change of the regions) against testing every pair of regions.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/lifetime_pools.h"
#include "core/regions.h"
#include "pageprep/pageprep_services.h"
#include "tests/blocks/pairwise_visible_rects.h"
#include "tools/blocks/block_run.h"

namespace {

// The grid has 50 columns and 30 rows at a pitch of 50 by 33, so boxes of 45 by 28 do not touch
// each other; number 1499 starts at 2450, 957. The returned ids follow the order values, 0 to
// 1999.
std::vector<int> ZonesAdd() {
  std::vector<tvk::RectI16> boxes;
  for (int i = 0; i < 1500; ++i) {
    const int x = i % 50 * 50, y = i / 50 * 33;
    boxes.push_back({int16_t(x), int16_t(y), int16_t(x + 45), int16_t(y + 28)});
  }
  // Each box lies one pixel inside the one before it on all four sides, from the full page down to
  // 499, 499, 2050, 2800.
  for (int i = 0; i < 500; ++i)
    boxes.push_back({int16_t(i), int16_t(i), int16_t(2549 - i), int16_t(3299 - i)});
  std::vector<int> zones;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const tvk::RectI16& r = boxes[i];
    tvk::PointI16 corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    tvk::PointList outline{2, r, corners};
    const tvk::PropRecord requests[3] = {{tvk::kRpKind, tvk::kRegionKindUserZone, 0, nullptr},
                                         {tvk::kRpOrder, int32_t(i), 0, nullptr},
                                         {tvk::kRpShapeKind, 2, 0, nullptr}};
    zones.push_back(tvk::RegionPropsSet(tvk::kRegionNew, 3, requests, &outline));
  }
  return zones;
}

void VisibleRectsOfEveryZone(benchmark::State& state, tvk::RectList* (*visible)(int)) {
  tvkblocks::Engine engine;
  tvk::PageFrameSet(2550, 3300);
  const std::vector<int> zones = ZonesAdd();
  for (auto _ : state) {
    // Writes the order the first zone already got at its creation, so each round begins with a
    // change of the regions yet measures the same page.
    tvk::RegionPropSet(zones.front(), tvk::kRpOrder, 0);
    for (int zone : zones) {
      tvk::RectList* rects = visible(zone);
      benchmark::DoNotOptimize(rects);
      // The caller frees each list, and both variants pay for this within the measured time.
      tvk::RectListDestroy(rects);
    }
  }
  tvk::RegionDeleteAll();
}

void CoversTarvisk(benchmark::State& state) {
  VisibleRectsOfEveryZone(state, [](int zone) { return tvk::RegionVisibleRects(zone, true); });
}
void CoversPairwise(benchmark::State& state) { VisibleRectsOfEveryZone(state, tvk::PairwiseVisibleRects); }

BENCHMARK(CoversTarvisk)->Name("region_covers/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(CoversPairwise)->Name("region_covers/pairwise")->Unit(benchmark::kMillisecond);

}  // namespace
