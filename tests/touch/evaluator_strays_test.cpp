// Stray fragments of a word before its evaluation: a speck far above the
// cap band is marked and taken out of its chunk, its image and the word's
// box; a word of nothing but strays says so; a band without samples sets
// no limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/char_image.h"
#include "recog/chunk_evaluator.h"
#include "recog/chunks.h"
#include "recog/evaluator_strays.h"
#include "recog/words.h"
#include "records/frag_status_bits.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

class StraysTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    RefRecordReset(&ctx_.record);
    ctx_.referenceHeight = 40;
  }
  void TearDown() override {
    if (word_) {
      SchunkFreeList(word_->chunks);
      word_->chunks = nullptr;
      WordFree(word_);
    }
    EXPECT_EQ(LiveRecords(), 0);
    WordsTest::TearDown();
  }
  void Band(int index, int line, int lowest, int highest) {
    RefBand& b = ctx_.record.band[index];
    b.line = static_cast<int16_t>(line);
    b.lowest = static_cast<int16_t>(lowest);
    b.highest = static_cast<int16_t>(highest);
    b.count = 3;
  }
  // Cap 100, x-height 110, baseline 130 and descender 138, each band two
  // rows either side of its line.
  void AllBands() {
    Band(kBandCap, 100, 98, 102);
    Band(kBandX, 110, 108, 112);
    Band(kBandBaseline, 130, 128, 132);
    Band(kBandDescender, 138, 136, 140);
  }
  // A word of the fragments, boxed around them; the chunks hold the
  // fragments by index, each with its image rendered.
  void WordOf(const std::vector<Fragment*>& fragments, const std::vector<std::vector<int>>& chunks) {
    word_ = WordNewForFragments(ChainOf(fragments));
    Box box = kEmptyBox;
    for (const Fragment* f : fragments)
      box = {std::min(box.top, f->box.top), std::max(box.bottom, f->box.bottom),
             std::min(box.left, f->box.left), std::max(box.right, f->box.right)};
    word_->box = box;
    Schunk** tail = &word_->chunks;
    for (const std::vector<int>& members : chunks) {
      Schunk* chunk = SchunkFromFragment(fragments[members[0]]);
      for (size_t i = 1; i < members.size(); ++i) SchunkAddFragment(chunk, fragments[members[i]]);
      chunk->memberCount = static_cast<int16_t>(members.size());
      const Box& b = chunk->box;
      ASSERT_EQ(SchunkCharImageAlloc(chunk, b.right - b.left + 1, b.bottom - b.top + 1), 0);
      ASSERT_EQ(CharImgRender(chunk, chunk->image), 0);
      *tail = chunk;
      tail = &chunk->next;
    }
    ctx_.word = word_;
  }
  static bool Marked(const Fragment* f) { return f->status & kFragNotRendered; }
  static int InkOf(const CharLabelImage& image) {
    return static_cast<int>(std::count_if(image.pixels, image.pixels + image.width * image.height,
                                          [](uint8_t v) { return v != 0; }));
  }

  EvalCtx ctx_{};
  WordChunk* word_ = nullptr;
};

TEST_F(StraysTest, SpeckFarAboveTheCapBandLeavesChunkImageAndBox) {
  AllBands();
  Fragment* letter = FragmentRect(100, 0, 130, 9);
  Fragment* speck = FragmentRect(60, 4, 62, 6);
  Fragment* other = FragmentRect(110, 12, 130, 20);
  Fragment* low = FragmentRect(150, 14, 152, 16);  // a chunk of its own, below the descender band
  WordOf({letter, speck, other, low}, {{0, 1}, {2}, {3}});
  EXPECT_EQ(MarkStrayFragments(&ctx_), 1);
  EXPECT_TRUE(Marked(speck));
  EXPECT_FALSE(Marked(letter));
  EXPECT_FALSE(Marked(other));
  EXPECT_TRUE(Marked(low));

  ASSERT_EQ(DropMarkedFragments(word_), 1);
  EXPECT_EQ(word_->box.top, 100);
  EXPECT_EQ(word_->box.left, 0);
  Schunk* first = word_->chunks;
  EXPECT_EQ(first->memberCount, 1);
  ASSERT_NE(first->firstComb, nullptr);
  EXPECT_EQ(first->firstComb->fragment, letter);
  EXPECT_EQ(first->firstComb->next, nullptr);
  EXPECT_EQ(first->box.top, 100);
  EXPECT_EQ(first->box.bottom, 130);
  ASSERT_NE(first->image, nullptr);
  EXPECT_EQ(first->image->height, 31);
  EXPECT_EQ(first->image->width, 10);
  EXPECT_EQ(InkOf(*first->image), 31 * 10);
  // The chunk of the low speck went with it.
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->firstComb->fragment, other);
  EXPECT_EQ(first->next->next, nullptr);
  EXPECT_EQ(word_->box.bottom, 130);
}

TEST_F(StraysTest, WordOfStraysOnlyHasNothingLeft) {
  AllBands();
  Fragment* low = FragmentRect(150, 0, 156, 8);  // wholly below the descender band
  WordOf({low}, {{0}});
  EXPECT_EQ(MarkStrayFragments(&ctx_), 1);
  EXPECT_EQ(DropMarkedFragments(word_), 0);
}

TEST_F(StraysTest, BandsWithoutSamplesSetNoLimit) {
  // Neither cap nor descender band: nothing is looked at.
  Band(kBandX, 110, 108, 112);
  Band(kBandBaseline, 130, 128, 132);
  Fragment* speck = FragmentRect(60, 4, 62, 6);
  WordOf({FragmentRect(110, 0, 130, 9), speck}, {{0}, {1}});
  EXPECT_EQ(MarkStrayFragments(&ctx_), 0);
  EXPECT_FALSE(Marked(speck));
  SchunkFreeList(word_->chunks);
  word_->chunks = nullptr;
  WordFree(word_);

  // A cap band but no descender band: a descender standing below the
  // baseline stays, whatever row the unsampled band holds.
  RefRecordReset(&ctx_.record);
  Band(kBandCap, 100, 98, 102);
  Band(kBandX, 110, 108, 112);
  Band(kBandBaseline, 130, 128, 132);
  Fragment* stem = FragmentRect(110, 0, 140, 3);
  Fragment* bowl = FragmentRect(110, 4, 130, 12);
  WordOf({stem, bowl}, {{0, 1}});
  EXPECT_EQ(MarkStrayFragments(&ctx_), 0);
  EXPECT_FALSE(Marked(stem));
  EXPECT_FALSE(Marked(bowl));
}

}  // namespace
}  // namespace tvk
