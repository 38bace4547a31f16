// The rule masks of the pipeline on a 300-dpi page, counted against the
// drawn rules scaled to the masks' level: a long rule of either direction is
// covered, taken out of the finest page copy and kept as a ruling box of
// its place and thickness; letter-sized strokes give
// no rule; lines of strokes boxed in touching frames keep the frames' sides
// and hardly any column of strokes as vertical rules, and such a page is
// not taken for a turned one; the page pixels of the vertical rules of a
// frame join the rule-junction region's rectangles.
#include <gtest/gtest.h>

#include <vector>

#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/page_pipeline.h"
#include "pageprep/prep_flags.h"
#include "pageprep/rule_boxes.h"
#include "tests/pageprep/padded_page.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int32_t kWidth = 2400, kRows = 2400;
constexpr int32_t kCell = 8;  // page pixels per level-1 cell at 300 dpi
struct Box {
  int32_t left, top, right, bottom;  // exclusive right and bottom
};

struct TestPage : testbench::PaddedPage {
  TestPage() : PaddedPage(kWidth, kRows) {}
  void Fill(const Box& b) {
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) Set(x, y);
  }
  // One line of letter-sized strokes (3 px wide, 25 high) from row top,
  // their columns shifted from line to line as letters are.
  void StrokeLine(int32_t left, int32_t right, int32_t top) {
    for (int32_t x = left + (top * 7) % 13; x + 3 < right; x += 12 + (x / 12 + top) % 5)
      Fill({x, top, x + 3, top + 25});
  }
};

struct Masks {
  std::vector<std::vector<uint8_t>> h, v, copy0;
  int32_t copyScale = 4;
};

std::vector<std::vector<uint8_t>> Bits(const RastImage* r) {
  std::vector<std::vector<uint8_t>> b(r->height, std::vector<uint8_t>(r->width));
  for (int32_t y = 0; y < r->height; ++y)
    for (int32_t x = 0; x < r->width; ++x) b[y][x] = static_cast<uint8_t>(RastGetImagePixel(r, x, y));
  return b;
}

void Capture(int stage, void* argument) {
  if (stage != 1) return;
  auto* m = static_cast<Masks*>(argument);
  ASSERT_NE(PrepWorkGet(kMaskHRule), nullptr);
  m->h = Bits(PrepWorkGet(kMaskHRule));
  m->v = Bits(PrepWorkGet(kMaskVRule));
  m->copy0 = Bits(PrepWorkGet(kWorkCopyL0));
}

Masks Prepare(TestPage& page) {
  Masks m;
  PagePrepObserverSet(Capture, &m);
  EXPECT_EQ(PagePrepRun(page.Image(), kPrepPreprocessWord, kPrepModeFull), 0);
  PagePrepObserverSet(nullptr, nullptr);
  return m;
}

// Cells of a mask (scale page pixels a cell) that meet b, and those black.
struct Tally {
  int64_t in = 0, black = 0;
};
Tally Count(const std::vector<std::vector<uint8_t>>& mask, const Box& b, int32_t scale) {
  Tally t;
  for (size_t y = 0; y < mask.size(); ++y)
    for (size_t x = 0; x < mask[y].size(); ++x) {
      const int32_t px = static_cast<int32_t>(x) * scale, py = static_cast<int32_t>(y) * scale;
      if (px + scale <= b.left || px >= b.right || py + scale <= b.top || py >= b.bottom) continue;
      ++t.in;
      t.black += mask[y][x];
    }
  return t;
}
int64_t Total(const std::vector<std::vector<uint8_t>>& mask) {
  int64_t n = 0;
  for (const auto& row : mask)
    for (uint8_t v : row) n += v;
  return n;
}
// b grown by one cell on every side.
Box Around(const Box& b) { return {b.left - kCell, b.top - kCell, b.right + kCell, b.bottom + kCell}; }

using RuleMasks = testbench::StartedEngineTest;

TEST_F(RuleMasks, LongRulesAreFoundAndTakenOutOfThePageCopy) {
  const Box hRule{200, 1604, 2000, 1608}, vRule{2200, 300, 2204, 1500};
  TestPage page;
  for (int32_t top = 300; top < 1400; top += 50) page.StrokeLine(200, 1800, top);
  page.Fill(hRule);
  page.Fill(vRule);
  const Masks m = Prepare(page);
  const Box hCore{hRule.left + 16, hRule.top, hRule.right - 16, hRule.bottom},
      vCore{vRule.left, vRule.top + 16, vRule.right, vRule.bottom - 16};
  const Tally h = Count(m.h, hCore, kCell), v = Count(m.v, vCore, kCell);
  ASSERT_GT(h.in, 0);
  ASSERT_GT(v.in, 0);
  EXPECT_EQ(h.black, h.in) << "the horizontal rule is covered";
  EXPECT_EQ(v.black, v.in) << "the vertical rule is covered";
  EXPECT_EQ(Count(m.h, Around(hRule), kCell).black, Total(m.h)) << "nothing else is a horizontal rule";
  EXPECT_EQ(Count(m.v, Around(vRule), kCell).black, Total(m.v)) << "nothing else is a vertical rule";
  EXPECT_EQ(Count(m.copy0, hCore, 4).black + Count(m.copy0, vCore, 4).black, 0)
      << "the rules left the finest page copy";
  EXPECT_GT(Count(m.copy0, {200, 300, 1800, 1400}, 4).black, 0) << "the strokes stay";

  // One ruling box each, measured on the page: its row or column within a
  // pixel of the rule's middle, its thickness the rule's, its ends within a
  // mask cell of the rule's.
  ASSERT_EQ(RuleBoxFilledH(), 1);
  ASSERT_EQ(RuleBoxFilledV(), 1);
  const RuleBox* h0 = RuleBoxFirstH();
  const RuleBox* v0 = RuleBoxFirstV();
  EXPECT_NEAR(h0->y0, (hRule.top + hRule.bottom - 1) / 2, 1);
  EXPECT_EQ(h0->thickness, hRule.bottom - hRule.top);
  EXPECT_NEAR(h0->x0, hRule.left, kCell);
  EXPECT_NEAR(h0->x1, hRule.right - 1, kCell);
  EXPECT_NEAR(v0->x0, (vRule.left + vRule.right - 1) / 2, 1);
  EXPECT_EQ(v0->thickness, vRule.right - vRule.left);
  EXPECT_NEAR(v0->y0, vRule.top, kCell);
  EXPECT_NEAR(v0->y1, vRule.bottom - 1, kCell);
}

