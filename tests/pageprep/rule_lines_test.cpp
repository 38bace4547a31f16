// Ruling-line boxes, segment joins and the straight-line fit of the line
// test, on small hand-made cases and a naive least-squares reference.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "gtest/gtest.h"
#include "pageprep/rule_boxes.h"
#include "pageprep/rule_fit.h"
#include "pageprep/rule_line_judge.h"
#include "pageprep/rule_segments.h"
#include "records/fragments.h"
#include "tvk/row_span.h"

namespace tvk {
namespace {

// The fixture sets up engine memory once for the suite, then gives each test 300-dpi thresholds
// and frees the segment and box lists afterwards, since both live outside the test object. The
// tests climb through the layers of rule finding: box arrays, the joining segment list, the line
// fit and its acceptance on hand-made row extremes, and at last painted ink that is judged, turned
// into a segment and reduced to a band.
class RuleLines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The defaults must be in place first, because both arguments of MemInit are read back from
    // the parameters.
    InitParamsDefaults();
    ASSERT_EQ(MemInit(InitParamGet(kInitBudget), InitParamGet(kInitReserve)), 0);
  }
  void SetUp() override {
    FragSetResolution(300, 300);
    RulesSetThresholds();  // tolerances 7, 7
  }
  void TearDown() override {
    RuleSegmentsFree();
    RuleBoxesFree();
  }
};

// Builds a segment, inserts it and returns it. Insertion may join it to another piece, so the
// tests below ignore the pointer and read the result from the list. Coordinates must fit in 16
// bits.
RuleSegment* Horizontal(int x1, int y1, int x2, int y2, int thickness, uint16_t flags = 0) {
  RuleSegment* s = RuleSegmentNew();
  *s = RuleSegment{nullptr,
                   static_cast<int16_t>(x1),
                   static_cast<int16_t>(y1),
                   static_cast<int16_t>(x2),
                   static_cast<int16_t>(y2),
                   static_cast<int16_t>(thickness),
                   0,
                   flags,
                   0,
                   0};
  RuleSegmentInsert(s);
  return s;
}

TEST_F(RuleLines, BoxArraysFillTurnAndRefuseBeyondCapacity) {
  // A zero-sized array is a valid request: it succeeds, leaves no first box and makes the next add
  // return -1.
  EXPECT_EQ(RuleBoxesAllocH(0), 0);
  EXPECT_EQ(RuleBoxFirstH(), nullptr);
  EXPECT_EQ(RuleBoxAddH(1, 2, 3, 1), -1);
  ASSERT_EQ(RuleBoxesAllocH(2), 0);
  ASSERT_EQ(RuleBoxesAllocV(1), 0);
  // The boxes are chained in array order as soon as they are allocated, before any is filled, and
  // the last link is null.
  EXPECT_EQ(RuleBoxFirstH()->link, RuleBoxFirstH() + 1);
  EXPECT_EQ(RuleBoxFirstH()[1].link, nullptr);
  EXPECT_EQ(RuleBoxAddH(10, 20, 5, 2), 0);
  EXPECT_EQ(RuleBoxAddH(30, 40, 6, 2), 0);
  EXPECT_EQ(RuleBoxAddH(50, 60, 7, 2), -1);
  EXPECT_EQ(RuleBoxFilledH(), 2);
  EXPECT_EQ(RuleBoxAddV(0, 49, 70, 3), 0);
  // On a 100 x 50 page a point (x, y) moves to (99 - x, 49 - y). The first box, columns 10..20 at
  // row 5, becomes columns 79..89 at row 44; its ends swap so that x0 stays the smaller.
  RuleBoxesRotate180(100, 50);
  const RuleBox& h = *RuleBoxFirstH();
  EXPECT_EQ((std::vector<int>{h.x0, h.y0, h.x1, h.y1}), (std::vector<int>{79, 44, 89, 44}));
  const RuleBox& v = *RuleBoxFirstV();
  EXPECT_EQ((std::vector<int>{v.x0, v.y0, v.x1, v.y1}), (std::vector<int>{29, 0, 29, 49}));
}

TEST_F(RuleLines, VerticalRulesCrossingABandAreSortedByCentre) {
  ASSERT_EQ(RuleBoxesAllocV(3), 0);
  RuleBoxAddV(0, 100, 300, 2);
  RuleBoxAddV(0, 100, 40, 2);
  RuleBoxAddV(60, 100, 200, 2);  // starts below the band's middle row
  // The 7 is a leftover that the expected list lacks, so the call has to replace the contents, not
  // append. The rule at 300 is added before the one at 40 to make the sorting visible.
  std::vector<int> xs{7};
  RuleVerticalXsInBand(xs, 20, 40);
  EXPECT_EQ(xs, (std::vector<int>{40, 300}));
}

