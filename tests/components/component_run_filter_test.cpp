// The component run filter held against a breadth-first reference on random
// and rendered bitmaps, for both connectivities and both raster code paths;
// its refusals and a failed histogram allocation leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/state_vars.h"
#include "raster/rast_stats.h"
#include "tests/raster/raster_test_util.h"
#include "tests/support/testbench.h"

namespace tvk {
namespace {

using rtest::Grid;
using ComponentRunFilterTest = rtest::RasterTest;

constexpr RastMargins kFrame{32, 32, 32, 32};

// meanLimit is in hundredths, so 200 asks for a mean of 2. The mean is weighted by length, the sum
// of squared lengths over the sum of lengths. lengthCap counts pixels of the fine bitmap, while
// minHeight and maxWidth count source pixels.
struct FilterCase {
  const char* why;
  int32_t meanLimit, lengthCap, minHeight, maxWidth;
};

// Fine runs of 1 and 3 pixels give S1 = 4 and S2 = 10, a mean of 2.5: a limit of 200 keeps them
// (1000 >= 800), one of 300 does not (1000 < 1200). Under a cap of 1 the two sums are equal, so
// 100 is the highest limit that still passes.
const FilterCase kCases[] = {
    {"mean of at least 2, narrow and at least 2 rows", 200, 6, 2, 30},
    {"every component with a fine run, any size", 0, 4, 1, 10000},
    {"cap 1 makes every mean exactly 1", 100, 1, 1, 10000},
    {"cap 1 with a limit above 1 keeps nothing", 101, 1, 1, 10000},
    {"long fine runs in tall components only", 450, 12, 4, 80},
    {"cap 0 counts nothing", 0, 0, 1, 10000},
    {"mean of at least 3 under a cap of 8", 300, 8, 1, 10000},
};

// Reference: breadth-first components of src; for each one within the size
// limits, the black runs of fine rows 2y and 2y + 1 within fine columns
// 2a .. 2b + 1 of each of its row runs [a, b], lengths capped; drawn when
// S1 >= 1 and 100 S2 >= limit S1.
Grid NaiveComponentRunFilter(const Grid& src, const Grid& fine, const FilterCase& c, bool eight) {
  Grid out(src.w, src.h);
  std::vector<uint8_t> seen(src.p.size());
  for (int32_t sy = 0; sy < src.h; ++sy)
    for (int32_t sx = 0; sx < src.w; ++sx) {
      if (!src.at(sx, sy) || seen[size_t(sy) * src.w + sx]) continue;
      // Pixels are kept as (y, x), so that sorting puts them in row order; the queue holds (x, y).
      std::vector<std::pair<int32_t, int32_t>> pixels;  // (y, x)
      std::deque<std::pair<int32_t, int32_t>> queue{{sx, sy}};
      // A pixel is marked when it is queued, not when it is taken out, so it cannot enter the
      // queue twice through two neighbours.
      seen[size_t(sy) * src.w + sx] = 1;
      while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        pixels.emplace_back(y, x);
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            // Under 4-connectivity a step that changes both x and y is skipped; under
            // 8-connectivity only the pixel itself is.
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= src.w || ny >= src.h) continue;
            if (!src.at(nx, ny) || seen[size_t(ny) * src.w + nx]) continue;
            seen[size_t(ny) * src.w + nx] = 1;
            queue.emplace_back(nx, ny);
          }
      }
      // Both the height, taken from the first and last pixel, and the search for row runs below
      // depend on this order.
      std::sort(pixels.begin(), pixels.end());
      int32_t left = src.w, right = -1;
      for (auto [y, x] : pixels) left = std::min(left, x), right = std::max(right, x);
      const int32_t height = pixels.back().first - pixels.front().first + 1;
      // A component outside the size limits is left undrawn. Its pixels stay marked as seen, so
      // the scan does not start on it again.
      if (right - left + 1 > c.maxWidth || height < c.minHeight) continue;
      std::vector<int64_t> histogram(size_t(c.lengthCap) + 1);
      for (size_t i = 0; i < pixels.size();) {
        // Widens [i, j] while the next pixel lies in the same row and the next column. A component
        // may have several such runs in one row, and each is measured by itself.
        size_t j = i;
        while (j + 1 < pixels.size() && pixels[j + 1].first == pixels[i].first &&
               pixels[j + 1].second == pixels[j].second + 1)
          ++j;
        const int32_t y = pixels[i].first, a = pixels[i].second, b = pixels[j].second;
        // A row run [3, 4] of row 5 looks at fine rows 10 and 11, columns 6 to 9. Rows and columns
        // past the fine bitmap are left out: with 89 fine columns, source column 44 ends at 88
        // instead of 89.
        for (int32_t fy = 2 * y; fy <= 2 * y + 1 && fy < fine.h; ++fy)
          for (int32_t fx = 2 * a, end = std::min(2 * b + 1, fine.w - 1); fx <= end;) {
            if (!fine.at(fx, fy)) {
              ++fx;
              continue;
            }
            // The length is also cut at the end of the row run, so fine pixels beyond the
            // component's own columns do not lengthen it.
            int32_t length = 0;
            while (fx <= end && fine.at(fx, fy)) ++fx, ++length;
            // Longer runs count as runs of the cap's length. With a cap of 0 all of them land in
            // bin 0, which the sums below pass over, so nothing is drawn.
            ++histogram[std::min(length, c.lengthCap)];
          }
        i = j + 1;
      }
      int64_t s1 = 0, s2 = 0;
      for (int64_t length = 1; length <= c.lengthCap; ++length) {
        s1 += histogram[length] * length;
        s2 += histogram[length] * length * length;
      }
      // Comparing products avoids a division and its rounding. The test on s1 is needed because
      // without runs both sides are 0 and the comparison alone would pass.
      if (s1 >= 1 && s2 * 100 >= int64_t{c.meanLimit} * s1)
        for (auto [y, x] : pixels) out.at(x, y) = 1;
    }
  return out;
}

