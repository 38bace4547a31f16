// Components, references and collections; labelling through the allocator
// and source (against a breadth-first reference), hole classes, splitting,
// point distances (against a brute-force scan), the run measures and the
// component skew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "blocks/component_skew.h"
#include "blocks/span_run_stats.h"
#include "tools/blocks/block_run.h"

namespace tvk {
namespace {

// A byte-order bitmap from rows of '#' (black) and '.' (white).
struct Art {
  int32_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;
  explicit Art(const std::vector<std::string>& rows) {
    height = static_cast<int32_t>(rows.size());
    // The first row sets the width, so the art needs at least one row and no later row may be
    // shorter.
    width = static_cast<int32_t>(rows[0].size());
    // Bytes per row, rounded up to whole 32-bit words: a width of 13 gives 4, a width of 41 gives
    // 8.
    stride = (width + 31) / 32 * 4;
    bits.assign(static_cast<size_t>(stride) * height, 0);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') Set(x, y);
  }
  void Set(int32_t x, int32_t y) {
    bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  bool Get(int32_t x, int32_t y) const {
    // The leftmost pixel is the high bit: x = 2 shifts its byte right by 5.
    return (bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - (x & 7))) & 1;
  }
};

// Packs a range into one word, the low end in the lower 16 bits: Pair(0, 4) is 0x40000.
uint32_t Pair(int32_t low, int32_t high) {
  return static_cast<uint16_t>(low) | static_cast<uint32_t>(high) << 16;
}

class Components : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.Started()); }
  // The components of the whole bitmap, with runs.
  void Label(const Art& art, SpanVector* out, uint32_t connectivity = 0, SpanFilter filter = nullptr,
             void* argument = nullptr, bool inverted = false) {
    allocator_.SetGeometry(art.bits.data(), art.stride, art.width, art.height, 300, 300, 0);
    source_.connectivity = connectivity;
    source_.inverted = inverted ? 1 : 0;
    // Rows come first, then columns, both inclusive: art of 5 rows and 13 columns passes 0 to 4
    // and 0 to 12.
    source_.SetWindow(Pair(0, art.height - 1), Pair(0, art.width - 1), 0, 0);
    // A fatal assertion leaves only this helper; the calling test goes on with whatever out holds.
    ASSERT_EQ(source_.BuildSpans(out, 1, filter, argument), 0);
  }
  tvkblocks::Engine engine_;
  SpanAllocator allocator_{0};
  SpanSource source_{&allocator_, 0, nullptr};
};

TEST_F(Components, BoxesCountsAndTheEmptyForm) {
  SpanRef ref;
  SpanObjectCreate(&ref, nullptr, 5, 10, 3, 2, 6, 2, 5, 10, kSpanOriginRegion);
  ASSERT_TRUE(ref);
  const SpanRect& b = ref->box;
  // Left 5 with width 3 ends at column 7, and top 10 with height 2 ends at row 11, since edges are
  // inclusive.
  EXPECT_EQ((std::vector<int>{b.top, b.bottom, b.left, b.right}), (std::vector<int>{10, 11, 5, 7}));
  EXPECT_EQ(ref->refCount, 1);
  // A height of 0 makes the box empty, and its accessors must then give 0 although it was placed
  // at 5, 10.
  SpanObject flat(nullptr, nullptr, 5, 10, 3, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(flat.box.IsEmpty());
  EXPECT_EQ(flat.box.Top() + flat.box.Bottom() + flat.box.Height() + flat.box.Width(), 0);
  SpanVector none;
  const SpanRect e = none.GetBounds();
  // The bounds of an empty collection have their bottom above their top, 1 and -1.
  EXPECT_EQ((std::vector<int>{e.top, e.bottom, e.left, e.right}), (std::vector<int>{1, -1, 0, 0}));
}

TEST_F(Components, TheLastOfThreeReferencesDestroysTheComponentInAnyOrder) {
  // All six orders in which three references can be released.
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    SpanRef refs[3];
    // Creation leaves one reference in refs[0]; each of the two copies below adds another.
    SpanObjectCreate(&refs[0], nullptr, 0, 0, 1, 1, 1, 1, 0, 0, 0);
    refs[1] = refs[0];
    refs[2] = refs[1];
    SpanObject* o = refs[0].get();
    EXPECT_EQ(o->refCount, 3);
    refs[order[0]].Release();
    refs[order[1]].Release();
    EXPECT_EQ(o->refCount, 1) << "alive until the third release";
    refs[order[2]].Release();  // the sanitizer build catches a second free
  }
  // Built directly on the stack, it starts with a count of 0, so falling back to 0 must not delete
  // it.
  SpanObject owned(nullptr, nullptr, 0, 0, 1, 1, 1, 1, 0, 0, 0);
  {
    SpanRef a(&owned), b(a);
    EXPECT_EQ(owned.refCount, 2);
  }
  EXPECT_EQ(owned.refCount, 0) << "an owned component survives its references";
}

