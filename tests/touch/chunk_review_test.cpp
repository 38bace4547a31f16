// The repair pass of mode 1: doubted chunks are read again and others left
// alone, chunks that want a join are joined with their neighbour, marks on
// thin-stroke lines join the neighbour their reading points at, and the
// centre of mass of a chunk's ink against a pixel-by-pixel count.
#include <string>
#include <utility>
#include <vector>

#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/guesses.h"
#include "recog/spacing_stats.h"
#include "recog/word_chunking.h"
#include "recog/words.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

using Cands = std::vector<std::pair<int, int>>;

class ChunkReviewTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    SchunkSetResLimits();
  }
  void TearDown() override {
    for (WordChunk* w : words_) {
      // A test may have pointed the word at a TextLine on its own stack, which is gone by now, so
      // the link is cut before the word is freed.
      w->line = nullptr;
      WordFree(w);
    }
    // The counts are taken after the words are freed, so a chunk, comb or guess that a repair lost
    // on the way shows up here.
    EXPECT_EQ(LiveFragments(), 0);
    EXPECT_EQ(LiveRecords(), 0) << "chunks, combs and guesses all returned";
    WordsTest::TearDown();
  }
  // The word's box is the union of its fragments' boxes, and the word stays in words_ until
  // TearDown frees it.
  WordChunk* WordOf(const std::vector<Fragment*>& fragments) {
    WordChunk* w = WordNewForFragments(ChainOf(fragments));
    w->box = kEmptyBox;
    for (Fragment* f : fragments) BoxUnion(&w->box, f->box);
    words_.push_back(w);
    return w;
  }
  // The classifier answers by the number of members.
  void ClassifyByMembers(std::vector<Cands> byCount) {
    // The table is captured by value because the fake keeps the function after this call has
    // returned.
    Fake().classify = [byCount](TemplateCandList* list, const Schunk* chunk) {
      int n = 0;
      for (const Comb* c = chunk->firstComb; c; c = c->next) ++n;
      // Entry n - 1 answers for n members; a chunk with more members than the table has entries
      // gets no candidates, so a one-entry table offers nothing for a joined pair.
      if (n >= 1 && n <= static_cast<int>(byCount.size())) CandidatesSet(list, byCount[n - 1]);
    };
  }
  // One entry per chunk, the first guess's text followed by the member count: "m2 " is a chunk of
  // two fragments read as 'm', and "-" stands for a chunk without a guess.
  std::string Chunks(const WordChunk* w) {
    std::string s;
    for (const Schunk* c = w->chunks; c; c = c->next) {
      s += c->firstGuess ? c->firstGuess->text : "-";
      s += std::to_string(c->memberCount) + " ";
    }
    return s;
  }
  static bool AnyFlag(const WordChunk* w, uint32_t bits) {
    for (const Schunk* c = w->chunks; c; c = c->next)
      if (SchunkTestFlags(c, bits)) return true;
    return false;
  }
  void ChunkLater(WordChunk* w) {
    // ChunkWord takes the address of a word pointer, so it gets that of a local copy.
    WordChunk* slot = w;
    ChunkWord(&slot, 1);
  }
  std::vector<WordChunk*> words_;
};

// Letters 30 rows tall, `gap` columns apart.
std::vector<Fragment*> Letters(int n, int width = 16, int gap = 3) {
  std::vector<Fragment*> out;
  // With the default width 16 and gap 3 the letters cover columns 0 to 15, 19 to 34 and 38 to 53.
  for (int i = 0, x = 0; i < n; ++i, x += width + gap)
    out.push_back(FragmentRect(100, x, 129, x + width - 1));
  return out;
}

TEST_F(ChunkReviewTest, OnlyTheChunksThatAskForItAreReadAgain) {
  ClassifyByMembers({{{'a', 800}}});
  WordChunk* w = WordOf(Letters(3));
  ChunkGreedy(w, 0);
  ASSERT_EQ(Chunks(w), "a1 a1 a1 ");
  w->chunks->next->flags |= kChunkLexRecognize;
  // The classifier now answers 'o' for every single fragment, so a chunk that still reads 'a'
  // afterwards was not read again.
  ClassifyByMembers({{{'o', 900}}});
  ChunkLater(w);
  EXPECT_EQ(Chunks(w), "a1 o1 a1 ");
  EXPECT_FALSE(AnyFlag(w, kChunkLexRecognize)) << "the lexicon's mark is spent";
  EXPECT_TRUE(w->pipelineFlags & kPipeChunked);
}

TEST_F(ChunkReviewTest, ChunkWantingAJoinIsJoinedWithItsNeighbour) {
  // The joined pair scores 900 against 700 for each half, so the join has a better reading to
  // offer.
  ClassifyByMembers({{{'n', 700}}, {{'m', 900}}});
  WordChunk* w = WordOf(Letters(2, 16, 2));
  ChunkGreedy(w, 0);
  ASSERT_EQ(Chunks(w), "n1 n1 ");
  w->chunks->flags |= kChunkJoinWanted | kChunkJoinNext;
  ChunkLater(w);
  EXPECT_EQ(Chunks(w), "m2 ");
  EXPECT_FALSE(AnyFlag(w, kChunkJoinWanted));
}

