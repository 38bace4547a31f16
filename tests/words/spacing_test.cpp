// Spacing statistics: columns, widths and heights, the word-space threshold
// and its bounds.
#include <algorithm>
#include <random>
#include <vector>

#include "recog/spacing_stats.h"
#include "recog/words.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

class SpacingTest : public WordsTest {
 protected:
  // One word holding the fragments (linked in order).
  WordChunk* WordOf(const std::vector<Fragment*>& fragments) {
    WordChunk* w = WordNewForFragments(ChainOf(fragments));
    words_.push_back(w);
    return w;
  }
  void TearDown() override {
    for (WordChunk* w : words_) WordFree(w);
    EXPECT_EQ(LiveFragments(), 0);
    WordsTest::TearDown();
  }
  std::vector<WordChunk*> words_;
};

TEST_F(SpacingTest, RunWithoutFragmentsLeavesRecordUntouched) {
  WordChunk* w = WordOf({});
  SpacingRec rec;
  rec.gap = rec.space = rec.width = rec.height = 77;
  SpacingStats(w, w, &rec);
  EXPECT_EQ(rec.gap, 77);
  EXPECT_EQ(rec.space, 77);
  EXPECT_EQ(rec.height, 77);
}

TEST_F(SpacingTest, DotOverStemIsOneColumn) {
  // i (stem and dot) then a letter: one width and one height per column.
  WordChunk* w =
      WordOf({FragmentRect(110, 0, 130, 3), FragmentRect(102, 0, 105, 3), FragmentRect(110, 8, 130, 11)});
  SpacingRec rec{};
  SpacingStats(w, w, &rec);
  EXPECT_EQ(rec.height, 28) << "the stem and its dot span rows 102..130";
  EXPECT_EQ(rec.width, 3);
}

TEST_F(SpacingTest, LowMarksGiveNoWidthsOrHeights) {
  std::vector<Fragment*> marks;
  for (int i = 0; i < 6; ++i) marks.push_back(FragmentRect(120, i * 12, 123, i * 12 + 3));
  WordChunk* w = WordOf(marks);
  SpacingRec rec{};
  SpacingStats(w, w, &rec);
  EXPECT_EQ(rec.height, 0);
  EXPECT_EQ(rec.width, 3) << "only the provisional width of the first column";
}

TEST_F(SpacingTest, LoneFragmentLeavesSpaceFieldsZero) {
  WordChunk* w = WordOf({FragmentRect(100, 0, 130, 20)});
  SpacingRec rec{};
  SpacingStats(w, w, &rec);
  EXPECT_EQ(rec.space, 0);
  EXPECT_EQ(rec.gap, 0);
  EXPECT_EQ(rec.spaceHigh, 0);
  EXPECT_EQ(rec.height, 30);
}

// Lines of characters with gaps of 1..4 inside words and 14..25 between
// them: the space separates the two kinds, never exceeds twice the height
// or the largest gap, and is not below the minimum space.
TEST_F(SpacingTest, SpaceSeparatesLetterGapsFromWordGaps) {
  std::mt19937 rng(7);
  for (int line = 0; line < 40; ++line) {
    SCOPED_TRACE(line);
    std::vector<Fragment*> fragments;
    int x = 0, maxInner = 0, minOuter = 1000, maxGap = 0;
    const int words = 3 + static_cast<int>(rng() % 6);
    for (int w = 0; w < words; ++w) {
      const int letters = 2 + static_cast<int>(rng() % 6);
      for (int l = 0; l < letters; ++l) {
        const int width = 14 + static_cast<int>(rng() % 10);
        fragments.push_back(FragmentRect(100, x, 129, x + width));
        x += width;
        int gap = 0;
        if (l + 1 < letters) {
          gap = 1 + static_cast<int>(rng() % 4);
          maxInner = std::max(maxInner, gap);
        } else if (w + 1 < words) {
          gap = 14 + static_cast<int>(rng() % 12);
          minOuter = std::min(minOuter, gap);
        }
        maxGap = std::max(maxGap, gap);
        x += gap;
      }
    }
    WordChunk* w = WordOf(fragments);
    SpacingRec rec{};
    SpacingStats(w, w, &rec);
    EXPECT_EQ(rec.height, 29);
    EXPECT_GE(rec.space, maxInner);
    EXPECT_LT(rec.space, minOuter);
    EXPECT_LE(rec.space, 2 * rec.height);
    EXPECT_LE(rec.space, maxGap);
    EXPECT_GE(rec.space, 300 / 58);
    EXPECT_GT(rec.spaceHigh, rec.space);
    EXPECT_EQ(SpacingWordSpace(), rec.space);
    WordFree(w);
    words_.pop_back();
  }
}

