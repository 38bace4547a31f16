// Region image statistics through the pipeline's statistics step on a
// drawn 300-dpi page: the line estimate is the number of drawn lines and
// the line height the drawn one, for a zone in normal print and one read
// inverted; the stroke run equals a naive histogram's pick; the texture
// words equal erosions counted pixel by pixel over the whole region (the
// update works in bands); regions of type 11 and 12 get nothing.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/regions.h"
#include "pageprep/page_pipeline.h"
#include "pageprep/prep_flags.h"
#include "pageprep/region_image_stats.h"
#include "pageprep/region_stat_measures.h"
#include "raster/raster_start.h"
#include "raster/strel.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int32_t kWidth = 1216, kRows = 1400, kStride = kWidth / 8;
constexpr int32_t kLineTop = 20, kLinePitch = 50, kLineHeight = 25;

struct Zone {
  RectI16 box;
  int lines;
};
constexpr Zone kNormal{{100, 100, 1099, 699}, 12};
constexpr Zone kInverted{{100, 760, 1099, 1359}, 12};

struct Page {
  std::vector<uint8_t> store = std::vector<uint8_t>(static_cast<size_t>(kRows + 64) * kStride, 0);
  uint8_t* Row(int32_t y) { return store.data() + static_cast<size_t>(y + 32) * kStride; }
  void Put(int32_t x, int32_t y, bool black) {
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    Row(y)[x / 8] = black ? Row(y)[x / 8] | bit : Row(y)[x / 8] & ~bit;
  }
  bool Get(int32_t x, int32_t y) { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }
  // Lines of 3-pixel strokes (ink, or paper in a black zone) in the box.
  void Lines(const Zone& z, bool inverted) {
    for (int32_t y = z.box.top; y <= z.box.bottom; ++y)
      for (int32_t x = z.box.left; x <= z.box.right; ++x) Put(x, y, inverted);
    for (int l = 0; l < z.lines; ++l)
      for (int32_t y = z.box.top + kLineTop + l * kLinePitch;
           y < z.box.top + kLineTop + l * kLinePitch + kLineHeight; ++y)
        for (int32_t x = z.box.left + 20; x + 3 < z.box.right - 20; x += 12 + (x / 12) % 4)
          for (int k = 0; k < 3; ++k) Put(x + k, y, !inverted);
  }
  PrepPageImage Image() {
    return PrepPageImage{
        Row(0), kWidth, kRows, kStride, 300, 300, false, static_cast<size_t>(kRows) * kStride, kStride};
  }
};

using testzones::AddZone;

