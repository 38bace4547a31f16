// Touching groups, word starts and segment marks of a line: lines of boxes
// with known gaps, read back as roles, shape kinds, group edges and marks.
#include <gtest/gtest.h>

#include <vector>

#include "blocks/word_starts.h"
#include "tools/blocks/block_run.h"

namespace tvk {
namespace {

// Lays out lines of boxes with chosen gaps and reads back what three passes leave on them, run in
// this order: grouping gives each component a role, a shape kind and its group's right edge, the
// word search turns group heads after wide gaps into word starts, and the segment pass lists marks
// on the block. Rule marks have to be set before these passes, because the segment marks depend on
// them. The fixture owns the blocks and destroys them after each test.
struct Box {
  int32_t left, width, top, height;
};

class WordStarts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.Started()); }
  void TearDown() override {
    for (Block* b : blocks_) BlockDestroy(b);
  }
  Block* Line(const std::vector<Box>& boxes) {
    Block* b = BlockCreate(0, 0);
    // Start values for the minimum and maximum below; they suit boxes whose tops lie within rows 0
    // to 1000.
    b->minTop = 1000, b->maxBottom = 0;
    for (const Box& x : boxes) {
      SpanRef r;
      SpanObjectCreate(&r, nullptr, x.left, x.top, x.width, x.height,
                       static_cast<uint32_t>(x.width * x.height), static_cast<uint32_t>(x.height), 0, 0, 0);
      b->components.Append(r);
      b->minTop = std::min(b->minTop, x.top), b->maxBottom = std::max(b->maxBottom, x.top + x.height - 1);
    }
    blocks_.push_back(b);
    return b;
  }
  // Letters 10 wide and 20 tall standing on row 119, a word's letters
  // gap columns apart (one letter's left minus the other's right), the
  // words wordGap apart and the last word lastGap.
  Block* Words(const std::vector<int>& letters, int32_t gap, int32_t wordGap, int32_t lastGap = 0) {
    std::vector<Box> boxes;
    int32_t x = 0;
    for (size_t w = 0; w < letters.size(); ++w) {
      // x already stands one letter gap past the previous letter, so only the difference is added.
      // For {2, 2} with gaps 2 and 12 the lefts are 0, 11, 22 + 10 = 32 and 43.
      if (w > 0) x += (lastGap && w + 1 == letters.size() ? lastGap : wordGap) - gap;
      for (int i = 0; i < letters[w]; ++i) boxes.push_back({x, 10, 100, 20}), x += 9 + gap;
    }
    return Line(boxes);
  }
  static std::vector<int32_t> Roles(const Block* b) {
    std::vector<int32_t> roles;
    for (const SpanRef& c : b->components.items) roles.push_back(c->Role());
    return roles;
  }
  static std::vector<int32_t> Lefts(const std::vector<LineNode>& marks) {
    std::vector<int32_t> lefts;
    for (const LineNode& m : marks) lefts.push_back((*m)->box.left);
    return lefts;
  }
  static void Pass(Block* b) {
    GroupTouching(b);
    FindWordStarts(b);
    BuildSegmentMarks(b);
  }

  tvkblocks::Engine engine_;
  std::vector<Block*> blocks_;
};

TEST(WordStartHelpers, HalfOverlapIsCountedOnTheShorterInterval) {
  struct Case {
    const char* why;
    int32_t lo1, hi1, lo2, hi2;
    bool want;
  } cases[] = {{"apart", 0, 9, 10, 19, false},
               {"one common column of a long pair", 0, 9, 9, 19, false},
               {"half of the shorter", 0, 9, 5, 40, true},
               {"less than half of the shorter", 0, 9, 6, 40, false},
               {"inside", 0, 40, 10, 12, true}};
  // Both ends count: 0..9 and 5..40 share 5 of 10 columns, which is enough; from 6 on only 4 are
  // shared.
  for (const Case& c : cases) EXPECT_EQ(OverlapHalf(c.lo1, c.hi1, c.lo2, c.hi2), c.want) << c.why;
}

TEST_F(WordStarts, ShapeKindsFollowTheGroupsProportions) {
  // Extent 0 .. 59: a third is 19 rows.
  Block* b = Line({{0, 10, 50, 10}, {20, 50, 0, 20}, {80, 10, 0, 40}, {100, 20, 0, 30}, {130, 30, 0, 30}});
  // No two boxes share a column, so each is a group of its own. The wide one, 20 rows high, is
  // just over the third and so is not judged short.
  GroupTouching(b);
  std::vector<int32_t> kinds;
  for (const SpanRef& c : b->components.items) kinds.push_back(c->Kind());
  EXPECT_EQ(kinds, (std::vector<int32_t>{kGroupShort, kGroupWide, kGroupTallNarrow, kGroupTall, 0}));
}