TEST_F(RuleLines, CrossingSegmentsMarkTheFirstBoxTheyOverlap) {
  struct Case {
    const char* name;
    int x1, x2, row;
    bool marked;
  };
  // Box at row 100, thickness 3, columns 100..300; 300 dpi adds 18 rows.
  const Case cases[] = {
      {"just above, overlapping", 250, 400, 80, true},
      {"too far above", 250, 400, 76, false},
      {"touching only at the end", 300, 400, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RuleBoxesAllocH(2), 0);
    RuleBoxAddH(100, 300, 100, 3);
    // A near twin one row lower, which has to stay unmarked even when the first box is marked.
    RuleBoxAddH(100, 300, 101, 3);
    Horizontal(c.x1, c.row, c.x2, c.row, 2, kRuleCrossing);
    RuleBoxesMarkCrossed(300);
    EXPECT_EQ((RuleBoxFirstH()[0].flags & kRuleBoxCrossed) != 0, c.marked);
    EXPECT_EQ(RuleBoxFirstH()[1].flags & kRuleBoxCrossed, 0);
    // Without this, the segment of the first case would still be listed and could mark the box of
    // the next.
    RuleSegmentsFree();
  }
}

// The cases bracket the limits: a gap of 10 columns joins and one of 60 does not; strokes 7 rows
// apart join and those 20 apart do not. A joined segment takes each end from the piece that
// reaches furthest, so rows 50 and 57 give a segment running from row 50 to row 57.
TEST_F(RuleLines, InsertJoinsContinuingAndParallelPieces) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> pieces;  // x1, y1, x2, y2, thickness
    std::vector<int> joined;               // x1, y1, x2, y2 of the one segment, or empty
  };
  const Case cases[] = {
      {"second piece starts where the first ends",
       {{100, 50, 200, 50, 3}, {210, 51, 400, 51, 3}},
       {100, 50, 400, 51}},
      {"first piece inserted after the second",
       {{210, 51, 400, 51, 3}, {100, 50, 200, 50, 3}},
       {100, 50, 400, 51}},
      {"a short piece at the start of a long one keeps the long extent",
       {{100, 50, 900, 50, 3}, {100, 50, 150, 50, 3}},
       {100, 50, 900, 50}},
      {"parallel overlapping strokes closer than the tolerance",
       {{100, 50, 400, 50, 3}, {300, 57, 700, 57, 3}},
       {100, 50, 700, 57}},
      {"parallel strokes far apart stay two", {{100, 50, 400, 50, 3}, {100, 70, 400, 70, 3}}, {}},
      {"pieces far apart along the row stay two", {{100, 50, 200, 50, 3}, {260, 50, 400, 50, 3}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& p : c.pieces) Horizontal(p[0], p[1], p[2], p[3], p[4]);
    if (c.joined.empty()) {
      EXPECT_EQ(RuleSegmentCountH(), 2);
    } else {
      // Fatal on failure, because the lines below dereference the first segment.
      ASSERT_EQ(RuleSegmentCountH(), 1);
      const RuleSegment& s = *RuleSegmentFirstH();
      EXPECT_EQ((std::vector<int>{s.x1, s.y1, s.x2, s.y2}), c.joined);
      EXPECT_EQ(s.next, nullptr);
    }
    // The cases reuse the same rows and columns, so pieces left in the list would join those of
    // the next case.
    RuleSegmentsFree();
  }
}

// With gap 0 the width is one stroke, 3. A gap of 4 means two strokes, 2 * 3 + 4 = 10, and the
// triple flag means three strokes and two gaps, 3 * 3 + 2 * 4 = 17.
TEST_F(RuleLines, WidthCountsEveryStrokeAndGap) {
  RuleSegment s{};
  s.thickness = 3;
  EXPECT_EQ(RuleSegmentWidth(s), 3);
  s.gap = 4;
  EXPECT_EQ(RuleSegmentWidth(s), 10);
  s.flags = kRuleTriple;
  EXPECT_EQ(RuleSegmentWidth(s), 17);
}

// Gives one pair of extremes per column. Thickness is the difference of the two rows, not their
// count: row0 100, slope 0.25 and thickness 2 give rows 103 and 105 at p = 10, as lround takes
// 102.5 away from zero.
std::vector<RuleExtreme> Line(int n, double row0, double slope, int thickness) {
  std::vector<RuleExtreme> e(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p) {
    const int top = static_cast<int>(std::lround(row0 + slope * p));
    e[static_cast<size_t>(p)] = {static_cast<int16_t>(top), static_cast<int16_t>(top + thickness)};
  }
  return e;
}