TEST_F(ChunkReviewTest, JoinWithANeighbourWithoutFragmentsLeavesBoth) {
  ClassifyByMembers({{{'n', 700}}, {{'m', 900}}});
  WordChunk* w = WordOf(Letters(2, 16, 2));
  ChunkGreedy(w, 0);
  Schunk* cut = w->chunks->next;  // as the evaluator leaves a cell: an image, no members
  // Only the comb is taken away; memberCount stays 1, which is why the chunk still prints as "n1"
  // below.
  CombFree(cut->firstComb);
  cut->firstComb = nullptr;
  w->chunks->flags |= kChunkJoinWanted | kChunkJoinNext;
  ChunkLater(w);
  EXPECT_EQ(Chunks(w), "n1 n1 ");
  EXPECT_FALSE(AnyFlag(w, kChunkJoinWanted | kChunkJoinNext));
}

TEST_F(ChunkReviewTest, MarksOnThinStrokeLinesJoinWhereTheirReadingPoints) {
  struct Case {
    const char* why;
    // A function instead of a ready list, so that a case's fragments are made only when that case
    // runs and its word takes them over.
    std::vector<Fragment*> (*fragments)();
    int strokes;
    const char* before;
    const char* after;
  } cases[] = {
      {"i beside i", [] { return Letters(2, 4, 2); }, 2, "i1 i1 ", "n2 "},
      {"i beside i on a line of bold strokes", [] { return Letters(2, 4, 2); }, 5, "i1 i1 ", "i1 i1 "},
      {"a dotted i centred on its stem stays",
       [] {
         // The stem is in columns 0 to 3 with its dot straight above it, and the second letter in
         // columns 10 to 25. All three together would read as 'm' at 900, above both present
         // readings, yet the chunks must stay as they are.
         return std::vector<Fragment*>{FragmentRect(110, 0, 129, 3), FragmentRect(100, 0, 103, 3),
                                       FragmentRect(110, 10, 129, 25)};
       },
       2, "i2 n1 ", "i2 n1 "},
  };
  for (const Case& c : cases) {
    const std::vector<Fragment*> fragments = c.fragments();
    if (fragments.size() == 3) ClassifyByMembers({{{'n', 800}}, {{'i', 850}}, {{'m', 900}}});
    else ClassifyByMembers({{{'i', 800}}, {{'n', 850}}});
    WordChunk* w = WordOf(fragments);
    TextLine line{};
    SpacingStats(w, w, &line.spacing);
    line.spacing.width = 12;  // the line's letters are wider than an "i"
    // The stroke measure is the only difference between the first two cases: at 2 the pair is
    // joined into "n2", at 5 the same fragments stay apart.
    line.measures.heightMeasure = c.strokes;
    w->line = &line;
    ChunkGreedy(w, 0);
    ASSERT_EQ(Chunks(w), c.before) << c.why;
    ChunkLater(w);
    EXPECT_EQ(Chunks(w), c.after) << c.why;
    // The line goes out of scope with this pass of the loop, while the word lives on until
    // TearDown.
    w->line = nullptr;
  }
}

TEST_F(ChunkReviewTest, CentroidMatchesAPixelCount) {
  const std::vector<std::string> hook = {"######", "....##", "....##", "....##", "....##"};
  Fragment* a = FragmentDraw(100, 10, hook);
  // The dot's columns 14 and 15 lie within the hook's 10 to 15, so the chunk's left edge stays at
  // 10 and offsets count from there.
  Fragment* dot = FragmentRect(94, 14, 96, 15);
  WordChunk* w = WordOf({dot, a});
  Schunk* chunk = SchunkFromFragment(a);
  ASSERT_EQ(SchunkAddFragment(chunk, dot), 0);
  // Naive: every black pixel's column offset from the box's left edge.
  int64_t n = 0, sum = 0;
  for (size_t row = 0; row < hook.size(); ++row)
    for (size_t col = 0; col < hook[row].size(); ++col)
      if (hook[row][col] == '#') ++n, sum += static_cast<int64_t>(col);
  for (int col = 14; col <= 15; ++col) n += 3, sum += 3 * (col - 10);
  // Each pixel counts at its centre, column + 1/2, and the mean is scaled to tenths of a column.
  // The hook has 14 pixels with offsets summing to 51 and the dot 6 with 27, so n is 20, sum is 78
  // and the result is (20 + 156) * 5 / 20 = 44, or 4.4 columns.
  EXPECT_EQ(SchunkCentroid(chunk), static_cast<int>((n + 2 * sum) * 5 / n)) << "positive for two members";
  EXPECT_EQ(chunk->pixelCount, static_cast<uint32_t>(n));
  // This chunk was never linked into the word's chunk list, so freeing the word would not return
  // it and the count of live records would not reach 0.
  SchunkFree(chunk);
  (void)w;
}

}  // namespace
}  // namespace tvk
