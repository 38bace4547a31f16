// The gap finder's interval and profile helpers, the block statistics of
// lines with known component heights, the marks kept valid when a
// component leaves a line, tight lines cut alike wherever they stand, and
// a descender resting on an ascender below cut where the two glyphs meet.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "blocks/gap_finder.h"
#include "tests/blocks/page_fixture.h"
#include "tools/blocks/block_run.h"
#include "tools/pagegen/page_renderer.h"

namespace tvk {
namespace {

// Both ends of an interval count, and the share is taken of the second one. Rows 0 to 5 lie wholly
// inside 0 to 9 but cover only 6 of its 10 rows, so the answer is false; -5 to 20 covers all 10
// and passes, though most of its own rows lie outside.
TEST(GapFinderHelpers, OverlapSeventyPercentIsInclusive) {
  struct Case {
    const char* why;
    int32_t lo1, hi1, lo2, hi2;
    bool want;
  } cases[] = {{"7 of 10 rows", 0, 6, 0, 9, true}, {"6 of 10 rows", 0, 5, 0, 9, false},
               {"apart below", 0, 5, 6, 9, false}, {"apart above", 10, 12, 0, 9, false},
               {"covering", -5, 20, 0, 9, true},   {"7 of 10 from below", 3, 30, 0, 9, true}};
  for (const Case& c : cases) EXPECT_EQ(Overlap70(c.lo1, c.hi1, c.lo2, c.hi2), c.want) << c.why;
  EXPECT_EQ(OverlapLength(0, 9, 5, 20), 5);
  // Intervals that meet without a common row give 0, not a negative length.
  EXPECT_EQ(OverlapLength(0, 4, 5, 20), 0);
}

TEST(GapFinderHelpers, ValleysAndSlopes) {
  //                   0  1  2  3  4  5  6  7  8  9
  const int32_t p[] = {9, 1, 5, 5, 2, 2, 8, 8, 0, 0};
  // The walk goes down from index 6. Indexes 5 and 4 both hold 2, so 5 is kept; the lower value 1
  // at index 1 is not reached.
  EXPECT_EQ(ValleyBack(p, 0, 5, 6, 4), 5) << "a tie keeps the index nearer to from, then the walk stops";
  // Only the third argument differs, 0 instead of 5. The window now spans the whole way, so the
  // walk passes the 5s at 3 and 2 and finds the 1.
  EXPECT_EQ(ValleyBack(p, 0, 0, 6, 4), 1) << "inside the window the walk never stops early";
  EXPECT_EQ(ValleyForward(p, 10, 6, 6, 4), 8);
  EXPECT_EQ(SlopeBack(p, 0, 6, 3), 4) << "a tie moves further; the rise to 5 stops it";
  // From 6 the walk crosses the equal 8s, drops to 0 and follows that tie to 9, the last index
  // before the end of 10.
  EXPECT_EQ(SlopeForward(p, 10, 6, 3), 9);
  // The range starts at 1 and so leaves out the 9 at index 0. The maximum is then 8, at 6 and 7,
  // and the two functions differ in which of these they return.
  EXPECT_EQ(ProfileArgMaxFirst(p, 1, 9), 6);
  EXPECT_EQ(ProfileArgMaxLast(p, 1, 9), 7);
}

TEST(GapFinderHelpers, ProfileRunTablesOverflowAtTwentyClosedRuns) {
  std::vector<int32_t> p(64, 0);
  // Ones at 0, 2 and so on up to 40 make 21 runs of length one, each closed by the zero after it.
  // The range end is inclusive: up to 40, the run at 38 is closed at 39 and overflows the table;
  // up to 38, it is still open and fits.
  for (int i = 0; i < 21; ++i) p[static_cast<size_t>(2 * i)] = 1;
  ProfileRunTable t;
  ProfileRunsSplit(&t, p.data(), 0, 40);
  EXPECT_EQ(t.count, -1) << "a 20th run closed before the end overflows";
  EXPECT_EQ(ProfileRunsFirstAbove(t, 0.125), -1);
  ProfileRunsSplit(&t, p.data(), 0, 38);
  EXPECT_EQ(t.count, 20) << "a 20th run still open at the end is stored";
  p.assign(8, 0);
  // The runs 1 to 2 and 5 sum to 2 and 10. The first passes a share of 0.125 but not 0.5, so the
  // search for the first run moves on to index 1.
  p[1] = 1, p[2] = 1, p[5] = 10;
  ProfileRunsSplit(&t, p.data(), 0, 7);
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(ProfileRunsFirstAbove(t, 0.125), 0);
  EXPECT_EQ(ProfileRunsFirstAbove(t, 0.5), 1);
  EXPECT_EQ(ProfileRunsLastAbove(t, 0.125), 1);
}

class BlockMeasures : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.Started()); }
  // A block of components of the given heights standing on row 100.
  Block* Line(const std::vector<int32_t>& heights) {
    Block* b = BlockCreate(0, 0);
    int32_t x = 0;
    for (int32_t h : heights) {
      SpanRef r;
      // The top is 101 - h so that the last row is 100 for any height: h = 30 covers rows 71 to
      // 100. Lefts are 20 apart and widths 10, leaving gaps of 10.
      SpanObjectCreate(&r, nullptr, x, 101 - h, 10, h, static_cast<uint32_t>(10 * h),
                       static_cast<uint32_t>(h), 0, 0, 0);
      b->components.Append(r);
      x += 20;
    }
    set_.blocks.push_back(b);
    return b;
  }
  tvkblocks::Engine engine_;
  // Declared after engine_ and therefore destroyed before it, while the engine still exists.
  BlockSet set_;
};

