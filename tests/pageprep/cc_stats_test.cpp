// Connected-component statistics against a breadth-first labelling of the
// same pixels: the raw components, the statistic groups, the range-filtered
// collection and its drawing, the selection, and the edge cases of an
// empty rectangle, ties and an exhausted list.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <tuple>
#include <vector>

#include "pageprep/cc_stats.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
constexpr RastMargins kFrame{32, 32, 32, 32};

using Comp = std::tuple<uint64_t, uint64_t, uint64_t, uint64_t, uint64_t>;  // x, y, w, h, pixels

// A component's index in comps is also its value in label, so a test can go from a measured
// component back to its exact pixels.
struct Labelled {
  std::vector<Comp> comps;
  std::vector<std::vector<int>> label;  // component index per pixel, -1 white
};

// The reference labelling: scans row by row and floods each unlabelled black pixel through its
// neighbours, growing the bounding box as it goes. With eight set, diagonal neighbours join too;
// otherwise only the four sharing an edge do.
Labelled NaiveLabel(const Grid& g, bool eight) {
  Labelled out;
  out.label.assign(g.h, std::vector<int>(g.w, -1));
  for (int y0 = 0; y0 < g.h; ++y0)
    for (int x0 = 0; x0 < g.w; ++x0) {
      if (!g.at(x0, y0) || out.label[y0][x0] >= 0) continue;
      const int id = static_cast<int>(out.comps.size());
      int left = x0, right = x0, top = y0, bottom = y0;
      uint64_t pixels = 0;
      std::deque<std::pair<int, int>> queue{{x0, y0}};
      // Pixels are labelled when queued, not when taken out, so none enters the queue twice and
      // the pixel count stays exact.
      out.label[y0][x0] = id;
      while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        ++pixels;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
        bottom = std::max(bottom, y);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int nx = x + dx, ny = y + dy;
            // The bounds are tested first, so neither the grid nor the label array is read outside
            // its edges.
            if (nx < 0 || ny < 0 || nx >= g.w || ny >= g.h || !g.at(nx, ny) || out.label[ny][nx] >= 0)
              continue;
            out.label[ny][nx] = id;
            queue.emplace_back(nx, ny);
          }
      }
      // The edges are inclusive, hence the + 1: a lone pixel measures 1 by 1.
      out.comps.emplace_back(left, top, right - left + 1, bottom - top + 1, pixels);
    }
  return out;
}

// Keeps position, size and pixel count only; area and density are not compared through it.
Comp Of(const CcMeasure& m) { return {m.x, m.y, m.width, m.height, m.pixels}; }

// Reads the raw list from its start. The read position belongs to the statistics object, so this
// moves it for later kCcNextRaw calls.
std::vector<Comp> RawList(CcStats* s) {
  std::vector<Comp> out;
  for (auto m = CcStatsGet(s, kCcFirstRaw); m; m = CcStatsGet(s, kCcNextRaw)) out.push_back(Of(*m));
  return out;
}

// A grid of blobs of varied sizes over noise.
Grid Blobs(std::mt19937& rng) {
  Grid g = rtest::RandomGrid(150, 90, rng, 0.08);
  std::uniform_int_distribution<int> at(0, 140), size(1, 12);
  for (int k = 0; k < 25; ++k) {
    // A blob may start at column 140 or row 79 and be 12 long, past the 150 by 90 grid, so the
    // loops below clip it.
    const int x = at(rng), y = at(rng) % 80, w = size(rng), h = size(rng);
    for (int yy = y; yy < std::min(90, y + h); ++yy)
      for (int xx = x; xx < std::min(150, x + w); ++xx) g.at(xx, yy) = 1;
  }
  return g;
}

class CcStatsTest : public rtest::RasterTest {};