// Lines of broken letters as measured on degraded pages: the pieces make the
// typical width small and the gaps inside words wide, so the word spaces lie
// beyond the width-based band. The space must still fall between the two.
TEST_F(SpacingTest, BrokenLetterGapsStayInsideWords) {
  struct Line {
    int height, width;
    std::vector<std::pair<int, int>> inner, outer;  // {gap, count}
  };
  const std::vector<Line> lines = {
      // 200 dpi Gentium, degraded
      {13, 7, {{1, 2}, {2, 7}, {3, 20}, {4, 45}, {5, 13}, {6, 3}, {7, 1}}, {{10, 4}, {11, 8}, {12, 4}}},
      // 300 dpi Gentium, eroded
      {18,
       8,
       {{1, 1}, {2, 8}, {3, 3}, {4, 4}, {5, 12}, {6, 38}, {7, 19}, {8, 8}, {9, 4}},
       {{14, 8}, {15, 6}, {16, 5}, {17, 1}, {22, 1}, {23, 1}}},
      // narrow word spaces (9, and a lone 10 beside the peak) are no valley
      {13,
       7,
       {{1, 4}, {2, 1}, {3, 22}, {4, 30}, {5, 14}, {6, 3}, {7, 3}, {8, 2}},
       {{9, 3}, {10, 1}, {11, 15}, {12, 1}}},
  };
  // Each line also with a short fragment over the top of every column, which
  // makes it a line of narrow fragments without changing its gaps.
  for (const bool narrow : {false, true}) {
    for (const Line& line : lines) {
      SCOPED_TRACE(testing::Message() << line.height << (narrow ? " narrow" : ""));
      std::vector<int> inner, outer;
      for (auto [gap, count] : line.inner) inner.insert(inner.end(), count, gap);
      for (auto [gap, count] : line.outer) outer.insert(outer.end(), count, gap);
      std::mt19937 rng(3);
      std::shuffle(inner.begin(), inner.end(), rng);
      // Each word gap follows an equal share of the inner gaps.
      std::vector<int> gaps;
      const size_t share = inner.size() / (outer.size() + 1);
      for (size_t k = 0; k < outer.size(); ++k) {
        gaps.insert(gaps.end(), inner.begin() + k * share, inner.begin() + (k + 1) * share);
        gaps.push_back(outer[k]);
      }
      gaps.insert(gaps.end(), inner.begin() + outer.size() * share, inner.end());
      std::vector<Fragment*> fragments;
      int x = 0;
      for (size_t i = 0; i <= gaps.size(); ++i) {
        const int width = line.width + static_cast<int>(rng() % 7) - 3;  // proportional pitch
        fragments.push_back(FragmentRect(100, x, 100 + line.height, x + width));
        if (narrow) fragments.push_back(FragmentRect(100, x, 103, x + 3));
        if (i < gaps.size()) x += width + gaps[i];
      }
      WordChunk* w = WordOf(fragments);
      SpacingRec rec{};
      SpacingStats(w, w, &rec);
      const int widestInner = line.inner.back().first, narrowestOuter = line.outer.front().first;
      EXPECT_GE(SpacingWordSpace(), widestInner);
      EXPECT_LT(SpacingWordSpace(), narrowestOuter);
      WordFree(w);
      words_.pop_back();
    }
  }
}

TEST(SpacingHistTest, QueriesAgainstNaiveCounts) {
  SpacingHist h;
  const std::vector<int> values = {3, 3, 4, -2, 9, 9, 9, 15, 3, 40};
  for (int v : values) h.Add(v);
  EXPECT_EQ(h.Total(), 10);
  EXPECT_EQ(h.Highest(), 40);
  EXPECT_EQ(h.BinCount(), 5);
  for (int v = -3; v <= 41; ++v) {
    int above = 0;
    for (int x : values) above += x > v;
    EXPECT_EQ(h.CountAbove(v), above) << v;
  }
  EXPECT_EQ(h.CountNegative(), 1);
  EXPECT_EQ(h.MaxSmoothed(), 4) << "3 and 4 together";
  EXPECT_EQ(h.Bins()[h.FindBin(9, 0)].value, 4);
  EXPECT_EQ(h.Bins()[h.FindBin(9, 1)].value, 15);
  EXPECT_EQ(h.FindBin(-2, 0), -1);
  // (n+1)/2 + (n+1)/16 = 5: the running count first exceeds 5 at value 9.
  EXPECT_EQ(h.Bins()[h.MedianUpTo(32767)].value, 9);
  EXPECT_EQ(h.Bins()[h.MedianUpTo(5)].value, 4) << "stops before values past the limit";
  SpacingHist small;
  small.Add(3);
  small.Add(9);
  h.Subtract(small);
  EXPECT_EQ(h.Total(), 8);
  EXPECT_EQ(h.CountAbove(8), 4);
}

}  // namespace
}  // namespace tvk
