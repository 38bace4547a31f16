// The reference-line step's join of a raised word of digits or raisable
// letters with the neighbour whose letters stand at another height.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "recog/ref_lines.h"
#include "recog/word_profile_join.h"
#include "recog/words.h"
#include "records/word_flag_bits.h"
#include "records/word_pipe_bits.h"
#include "tests/refs/english_fixture.h"
#include "tests/refs/test_chunks.h"

namespace tvk {
namespace {

using testing_chunks::TestChunk;
using WordProfileJoinTest = EnglishActive;

// The rows are inclusive. There is no right edge because Add makes each letter ten columns wide.
struct Letter {
  int left, top, bottom;
  const char* text;
};

// Pooled words of one line, their chunks owned by the test.
class TestLine {
 public:
  explicit TestLine(int typicalWidth) { line_.spacing.width = static_cast<int16_t>(typicalWidth); }
  // The words go back one by one, next being read before its word is freed. The chunks are
  // detached first, since chunks_ owns them and destroys them after this body has run.
  ~TestLine() {
    for (WordChunk* w = line_.firstWord; w;) {
      WordChunk* next = w->next;
      w->chunks = nullptr;
      WordFree(w);
      w = next;
    }
  }
  WordChunk* Add(const std::vector<Letter>& letters, uint32_t pipelineFlags = kPipeChunked) {
    WordChunk* w = WordNew();
    // The box starts inside out, so the min and max steps below take their first real values from
    // the first letter.
    w->box = Box{kRowNone, 0, kRowNone, 0};
    w->pipelineFlags = pipelineFlags;
    // tail points at the pointer to fill next, first the word's own and then each chunk's, so the
    // first letter needs no separate case.
    Schunk** tail = &w->chunks;
    for (const Letter& l : letters) {
      chunks_.push_back(std::make_unique<TestChunk>(10, l.bottom - l.top + 1, 1, 0));
      Schunk& k = chunks_.back()->chunk;
      // The place the TestChunk constructor chose is overwritten with the letter's own rows and
      // columns.
      k.box = Box{static_cast<int16_t>(l.top), static_cast<int16_t>(l.bottom), static_cast<int16_t>(l.left),
                  static_cast<int16_t>(l.left + 9)};
      chunks_.back()->Add(l.text, 800);
      *tail = &k;
      tail = &k.next;
      w->box.left = std::min(w->box.left, k.box.left);
      w->box.top = std::min(w->box.top, k.box.top);
      w->box.right = std::max(w->box.right, k.box.right);
      w->box.bottom = std::max(w->box.bottom, k.box.bottom);
    }
    w->line = &line_;
    w->previous = line_.lastWord;
    if (line_.lastWord) line_.lastWord->next = w;
    else line_.firstWord = w;
    line_.lastWord = w;
    return w;
  }
  int Words() const {
    int n = 0;
    for (const WordChunk* w = line_.firstWord; w; w = w->next) ++n;
    return n;
  }

 private:
  TextLine line_{};
  std::vector<std::unique_ptr<TestChunk>> chunks_;
};

// A lower-case word on rows 100-120 and, 3 columns after it, a raised word.
TEST_F(WordProfileJoinTest, ARaisedWordJoinsTheWordItStandsAbove) {
  // Each failing case changes one thing about the joining ones: the text, the column, the rows, or
  // the flags of the word before.
  struct Case {
    const char* why;
    std::vector<Letter> raised;
    uint32_t previousFlags;
    bool joins;
  } cases[] = {
      {"a superscript digit", {{39, 80, 95, "2"}}, kPipeChunked, true},
      {"two superscript digits", {{39, 80, 95, "1"}, {50, 80, 95, "2"}}, kPipeChunked, true},
      {"a raised letter that may not be raised", {{39, 80, 95, "a"}}, kPipeChunked, false},
      {"a raised mark without letters or digits", {{39, 80, 95, "'"}}, kPipeChunked, false},
      {"too far from the word", {{46, 80, 95, "2"}}, kPipeChunked, false},
      {"as high as the word's letters", {{39, 80, 100, "2"}}, kPipeChunked, false},
      {"on the word's own rows", {{39, 100, 120, "2"}}, kPipeChunked, false},
      {"the word continues into the next one", {{39, 80, 95, "2"}}, kPipeChunked | kPipeContinues, false},
  };
  for (const Case& c : cases) {
    TestLine line(10);
    WordChunk* before =
        line.Add({{0, 100, 120, "c"}, {12, 100, 120, "a"}, {24, 100, 120, "n"}}, c.previousFlags);
    // Only the three-chunk word gets a font number, so finding 3 on the joined word shows that the
    // longer word's font was taken over.
    before->fontId = 3;
    WordChunk* raised = line.Add(c.raised);
    // The raised word is the one that survives a join and takes in the other's chunks. After a
    // success, before must not be used again.
    EXPECT_EQ(WordProfileJoin(raised), c.joins) << c.why;
    EXPECT_EQ(line.Words(), c.joins ? 1 : 2) << c.why;
    if (!c.joins) continue;
    EXPECT_TRUE(raised->wordFlags & kWordProfileJoined) << c.why;
    EXPECT_EQ(raised->fontId, 3) << c.why << ": the font of the word of more chunks";
    EXPECT_EQ(raised->box.left, 0) << c.why;
    EXPECT_EQ(raised->box.top, 80) << c.why;
    EXPECT_EQ(WordChunkCount(raised), 3 + static_cast<int>(c.raised.size())) << c.why;
    // The earlier word's chunks have to come in front: its "c" at column 0 leads, although the
    // raised word's own chunk was there first.
    EXPECT_EQ(raised->chunks->box.left, 0) << c.why << ": chunks in column order";
  }
}

// A subscript before a lower-case word of the same line joins the next word
// when the previous one is too far.
TEST_F(WordProfileJoinTest, ALoweredWordJoinsTheNextWord) {
  // The "H" ends at column 9, far from the lowered "2" at 40 to 49, while the "c" starts at 53.
  // Rows 112 to 127 also lie wholly below the next word's rows 80 to 100.
  TestLine line(10);
  line.Add({{0, 80, 120, "H"}});
  WordChunk* lowered = line.Add({{40, 112, 127, "2"}});
  line.Add({{53, 80, 100, "c"}, {65, 80, 100, "o"}});
  EXPECT_TRUE(WordProfileJoin(lowered));
  EXPECT_EQ(line.Words(), 2);
  // The "o" starts at 65 and is ten columns wide, so a right edge of 74 shows that the whole next
  // word was taken in.
  EXPECT_EQ(lowered->box.right, 74);
}

}  // namespace
}  // namespace tvk