// A bitmap holding the grid as the code path lays it: byte order on path 1,
// word order on path 0.
RastImage* ToPathRast(const Grid& g, int path) {
  RastImage* r = rtest::ToRast(g, kFrame);
  // ToRast lays the bitmap in byte order, which path 1 takes as it is; path 0 needs the swap.
  if (path == 0) RastSwapOrder(r);
  return r;
}

// Swaps to byte order for reading and then back again, so the bitmap is left in the order its code
// path expects.
Grid FromPathRast(RastImage* r, int path) {
  if (path == 0) RastSwapOrder(r);
  Grid g = rtest::FromRast(r);
  if (path == 0) RastSwapOrder(r);
  return g;
}

// Copies the raw buffer, margins included, so a comparison also catches changed bytes that hold no
// image pixel and that a Grid would not show.
std::vector<uint8_t> BufferOf(const RastImage* r) { return {r->bits, r->bits + size_t(r->rows) * r->stride}; }

// Runs the filter on every case, connectivity and code path against the
// reference; the source must come back byte for byte.
void CheckAgainstReference(const Grid& src, const Grid& fine) {
  for (int path : {1, 0}) {
    ASSERT_EQ(StateVarSet(kStateRasterCodePath, path), 0);
    for (int32_t connectivity : {4, 8})
      for (const FilterCase& c : kCases) {
        RastImage* s = ToPathRast(src, path);
        RastImage* f = ToPathRast(fine, path);
        // Taken after the swap for the code path, so it holds exactly the bytes that the filter is
        // given.
        const std::vector<uint8_t> before = BufferOf(s);
        RastImage* out = RastComponentRunFilter(s, f, c.meanLimit, c.lengthCap, c.minHeight, c.maxWidth,
                                                nullptr, connectivity);
        ASSERT_NE(out, nullptr) << c.why;
        // This filter names connectivity 4 or 8, unlike CcrExtract with its 0 and 1; the reference
        // takes it as a flag.
        EXPECT_EQ(FromPathRast(out, path), NaiveComponentRunFilter(src, fine, c, connectivity != 4))
            << c.why << ", connectivity " << connectivity << ", path " << path;
        EXPECT_EQ(BufferOf(s), before) << c.why << ": source handed back as it came, path " << path;
        EXPECT_EQ(s->wordOrder, 0u);
        RastFree(&out), RastFree(&s), RastFree(&f);
      }
  }
}

