// The block cursor's codes over synthetic pages of bar "letters": the walk
// through regions and blocks, the retries of a block whose components need
// more row spans than are free, the caller's bound on those retries, and
// the suppressed release.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "blocks/block_services.h"
#include "blocks/block_set.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "recog/recog_services.h"
#include "tools/blocks/block_run.h"

namespace tvk {
namespace {

// Bars are drawn without clipping, so the tests must keep theirs inside 800 columns and 600 rows.
constexpr int32_t kWidth = 800, kRows = 600;

struct Bar {
  int32_t left, top, width, height;
};

// Packs the bars at one bit per pixel with the leftmost pixel in the high bit: 800 columns give
// 100 bytes a row, and x = 41 lands in byte 5 under mask 0x40. Ink is ORed in, so bars may overlap
// or share a byte. A bar past the right edge would run into the next row.
tvkblocks::Page PageOf(const std::vector<Bar>& bars) {
  tvkblocks::Page page;
  page.width = kWidth, page.rows = kRows;
  const int32_t rowBytes = (kWidth + 7) / 8;
  page.bits.assign(static_cast<size_t>(rowBytes) * kRows, 0);
  for (const Bar& b : bars)
    for (int32_t y = b.top; y < b.top + b.height; ++y)
      for (int32_t x = b.left; x < b.left + b.width; ++x)
        page.bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
  return page;
}

// A line of eight bars 10 wide and 24 tall with its top at row top.
void AddLine(std::vector<Bar>* bars, int32_t left, int32_t top) {
  // A pitch of 16 leaves 6 blank columns between bars, so each stays a component of its own; from
  // left 40 the last bar covers columns 152 to 161.
  for (int i = 0; i < 8; ++i) bars->push_back({left + 16 * i, top, 10, 24});
}

// Collects the codes of exactly that many steps without stopping at an end code, so a test can
// also check what follows it. In these tests 0 means a block came through, -1 that it failed and
// will be tried again or that the walk was aborted, -4 that the region is done and -6 that no
// region is left. It calls Next directly and so bypasses the limit that BlockCursorPull puts on
// fruitless retries.
std::vector<int> Walk(int calls) {
  std::vector<int> codes;
  for (int i = 0; i < calls; ++i) codes.push_back(BlockCursor::Next());
  return codes;
}

TEST(BlockCursorCodes, RegionsAndBlocksInOrder) {
  std::vector<Bar> bars;
  AddLine(&bars, 40, 40);
  AddLine(&bars, 40, 100);
  AddLine(&bars, 440, 40);
  const tvkblocks::Page page = PageOf(bars);
  // Regions follow the order of the zones, not their place on the page: the second case lists the
  // lower, empty zone first and gets -4 before any block. The first case asks once more after the
  // end to show that -6 repeats.
  struct Case {
    const char* why;
    std::vector<tvkblocks::ZoneBox> zones;
    std::vector<int> codes;
  } cases[] = {
      {"two blocks, then the next region's one block",
       {{20, 20, 400, 200}, {420, 20, 780, 200}},
       {0, 0, -4, 0, -4, -6, -6}},
      {"an empty region first leaves at once", {{20, 300, 780, 580}, {20, 20, 400, 200}}, {-4, 0, 0, -4, -6}},
  };
  for (const Case& c : cases) {
    tvkblocks::Engine engine;
    tvkblocks::RunResult result;
    ASSERT_EQ(engine.Open(page, c.zones, &result), 0) << c.why;
    EXPECT_EQ(Walk(static_cast<int>(c.codes.size())), c.codes) << c.why;
    EXPECT_EQ(RegionPropGetPtr(1, kRpBlockSet), nullptr) << c.why << ": a finished region's set is freed";
    EXPECT_EQ(LineSegCompleteRow(1), kRowComplete) << c.why << ": its lines are complete";
    // Close fills in the span counts of the result; equal counts mean that every row span is back
    // in the pool.
    engine.Close(&result);
    EXPECT_EQ(result.freeAtEnd, result.spansAtEnd) << c.why;
  }
}

TEST(BlockCursorCodes, ARegionWithoutSetCountsAsEmpty) {
  tvkblocks::Engine engine;
  tvkblocks::RunResult result;
  ASSERT_EQ(engine.Open(PageOf({}), {{20, 20, 400, 200}}, &result), 0);
  StripIter stale{};
  StripIterRegion(&stale, 2400);  // no region there: no block set can be had
  // SetSource accepts this iterator with 1, although its region has no set. The lack shows only in
  // the walk, which ends the region with -4 as if it had no blocks.
  EXPECT_EQ(BlockCursor::SetSource(stale), 1);
  EXPECT_EQ(Walk(2), (std::vector<int>{-4, -6}));
  engine.Close(&result);
}

// Column 32900 lies past 32767, the largest signed 16-bit value. With a zone ending at column 1000
// the page is still read, and the two bars at 40 and 60 become fragments. Without a zone the run
// fails, but it must still return its spans.
TEST(BlockCursorCodes, APageBeyondSixteenBitCoordinatesIsReadUpToThem) {
  tvkblocks::Page page;
  page.width = 33000, page.rows = 120;
  const int32_t rowBytes = (page.width + 7) / 8;
  page.bits.assign(static_cast<size_t>(rowBytes) * page.rows, 0);
  for (int32_t y = 40; y < 64; ++y)
    for (int32_t x : {40, 41, 60, 61, 32900, 32901})
      page.bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
  tvkblocks::Engine engine;
  const tvkblocks::RunResult run = engine.Run(page, {{0, 0, 1000, 119}});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0].fragments.size(), 2u);
  EXPECT_EQ(run.freeAtEnd, run.spansAtEnd);
  const tvkblocks::RunResult whole = engine.Run(page, {});
  EXPECT_NE(whole.status, 0) << "no zone: the page region cannot be outlined, a clear refusal";
  EXPECT_EQ(whole.freeAtEnd, whole.spansAtEnd);
}