TEST_F(BlockMeasures, TextHeightIsTheMedianOfTheTallComponents) {
  Block* even = Line({30, 30, 24, 24});
  even->ComputeStats(&set_, 0);
  EXPECT_EQ(even->stats.textHeight, even->stats.medianHeight) << "an even count: exactly 50 percent";
  // One tall component in three is below the 50 percent that the even line just meets, so the
  // median is not used: the lowest height 20 gives 21. The top 71 comes from the tallest, 101 -
  // 30.
  Block* three = Line({20, 25, 30});
  three->ComputeStats(&set_, 0);
  EXPECT_EQ(three->stats.textHeight, 21) << "33 percent: the lowest height plus one";
  EXPECT_EQ(three->stats.top, 71);
  EXPECT_EQ(three->stats.bottom, 100);
  EXPECT_EQ(three->stats.baseline, 100) << "every tall component stands on row 100";
}

TEST_F(BlockMeasures, RemovingAMarkedComponentMovesOrErasesTheMark) {
  Block* b = Line({30, 30, 30});
  auto& items = b->components.items;
  // Taken before the removal, because begin() names another component afterwards.
  SpanObject* second = std::next(items.begin())->get();
  // Marks are iterators into the component list, so removing a component must move or erase its
  // mark, or the mark would dangle. Removed components end up in specks.
  b->lineMarks = {items.begin(), std::prev(items.end())};
  BlockRemoveSpan(b, items.begin());
  ASSERT_EQ(b->lineMarks.size(), 2u);
  EXPECT_EQ(b->lineMarks[0]->get(), second) << "moved to the next component";
  BlockRemoveSpan(b, std::prev(items.end()));
  EXPECT_EQ(b->lineMarks.size(), 1u) << "the last component's mark is erased";
  EXPECT_EQ(b->specks.size(), 2u);
  EXPECT_EQ(b->components.size(), 1u);
}

TEST_F(BlockMeasures, MarkCursorsCutTheLineIntoSegments) {
  Block* b = Line({30, 30, 30, 30});
  auto& items = b->components.items;
  // A segment runs from its mark up to the next mark or the end of the list. Components start at
  // 0, 20, 40 and 60, so the first segment ends at 40 + 9 = 49 and the second starts at 60. Each
  // assignment replaces the old contents of the vector.
  b->lineMarks = {items.begin(), std::next(items.begin(), 3)};
  SpanVector segment;
  EXPECT_EQ(SpanVectorAssignFromCursor(&segment, SpanListCursorMake(b, 0)).right, 49) << "components 1 to 3";
  EXPECT_EQ(segment.size(), 3u);
  EXPECT_EQ(SpanVectorAssignFromCursor(&segment, SpanListCursorMake(b, 1)).left, 60) << "the last one";
  EXPECT_EQ(segment.size(), 1u);
  EXPECT_TRUE(SpanVectorAssignFromCursor(&segment, SpanListCursorEnd(b)).IsEmpty());
  EXPECT_EQ(segment.size(), 0u);
}

// Three tight lines of letter-like rings (strokes 3 pixels wide) whose
// descenders and ascenders share the rows between them, drawn with their
// top at row top.
tvkblocks::Page TightLines(int32_t top) {
  tvkblocks::Page page;
  page.width = 2400, page.rows = 3300;
  const int32_t stride = (page.width + 7) / 8;
  page.bits.assign(static_cast<size_t>(stride) * page.rows, 0);
  const auto box = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x)
        if (y < y0 + 3 || y >= y0 + h - 3 || x < x0 + 3 || x >= x0 + w - 3)
          page.bits[static_cast<size_t>(y) * stride + x / 8] |= 0x80 >> (x & 7);
  };
  for (int32_t line = 0; line < 3; ++line) {
    // Lines are 40 rows apart and bodies 30 tall, leaving 10 rows between them. Descenders fill
    // the first 7 and ascenders of the next line the last 7, so no row of the gap is blank and 4
    // rows hold both. They stand in different columns and do not touch.
    const int32_t y = top + 40 * line;
    for (int32_t k = 0; k < 60; ++k) {
      const int32_t x = 200 + 32 * k;
      if (k % 9 == 4) box(x, y, 20, 37);           // a descender reaching into the gap
      else if (k % 9 == 7) box(x, y - 7, 20, 37);  // an ascender reaching into the gap
      else box(x, y, 20, 30);
    }
  }
  return page;
}