TEST_F(Components, CopiesDoNotOwnAndSharedComponentsDieOnce) {
  SpanVector v;
  SpanList l;
  SpanRef r;
  SpanObjectCreate(&r, nullptr, 0, 0, 2, 2, 4, 2, 0, 0, 0);
  v.Append(r);
  l.Append(r);
  // The three holders are r, the vector and the list.
  EXPECT_EQ(r->refCount, 3);
  {
    SpanVector copy(v);
    EXPECT_EQ(copy.ownsElements, 0);
    EXPECT_EQ(r->refCount, 4);
    copy.DeleteElements();
    copy.FreeRuns();
    EXPECT_EQ(copy.size(), 1u) << "a copy deletes nothing";
  }
  EXPECT_EQ(r->refCount, 3) << "destroying the copy released its references";
  r.Release();
  // Drops the vector's reference without DeleteElements, which leaves the list as the last holder.
  v.items.clear();
  EXPECT_EQ(l.items.front()->refCount, 1);
}

// Breadth-first components of the art: boxes and pixel counts, sorted.
std::vector<std::vector<int32_t>> Reference(const Art& art, bool eight, bool white = false) {
  std::vector<std::vector<int32_t>> out;
  std::vector<uint8_t> seen(static_cast<size_t>(art.width) * art.height, 0);
  for (int32_t y0 = 0; y0 < art.height; ++y0)
    for (int32_t x0 = 0; x0 < art.width; ++x0) {
      // Passes over pixels of the other colour: with white false, the test is true for a white
      // pixel.
      if (art.Get(x0, y0) == white || seen[static_cast<size_t>(y0) * art.width + x0]) continue;
      std::vector<std::pair<int32_t, int32_t>> todo{{x0, y0}};
      // Marked when it is put on the list, not when it is taken off, so no pixel enters twice and
      // the count stays exact.
      seen[static_cast<size_t>(y0) * art.width + x0] = 1;
      // Left, top, right, bottom and pixel count, the order Found uses too.
      std::vector<int32_t> c{x0, y0, x0, y0, 0};
      while (!todo.empty()) {
        // The newest pixel is taken first; the visiting order changes neither the box nor the
        // count.
        const auto [x, y] = todo.back();
        todo.pop_back();
        c[0] = std::min(c[0], x), c[1] = std::min(c[1], y), c[2] = std::max(c[2], x),
        c[3] = std::max(c[3], y), ++c[4];
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Without eight, diagonal steps are skipped and only the four side neighbours join.
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= art.width || ny >= art.height) continue;
            if (art.Get(nx, ny) == white || seen[static_cast<size_t>(ny) * art.width + nx]) continue;
            seen[static_cast<size_t>(ny) * art.width + nx] = 1;
            todo.push_back({nx, ny});
          }
      }
      out.push_back(c);
    }
  // Sorted because the labelling may deliver its components in another order than this scan.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::vector<int32_t>> Found(const SpanVector& v) {
  std::vector<std::vector<int32_t>> out;
  for (const SpanRef& r : v.items)
    out.push_back(
        {r->box.left, r->box.Top(), r->box.right, r->box.Bottom(), static_cast<int32_t>(r->pixelCount)});
  std::sort(out.begin(), out.end());
  return out;
}