TEST_F(RuleLines, FitFollowsANaiveLeastSquaresLine) {
  for (double slope : {0.0, 0.05, -0.1, 0.15}) {
    SCOPED_TRACE(slope);
    const int n = 400;
    const auto e = Line(n, 500, slope, 2);
    // The 480 must not shift the result, since the intercept is compared in the samples' own rows.
    // With slope -0.1 the samples also fall below 480.
    const RuleFit fit = RuleSpanFit(e.data(), 0, n, 480);
    // Reference: double-precision least squares over the same samples.
    double sp = 0, spp = 0, se = 0, sep = 0, count = 0;
    // Skips a sixteenth at both ends and steps by 10 for n = 400, so the samples are p = 25, 35,
    // ..., 365, 35 in all.
    for (int p = n / 16; p < n - n / 16; p += (n + 20) / 40) {
      sp += p, spp += double(p) * p, se += e[p].largest, sep += double(e[p].largest) * p, ++count;
    }
    const double b = (count * sep - sp * se) / (count * spp - sp * sp);
    // Fitted slopes are in units of 1/256, so 0.15 is about 38.
    EXPECT_NEAR(fit.slope, b * 256, 1.5);
    // The intercept of the fitted (whole 1/256) slope.
    EXPECT_NEAR(fit.intercept, (se - fit.slope / 256.0 * sp) / count, 1.0);
  }
  // An empty span yields slope 256, that is 1.0, well beyond the 49/256 at which lines are
  // refused.
  EXPECT_EQ(RuleSpanFit(nullptr, 0, 0, 0).slope, 256);
}

TEST_F(RuleLines, AcceptTakesStraightThinLinesOnly) {
  const int n = 400;
  struct Case {
    const char* name;
    std::vector<RuleExtreme> extremes;
    int thickness;  // 0: rejected
  };
  // A slope of 0.25 is 64/256, over the limit of 49/256.
  std::vector<RuleExtreme> steep = Line(n, 100, 0.25, 2);
  // 140 of the 400 positions get thicker, yet the expected thickness stays 2: the thin majority
  // decides.
  std::vector<RuleExtreme> thick = Line(n, 100, 0, 2);
  // A letter row resting on the line: a third of the positions much thicker.
  for (int p = 100; p < 240; ++p) thick[static_cast<size_t>(p)].smallest -= 30;
  std::vector<RuleExtreme> gappy = Line(n, 100, 0, 2);
  for (int p = 0; p < n; p += 2) gappy[static_cast<size_t>(p)] = {kRuleNoInk, 0};
  std::vector<RuleExtreme> descenders = Line(n, 100, 0.02, 3);
  for (int p = 50; p < 70; ++p) descenders[static_cast<size_t>(p)].smallest -= 20;
  const Case cases[] = {
      {"flat line", Line(n, 100, 0, 2), 2},   {"gently sloping line with a few descenders", descenders, 3},
      {"sloping more than 49/256", steep, 0}, {"thick over a third of its length", thick, 2},
      {"half its positions empty", gappy, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RuleFit fit = RuleSpanFit(c.extremes.data(), 0, n, 0);
    EXPECT_EQ(RuleFitAccept(fit, c.extremes.data(), n, 0, 7), c.thickness);
  }
}

// A fragment of the ink of a grid painted with rectangles, its spans in row
// order and linked as the span pool links them.
struct InkFragment {
  // Owns the spans. Their links and the fragment hold addresses inside this vector, so it must not
  // grow after construction, and a copied InkFragment would still point into the original.
  std::vector<RowSpan> spans;
  Fragment fragment{};

  InkFragment(int width, int height, const std::vector<std::vector<int>>& rects) {
    std::vector<std::vector<bool>> ink(height, std::vector<bool>(width, false));
    for (const auto& r : rects)  // left, top, right, bottom
      for (int y = r[1]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[2]; ++x) ink[y][x] = true;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // A span starts only at a black pixel whose left neighbour is white or off the grid.
        if (!ink[y][x] || (x > 0 && ink[y][x - 1])) continue;
        int last = x;
        while (last + 1 < width && ink[y][last + 1]) ++last;
        // The offsets keep page coordinates apart from grid ones: row 10 becomes 1010 and columns
        // 0..399 become 200..599.
        spans.push_back(RowSpan{0, static_cast<int16_t>(y + 1000), static_cast<int16_t>(x + 200),
                                static_cast<int16_t>(last + 200)});
      }
    // Linking waits until all spans are pushed, because growth of the vector would change their
    // addresses.
    for (size_t i = 0; i < spans.size(); ++i) {
      const uintptr_t prev = i ? reinterpret_cast<uintptr_t>(&spans[i - 1]) : 0;
      const uintptr_t next = i + 1 < spans.size() ? reinterpret_cast<uintptr_t>(&spans[i + 1]) : 0;
      // Each link is the XOR of both neighbours' addresses, with 0 beyond the ends, so a walk from
      // either end recovers the next span from the link and the one it came from.
      spans[i].link = prev ^ next;
    }
    Box box{32767, -32768, 32767, -32768};
    for (const RowSpan& s : spans) {
      box.top = std::min(box.top, s.row), box.bottom = std::max(box.bottom, s.row);
      box.left = std::min(box.left, s.first), box.right = std::max(box.right, s.last);
    }
    fragment.box = box;
    // The rectangles must paint at least one pixel, since front and back need a non-empty vector.
    fragment.firstSpan = &spans.front();
    fragment.lastSpan = &spans.back();
  }
};