TEST_F(ComponentRunFilterTest, MatchesTheReferenceOnRandomBitmaps) {
  std::mt19937 rng(11);
  // Widths off the word grid; a fine bitmap one column short of twice the
  // source shows the clipping at its right edge.
  CheckAgainstReference(rtest::RandomGrid(90, 60, rng, 0.25), rtest::RandomGrid(180, 120, rng, 0.5));
  CheckAgainstReference(rtest::RandomGrid(45, 33, rng, 0.5), rtest::RandomGrid(89, 66, rng, 0.6));
}

TEST_F(ComponentRunFilterTest, MatchesTheReferenceOnARenderedPage) {
  const Grid fine = rtest::FromPbm(testbench::RenderTextPage(640, 240, 22, 3));
  // With the OR, each black fine pixel inside the halved area lies under a black source pixel, as
  // in a page and its half-size reduction. The random bitmaps have no such tie between the two.
  Grid src(fine.w / 2, fine.h / 2);  // each pixel the OR of its 2 x 2 fine block
  for (int32_t y = 0; y < src.h; ++y)
    for (int32_t x = 0; x < src.w; ++x)
      src.at(x, y) = fine.at(2 * x, 2 * y) | fine.at(2 * x + 1, 2 * y) | fine.at(2 * x, 2 * y + 1) |
                     fine.at(2 * x + 1, 2 * y + 1);
  CheckAgainstReference(src, fine);
}

TEST_F(ComponentRunFilterTest, SizeLimitsAreInclusive) {
  Grid src(20, 8);  // a bar 5 wide and 1 high, a block 2 wide and 3 high
  for (int32_t x = 2; x < 7; ++x) src.at(x, 1) = 1;
  for (int32_t y = 3; y < 6; ++y) src.at(12, y) = src.at(13, y) = 1;
  Grid fine(40, 16);
  // With the fine bitmap all black, each component has runs, and their mean is at least 1, which
  // meets the limit of 100. Only the size limits are left to decide.
  std::fill(fine.p.begin(), fine.p.end(), 1);
  struct Limits {
    const char* why;
    int32_t minHeight, maxWidth;
    bool bar, block;
  };
  // The bar is 5 wide and 1 high, the block 2 wide and 3 high. A maximum width of 4 drops only the
  // bar, a minimum height of 3 also drops only the bar, and one of 4 drops both.
  const Limits cases[] = {{"width equal to the maximum stays", 1, 5, true, true},
                          {"one wider than the maximum goes", 1, 4, false, true},
                          {"height equal to the minimum stays", 3, 5, false, true},
                          {"one lower than the minimum goes", 4, 5, false, false}};
  for (const Limits& c : cases) {
    RastImage* s = rtest::ToRast(src, kFrame);
    RastImage* f = rtest::ToRast(fine, kFrame);
    RastImage* out = RastComponentRunFilter(s, f, 100, 8, c.minHeight, c.maxWidth, nullptr, 4);
    ASSERT_NE(out, nullptr) << c.why;
    EXPECT_EQ(RastGetImagePixel(out, 2, 1), c.bar) << c.why;
    EXPECT_EQ(RastGetImagePixel(out, 12, 3), c.block) << c.why;
    RastFree(&out), RastFree(&s), RastFree(&f);
  }
}

TEST_F(ComponentRunFilterTest, AGivenDestinationIsAddedTo) {
  std::mt19937 rng(5);
  const Grid src = rtest::RandomGrid(70, 40, rng, 0.4), fine = rtest::RandomGrid(140, 80, rng, 0.5);
  const Grid start = rtest::RandomGrid(70, 40, rng, 0.1);
  RastImage* s = rtest::ToRast(src, kFrame);
  RastImage* f = rtest::ToRast(fine, kFrame);
  // Source and destination have different margins here, so the filter has to work out the pixel
  // positions of each bitmap from its own frame.
  RastImage* d = rtest::ToRast(start, {0, 0, 0, 32});  // margins of its own
  // A destination handed in is also what the filter returns, so the caller has one bitmap to free,
  // not two.
  ASSERT_EQ(RastComponentRunFilter(s, f, 150, 5, 1, 50, d, 8), d);
  Grid expect = NaiveComponentRunFilter(src, fine, {"", 150, 5, 1, 50}, true);
  // Pixels already in the destination stay set: the result is the OR of the old content and the
  // components kept.
  for (size_t i = 0; i < expect.p.size(); ++i) expect.p[i] |= start.p[i];
  EXPECT_EQ(rtest::FromRast(d), expect);
  RastFree(&s), RastFree(&f), RastFree(&d);
}

