#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pageprep/region_stat_measures.h"
#include "raster/rast_stats.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
constexpr RastMargins kFrame{32, 32, 32, 32};

class RegionStats : public rtest::RasterTest {};

// Horizontal runs of one colour of every row, row ends included.
std::vector<uint32_t> NaiveRunHist(const Grid& g, int colour) {
  std::vector<uint32_t> h(static_cast<size_t>(g.w) + 1, 0);
  for (int y = 0; y < g.h; ++y) {
    int run = 0;
    for (int x = 0; x <= g.w; ++x) {
      if (x < g.w && g.at(x, y) == colour) {
        ++run;
      } else if (run > 0) {
        ++h[static_cast<size_t>(run)];
        run = 0;
      }
    }
  }
  return h;
}

int NaiveMedian(const std::vector<uint32_t>& h) {
  uint64_t total = 0, sum = 0;
  for (uint32_t v : h) total += v;
  if (total == 0) return 1;
  for (size_t i = 0; i < h.size(); ++i) {
    sum += h[i];
    if (2 * sum >= total) return static_cast<int>(i);
  }
  return -1;
}

TEST_F(RegionStats, MedianRunMatchesANaiveCountOfBothColours) {
  std::mt19937 rng(7);
  for (double density : {0.1, 0.5, 0.85}) {
    const Grid g = rtest::RandomGrid(77, 23, rng, density);
    RastImage* image = rtest::ToRast(g, kFrame);
    for (int mode : {0, 1})
      EXPECT_EQ(RegionMedianRun(image, mode), NaiveMedian(NaiveRunHist(g, mode))) << density;
    RastFree(&image);
  }
  Grid blank(40, 10);
  RastImage* image = rtest::ToRast(blank, kFrame);
  EXPECT_EQ(RegionMedianRun(image, 1), 1);  // no black runs
  EXPECT_EQ(RegionMedianRun(image, 0), 40);
  RastFree(&image);
  EXPECT_EQ(RegionMedianRun(nullptr, 1), -1);
}

// Independent band measure on a pixel grid.
int NaiveBandMeasure(const Grid& g, int median, int xs, int ys) {
  const int h = std::min(g.h, (5 * (median << ys)) >> xs);
  if (h <= 0) return 0;
  const int bands = std::min(g.h / h, 20);
  const int minLength = std::max(median / 3, 1);
  int best = 0;
  for (int b = 0; b < bands; ++b) {
    std::vector<int> counts;
    for (int y = b * h; y < (b + 1) * h; ++y) {
      int runs = 0, run = 0;
      for (int x = 0; x <= g.w; ++x) {
        if (x < g.w && g.at(x, y)) {
          ++run;
        } else {
          runs += run >= minLength;
          run = 0;
        }
      }
      if (runs) counts.push_back(runs);
    }
    if (counts.empty()) continue;
    std::sort(counts.begin(), counts.end());
    best = std::max(best, counts[counts.size() / 2]);
  }
  return best;
}

TEST_F(RegionStats, BandMeasureMatchesANaiveCount) {
  std::mt19937 rng(11);
  struct Case {
    int w, h, median, xs, ys;
    double density;
  } cases[] = {
      {90, 200, 4, 0, 0, 0.4}, {64, 500, 3, 2, 1, 0.6}, {33, 7, 2, 0, 0, 0.5}, {120, 30, 9, 2, 2, 0.7}};
  for (const Case& c : cases) {
    const Grid g = rtest::RandomGrid(c.w, c.h, rng, c.density);
    RastImage* image = rtest::ToRast(g, kFrame);
    EXPECT_EQ(RegionBandRunMeasure(image, c.median, c.xs, c.ys), NaiveBandMeasure(g, c.median, c.xs, c.ys))
        << c.w;
    RastFree(&image);
  }
}

// A drawn block of text-like lines: the turned block's median black run is
// the line height and the line estimate the number of lines.
TEST_F(RegionStats, DrawnLinesAreCountedAfterAQuarterTurn) {
  for (int lines : {1, 4, 9}) {
    Grid g(160, lines * 30 + 10);
    for (int l = 0; l < lines; ++l)
      for (int y = 10 + l * 30; y < 22 + l * 30; ++y)
        for (int x = 5; x < 150; ++x) g.at(x, y) = 1;
    RastImage* image = rtest::ToRast(g, kFrame);
    RastImage* turned = RastRotate90Cw(image, nullptr);
    ASSERT_NE(turned, nullptr);
    const int median = RegionMedianRun(turned, 1);
    EXPECT_EQ(median, 12);
    EXPECT_EQ(RegionBandRunMeasure(turned, median, 0, 0), lines);
    RastFree(&turned);
    RastFree(&image);
  }
}

TEST(RegionStatsMeasures, RunModePicksPeakOrMedianGroup) {
  struct Case {
    std::vector<uint32_t> hist;  // index = run length
    int g, expected;
  } cases[] = {
      {{0, 0, 0, 0, 0}, 1, -1},
      {{0, 0, 0, 10, 0, 0}, 1, 3},                      // one peak: peak = median
      {{0, 40, 0, 0, 0, 0, 12, 12, 12, 12, 12}, 1, 1},  // peak below the median, over a quarter
      {{0, 0, 0, 10, 0, 0, 9, 9, 9, 9, 9}, 1, 7},       // peak below the median, not a quarter
      {{0, 0, 0, 0, 3, 3, 1, 1, 1, 1, 10}, 1, 9},       // peak above the median, far from it
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11}, 1, 20},  // within a tenth
      {{0, 0, 5, 5, 0, 0, 0, 0}, 2, 2},                                            // grouped by two
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegionRunModePick(c.hist.data(), static_cast<int32_t>(c.hist.size()), c.g), c.expected)
        << c.expected;
}

TEST(RegionStatsMeasures, TextureScoreFromErosionCounts) {
  struct Case {
    int64_t e1, e2, e3;
    int d, e, f;
  } cases[] = {
      {0, 0, 0, 0, 1, 0},          // nothing survives: D = 0, far from 40
      {60, 40, 0, 40, 0, 0},       // D = 40, no third erosion: 100 / (1 + e^21)
      {60, 40, 21, 40, 50, 21},    // exponent 0
      {60, 40, 500, 40, 50, 500},  // e3 capped at 21 in the score only
      {100, 0, 21, 0, 99, 21},     // far from 40
      {1, 3, 5, 75, 58, 5},
  };
  for (const Case& c : cases) {
    const RegionTexture t = RegionTextureScore(c.e1, c.e2, c.e3);
    EXPECT_EQ(t.d, c.d) << c.e1 << "," << c.e2;
    EXPECT_EQ(t.e, c.e) << c.e1 << "," << c.e2;
    EXPECT_EQ(t.f, c.f);
  }
}

}  // namespace
}  // namespace tvk