TEST(BlockCursorCodes, NoRegionGivesSixAtOnce) {
  tvkblocks::Engine engine;
  tvkblocks::RunResult result;
  ASSERT_EQ(engine.Open(PageOf({}), {}, &result), 0);
  StripIter none{};
  StripIterList(0, &none);
  // Here SetSource returns 0, as there is no region to walk; calling Next afterwards is still
  // allowed and gives -6.
  EXPECT_EQ(BlockCursor::SetSource(none), 0);
  EXPECT_EQ(Walk(2), (std::vector<int>{-6, -6}));
  engine.Close(&result);
}

// Keeps a block short of spans for as long as the test wants. Each row of the tall bar is one run
// and needs one span, so 60 free spans cannot hold its 100 runs until some of the held ones are
// released.
class ShortSpans : public ::testing::Test {
 protected:
  // One line: a bar of 100 rows (100 runs) and small bars; the pool is
  // grown to its limit and the free list then cut to 60 spans (the rest held
  // as words would hold them), above the floor of 10 but short of the bar.
  void SetUp() override {
    std::vector<Bar> bars = {{40, 40, 10, 100}};
    AddLine(&bars, 80, 100);
    ASSERT_TRUE(engine_.Started());
    ASSERT_EQ(engine_.Open(PageOf(bars), {{20, 20, 400, 300}}, &result_), 0);
    // Growing has to come first: with growths left, the cursor could make up the shortage by
    // itself and the block would pass.
    while (SpanPoolGrow()) {
    }
    while (RowSpanFreeCount() > 60) held_.push_back(RowSpanTake());
  }
  void TearDown() override {
    StateVarSet(kStateWordVar, -static_cast<int32_t>(kStAbort));
    // The held spans must go back before Close, or the final free count would fall short of the
    // pool's size.
    for (RowSpan* s : held_) RowSpanRelease(s);
    engine_.Close(&result_);
    EXPECT_EQ(result_.freeAtEnd, result_.spansAtEnd);
  }
  tvkblocks::Engine engine_{{{kInitSpanBlock, 400, 0, nullptr}, {kInitSpanFloor, 10, 0, nullptr}}};
  tvkblocks::RunResult result_;
  // Spans taken out of the pool. A test that releases them itself must also clear this list, or
  // TearDown would release them a second time.
  std::vector<RowSpan*> held_;
};

TEST_F(ShortSpans, TwentyOneRetriesThenTheBlockIsDropped) {
  // The first attempt and 21 retries give 22 times -1. The next call drops the block and, since it
  // was the region's only one, returns -4; then -6 ends the walk.
  std::vector<int> want(22, -1);
  want.push_back(-4);
  want.push_back(-6);
  int lines = 0;
  // The comma expression counts the line first and then returns 0, which the line builder takes as
  // success.
  LineReceiverSet([](void* n, const Fragment*, const BlockStats*) { return ++*static_cast<int*>(n), 0; },
                  &lines);
  EXPECT_EQ(Walk(static_cast<int>(want.size())), want);
  EXPECT_EQ(lines, 0) << "the dropped block reached no line";
  EXPECT_EQ(RowSpanFreeCount(), 60) << "no span was lost on the way";
}