TEST_F(RuleMasks, StrokesAloneGiveNoRules) {
  TestPage page;
  for (int32_t top = 300; top < 2100; top += 50) page.StrokeLine(200, 2200, top);
  const Masks m = Prepare(page);
  EXPECT_EQ(Total(m.h) + Total(m.v), 0);
  EXPECT_EQ(RuleBoxFilledH() + RuleBoxFilledV(), 0);
}

// Lines of strokes, each in a frame 3 px thick that touches the frames above
// and below; the strokes reach within a few pixels of both of its rules.
TestPage BoxedLines(Box* frameSides) {
  TestPage page;
  const int32_t left = 200, right = 2000, pitch = 36;
  for (int32_t top = 300; top + pitch <= 2100; top += pitch) {
    page.Fill({left, top, right, top + 3});
    page.StrokeLine(left + 20, right - 20, top + 6);
  }
  page.Fill({left, 2100, right, 2103});
  page.Fill({left, 300, left + 3, 2103});
  page.Fill({right - 3, 300, right, 2103});
  *frameSides = {left, 300, right, 2103};
  return page;
}

TEST_F(RuleMasks, BoxedLinesKeepTheFrameSidesAsVerticalRules) {
  Box sides{};
  TestPage page = BoxedLines(&sides);
  const Masks m = Prepare(page);
  const Box inner{sides.left + 3 * kCell, sides.top, sides.right - 3 * kCell, sides.bottom};
  const Tally in = Count(m.v, inner, kCell);
  // Strokes that happen to stack in one column over many lines, with white
  // beside them, still pass; the columns of the lines at large do not.
  EXPECT_LT(100 * in.black, 2 * in.in) << "the columns of strokes are no vertical rules";
  EXPECT_GT(Count(m.v, {sides.left - kCell, sides.top, sides.left + kCell, sides.bottom}, kCell).black, 0)
      << "the left side is a vertical rule";
}

TEST_F(RuleMasks, BoxedLinesAreNotTakenForATurnedPage) {
  Box sides{};
  TestPage page = BoxedLines(&sides);
  StateVarSet(kStateOrientation, 0);
  EXPECT_EQ(PagePrepRun(page.Image(), 0, kPrepModeOrientOnly), 0);
  EXPECT_EQ(StateVarGet(kStateOrientation), 1) << "upright";
}

TEST_F(RuleMasks, AFramesSidesJoinTheRuleJunctionRectangles) {
  const Box top{300, 400, 2100, 404}, bottom{300, 1800, 2100, 1804}, left{300, 400, 304, 1804},
      right{2096, 400, 2100, 1804};
  TestPage page;
  for (const Box& b : {top, bottom, left, right}) page.Fill(b);
  for (int32_t row = 500; row < 1700; row += 50) page.StrokeLine(400, 2000, row);
  Prepare(page);
  PointList outline{};
  ASSERT_GT(RegionPropsGet(2501, 0, nullptr, &outline), 0) << "the rules meet: the region exists";
  const auto covered = [&](int32_t x, int32_t y) {
    for (int32_t i = 0; i + 1 < outline.count; i += 2)
      if (x >= outline.points[i].x && x <= outline.points[i + 1].x && y >= outline.points[i].y &&
          y <= outline.points[i + 1].y)
        return true;
    return false;
  };
  for (const Box& side : {left, right}) {
    int64_t in = 0, all = 0;
    for (int32_t y = side.top; y < side.bottom; ++y)
      for (int32_t x = side.left; x < side.right; ++x) ++all, in += covered(x, y);
    EXPECT_EQ(in, all) << "every pixel of the side at " << side.left;
  }
  int64_t strokes = 0;
  for (int32_t y = 500; y < 1700; ++y)
    for (int32_t x = 400; x < 2000; ++x) strokes += page.Get(x, y) && covered(x, y);
  EXPECT_EQ(strokes, 0) << "no stroke of the text is a rule";
}

}  // namespace
}  // namespace tvk