TEST_F(CcStatsTest, CollectedComponentsAndGroupsMatchABreadthFirstLabelling) {
  std::mt19937 rng(5);
  // 0 joins pixels across edges only, 1 across corners too. The generator runs on, so each
  // connectivity gets its own grid.
  for (int connectivity : {0, 1}) {
    const Grid g = Blobs(rng);
    RastImage* image = rtest::ToRast(g, kFrame);
    const Labelled ref = NaiveLabel(g, connectivity == 1);

    CcStats* s = CcExtractRect(image, nullptr, connectivity);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CcStatsCollect(s), 1);
    std::vector<Comp> got = RawList(s), want = ref.comps;
    // Both lists are sorted because the two labellings need not report components in the same
    // order.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << connectivity;
    EXPECT_EQ(CcStatsCount(s), static_cast<int32_t>(want.size()));

    // Groups from a labelling pass (no raw list) equal those from the list.
    CcStats* fresh = CcExtractRect(image, nullptr, connectivity);
    // CcStatsCollect was never called on this object, so the groups must come from a labelling
    // pass of its own, while the next call has the list at hand.
    ASSERT_EQ(CcStatsCompute(fresh), 0);
    ASSERT_EQ(CcStatsCompute(s), 0);
    uint64_t sumW = 0, sumSqArea = 0, widest = 0, highest = 0, most = 0;
    for (const auto& [x, y, w, h, p] : want) {
      // After computing, the sums and squares groups hold means in whole numbers, rounded down:
      // widths 2 and 5 would give 7 / 2 = 3. The squares are of the bounding box area, not of the
      // pixel count.
      sumW += w, sumSqArea += (w * h) * (w * h);
      widest = std::max(widest, w), highest = std::max(highest, h), most = std::max(most, p);
    }
    for (CcStats* t : {s, fresh}) {
      EXPECT_EQ(CcStatsGet(t, kCcSums)->width, sumW / want.size());
      EXPECT_EQ(CcStatsGet(t, kCcSquares)->area, sumSqArea / want.size());
      EXPECT_EQ(CcStatsGet(t, kCcWidest)->width, widest);
      EXPECT_EQ(CcStatsGet(t, kCcHighest)->height, highest);
      EXPECT_EQ(CcStatsGet(t, kCcMostPixels)->pixels, most);
      EXPECT_EQ(CcStatsGet(t, kCcDensest)->density, 100u);  // a lone pixel or a full block
    }
    CcStatsFree(fresh);
    CcStatsFree(s);
    RastFree(&image);
  }
}

TEST_F(CcStatsTest, InRangeCollectionDrawsOnlyThePassingComponents) {
  std::mt19937 rng(9);
  const Grid g = Blobs(rng);
  RastImage* image = rtest::ToRast(g, kFrame);
  const int32_t box[4] = {10, 5, 129, 84};  // a sub-rectangle: positions relative to its corner
  Grid sub(box[2] - box[0] + 1, box[3] - box[1] + 1);
  for (int y = 0; y < sub.h; ++y)
    for (int x = 0; x < sub.w; ++x) sub.at(x, y) = g.at(x + box[0], y + box[1]);
  // The reference labels the cut-out, so a component crossing the rectangle's edge is measured by
  // its inside part only, and may fall into several.
  const Labelled ref = NaiveLabel(sub, true);

  // Fields left at zero set no limit, even in the maximum: only the pixel count and the height are
  // tested here.
  CcMeasure minimum{}, maximum{};
  minimum.pixels = 4;
  maximum.height = 8;
  CcStats* s = CcExtractRect(image, box, 1);
  ASSERT_EQ(CcStatsCollectInRange(s, &minimum, &maximum), 1);
  std::vector<Comp> want;
  Grid drawn(sub.w, sub.h);
  for (size_t i = 0; i < ref.comps.size(); ++i) {
    const auto& [x, y, w, h, p] = ref.comps[i];
    // Both limits are inclusive: 4 pixels or a height of 8 still passes.
    if (p < 4 || h > 8) continue;
    want.push_back(ref.comps[i]);
    // Painted by label, not by box, so a rejected component inside a passing one's box must be
    // absent from the drawing.
    for (int yy = 0; yy < sub.h; ++yy)
      for (int xx = 0; xx < sub.w; ++xx)
        if (ref.label[yy][xx] == static_cast<int>(i)) drawn.at(xx, yy) = 1;
  }
  std::vector<Comp> got = RawList(s);
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  ASSERT_NE(s->owned, nullptr);
  EXPECT_EQ(rtest::FromRast(s->owned), drawn);

  // Selecting from the list applies the same kind of test to the copies.
  CcMeasure wide{};
  wide.width = 5;
  // No maximum is given, so only the lower width limit applies.
  CcStats* selected = CcStatsSelect(s, &wide, nullptr);
  ASSERT_NE(selected, nullptr);
  std::vector<Comp> chosen;
  // The wanted list is already sorted and filtering keeps its order, so only the selected list
  // needs sorting below.
  for (const Comp& c : want)
    if (std::get<2>(c) >= 5) chosen.push_back(c);
  got = RawList(selected);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, chosen);
  EXPECT_EQ(CcStatsCount(selected), static_cast<int32_t>(chosen.size()));
  CcStatsFree(selected);
  CcStatsFree(s);
  RastFree(&image);
}