// Unlike Walk, BlockCursorPull watches the supply. The held spans stay held, so the free count
// does not rise, and the third short result raises kStAbort long before the 21 retries are used
// up.
TEST_F(ShortSpans, TheCallerStopsAfterThreeShortResultsWithoutRise) {
  EXPECT_EQ(BlockCursorPull(), -1);
  EXPECT_EQ(BlockCursorPull(), -1);
  EXPECT_EQ(StateWord() & kStAbort, 0u);
  EXPECT_EQ(BlockCursorPull(), -1);
  EXPECT_NE(StateWord() & kStAbort, 0u) << "the third short result without rise aborts";
  EXPECT_EQ(BlockCursor::Next(), -1) << "the supply check reports the stop";
}

TEST_F(ShortSpans, FreedSpansLetTheBlockThrough) {
  EXPECT_EQ(BlockCursorPull(), -1);
  // This lifts the free count above the bar's 100 runs, so the same block passes on its second
  // attempt; a single short result has not cost the region its block.
  for (RowSpan* s : held_) RowSpanRelease(s);
  held_.clear();
  EXPECT_EQ(BlockCursorPull(), 0);
  EXPECT_EQ(StateWord() & kStAbort, 0u);
}

TEST(BlockCursorCodes, SuppressedReleaseKeepsBlocksAndObjects) {
  std::vector<Bar> bars;
  AddLine(&bars, 40, 40);
  AddLine(&bars, 40, 100);
  tvkblocks::Engine engine;
  tvkblocks::RunResult result;
  ASSERT_EQ(engine.Open(PageOf(bars), {{20, 20, 400, 200}}, &result), 0);
  // Suppression changes what is freed, not what is returned: the codes are those of a normal walk
  // over two blocks, but the set and the span source stay with the region.
  BlockCursorSuppressOn();
  EXPECT_EQ(Walk(4), (std::vector<int>{0, 0, -4, -6}));
  BlockCursorSuppressOff();
  auto* set = static_cast<BlockSet*>(RegionPropGetPtr(1, kRpBlockSet));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->blocks.size(), 2u);
  EXPECT_NE(RegionPropGetPtr(1, kRpSpanSource), nullptr);
  // The blocks kept above are still there at this point, so Close has to release them for the
  // counts to match.
  engine.Close(&result);
  EXPECT_EQ(result.freeAtEnd, result.spansAtEnd);
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

TEST(BlockCursorFaults, AFailedLineFreesItsChainAndTheBlockIsRetriedThenDropped) {
  std::vector<Bar> bars;
  AddLine(&bars, 40, 40);
  tvkblocks::Engine engine;
  tvkblocks::RunResult result;
  ASSERT_EQ(engine.Open(PageOf(bars), {{20, 20, 400, 200}}, &result), 0);
  const int32_t free = RowSpanFreeCount();
  int calls = 0;
  // The negative result makes the line fail after its chain was built. The cursor handles that
  // like a shortage of spans, with 22 attempts and then the drop, so the chain has to be freed in
  // each attempt.
  LineReceiverSet([](void* n, const Fragment*, const BlockStats*) { return ++*static_cast<int*>(n), -130; },
                  &calls);
  std::vector<int> want(22, -1);
  want.push_back(-4);
  EXPECT_EQ(Walk(static_cast<int>(want.size())), want);
  EXPECT_EQ(calls, 22) << "every attempt reached the line builder";
  EXPECT_EQ(RowSpanFreeCount(), free) << "every failed chain gave its spans back";
  engine.Close(&result);
  EXPECT_EQ(result.freeAtEnd, result.spansAtEnd);
}

TEST(BlockCursorFaults, WithoutALineSinkEveryBlockFailsAndGivesItsSpansBack) {
  std::vector<Bar> bars;
  AddLine(&bars, 40, 40);
  tvkblocks::Engine engine;
  tvkblocks::RunResult result;
  ASSERT_EQ(engine.Open(PageOf(bars), {{20, 20, 400, 200}}, &result), 0);
  const int32_t free = RowSpanFreeCount();
  // The sink is set through a free function, not on the engine, so the test puts
  // LineBuildFromSegment back before it closes the page.
  BlockLineSinkSet(nullptr);
  std::vector<int> want(22, -1);
  want.push_back(-4);
  EXPECT_EQ(Walk(static_cast<int>(want.size())), want);
  EXPECT_EQ(RowSpanFreeCount(), free) << "every chain was freed";
  BlockLineSinkSet(LineBuildFromSegment);
  engine.Close(&result);
  EXPECT_EQ(result.freeAtEnd, result.spansAtEnd);
}