TEST(GapFinderPlacement, TightLinesAreCutAlikeHighAndLowOnThePage) {
  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  const tvkblocks::RunResult high = engine.Run(TightLines(150), {});
  // The two pages differ only in the top row, so every box must move by 2900 - 150 = 2750.
  const tvkblocks::RunResult low = engine.Run(TightLines(2900), {});
  ASSERT_EQ(high.status, 0);
  ASSERT_EQ(low.status, 0);
  ASSERT_EQ(high.lines.size(), 3u) << "one block per line";
  ASSERT_EQ(low.lines.size(), high.lines.size()) << "the same lines lower on the page";
  for (size_t i = 0; i < high.lines.size(); ++i) {
    EXPECT_EQ(low.lines[i].box.top - high.lines[i].box.top, 2750) << "line " << i;
    EXPECT_EQ(low.lines[i].box.bottom - high.lines[i].box.bottom, 2750) << "line " << i;
  }
}

// One line of text rendered alone, with the rows and columns of its ink.
struct InkLine {
  tvkpagegen::Bitmap bitmap;
  int32_t top = -1, bottom = -1;  // first and last inked rows
  int64_t pixels = 0;

  bool At(int32_t x, int32_t y) const {
    return bitmap.bits[static_cast<size_t>(y) * bitmap.BytesPerRow() + x / 8] & (0x80 >> (x & 7));
  }
  // The middle of the rightmost stretch of ink in row y.
  int32_t MiddleOfLastRun(int32_t y) const {
    int32_t last = bitmap.width - 1;
    while (last >= 0 && !At(last, y)) --last;
    int32_t first = last;
    while (first > 0 && At(first - 1, y)) --first;
    return (first + last) / 2;
  }
};

InkLine RenderInkLine(const std::string& text) {
  tvkpagegen::PageLayout layout;
  layout.width = 1800, layout.rows = 200, layout.margin = 20, layout.points = 12;
  layout.fontFile = blocktest::FontPath("DejaVuSans.ttf");
  InkLine line;
  std::string error;
  if (!tvkpagegen::RenderPage(layout, {text}, line.bitmap, error)) throw std::runtime_error(error);
  for (int32_t y = 0; y < line.bitmap.rows; ++y)
    for (int32_t x = 0; x < line.bitmap.width; ++x)
      if (line.At(x, y)) {
        line.bottom = y, line.top = line.top < 0 ? y : line.top;
        ++line.pixels;
      }
  return line;
}

int64_t InkOf(const tvkblocks::LineRecord& line) {
  int64_t n = 0;
  for (const tvkblocks::FragmentRecord& f : line.fragments)
    for (const tvkblocks::SpanRecord& s : f.spans) n += s.last - s.first + 1;
  return n;
}

// The upper line ends in a g, the lower line's only full ascender is the l
// of "plate"; the lower line is set so that the top four rows of the l lie
// inside the foot of the g, as tight leading makes them in a sans serif:
// one component spanning both lines, whose gap middle falls inside the
// foot. The other descenders of the upper line reach as low as the g. The
// g keeps its whole foot, and the l gets none of it (it loses the rows that
// lie inside the foot).
TEST(GapFinderPlacement, ADescenderRestingOnAnAscenderKeepsItsFoot) {
  const InkLine upper = RenderInkLine("a grey pony was long");
  const InkLine lower = RenderInkLine("a plate was on room one");
  ASSERT_GT(upper.pixels, 0);
  ASSERT_GT(lower.pixels, 0);
  const int32_t dx = upper.MiddleOfLastRun(upper.bottom) - lower.MiddleOfLastRun(lower.top);
  const int32_t dy = upper.bottom - 3 - lower.top;
  ASSERT_GT(dx, 0) << "the l lies left of the g in its own line";
  tvkblocks::Page page;
  page.width = 2550, page.rows = 600;
  const int32_t stride = (page.width + 7) / 8, x0 = 200, y0 = 100;
  page.bits.assign(static_cast<size_t>(stride) * page.rows, 0);
  const auto paste = [&](const InkLine& line, int32_t offsetX, int32_t offsetY) {
    for (int32_t y = 0; y < line.bitmap.rows; ++y)
      for (int32_t x = 0; x < line.bitmap.width; ++x)
        if (line.At(x, y)) {
          const int32_t px = x + offsetX, py = y + offsetY;
          page.bits[static_cast<size_t>(py) * stride + px / 8] |= static_cast<uint8_t>(0x80 >> (px & 7));
        }
  };
  paste(upper, x0, y0);
  paste(lower, x0 + dx, y0 + dy);

  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  const tvkblocks::RunResult run = engine.Run(page, {});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 2u) << "one block per line";
  EXPECT_EQ(run.lines[0].box.bottom, y0 + upper.bottom) << "the g keeps its foot";
  EXPECT_EQ(InkOf(run.lines[0]), upper.pixels) << "the upper line holds its own ink and no more";
  EXPECT_LT(InkOf(run.lines[1]), lower.pixels) << "the lower line holds none of the foot";
  EXPECT_GT(run.lines[1].box.top, y0 + dy + lower.top) << "the l starts below the foot";
}

}  // namespace
}  // namespace tvk