// Hit-or-miss erosion of a pixel grid by an element, white outside.
using Grid = std::vector<std::vector<uint8_t>>;
Grid Erode(const Grid& g, const Strel* s) {
  const int h = static_cast<int>(g.size()), w = static_cast<int>(g[0].size());
  Grid out(h, std::vector<uint8_t>(w, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool hit = true;
      for (int r = 0; r < s->rows && hit; ++r)
        for (int c = 0; c < s->columns && hit; ++c) {
          const int v = s->cells[r][c], px = x + c - s->anchorX, py = y + r - s->anchorY;
          const bool black = px >= 0 && py >= 0 && px < w && py < h && g[py][px];
          if ((v == 1 && !black) || (v == 2 && black)) hit = false;
        }
      out[y][x] = hit;
    }
  return out;
}
int64_t Count(const Grid& g) {
  int64_t n = 0;
  for (const auto& row : g)
    for (uint8_t v : row) n += v;
  return n;
}

using RegionImageStatsTest = testbench::StartedEngineTest;

TEST_F(RegionImageStatsTest, LineEstimateHeightRunAndTextureOfDrawnZones) {
  Page page;
  page.Lines(kNormal, false);
  page.Lines(kInverted, true);
  const int normal = AddZone(kNormal.box, 1, 0, 0);
  const int inverted = AddZone(kInverted.box, 2, 0, 1);
  const int skipped11 = AddZone({100, 100, 400, 300}, 3, 11, 0);
  const int skipped12 = AddZone({500, 100, 800, 300}, 4, 12, 0);
  ASSERT_GT(normal, 0);
  ASSERT_GT(skipped12, 0);
  const PrepPageImage image = page.Image();
  ASSERT_EQ(PagePrepRun(image, kPrepRegionStats, kPrepModeFull), 0);

  EXPECT_EQ(RegionImageStatsB(normal), kNormal.lines);
  EXPECT_NEAR(RegionImageStatsA(normal), kLineHeight, 4) << "in page rows, at the bitmap's 4-row grain";
  // The black zone is a picture to the picture pass, which clears it from
  // the statistics bitmap; its words exist all the same.
  ASSERT_NE(RegionImageStatsB(inverted), -1);
  EXPECT_EQ(RegionImageStatsTotal(), kNormal.lines + RegionImageStatsB(inverted));
  for (int r : {skipped11, skipped12}) {
    EXPECT_EQ(RegionImageStatsA(r), -1);
    EXPECT_EQ(RegionImageStatsE(r), -1);
  }

  // The stroke run from every 16th row's runs of ink (paper in the zone
  // read inverted), runs beyond half an inch left out.
  for (const auto& [zone, region, ink] :
       {std::tuple{kNormal, normal, true}, std::tuple{kInverted, inverted, false}}) {
    std::vector<uint32_t> histogram(151, 0);
    for (int32_t y = zone.box.top; y <= zone.box.bottom; y += 16) {
      int run = 0;
      for (int32_t x = zone.box.left; x <= zone.box.right + 1; ++x) {
        if (x <= zone.box.right && page.Get(x, y) == ink) {
          ++run;
        } else {
          if (run > 0 && run <= 150) ++histogram[run];
          run = 0;
        }
      }
    }
    EXPECT_EQ(RegionImageStatsC(region), RegionRunModePick(histogram.data(), 151, 2)) << ink;
  }

  // Texture words against whole-region erosions by the 300-dpi elements.
  ASSERT_EQ(RasterElementsEnsure(), 0);
  Grid region(kNormal.box.bottom - kNormal.box.top + 1,
              std::vector<uint8_t>(kNormal.box.right - kNormal.box.left + 1));
  for (size_t y = 0; y < region.size(); ++y)
    for (size_t x = 0; x < region[0].size(); ++x)
      region[y][x] = page.Get(kNormal.box.left + x, kNormal.box.top + y);
  const Grid a = Erode(region, StrelSetGet(6)), b = Erode(region, StrelSetGet(26));
  Grid both = a;
  for (size_t y = 0; y < both.size(); ++y)
    for (size_t x = 0; x < both[0].size(); ++x) both[y][x] |= b[y][x];
  const RegionTexture want = RegionTextureScore(Count(a), Count(b), Count(Erode(both, StrelSetGet(29))));
  int32_t d = -9, e = -9, f = -9;
  ASSERT_EQ(RegionImageStatsUpdate(image, normal, &d, &e, &f), 0);
  EXPECT_EQ(d, want.d);
  EXPECT_EQ(e, want.e);
  EXPECT_EQ(f, want.f);
  EXPECT_EQ(RegionImageStatsD(normal), want.d);
}

TEST_F(RegionImageStatsTest, UnsupportedAspectAndMissingRegions) {
  Page page;
  page.Lines(kNormal, false);
  const int zone = AddZone(kNormal.box, 1, 0, 0);
  PrepPageImage image = page.Image();
  int32_t d = 7, e = 7, f = 7;
  image.yResolution = 330;  // 300 x 330: no elements for the aspect
  EXPECT_EQ(RegionImageStatsUpdate(image, zone, &d, &e, &f), -1);
  EXPECT_EQ(d + e + f, 21) << "left as they were";
  image.yResolution = 300;
  EXPECT_EQ(RegionImageStatsUpdate(image, 2400, &d, &e, &f), -2);
  EXPECT_EQ(RegionImageStatsA(zone), -1) << "nothing measured yet";
  RegionImageStatsTotalReset();
  EXPECT_EQ(RegionImageStatsTotal(), -1);
}

}  // namespace
}  // namespace tvk