TEST(BlockCursorFaults, ASpanPoolThatCannotGrowStopsThePageCleanly) {
  // The pool holds its 64 extra blocks already and stays below its floor:
  // the next growth is refused, the abort bit ends the walk, and the page
  // closes with every span back.
  std::vector<Bar> bars = {{40, 40, 10, 200}};
  AddLine(&bars, 80, 200);
  // With a first block of 8 spans each growth adds 2, so the full pool holds 8 + 64 * 2 = 136 and
  // never reaches the floor of 1000.
  tvkblocks::Engine engine({{kInitSpanBlock, 8, 0, nullptr}, {kInitSpanFloor, 1000, 0, nullptr}});
  tvkblocks::RunResult run;
  ASSERT_EQ(engine.Open(PageOf(bars), {{20, 20, 400, 300}}, &run), 0);
  // Using up the growths here makes the cursor's own request the one that is refused.
  for (int i = 0; i < kSpanPoolExtraBlocks; ++i) ASSERT_EQ(SpanPoolGrow(), 1);
  // One pull is enough: the refused growth raises the abort bit at once, without the three short
  // results that ShortSpans needs.
  EXPECT_EQ(BlockCursorPull(), -1);
  EXPECT_NE(StateWord() & kStAbort, 0u) << "the refused growth set the abort bit";
  EXPECT_EQ(BlockCursorPull(), -1) << "and every later pull stops";
  engine.Close(&run);
  EXPECT_TRUE(run.lines.empty());
  EXPECT_EQ(run.spansAtEnd, 8 + 64 * 2);
  EXPECT_EQ(run.freeAtEnd, run.spansAtEnd) << "no span is lost";
  // The same engine is used again, which shows that the abort ended with its page.
  const tvkblocks::RunResult next =
      engine.Run(PageOf({{80, 100, 10, 24}, {96, 100, 10, 24}}), {{20, 20, 400, 300}});
  EXPECT_EQ(next.status, 0) << "the next page runs";
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

// A component larger than the free list makes the pool grow even above its
// floor; one that the fully grown pool cannot hold is left out and the rest
// of the page reads. Either way no span is lost and no abort is raised.
TEST(BlockCursorSpans, LargeComponentsGrowThePoolOrAreLeftOut) {
  // Each bar row is one run and takes one span. A growth adds a quarter of the first block, so 16
  // can reach 16 + 64 * 4 = 272 spans: too few for 300 runs, enough for the line's 192. A first
  // block of 8 reaches 136: five bars take 120, and a sixth would need 144.
  struct Case {
    const char* why;
    int32_t spanBlock, barRows;  // a bar of barRows runs joins the line (0: none)
    size_t fragments, tallest;
  } cases[] = {
      {"the line's 8 * 24 runs need more than the 60 free spans", 60, 0, 8, 24},
      {"the 200-run bar fits once the pool has grown", 60, 200, 9, 200},
      {"the 300-run bar exceeds the 16 + 64 * 4 spans of a full pool", 16, 300, 8, 24},
      {"the line's 192 runs exceed the 8 + 64 * 2 spans of a full pool: the bars that fit read", 8, 0, 5, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<Bar> bars;
    if (c.barRows > 0) bars.push_back({40, 40, 10, c.barRows});
    AddLine(&bars, 80, 100);
    // With the floor at 1, growth is driven by the size of the components and not by the floor.
    tvkblocks::Engine engine({{kInitSpanBlock, c.spanBlock, 0, nullptr}, {kInitSpanFloor, 1, 0, nullptr}});
    const tvkblocks::RunResult run = engine.Run(PageOf(bars), {{20, 20, 400, 400}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(StateWord() & kStAbort, 0u);
    size_t fragments = 0, tallest = 0;
    for (const tvkblocks::LineRecord& line : run.lines)
      for (const tvkblocks::FragmentRecord& f : line.fragments) {
        ++fragments;
        // Each row of a bar gives one span, so the span count is the bar's height: 24 for a
        // letter, 200 for the tall bar.
        tallest = std::max(tallest, f.spans.size());
      }
    EXPECT_EQ(fragments, c.fragments);
    EXPECT_EQ(tallest, c.tallest);
    EXPECT_GT(run.spansAtEnd, c.spanBlock) << "the pool grew";
    EXPECT_EQ(run.freeAtEnd, run.spansAtEnd) << "no span is lost";
  }
}

}  // namespace
}  // namespace tvk