TEST_F(RuleLines, JudgementTakesUnderlinesWithInkOnThemAndRefusesOtherShapes) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<std::vector<int>> rects;
    int thickness;  // 0: not a line
  };
  std::vector<std::vector<int>> stems{{0, 30, 399, 32}}, descenders{{0, 10, 399, 12}};
  for (int x = 20; x < 400; x += 80) stems.push_back({x, 0, x + 5, 29});
  for (int x = 20; x < 400; x += 80) descenders.push_back({x, 0, x + 4, 30});
  std::vector<std::vector<int>> stairs;
  // Each step falls 12 rows in 50 columns, a slope of 0.24 or about 61/256, steeper than the
  // limit.
  for (int i = 0; i < 8; ++i) stairs.push_back({i * 50, i * 12, i * 50 + 49, i * 12 + 2});
  const Case cases[] = {
      {"a bare underline", 400, 3, {{0, 0, 399, 2}}, 2},
      {"letters resting on the line", 400, 33, stems, 2},
      {"descenders crossing the line", 400, 31, descenders, 2},
      {"a staircase steeper than a rule", 400, 96, stairs, 0},
      {"two short bars with a long gap", 400, 3, {{0, 0, 99, 2}, {300, 0, 399, 2}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkFragment ink(c.width, c.height, c.rects);
    const RuleJudgement j = RuleLineJudge(ink.fragment, 0, RuleToleranceY(), RuleJudgeLimits{8, 40});
    EXPECT_EQ(j.thickness, c.thickness);
    // The origin is the fragment's left column, and it is expected even when the shape is refused.
    EXPECT_EQ(j.origin, 200);
  }
}

// Descenders crossing an underline: the segment runs the line's length at
// its middle row, and the band under every descender is the line's own.
TEST_F(RuleLines, SegmentAndBandFollowTheLineUnderDescenders) {
  std::vector<std::vector<int>> rects{{0, 10, 399, 12}};
  for (int x = 20; x < 400; x += 80) rects.push_back({x, 0, x + 4, 30});
  InkFragment ink(400, 31, rects);
  ink.fragment.status = 1;
  ink.fragment.zoneId = 5;
  const RuleJudgement j = RuleLineJudge(ink.fragment, 0, RuleToleranceY(), RuleJudgeLimits{8, 40});
  ASSERT_EQ(j.thickness, 2);
  RuleSegment* s = RuleSegmentFromJudgement(ink.fragment, 0, j);
  ASSERT_NE(s, nullptr);
  // The ends are 200 and 200 + 399, and row 1011 is the middle of 1010..1012, although the
  // descenders stretch the fragment over rows 1000..1030.
  EXPECT_EQ((std::vector<int>{s->x1, s->y1, s->x2, s->y2, s->thickness, s->flags, s->zoneId}),
            (std::vector<int>{200, 1011, 599, 1011, 2, 1, 5}));
  RuleSegmentInsert(s);
  const std::vector<RuleExtreme> band = RuleBandRanges(j);
  // One entry per column from 200 to 599; fatal, so that the loop below cannot pass on an empty
  // band.
  ASSERT_EQ(band.size(), 400u);
  for (const RuleExtreme& b : band)
    EXPECT_EQ((std::vector<int>{b.smallest, b.largest}), (std::vector<int>{1010, 1012}));
  // Near the page's bottom edge the line is not kept.
  EXPECT_FALSE(RuleNearPageEdge(ink.fragment, 0, 2550, 3300, 300));
  // Only the page height differs from the call above: row 1011 lies 89 rows from the bottom of a
  // page of 1100, under a third of an inch at 300 dpi.
  EXPECT_TRUE(RuleNearPageEdge(ink.fragment, 0, 2550, 1100, 300));
}

}  // namespace
}  // namespace tvk