// The diagonal from the top row's fifth column down to the third row joins three pixels in
// 8-connectivity only, so the art has 9 components with four neighbours and 7 with eight. The
// pixel closed in by the ring at the right is a white component of its own.
const std::vector<std::string> kScatter = {
    "##..#....###.",  //
    "#..#.....#.#.",  //
    "..#..##..###.",  //
    ".....##......",  //
    "#.#........##",
};

TEST_F(Components, LabellingMatchesBreadthFirstInBothConnectivities) {
  const Art art(kScatter);
  for (uint32_t eight : {0u, 1u}) {
    SpanVector v;
    Label(art, &v, eight);
    EXPECT_EQ(Found(v), Reference(art, eight == 1)) << "connectivity " << eight;
  }
  SpanVector white;
  Label(art, &white, 1, nullptr, nullptr, true);
  EXPECT_EQ(Found(white), Reference(art, true, true)) << "an inverted window labels the white areas";
}

TEST_F(Components, FiltersAppendAndStop) {
  const Art art(kScatter);
  struct Case {
    const char* why;
    int decision;
    size_t kept;
  } cases[] = {{"3 stops after appending the first", 3, 1},
               {"0 appends nothing", 0, 0},
               {"2 appends all", 2, Reference(art, false).size()}};
  for (const Case& c : cases) {
    SpanVector v;
    // The filter reads its answer through the argument pointer, so one lambda serves all three
    // cases.
    int decision = c.decision;
    Label(
        art, &v, 0, [](SpanObject*, SpanCollection*, void* d) { return *static_cast<int*>(d); }, &decision);
    EXPECT_EQ(v.size(), c.kept) << c.why;
  }
}

TEST_F(Components, RunsAreRebuiltFromTheBitmapAfterBeingDropped) {
  const Art art(kScatter);
  SpanVector v;
  Label(art, &v, 1);
  for (SpanRef& r : v.items) {
    const RunList* built = r->GetRuns();
    ASSERT_NE(built, nullptr);
    // Copied by value before the runs are dropped, because what built points to must not be read
    // after FreeRuns.
    std::vector<std::pair<int, int>> before(
        reinterpret_cast<const std::pair<uint16_t, uint16_t>*>(built->runs),
        reinterpret_cast<const std::pair<uint16_t, uint16_t>*>(built->runs) + built->runCount);
    r->FreeRuns();
    const RunList* again = r->GetRuns();
    ASSERT_NE(again, nullptr);
    // Has to be fatal: the loop indexes before by the rebuilt count.
    ASSERT_EQ(again->runCount, static_cast<int32_t>(before.size()));
    for (int32_t i = 0; i < again->runCount; ++i)
      EXPECT_EQ((std::pair<int, int>(again->runs[i].start, again->runs[i].end)),
                before[static_cast<size_t>(i)]);
  }
}

TEST_F(Components, HoleClasses) {
  // At 300 dpi a hole must be at least 3 rows tall.
  struct Case {
    const char* why;
    std::vector<std::string> art;
    int holes;
  } cases[] = {
      {"a ring", {"#####", "#...#", "#...#", "#...#", "#####"}, 1},
      {"a B", {"####.", "#..#.", "#..#.", "#..#.", "####.", "#..#.", "#..#.", "#..#.", "####."}, 2},
      {"a filled blob", {"####", "####", "####"}, 0},
      {"a hole of 2 rows", {"#####", "#...#", "#...#", "#####"}, 0},
  };
  for (const Case& c : cases) {
    SpanVector v;
    Label(Art(c.art), &v, 0);
    ASSERT_EQ(v.size(), 1u) << c.why;
    EXPECT_EQ(v[0]->GetClass(), c.holes) << c.why;
  }
  // The rows are 41 pixels wide, with holes at the odd columns 1 to 39. Each hole is one column
  // wide and three rows tall, just enough to count.
  std::vector<std::string> many(5, std::string(1 + 2 * 20, '#'));
  for (int i = 0; i < 20; ++i) many[1][1 + 2 * i] = many[2][1 + 2 * i] = many[3][1 + 2 * i] = '.';
  SpanVector v;
  Label(Art(many), &v, 0);
  ASSERT_EQ(v.size(), 1u);
  // ComputeClass(1) gives the full count, which shows that all 20 holes are found and that only
  // GetClass limits the number.
  EXPECT_EQ(v[0]->ComputeClass(1), 20);
  EXPECT_EQ(v[0]->GetClass(), 14) << "more than 14 holes read as 14";
}

