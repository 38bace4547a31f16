// Chunk boundary cuts: a gap gives a straight cut of full clearance, a
// touching pair a path bent along the facing ink edges at reduced strength.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "recog/chunks.h"
#include "recog/cut_generation.h"
#include "recog/words.h"
#include "records/guesses.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

class CutTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    for (int code : {'r', 'n'}) Fake().chars[code].present = true;
    Fake().Refresh();
    word_ = WordNew();
    ASSERT_NE(word_, nullptr);
    ctx_.word = word_;
  }
  void TearDown() override {
    for (Schunk* c : chunks_) ChunkFreeWithFragments(c);
    WordFree(word_);
    EXPECT_EQ(LiveRecords(), 0);
    WordsTest::TearDown();
  }
  Schunk* ChunkOf(Fragment* f, const char* text, int conf) {
    Schunk* chunk = SchunkFromFragment(f);
    chunk->memberCount = 1;
    GuessAdd(chunk, text, nullptr, conf, 0, 1);
    chunks_.push_back(chunk);
    return chunk;
  }
  std::vector<int> PathOf(const SegCut& cut) {
    const int rows = word_->box.bottom - word_->box.top + 1;
    return std::vector<int>(cut.path, cut.path + rows);
  }
  WordChunk* word_ = nullptr;
  EvalCtx ctx_{};
  std::vector<Schunk*> chunks_;
};

TEST_F(CutTest, WordEdges) {
  SegCut left = CutBoundary(0), right = CutBoundary(40);
  EXPECT_EQ(left.strength, 1000);
  EXPECT_EQ(left.sourceChunk, 0);
  EXPECT_EQ(right.sourceChunk, -1);
  EXPECT_EQ(right.column, 40);
  EXPECT_EQ(right.path, nullptr);
}

TEST_F(CutTest, GapGivesAStraightCutOf950) {
  word_->box = {0, 9, 0, 25};
  ctx_.typicalWidth = 20;  // unit 5
  Schunk* l = ChunkOf(FragmentRect(0, 0, 9, 9), "r", 600);
  Schunk* r = ChunkOf(FragmentRect(0, 15, 9, 25), "n", 600);
  SegCut cut{};
  ASSERT_TRUE(CutBetween(*l, *r, &cut, 1, ctx_));
  EXPECT_EQ(cut.strength, 950);
  EXPECT_EQ(PathOf(cut), std::vector<int>(10, 12));
  MemFree(cut.path);
  // A narrower gap lowers the strength; a well-read side adds 50.
  Schunk* near = ChunkOf(FragmentRect(0, 12, 9, 20), "n", 800);
  ASSERT_TRUE(CutBetween(*l, *near, &cut, 1, ctx_));
  EXPECT_EQ(cut.strength, 2 * 100 / 5 + 850 + 50);
  MemFree(cut.path);
}

TEST_F(CutTest, TouchingPairGivesABentCutOf900) {
  word_->box = {0, 9, 0, 19};
  ctx_.typicalWidth = 20;
  // An "r" whose arm runs into the "n" (sharing column 10), the "n"
  // reaching left under the arm down to column 6.
  const std::string arm(11, '#'), stem = "####.......";
  Schunk* l =
      ChunkOf(FragmentDraw(0, 0, {arm, arm, stem, stem, stem, stem, stem, stem, stem, stem}), "r", 800);
  const std::string top = "....##########", body(14, '#');
  Schunk* r =
      ChunkOf(FragmentDraw(0, 6, {top, top, body, body, body, body, body, body, body, body}), "n", 800);
  for (int mode : {0, 1, 2}) {
    SegCut cut{};
    ASSERT_TRUE(CutBetween(*l, *r, &cut, mode, ctx_)) << mode;
    EXPECT_EQ(cut.strength, 900) << mode;
    EXPECT_EQ(PathOf(cut), (std::vector<int>{9, 9, 5, 5, 5, 5, 5, 5, 5, 5})) << mode;
    MemFree(cut.path);
  }
}

TEST_F(CutTest, EdgesThatOnlyTouchKeepFullClearance) {
  word_->box = {0, 3, 0, 19};
  ctx_.typicalWidth = 20;
  // Right edge of the left chunk at 9, left edge of the right one at 10.
  Schunk* l = ChunkOf(FragmentRect(0, 0, 3, 9), "r", 600);
  Schunk* r = ChunkOf(FragmentRect(0, 10, 3, 19), "n", 600);
  SegCut cut{};
  ASSERT_TRUE(CutBetween(*l, *r, &cut, 1, ctx_));
  EXPECT_EQ(cut.strength, 950);
  EXPECT_EQ(PathOf(cut), std::vector<int>(4, 10));
  MemFree(cut.path);
}

TEST_F(CutTest, Mode2RefusesAChunkReachingInUnderItsLeftNeighbour) {
  word_->box = {0, 5, 0, 20};
  ctx_.typicalWidth = 20;
  Schunk* l = ChunkOf(FragmentRect(0, 5, 4, 12), "r", 600);
  const std::string upper = ".........#", lower(10, '#');
  Schunk* r = ChunkOf(FragmentDraw(0, 3, {upper, upper, upper, upper, upper, lower}), "n", 600);
  SegCut cut{};
  EXPECT_FALSE(CutBetween(*l, *r, &cut, 2, ctx_));
  ctx_.flags = kEvalSlant;
  ASSERT_TRUE(CutBetween(*l, *r, &cut, 2, ctx_));
  MemFree(cut.path);
  ctx_.flags = 0;
  ASSERT_TRUE(CutBetween(*l, *r, &cut, 1, ctx_));
  MemFree(cut.path);
}

}  // namespace
}  // namespace tvk