TEST_F(CcStatsTest, EmptyRectanglesTiesAndMissingObjects) {
  Grid g(64, 20);
  RastImage* blank = rtest::ToRast(g, kFrame);
  CcStats* s = CcExtractRect(blank, nullptr, 1);
  EXPECT_EQ(CcStatsCount(s), 0);
  EXPECT_EQ(CcStatsCompute(s), 0);
  // With no components there is nothing to average or compare, and each group reads as zeros
  // rather than as missing.
  for (int k = 0; k < kCcGroupCount; ++k) EXPECT_EQ(Of(*CcStatsGet(s, k)), Comp{}) << k;
  EXPECT_EQ(CcStatsSelect(s, nullptr, nullptr), nullptr);  // no raw list
  CcStatsFree(s);
  RastFree(&blank);

  // Two components of equal width: the widest group keeps the first one
  // reported, which the raw list gives in the same order.
  for (int x = 2; x < 8; ++x) g.at(x, 3) = 1, g.at(x + 30, 12) = 1, g.at(x + 30, 13) = 1;
  RastImage* image = rtest::ToRast(g, kFrame);
  s = CcExtractRect(image, nullptr, 0);
  ASSERT_EQ(CcStatsCollect(s), 1);
  const auto first = CcStatsGet(s, kCcFirstRaw);
  const auto second = CcStatsGet(s, kCcNextRaw);
  EXPECT_FALSE(CcStatsGet(s, kCcNextRaw).has_value());  // after the last
  // The raw list has been read to its end by now; computing must not depend on that position.
  ASSERT_EQ(CcStatsCompute(s), 0);
  EXPECT_EQ(Of(*CcStatsGet(s, kCcWidest)), Of(*first));
  EXPECT_EQ(Of(*CcStatsGet(s, kCcLargestArea)), Of(*second));  // twice as high
  // An index that names neither a group nor a raw read gives an empty result.
  EXPECT_FALSE(CcStatsGet(s, 7).has_value());
  CcStatsFree(s);
  // Edges are inclusive, so right edge 64 is one past the last column, 63, of the 64-pixel image.
  // Such a rectangle is refused, not clipped.
  const int32_t outside[4] = {0, 0, 64, 19};
  EXPECT_EQ(CcExtractRect(image, outside, 1), nullptr);
  RastFree(&image);

  // A null object gives -1 or an empty result, which differs from the 0 of an object without
  // components; freeing null does nothing.
  EXPECT_EQ(CcStatsCollect(nullptr), -1);
  EXPECT_EQ(CcStatsCount(nullptr), -1);
  EXPECT_EQ(CcStatsCompute(nullptr), -1);
  EXPECT_FALSE(CcStatsGet(nullptr, 0).has_value());
  CcStatsFree(nullptr);
}

}  // namespace
}  // namespace tvk