TEST_F(Components, SplittingCutsBelowTheRow) {
  SpanVector v;
  Label(Art({"###", ".#.", ".#.", "###"}), &v, 0);
  ASSERT_EQ(v.size(), 1u);
  struct Case {
    const char* why;
    int32_t row;
    size_t upper, lower;
  } cases[] = {{"above the top: all below", -5, 0, 1},
               {"at the bottom: all above", 3, 1, 0},
               {"in the middle", 1, 1, 1}};
  for (const Case& c : cases) {
    SpanList upper, lower;
    // The cut row itself belongs to the upper part: cutting at row 1 leaves rows 0 and 1 above and
    // rows 2 and 3 below, 4 pixels each.
    SpanObjectSplit(v[0], &upper, &lower, c.row, 0);
    EXPECT_EQ(upper.size(), c.upper) << c.why;
    EXPECT_EQ(lower.size(), c.lower) << c.why;
    // No pixel may be lost or counted twice, also when one side stays empty.
    EXPECT_EQ(upper.PixelTotal() + lower.PixelTotal(), v[0]->pixelCount) << c.why;
  }
}

TEST_F(Components, PointDistancesMatchABruteForceScan) {
  const Art art({"#######", "#.....#", "#.....#", "#.....#", "#######"});
  SpanVector v;
  Label(art, &v, 0);
  ASSERT_EQ(v.size(), 1u);
  // The points reach 3 pixels beyond the ring on each side and also cover its hollow, where the
  // distance to the box would be 0 but the distance to the ink is not.
  for (int32_t y = -3; y < 8; ++y)
    for (int32_t x = -3; x < 10; ++x) {
      int32_t want = INT32_MAX;
      for (int32_t py = 0; py < art.height; ++py)
        for (int32_t px = 0; px < art.width; ++px)
          if (art.Get(px, py)) want = std::min(want, (px - x) * (px - x) + (py - y) * (py - y));
      // The largest distance here is 3 * 3 + 3 * 3 = 18, far below the bound of 1000, so the exact
      // value is expected throughout.
      EXPECT_EQ(SpanPointDistanceSq(v[0], x, y, -1, 1000), want) << x << "," << y;
    }
  // The point 0, 10 is level with the box's top row and 10 columns left of it: 10 * 10 = 100,
  // which is over the bound of 50.
  SpanObject boxOnly(nullptr, nullptr, 10, 10, 5, 5, 25, 5, 0, 0, 0);
  EXPECT_EQ(SpanPointDistanceSq(&boxOnly, 0, 10, 0, 50), 100) << "beyond the bound: the box distance";
  int32_t cx, cy, fx, fy, far;
  EXPECT_EQ(SpanBoxEdgesFromPoint(boxOnly.box, 11, 11, &cx, &cy, &fx, &fy, &far), 0);
  // From 11, 11 the far corner of the box is 14, 14, and 3 * 3 + 3 * 3 gives 18.
  EXPECT_EQ((std::vector<int32_t>{fx, fy, far}), (std::vector<int32_t>{14, 14, 18})) << "the opposite corner";
}