TEST_F(ComponentRunFilterTest, RefusalsReturnNullAndLeaveNothingAllocated) {
  std::mt19937 rng(9);
  const Grid g = rtest::RandomGrid(40, 20, rng, 0.5);
  RastImage* s = rtest::ToRast(g, kFrame);
  RastImage* f = rtest::ToRast(rtest::RandomGrid(80, 40, rng, 0.5), kFrame);
  RastImage* bare = rtest::ToRast(g, {0, 0, 0, 0});
  RastImage* other = RastCreate(41, 20, kFrame);
  // The live pools are counted once the bitmaps exist, so the same count after the refusals means
  // that none of them left a pool behind.
  const int live = PoolsLiveCount(~0u);
  EXPECT_EQ(RastComponentRunFilter(s, s, 0, 4, 1, 100, nullptr, 4), nullptr) << "fine is the source";
  EXPECT_EQ(RastComponentRunFilter(s, f, 0, 4, 1, 100, s, 4), nullptr) << "destination is the source";
  EXPECT_EQ(RastComponentRunFilter(s, f, 0, 4, 1, 100, f, 4), nullptr) << "destination is fine";
  EXPECT_EQ(RastComponentRunFilter(s, f, 0, 4, 1, 100, other, 4), nullptr) << "destination size";
  EXPECT_EQ(RastComponentRunFilter(bare, f, 0, 4, 1, 100, nullptr, 4), nullptr) << "no frame";
  EXPECT_EQ(RastComponentRunFilter(s, f, 0, -1, 1, 100, nullptr, 4), nullptr) << "negative cap";
  EXPECT_EQ(RastComponentRunFilter(nullptr, f, 0, 4, 1, 100, nullptr, 4), nullptr) << "no source";
  EXPECT_EQ(RastComponentRunFilter(s, nullptr, 0, 4, 1, 100, nullptr, 4), nullptr) << "no fine";
  // Only paths 0 and 1 are accepted. Path 1 is put back before the closing checks.
  StateVarSet(kStateRasterCodePath, 2);
  EXPECT_EQ(RastComponentRunFilter(s, f, 0, 4, 1, 100, nullptr, 4), nullptr) << "code path 2";
  StateVarSet(kStateRasterCodePath, 1);
  EXPECT_EQ(PoolsLiveCount(~0u), live);
  EXPECT_EQ(rtest::FromRast(s), g);
  EXPECT_TRUE(RastIsBlank(other)) << "a refused destination is not drawn into";
  RastFree(&s), RastFree(&f), RastFree(&bare), RastFree(&other);
}

// Transient blocks above 100,000 bytes are refused: the histograms of a
// large length cap, not the labeller's pools.
void* RefuseLarge(size_t bytes) { return bytes > 100000 ? nullptr : std::malloc(bytes); }
// Frees with std::free because RefuseLarge takes its blocks from std::malloc; the two have to stay
// a pair.
void ReleaseLarge(void* block, size_t) { std::free(block); }
constexpr BlockSource kRefuseLarge{RefuseLarge, ReleaseLarge};

TEST_F(ComponentRunFilterTest, AFailedHistogramStopsLabellingAsAFailure) {
  std::mt19937 rng(2);
  const Grid g = rtest::RandomGrid(60, 30, rng, 0.4);
  RastImage* s = rtest::ToRast(g, kFrame);
  RastImage* f = rtest::ToRast(rtest::RandomGrid(120, 60, rng, 0.5), kFrame);
  const int live = PoolsLiveCount(~0u);
  PoolSetBlockSource(kPoolTransientVariable, &kRefuseLarge);
  // A cap of 30,000 asks for 30,001 bins, which at four bytes or more each is above the 100,000
  // bytes that the block source grants.
  EXPECT_EQ(RastComponentRunFilter(s, f, 0, 30000, 1, 1000, nullptr, 8), nullptr);
  // The transient pool is shared, so its usual source is put back before anything else allocates
  // from it.
  PoolSetBlockSource(kPoolTransientVariable, nullptr);
  EXPECT_EQ(PoolsLiveCount(~0u), live) << "the destination made for the call is freed";
  EXPECT_EQ(rtest::FromRast(s), g) << "source handed back in byte order";
  RastFree(&s), RastFree(&f);
}

}  // namespace
}  // namespace tvk