TEST_F(WordStarts, ComponentsOverlappingByHalfFormOneGroup) {
  // The second overlaps the first by 5 of its 10 columns, the third the
  // group by half; the fourth stands apart.
  Block* b = Line({{0, 10, 0, 30}, {5, 10, 0, 10}, {12, 6, 20, 10}, {40, 10, 0, 30}});
  GroupTouching(b);
  // The boxes cover columns 0..9, 5..14, 12..17 and 40..49. The third misses the first altogether
  // but shares 12..14, half of its six columns, with the group grown to 0..14.
  EXPECT_EQ(Roles(b), (std::vector<int32_t>{kRoleHeadContinues, kRoleGroupMember, kRoleGroupMember,
                                            kRoleHeadContinues}));
  const SpanObject& head = *b->components.items.front().get();
  EXPECT_EQ(head.shift, 17) << "the group's right edge";
  EXPECT_EQ(head.Kind(), kGroupTall) << "judged on the group's box, 18 wide and 30 tall";
  EXPECT_EQ(b->components.items.back()->shift, 49) << "a lone component: its own right edge";
  const auto third = std::next(b->components.items.begin(), 2);
  EXPECT_EQ(NextGroupHead(b->components.items.begin(), b->components.items.end())->get(),
            b->components.items.back().get());
  // Measured from the group's right edge, 40 - 17; the head's own edge at 9 would give 31.
  EXPECT_EQ(GroupGap(head, *b->components.items.back().get()), 23);
  EXPECT_EQ((*third)->shift, 17);
}

TEST_F(WordStarts, TwoPeaksPutTheThresholdBetweenLetterAndWordGaps) {
  Block* b = Words({4, 3, 5, 4, 3, 6, 4, 2}, 2, 14, 20);
  GapCounts gaps;
  GroupTouching(b);
  GapHistogram(b, &gaps);
  EXPECT_EQ(gaps.maxGap, 20);
  // 31 letters leave 30 gaps: 7 lie between words, six of 14 and one of 20, and the other 23
  // inside words.
  EXPECT_EQ(gaps.At(2), 23);
  EXPECT_EQ(gaps.At(14), 6);
  const int32_t t = WordGapThreshold(gaps);
  EXPECT_GT(t, 2);
  EXPECT_LT(t, 14);
  FindWordStarts(b);
  int starts = 0;
  for (int32_t role : Roles(b)) starts += role == kRoleWordStart;
  EXPECT_EQ(starts, 8) << "one a word";
}

TEST_F(WordStarts, WordsAfterWideGapsStartSegments) {
  Block* b = Words({2, 2}, 2, 12);
  Pass(b);
  EXPECT_EQ(Roles(b),
            (std::vector<int32_t>{kRoleWordStart, kRoleHeadContinues, kRoleWordStart, kRoleHeadContinues}));
  EXPECT_EQ(Lefts(b->lineMarks), (std::vector<int32_t>{0, 32}));
  EXPECT_EQ(Lefts(b->extraMarks), (std::vector<int32_t>{0, 32}));
}

TEST_F(WordStarts, WithoutAGapOfTenNoHeadAfterTheFirstStartsAWord) {
  Block* b = Words({3, 2}, 2, 8);
  GapCounts gaps;
  GroupTouching(b);
  GapHistogram(b, &gaps);
  // With 8 as the largest gap, a threshold of 9 is out of reach of every gap in the line.
  EXPECT_EQ(WordGapThreshold(gaps), 9) << "the largest gap plus one";
  FindWordStarts(b);
  EXPECT_EQ(Roles(b), (std::vector<int32_t>{kRoleWordStart, kRoleHeadContinues, kRoleHeadContinues,
                                            kRoleHeadContinues, kRoleHeadContinues}));
}

TEST_F(WordStarts, ShortHeadsInsideAWordContinueIt) {
  // A comma-sized mark just after a letter, and the next word.
  Block* b = Line({{0, 10, 0, 30}, {12, 4, 26, 4}, {30, 10, 0, 30}});
  Pass(b);
  // The mark stands 12 - 9 = 3 columns after the letter, and the next letter 30 - 15 = 15 after
  // the mark.
  EXPECT_EQ(Roles(b), (std::vector<int32_t>{kRoleWordStart, kRoleShortContinues, kRoleWordStart}));
}

TEST_F(WordStarts, ASingleComponentIsMarkedInBothLists) {
  Block* b = Line({{0, 10, 0, 20}});
  Pass(b);
  EXPECT_EQ(b->lineMarks.size(), 1u);
  EXPECT_EQ(b->extraMarks.size(), 1u);
}

TEST_F(WordStarts, AVerticalRuleStartsASegmentInTheLineMarksOnly) {
  Block* b = Words({2, 2, 2}, 2, 12);
  // Rules between the first and the second word and inside the third.
  MarkRuleParity(b, {28, 60, 64});
  std::vector<bool> marked;
  for (const SpanRef& c : b->components.items) marked.push_back(c->flags & kSpanSeparated);
  // The letters start at 0, 11, 32, 43, 64 and 75. Rule 28 flips the mark at 32; rules 60 and 64
  // are both passed on reaching 64 and flip it once, not twice, so the third word is unmarked.
  EXPECT_EQ(marked, (std::vector<bool>{false, false, true, true, false, false}))
      << "past one rule, then past three: one flip per component";
  Pass(b);
  EXPECT_EQ(Lefts(b->lineMarks), (std::vector<int32_t>{0, 32, 64})) << "every change and the first word";
  // The word starts at 32 and 64 sit where the mark changes, so only the one at 0 remains.
  EXPECT_EQ(Lefts(b->extraMarks), (std::vector<int32_t>{0})) << "word starts beside no change";
}

TEST_F(WordStarts, TheFirstComponentIsNeverMarked) {
  Block* b = Words({2}, 2, 12);
  MarkRuleParity(b, {3});
  EXPECT_FALSE(b->components.items.front()->flags & kSpanSeparated);
}

}  // namespace
}  // namespace tvk