TEST_F(Components, RunMeasuresOfASolidRectangle) {
  SpanVector v;
  Label(Art(std::vector<std::string>(5, std::string(10, '#'))), &v, 0);
  ASSERT_EQ(v.size(), 1u);
  uint32_t counts[16] = {};
  int32_t median, cut, above, longest;
  SpanRunLengthHistogram(v[0], counts, &median, &cut, &above, &longest);
  // The rectangle is five runs of 10 pixels, so the median and the longest run are both 10, and
  // all 50 pixels are in runs above the cut of 9.
  EXPECT_EQ((std::vector<int32_t>{cut, median, longest, above}), (std::vector<int32_t>{9, 10, 10, 50}));
  uint32_t capped[16] = {};
  EXPECT_EQ(SpanRunLengthHistogramCapped(v[0], capped, 16), 10);
  SpanVector bar;
  Label(Art(std::vector<std::string>(6, "###")), &bar, 0);
  uint32_t edges[8];
  SpanLineRunStats(bar[0], 2, edges, 8, 1);
  // Six equal rows give five steps from one row to the next, each with an unmoved left and right
  // end: 5 * 2 = 10.
  EXPECT_EQ(edges[0], 10u) << "two zero offsets a row after the first";
  EXPECT_EQ(edges[7], 0u) << "the top row is covered by the row below";
  EXPECT_EQ(edges[6], 1u);
  // The runs are 3 pixels long: enough for minCovered 2, which needs 3, but not for minCovered 3,
  // which needs 4.
  SpanLineRunStats(bar[0], 3, edges, 8, 1);
  EXPECT_EQ(edges[7], 1u) << "a row below shorter than minCovered + 1 covers nothing";
  SpanVector one;
  // A single run has no second one to pair with, so both measures are 0.
  Label(Art({"####"}), &one, 0);
  EXPECT_EQ(SpanRunPairStats(one[0], 1).run, 0);
  EXPECT_EQ(SpanRunPairStats(one[0], 1).gap, 0);
}

// Components in rows of text-like boxes along lines sheared by the angle.
SpanVector ShearedLines(int n, double degrees) {
  SpanVector v;
  const double t = std::tan(degrees * 3.14159265358979323846 / 180);
  const int perLine = 25;
  for (int i = 0; i < n; ++i) {
    // 25 components to a line, 40 columns apart: component 30 is the sixth on the second line, at
    // x = 300.
    const int32_t x = 100 + 40 * (i % perLine), line = i / perLine;
    // Rows count downwards, so a positive angle raises the line towards the right. At 1.5 degrees,
    // x = 300 on the second line gives 280 - 7.86, cut to 272; this rounding is one reason the
    // estimate needs a tolerance.
    const auto y = static_cast<int32_t>(200 + 80 * line - x * t);
    SpanRef r;
    SpanObjectCreate(&r, nullptr, x, y, 20, 30, 600, 30, 0, 0, 0);
    v.Append(r);
  }
  return v;
}

TEST_F(Components, SkewIsFoundOnlyWhenReliable) {
  struct Case {
    const char* why;
    int n;
    double degrees;
    double want;  // NaN: the angle itself, within the tolerance
  } cases[] = {{"49 components give 0", 49, 1.5, 0},
               {"horizontal lines give 0", 200, 0, 0},
               {"1.5 degrees is found", 200, 1.5, NAN},
               {"a positive 3 degrees needs 150", 120, 3, 0},
               {"a negative 3 degrees is returned", 120, -3, NAN},
               {"beyond 7 degrees gives 0", 200, 9, 0}};
  for (const Case& c : cases) {
    const SpanVector v = ShearedLines(c.n, c.degrees);
    const double got = ComponentSkewEstimate(v);
    // NaN equals nothing, itself included, so it has to be tested with isnan. The refused cases
    // must return exactly 0, while found angles may be off by 0.1 degrees.
    if (std::isnan(c.want)) EXPECT_NEAR(got, c.degrees, 0.1) << c.why;
    else EXPECT_EQ(got, c.want) << c.why;
  }
  SpanList l;
  // The loop binds a member of the returned temporary, which keeps the whole vector alive until
  // the loop ends; after that the list's own references hold the components.
  for (const SpanRef& r : ShearedLines(60, -2).items) l.Append(r);
  int32_t top, bottom, offset;
  float tan;
  ComponentSkewApply(&l, -2, &top, &bottom, &tan, &offset);
  for (const SpanRef& r : l.items) EXPECT_GE(r->shift, 1) << "shifts are never below 1";
}

}  // namespace
}  // namespace tvk
