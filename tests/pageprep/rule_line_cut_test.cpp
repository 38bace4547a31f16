// The ruling-line test of recognition's fragments on an underline with
// descenders crossing it: one segment along the line, the strokes above and
// below it come back as new fragments (flagged as pieces) and no piece holds
// the line; without spans for the bridges the fragment is left whole; a
// line near the page's bottom is dropped without a segment, and a staircase
// is no line and is left alone.
#include <gtest/gtest.h>

#include <vector>

#include "pageprep/pageprep_services.h"
#include "pageprep/rule_segments.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"
#include "records/span_pool.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int kLeft = 200, kTop = 1000;

// A pool fragment of the ink painted by rectangles {left, top, right,
// bottom} (relative to kLeft, kTop), spans in row order.
Fragment* PoolFragment(int width, int height, const std::vector<std::vector<int>>& rects) {
  std::vector<std::vector<bool>> ink(height, std::vector<bool>(width, false));
  for (const auto& r : rects)
    for (int y = r[1]; y <= r[3]; ++y)
      for (int x = r[0]; x <= r[2]; ++x) ink[y][x] = true;
  Fragment* f = FragmentAlloc();
  if (!f) return nullptr;
  *f = Fragment{};
  f->box = Box{32767, -32768, 32767, -32768};
  RowSpan* previous = nullptr;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!ink[y][x] || (x > 0 && ink[y][x - 1])) continue;
      int last = x;
      while (last + 1 < width && ink[y][last + 1]) ++last;
      RowSpan* s = RowSpanTake();
      if (!s) return nullptr;
      *s = RowSpan{reinterpret_cast<uintptr_t>(previous), static_cast<int16_t>(y + kTop),
                   static_cast<int16_t>(x + kLeft), static_cast<int16_t>(last + kLeft)};
      if (previous) previous->link ^= reinterpret_cast<uintptr_t>(s);
      if (!f->firstSpan) f->firstSpan = s;
      f->lastSpan = previous = s;
      f->pixelCount += static_cast<uint32_t>(last - x + 1);
      f->box.top = std::min<int16_t>(f->box.top, s->row),
      f->box.bottom = std::max<int16_t>(f->box.bottom, s->row);
      f->box.left = std::min(f->box.left, s->first), f->box.right = std::max(f->box.right, s->last);
    }
  return f;
}

class RuleLineCut : public testbench::OpenPageTest {
 protected:
  void SetUp() override {
    OpenPageTest::SetUp();
    if (HasFatalFailure()) return;
    PrepPageImage page{};
    page.width = 2550, page.rows = rows_, page.xResolution = page.yResolution = 300;
    PagePrepPageStart(page);
    FragSetResolution(300, 300);
    LineSegSetLimits(300, 300);
    RulesSetThresholds();
    if (RowSpanFreeCount() == 0) {
      ASSERT_NE(SpanPoolAlloc(), nullptr);
    }
  }
  void TearDown() override {
    RuleSegmentsFree();
    SpanPoolFree();
    OpenPageTest::TearDown();
  }
  int rows_ = 3300;
};

// An underline 400 wide, 3 rows, with five descenders 5 wide from row 0 to
// row 30 crossing it at rows 10 to 12.
std::vector<std::vector<int>> Underline() {
  std::vector<std::vector<int>> rects{{0, 10, 399, 12}};
  for (int x = 20; x < 400; x += 80) rects.push_back({x, 0, x + 4, 30});
  return rects;
}

TEST_F(RuleLineCut, DescendersCrossingAnUnderlineComeBackAsPieces) {
  Fragment* f = PoolFragment(400, 31, Underline());
  ASSERT_NE(f, nullptr);
  Fragment* pieces = nullptr;
  ASSERT_EQ(RuleLineTest(f, 0, &pieces), 1);
  ASSERT_EQ(RuleSegmentCountH(), 1);
  const RuleSegment* s = RuleSegmentFirstH();
  // The insert bounds the thickness by the rows its ends span: one.
  EXPECT_EQ((std::vector<int>{s->x1, s->x2, s->y1, s->y2, s->thickness}),
            (std::vector<int>{kLeft, kLeft + 399, kTop + 11, kTop + 11, 1}));
  int count = 0;
  for (Fragment* p = pieces; p; p = p->next, ++count) {
    EXPECT_TRUE(p->status & 0x80);
    EXPECT_LE(p->box.right - p->box.left, 6) << "a descender stroke, not the line";
    EXPECT_GE(p->box.bottom - p->box.top, 3);
  }
  EXPECT_EQ(count, 5) << "each crossing stroke is bridged over the line into one piece";
  FragmentChainFree(pieces);
}

TEST_F(RuleLineCut, WithoutSpansForTheBridgesTheFragmentStaysWhole) {
  Fragment* f = PoolFragment(400, 31, Underline());
  ASSERT_NE(f, nullptr);
  const uint32_t pixels = f->pixelCount;
  // Every free span taken, the pool grown to its limit and taken again.
  std::vector<RowSpan*> taken;
  do {
    while (RowSpan* s = RowSpanTake()) taken.push_back(s);
  } while (SpanPoolGrow());
  Fragment* pieces = nullptr;
  EXPECT_EQ(RuleLineTest(f, 0, &pieces), 0);
  EXPECT_EQ(RuleSegmentCountH(), 0);
  EXPECT_EQ(pieces, nullptr);
  EXPECT_EQ(f->pixelCount, pixels);
  int spanPixels = 0;
  for (RowSpan *s = f->firstSpan, *previous = nullptr; s;) {
    spanPixels += s->last - s->first + 1;
    if (s == f->lastSpan) break;
    RowSpan* next = RowSpanStep(s, previous);
    previous = s, s = next;
  }
  EXPECT_EQ(spanPixels, static_cast<int>(pixels)) << "the fragment keeps its spans";
  for (RowSpan* s : taken) RowSpanRelease(s);
  EXPECT_EQ(RuleLineTest(f, 0, &pieces), 1) << "with spans back, the line is cut";
  EXPECT_EQ(RuleSegmentCountH(), 1);
  FragmentChainFree(pieces);
}

TEST_F(RuleLineCut, NearThePageBottomTheLineIsDroppedWithoutSegment) {
  rows_ = kTop + 40;
  SetUp();
  Fragment* f = PoolFragment(400, 31, Underline());
  Fragment* pieces = nullptr;
  EXPECT_EQ(RuleLineTest(f, 0, &pieces), 1);
  EXPECT_EQ(RuleSegmentCountH(), 0);
  EXPECT_EQ(pieces, nullptr);
}

TEST_F(RuleLineCut, AStaircaseSteeperThanARuleIsNoLine) {
  std::vector<std::vector<int>> stairs;
  for (int i = 0; i < 8; ++i) stairs.push_back({i * 50, i * 12, i * 50 + 49, i * 12 + 2});
  Fragment* f = PoolFragment(400, 96, stairs);
  Fragment* pieces = nullptr;
  EXPECT_EQ(RuleLineTest(f, 0, &pieces), 0);
  EXPECT_EQ(RuleSegmentCountH(), 0);
  FragmentFree(f);
}

}  // namespace
}  // namespace tvk
