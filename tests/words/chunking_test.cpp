// Word chunking in mode 0: grouping, retries, joins, stacked marks, rows of
// repeated marks, and the shape tests the grouping relies on; the repair
// pass of mode 1: doubted chunks read again, wanted joins, marks joined on
// thin-stroke lines, and the ink centre against a pixel count.
#include <string>
#include <utility>
#include <vector>

#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/recog_services.h"
#include "recog/spacing_stats.h"
#include "recog/stem_joins.h"
#include "recog/word_chunking.h"
#include "recog/words.h"
#include "records/frag_status_bits.h"
#include "records/guesses.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

// The fixture owns the words: a test hands its fragments to WordOf and TearDown frees them with
// the word. Whatever a test makes outside a word, such as a lone fragment or a chunk from
// SchunkFromFragment, it must free itself, or the live counts in TearDown fail.
class ChunkingTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    SchunkSetResLimits();
  }
  void TearDown() override {
    // Words go first, because the two counts below must see zero once their fragments, chunks and
    // guesses are returned. The base class is torn down last, after the checks.
    for (WordChunk* w : words_) WordFree(w);
    EXPECT_EQ(LiveFragments(), 0);
    EXPECT_EQ(LiveRecords(), 0) << "chunks, combs and guesses all returned";
    WordsTest::TearDown();
  }
  // Links the fragments in the order given and keeps the word for TearDown. The box starts from
  // kEmptyBox, so the union is just the extent of the fragments. A caller must not free the
  // fragments afterwards.
  WordChunk* WordOf(const std::vector<Fragment*>& fragments) {
    WordChunk* w = WordNewForFragments(ChainOf(fragments));
    w->box = kEmptyBox;
    for (Fragment* f : fragments) BoxUnion(&w->box, f->box);
    words_.push_back(w);
    return w;
  }
  // The classifier answers by the number of members: {code, confidence}
  // candidates for chunks of 1, 2, ... members.
  void ClassifyByMembers(std::vector<std::vector<std::pair<int, int>>> byCount) {
    // The table is captured by value, because the classifier runs long after this call has
    // returned. Members are counted along the comb chain. A count beyond the table leaves the
    // candidate list untouched, so such a chunk reads nothing: with one entry, a pair has no
    // reading.
    Fake().classify = [byCount](TemplateCandList* list, const Schunk* chunk) {
      int n = 0;
      for (const Comb* c = chunk->firstComb; c; c = c->next) ++n;
      if (n >= 1 && n <= static_cast<int>(byCount.size())) CandidatesSet(list, byCount[n - 1]);
    };
  }
  // Per chunk: its best text (or "-") and its member count.
  std::string Chunks(const WordChunk* w) {
    // Gives one item a chunk, in list order and with a space after it: a two-member "i" followed
    // by a lone "l" is "i2 l1 ". Expected strings therefore end in a space.
    std::string s;
    for (const Schunk* c = w->chunks; c; c = c->next) {
      s += c->firstGuess ? c->firstGuess->text : "-";
      s += std::to_string(c->memberCount) + " ";
    }
    return s;
  }
  // Owns the words until TearDown. A word that a call under test destroys must not be put here, or
  // it would be freed twice.
  std::vector<WordChunk*> words_;
};

// Letters 30 rows tall, `gap` columns apart.
std::vector<Fragment*> Letters(int n, int width = 16, int gap = 3) {
  std::vector<Fragment*> out;
  // With the defaults the left edges are 0, 19, 38 and so on. A letter covers x to x + 15, so
  // `gap` counts the blank columns, and the next left edge less this right edge is gap + 1, here
  // 4.
  for (int i = 0, x = 0; i < n; ++i, x += width + gap)
    out.push_back(FragmentRect(100, x, 129, x + width - 1));
  return out;
}

TEST_F(ChunkingTest, ResolutionLimitsAndClassifierPageValues) {
  FragSetResolution(400, 200);
  // The limits follow the resolution only when this is called again, so it has to come after
  // FragSetResolution; the same pair of calls at the end puts the 300 by 300 values back.
  SchunkSetResLimits();
  const PageValues& page = RecogPageValues();
  EXPECT_EQ(page.xResolution, 400);
  EXPECT_EQ(page.yResolution, 200);
  EXPECT_EQ(page.smallTextHeight, RecogLimitsGet().smallTextHeight);
  EXPECT_EQ(page.minCharHeight, RecogLimitsGet().largeHeight) << "the big-fragment height, not 14y/72";
  WordChunk* w = WordOf(Letters(3));
  ChunkCursor cursor{};
  ChunkLimitsSet(w, 0, &cursor);
  EXPECT_EQ(cursor.maxGap, -4) << "30-row letters reach the large-text height 200/9: overlap needed";
  FragSetResolution(300, 300);
  SchunkSetResLimits();
}

TEST_F(ChunkingTest, SeparateLettersBecomeOneChunkEach) {
  ClassifyByMembers({{{'a', 800}}});
  WordChunk* w = WordOf(Letters(4));
  // ChunkWord takes the address of a word pointer. A copy is passed so that w can still be
  // inspected afterwards.
  WordChunk* slot = w;
  ChunkWord(&slot, 0);
  EXPECT_EQ(Chunks(w), "a1 a1 a1 a1 ");
  EXPECT_TRUE(w->pipelineFlags & kPipeChunked);
  EXPECT_TRUE(w->pipelineFlags & kPipeLastMode0);
}

TEST_F(ChunkingTest, ChunkCursorDetachContinuesWithSuccessor) {
  ClassifyByMembers({{{'a', 800}}});
  WordChunk* w = WordOf(Letters(4));
  ChunkGreedy(w, 0);
  ChunkListCursor cursor{nullptr, nullptr, w};
  int seen = 0;
  // Detaching takes the current chunk out of the list and hands it to the caller, who frees it.
  // The cursor must still go on to the chunk after it: with left edges 0, 19, 38 and 57, dropping
  // the first and third still visits four and leaves 19 and 57.
  while (ChunkIterNext(&cursor)) {
    ++seen;
    if (seen == 1 || seen == 3) SchunkFree(ChunkIterDetach(&cursor));
  }
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(WordChunkCount(w), 2);
  EXPECT_EQ(w->chunks->box.left, 19) << "the second letter now leads";
}

// The dot (rows 100 to 104) and the stem (rows 110 to 129) share columns 0 to 3 but no row, so
// they form one chunk that carries the stacked flag. The third fragment starts at column 8 and
// stays alone, without the flag.
TEST_F(ChunkingTest, DotOverStemGroupsAndIsStacked) {
  ClassifyByMembers({{{'l', 800}}, {{'i', 850}}});
  WordChunk* w =
      WordOf({FragmentRect(110, 0, 129, 3), FragmentRect(100, 0, 104, 3), FragmentRect(110, 8, 129, 20)});
  ChunkGreedy(w, 0);
  EXPECT_EQ(Chunks(w), "i2 l1 ");
  EXPECT_TRUE(SchunkTestFlags(w->chunks, kChunkStacked));
  EXPECT_FALSE(SchunkTestFlags(w->chunks->next, kChunkStacked));
}

TEST_F(ChunkingTest, NoChunkingFlagOnlyMarksTheWord) {
  WordChunk* w = WordOf(Letters(2));
  w->pipelineFlags |= kPipeNoChunking;
  WordChunk* slot = w;
  ChunkWord(&slot, 0);
  // The word is marked as chunked although it has no chunks, so code that finds kPipeChunked set
  // must still cope with a null chunk list.
  EXPECT_EQ(w->chunks, nullptr);
  EXPECT_TRUE(w->pipelineFlags & kPipeChunked);
}

TEST_F(ChunkingTest, WeakPairIsRetriedAlone) {
  // Two overlapping strokes: as a pair they read weakly, alone well.
  ClassifyByMembers({{{'r', 800}}, {{'m', 100}}});
  // The strokes share columns 10 to 15, enough to be tried as a pair first. The pair reads at only
  // 100, so the second stroke is dropped, the first is kept at 800, and the dropped one starts the
  // next chunk.
  WordChunk* w = WordOf({FragmentRect(100, 0, 129, 15), FragmentRect(100, 10, 129, 25)});
  ChunkGreedy(w, 0);
  EXPECT_EQ(Chunks(w), "r1 r1 ");
}

TEST_F(ChunkingTest, WithoutAGoodAttemptTheWidestStands) {
  // Neither 100 for the single stroke nor 120 for the pair is good enough to settle on, so the
  // retry ends with the pair put back.
  ClassifyByMembers({{{'r', 100}}, {{'m', 120}}});
  WordChunk* w = WordOf({FragmentRect(100, 0, 129, 15), FragmentRect(100, 10, 129, 25)});
  ChunkGreedy(w, 0);
  EXPECT_EQ(Chunks(w), "m2 ");
}

TEST_F(ChunkingTest, HugeWordGetsASingleChunk) {
  ClassifyByMembers({{{'a', 800}}});
  // 193 fragments is just over the limit for ordinary chunking and 192 just within it, so the two
  // words here fix the boundary from both sides.
  WordChunk* w = WordOf(Letters(193, 6, 2));
  ChunkGreedy(w, 0);
  EXPECT_EQ(WordChunkCount(w), 1);
  EXPECT_LE(w->chunks->memberCount, 5);
  // Chunking the huge word a second time must also go through. It has to happen before the next
  // WordOf, while back() is still this word.
  ChunkWord(&words_.back(), 0);
  WordChunk* small = WordOf(Letters(192, 6, 2));
  ChunkGreedy(small, 0);
  // The count stops at 101, so the result means "more than 100" and not the real number of chunks.
  EXPECT_EQ(WordChunkCount(small), 101) << "counted up to 101";
}

// Narrow letters (typical width 8) and a pair of wider strokes that
// overlap by two columns: the pair is wider than the mode-0 maximum.
std::vector<Fragment*> NarrowWordWithPair() {
  // The six letters end at column 62, so x is 66 and the strokes cover 66 to 75 and 74 to 83.
  // Alone they are 10 columns wide, together 18, and a letter is 8. The classifiers below tell the
  // cases apart by these widths, so a change here must be carried over to them.
  auto out = Letters(6, 8, 3);
  const int x = out.back()->box.right + 4;
  out.push_back(FragmentRect(100, x, 129, x + 9));
  out.push_back(FragmentRect(100, x + 8, 129, x + 17));
  return out;
}

TEST_F(ChunkingTest, JoinMarkGrowsTheChunk) {
  // Alone, the wide strokes ask to be joined with what follows (mark 4).
  Fake().classify = [](TemplateCandList* list, const Schunk* chunk) {
    const int width = chunk->box.right - chunk->box.left + 1;
    // The second candidate, code 4, is not a character but the request to join with the next
    // chunk. It works from second place, behind "n" at 700. The joined pair is 18 wide and reads
    // "m" at 900, which beats both.
    if (width == 18) CandidatesSet(list, {{'m', 900}});
    else if (width == 10) CandidatesSet(list, {{'n', 700}, {4, 650}});
    else CandidatesSet(list, {{'a', 800}});
  };
  WordChunk* w = WordOf(NarrowWordWithPair());
  ChunkGreedy(w, 0);
  EXPECT_EQ(Chunks(w), "a1 a1 a1 a1 a1 a1 m2 ");
  // Six steps lead to the seventh and last chunk, the joined one. The request has been met, so the
  // flag must not stay on it and ask for another join.
  EXPECT_FALSE(SchunkTestFlags(w->chunks->next->next->next->next->next->next, kChunkJoinNext));
}

TEST_F(ChunkingTest, JoinThatReadsNothingLeavesTheChunk) {
  Fake().classify = [](TemplateCandList* list, const Schunk* chunk) {
    const int width = chunk->box.right - chunk->box.left + 1;
    // At width 18 nothing is put in the list, so the attempted pair has no reading and the two
    // strokes stay apart. Both strokes are 10 wide and both ask for a join; the second has no
    // chunk after it, and its flag must go as well.
    if (width == 10) CandidatesSet(list, {{'n', 700}, {4, 650}});
    else if (width != 18) CandidatesSet(list, {{'a', 800}});
  };
  WordChunk* w = WordOf(NarrowWordWithPair());
  ChunkGreedy(w, 0);
  EXPECT_EQ(Chunks(w), "a1 a1 a1 a1 a1 a1 n1 n1 ");
  for (const Schunk* c = w->chunks; c; c = c->next)
    EXPECT_FALSE(c->flags & kChunkJoinNext) << "a refused join clears its flag";
}

TEST_F(ChunkingTest, JoinWithPreviousChunk) {
  Fake().classify = [](TemplateCandList* list, const Schunk* chunk) {
    const int width = chunk->box.right - chunk->box.left + 1;
    if (width == 18) CandidatesSet(list, {{'m', 900}});
    else if (width == 10 && chunk->box.left > 70) CandidatesSet(list, {{'n', 700}, {5, 650}});
    else CandidatesSet(list, {{'a', 800}});
  };
  WordChunk* w = WordOf(NarrowWordWithPair());
  ChunkGreedy(w, 0);
  EXPECT_EQ(Chunks(w), "a1 a1 a1 a1 a1 a1 m2 ");
}

TEST_F(ChunkingTest, PlacedJoinReplacesBothChunks) {
  ClassifyByMembers({{{'n', 700}}, {{'m', 900}}});
  WordChunk* w = WordOf(NarrowWordWithPair());
  // Here the strokes read well alone and give no join mark, so the greedy pass leaves eight
  // chunks. The join is then asked for by hand.
  ChunkGreedy(w, 0);
  ASSERT_EQ(WordChunkCount(w), 8);
  Schunk* first = w->chunks->next->next->next->next->next->next;
  first->flags |= kChunkJoinNext;
  ChunkCursor cursor{};
  ChunkLimitsSet(w, 0, &cursor);
  // The joined chunk takes the place of two in the list and is returned. Go on from the returned
  // pointer and not from `first`, since one of the two old chunks is gone. It is the last in the
  // word, so its next is null.
  Schunk* joined = ChunkJoinPlaced(w, first, &cursor, 0);
  EXPECT_EQ(Chunks(w), "n1 n1 n1 n1 n1 n1 m2 ");
  EXPECT_EQ(joined->next, nullptr);
}

TEST_F(ChunkingTest, RowOfRepeatedMarksCollapses) {
  Fake().chars['.'].classes |= 0x10000;
  // The changed character classes are only put to use by Refresh, so it must follow the assignment
  // and come before the chunking.
  Fake().Refresh();
  ClassifyByMembers({{{'.', 800}}});
  std::vector<Fragment*> dots;
  for (int i = 0; i < 8; ++i) dots.push_back(FragmentRect(126, i * 12, 129, i * 12 + 3));
  for (Fragment* d : dots) d->status |= kFragDottedLeader;
  WordChunk* w = WordOf(dots);
  // Both the word and its fragments are marked as a possible leader before the chunking, which
  // either confirms the row, as here, or takes the marks back.
  w->wordFlags |= kWordDottedLeader;
  ChunkGreedy(w, 0);
  EXPECT_EQ(Chunks(w), ".1 ");
  // Seven of the eight fragments leave the word and are freed, as the live count in TearDown
  // requires. The pointers in `dots` must not be used after ChunkGreedy.
  EXPECT_EQ(WordFragmentCount(w), 1);
  EXPECT_TRUE(w->wordFlags & kWordDottedLeader);
}

TEST_F(ChunkingTest, MixedLeaderCandidateIsReleased) {
  ClassifyByMembers({{{'a', 800}}});
  auto letters = Letters(5);
  for (Fragment* f : letters) f->status |= kFragDottedLeader;
  WordChunk* w = WordOf(letters);
  w->wordFlags |= kWordDottedLeader;
  ChunkGreedy(w, 0);
  EXPECT_EQ(WordChunkCount(w), 5);
  EXPECT_FALSE(w->wordFlags & kWordDottedLeader);
  // The letters are marked like a leader but do not read as repeated marks, so the marks must go
  // from the word and from its fragments alike, and the word is chunked as usual.
  for (const Fragment* f = w->fragments; f; f = f->next) EXPECT_FALSE(f->status & kFragDottedLeader);
}

TEST_F(ChunkingTest, ShapeTouchTable) {
  struct Case {
    const char* name;
    // A Box is initialised as top, bottom, left, right, while FragmentRect takes top, left,
    // bottom, right. {100, 129, 17, 25} is thus rows 100 to 129, columns 17 to 25: one blank
    // column right of the chunk, which ends at column 15.
    Box fragment;
    int distance;
    bool want;
  } cases[] = {
      {"one_column_apart", {100, 129, 17, 25}, 2, true},
      {"five_columns_apart", {100, 129, 21, 25}, 2, false},
      {"left_of_the_chunk", {100, 129, -10, -3}, 2, true},
      {"no_common_row", {140, 150, 17, 25}, 2, true},
      {"rows_overlap_only_at_the_end", {127, 160, 17, 25}, 2, true},
  };
  Schunk* chunk = SchunkFromFragment(FragmentRect(100, 0, 129, 15));
  for (const Case& c : cases) {
    Fragment* f = FragmentRect(c.fragment.top, c.fragment.left, c.fragment.bottom, c.fragment.right);
    EXPECT_EQ(ShapeTouchTest(chunk, f, c.distance), c.want) << c.name;
    FragmentFree(f);
  }
  // Freeing a chunk does not free its members. The fragment is reached through the comb, so it has
  // to be freed while the chunk still exists.
  FragmentFree(chunk->firstComb->fragment);
  SchunkFree(chunk);
}

TEST_F(ChunkingTest, JoinTestTable) {
  // A 16-wide letter; word of such letters gives width 16, height 29.
  struct Case {
    const char* name;
    Box fragment;
    bool want;
  } cases[] = {
      {"one_column_right_refused", {100, 129, 17, 30}, false},
      {"zero_gap_within_the_mode_0_limit", {100, 129, 15, 20}, true},
      {"real_overlap_accepted", {100, 129, 10, 20}, true},
      {"small_mark_above_accepted", {98, 100, 17, 19}, true},
      {"too_wide_refused", {100, 129, 10, 40}, false},
  };
  ClassifyByMembers({{{'a', 800}}});
  WordChunk* w = WordOf(Letters(4));
  ChunkCursor cursor{};
  // The gap and width limits come from the word's own letters here, as it has no line. Their width
  // is 15 as right - left, so half of it rounds down to 7 and the limit is 22.
  ChunkLimitsSet(w, 0, &cursor);
  EXPECT_EQ(cursor.maxGap, 0) << "text below the large-text height";
  EXPECT_EQ(cursor.maxWidth, 15 + 7) << "w + w/2 with widths as right - left";
  // This chunk borrows the word's first fragment, so below only the chunk is freed and the
  // fragment goes with the word.
  Schunk* chunk = SchunkFromFragment(w->fragments);
  cursor.count = 1;
  for (const Case& c : cases) {
    Fragment* f = FragmentRect(c.fragment.top, c.fragment.left, c.fragment.bottom, c.fragment.right);
    int gap = 0;
    // The chunk ends at column 15. A fragment from 17 gives a gap of 2 and is refused, one from 15
    // gives 0 and passes, and one from 10 gives -5. The small mark above passes in spite of its
    // gap of 2. A fragment from 10 to 40 overlaps but would make the chunk 40 wide, over 22.
    EXPECT_EQ(ChunkJoinTest(w, chunk, f, 0, &cursor, &gap), c.want) << c.name;
    // The gap is reported for refused fragments too, and is negative where the columns overlap.
    EXPECT_EQ(gap, c.fragment.left - 15);
    FragmentFree(f);
  }
  SchunkFree(chunk);
}

// On a line with a baseline at row 133 and a top at row 100: a period or
// comma and a stroke from near the line's top that ends above its middle
// (a closing quote kerned over the mark) stay apart, in either order;
// marks that make one character (semicolon, i, exclamation mark) still join.
TEST_F(ChunkingTest, BaselineMarkAndHighStrokeStayApart) {
  struct Case {
    const char* name;
    Box chunk, fragment;
    bool computed;  // the line carries measures from its block
    bool want;
  } cases[] = {
      {"period_under_a_quote_stroke", {127, 133, 20, 26}, {101, 112, 23, 28}, true, false},
      {"quote_stroke_before_the_period", {101, 112, 20, 25}, {127, 133, 22, 28}, true, false},
      {"comma_under_a_quote_stroke", {127, 140, 20, 26}, {101, 112, 22, 27}, true, false},
      {"semicolon", {127, 140, 20, 26}, {111, 117, 20, 26}, true, true},
      {"dot_over_an_i_stem", {111, 133, 20, 25}, {101, 106, 20, 25}, true, true},
      {"exclamation_mark", {101, 124, 20, 25}, {128, 133, 20, 25}, true, true},
      {"line_without_measures", {127, 133, 20, 26}, {101, 112, 23, 28}, false, true},
  };
  ClassifyByMembers({{{'a', 800}}});
  WordChunk* w = WordOf(Letters(2));
  TextLine line{};
  SpacingStats(w, w, &line.spacing);
  // With a height of 34 the line covers rows 100 to 133, and its middle lies between 116 and 117.
  // The quote stroke ends at 112, above it; the exclamation stroke reaches 124, below it. The
  // semicolon's upper dot starts at 111, too far from the top to be a quote.
  line.measures.referenceY = 133;
  line.measures.referenceHeight = 34;
  w->line = &line;
  ChunkCursor cursor{};
  ChunkLimitsSet(w, 0, &cursor);
  cursor.count = 1;
  for (const Case& c : cases) {
    // Without computed measures the baseline rule is off: the last case repeats the boxes of the
    // first and expects the opposite answer.
    line.measures.computed = c.computed;
    Schunk* chunk =
        SchunkFromFragment(FragmentRect(c.chunk.top, c.chunk.left, c.chunk.bottom, c.chunk.right));
    Fragment* f = FragmentRect(c.fragment.top, c.fragment.left, c.fragment.bottom, c.fragment.right);
    int gap = 0;
    EXPECT_EQ(ChunkJoinTest(w, chunk, f, 0, &cursor, &gap), c.want) << c.name;
    FragmentFree(f);
    FragmentFree(chunk->firstComb->fragment);
    SchunkFree(chunk);
  }
  // The line is a local of this test, so the word must let go of it before the test returns and
  // TearDown frees the word.
  w->line = nullptr;
}

// A mark kerned under the arm of a word's last letter, reaching past it:
// it stays apart when the letter alone reads as one whose arm it sits
// under; it joins any other letter, and any letter that is not last.
TEST_F(ChunkingTest, TrailingMarkUnderALetterArmJoinsByTheLetter) {
  struct Case {
    const char* why;
    int letter;  // what the letter alone and with the mark reads as
    Box mark;
    bool more;  // the word goes on after the mark
    const char* want;
    // Placed last and given a default so that a row can leave it out. The value 0 stands for a
    // line whose block gave no measures, and then the mark joins as it would otherwise.
    int measure = 4;  // the line's height measure (its median stroke)
  } cases[] = {
      {"comma under a y's arm", 'y', {124, 133, 15, 21}, false, "y1 ,1 "},
      {"period under a v's arm, overlapping a column", 'v', {125, 130, 14, 19}, false, "v1 ,1 "},
      {"comma under an r's arm", 'r', {124, 133, 15, 21}, false, "r1 ,1 "},
      {"mark beside an n", 'n', {124, 133, 15, 21}, false, "n2 "},
      {"mark at the x-height", 'y', {100, 109, 15, 21}, false, "y2 "},
      {"mark inside the word", 'y', {124, 133, 15, 21}, true, "y2 a1 "},
      {"period ending on the baseline, a 2-pixel stroke", 'y', {126, 129, 16, 18}, false, "y1 ,1 ", 2},
      {"line without block measures", 'y', {124, 133, 15, 21}, false, "y2 ", 0},
      {"a speck no bigger than the stroke", 'y', {128, 129, 16, 17}, false, "y2 ", 2},
      {"a stroke-sized period on thick print", 'y', {126, 129, 16, 19}, false, "y1 ,1 ", 4},
  };
  for (const Case& c : cases) {
    const int letter = c.letter;
    Fake().classify = [letter](TemplateCandList* list, const Schunk* chunk) {
      // The order of the tests matters. A lone mark is recognised by its width, the word's further
      // letter by its position, and what is left is the first letter, alone at 800 or with the
      // mark at 577. That 577 is good enough to be kept, so only the rule for marks under an arm
      // can part the two.
      if (chunk->box.right - chunk->box.left < 8) CandidatesSet(list, {{',', 700}});
      else if (chunk->box.left > 30) CandidatesSet(list, {{'a', 800}});
      else CandidatesSet(list, {{letter, chunk->firstComb->next ? 577 : 800}});
    };
    std::vector<Fragment*> fragments{FragmentRect(100, 0, 129, 15),
                                     FragmentRect(c.mark.top, c.mark.left, c.mark.bottom, c.mark.right)};
    if (c.more) fragments.push_back(FragmentRect(100, 40, 129, 55));
    WordChunk* w = WordOf(fragments);
    TextLine line{};
    SpacingStats(w, w, &line.spacing);
    // The statistics mix a letter with a narrow mark, so the typical width is then set to the
    // letter's 16 columns.
    line.spacing.width = 16;
    line.measures.heightMeasure = c.measure;
    // The letter and most of the marks end on or across row 129. The mark at rows 100 to 109 ends
    // far above this baseline and joins. Size counts as well: a 2 by 2 speck joins at a stroke of
    // 2, yet a 4 by 4 period stays apart at a stroke of 4, so the limit is not simply the stroke.
    line.measures.referenceY = 129;
    w->line = &line;
    ChunkGreedy(w, 0);
    EXPECT_EQ(Chunks(w), c.want) << c.why;
    w->line = nullptr;
  }
}

TEST_F(ChunkingTest, RetryDropTable) {
  struct Case {
    const char* name;
    std::vector<Box> members;
    // The wanted value is how many members to drop from the end. Strokes at columns 0 to 15 and 10
    // to 25 share only 6 columns, so one goes; at 0 to 15 and 2 to 16 they share 14 and both stay.
    // Three strokes without a common column keep only the first. Mode 2 drops one even from a dot
    // and its stem.
    int mode, want;
  } cases[] = {
      {"side_by_side_drops_the_second", {{100, 129, 0, 15}, {100, 129, 10, 25}}, 0, 1},
      {"dot_over_stem_keeps_both", {{110, 129, 0, 3}, {100, 104, 0, 3}}, 0, 0},
      {"mostly_overlapping_keeps_both", {{100, 129, 0, 15}, {100, 129, 2, 16}}, 0, 0},
      {"apart_drops_all_after_first", {{100, 129, 0, 5}, {100, 129, 8, 12}, {100, 129, 14, 20}}, 0, 2},
      {"mode_2_always_one", {{110, 129, 0, 3}, {100, 104, 0, 3}}, 2, 1},
  };
  for (const Case& c : cases) {
    std::vector<Fragment*> frags;
    for (const Box& b : c.members) frags.push_back(FragmentRect(b.top, b.left, b.bottom, b.right));
    Schunk* chunk = SchunkFromFragment(frags[0]);
    // Members are added in table order, because the ones dropped on a retry are counted from the
    // end.
    for (size_t i = 1; i < frags.size(); ++i) SchunkAddFragment(chunk, frags[i]);
    EXPECT_EQ(ChunkRetryDrop(chunk, static_cast<int>(frags.size()), c.mode), c.want) << c.name;
    for (Fragment* f : frags) FragmentFree(f);
    SchunkFree(chunk);
  }
}

TEST_F(ChunkingTest, SingleShapeTable) {
  WordChunk* w = WordOf(Letters(3));
  TextLine line{};
  // The height is what makes a shape low or tall here: a stroke 61 columns wide fails at rows 100
  // to 129, the full height, but passes at rows 120 to 129, about a third of it.
  line.spacing.height = 29;
  w->line = &line;
  struct Case {
    const char* name;
    std::vector<Box> members;
    // Parts side by side in the same rows are refused in mode 0 and accepted in mode 1. The
    // stacked parts pass in mode 0 although they share no column, because they share no row
    // either.
    int mode, maxWidth, want;
  } cases[] = {
      {"one_stroke", {{100, 129, 0, 15}}, 0, 24, 1},
      {"too_wide_for_one_character", {{100, 129, 0, 60}}, 0, 24, 0},
      {"wide_is_fine_when_low", {{120, 129, 0, 60}}, 0, 24, 1},
      {"side_by_side_strokes_fail_in_mode_0", {{100, 129, 0, 5}, {100, 129, 8, 12}}, 0, 24, 1 - 1},
      {"side_by_side_strokes_pass_in_mode_1", {{100, 129, 0, 5}, {100, 129, 8, 12}}, 1, 24, 1},
      {"stacked_parts_pass", {{110, 129, 0, 5}, {100, 104, 8, 12}}, 0, 24, 1},
  };
  for (const Case& c : cases) {
    std::vector<Fragment*> frags;
    for (const Box& b : c.members) frags.push_back(FragmentRect(b.top, b.left, b.bottom, b.right));
    Schunk* chunk = SchunkFromFragment(frags[0]);
    for (size_t i = 1; i < frags.size(); ++i) SchunkAddFragment(chunk, frags[i]);
    EXPECT_EQ(SchunkSingleShapeTest(w, chunk, c.mode, c.maxWidth), c.want) << c.name;
    for (Fragment* f : frags) FragmentFree(f);
    SchunkFree(chunk);
  }
  w->line = nullptr;
}

// The later passes' chunking of a word chunked greedily before.
void ChunkLater(WordChunk* w) {
  WordChunk* slot = w;
  ChunkWord(&slot, 1);
}
bool AnyFlag(const WordChunk* w, uint32_t bits) {
  for (const Schunk* c = w->chunks; c; c = c->next)
    if (SchunkTestFlags(c, bits)) return true;
  return false;
}

TEST_F(ChunkingTest, OnlyTheChunksThatAskForItAreReadAgain) {
  ClassifyByMembers({{{'a', 800}}});
  WordChunk* w = WordOf(Letters(3));
  ChunkGreedy(w, 0);
  ASSERT_EQ(Chunks(w), "a1 a1 a1 ");
  w->chunks->next->flags |= kChunkLexRecognize;
  // The classifier now answers "o" for whatever it is shown, so an "o" in the result marks the
  // chunks that were read again, and the two left as "a" were not touched.
  ClassifyByMembers({{{'o', 900}}});
  ChunkLater(w);
  EXPECT_EQ(Chunks(w), "a1 o1 a1 ");
  EXPECT_FALSE(AnyFlag(w, kChunkLexRecognize)) << "the lexicon's mark is spent";
  EXPECT_TRUE(w->pipelineFlags & kPipeChunked);
}

TEST_F(ChunkingTest, ChunkWantingAJoinIsJoinedWithItsNeighbour) {
  ClassifyByMembers({{{'n', 700}}, {{'m', 900}}});
  WordChunk* w = WordOf(Letters(2, 16, 2));
  ChunkGreedy(w, 0);
  ASSERT_EQ(Chunks(w), "n1 n1 ");
  // The two flags work together: one asks the later pass for a join, the other gives its
  // direction. The letters are two blank columns apart, which the greedy pass would not bridge.
  w->chunks->flags |= kChunkJoinWanted | kChunkJoinNext;
  ChunkLater(w);
  EXPECT_EQ(Chunks(w), "m2 ");
  EXPECT_FALSE(AnyFlag(w, kChunkJoinWanted));
}

TEST_F(ChunkingTest, JoinWithANeighbourWithoutFragmentsLeavesBoth) {
  ClassifyByMembers({{{'n', 700}}, {{'m', 900}}});
  WordChunk* w = WordOf(Letters(2, 16, 2));
  ChunkGreedy(w, 0);
  Schunk* cut = w->chunks->next;  // as the evaluator leaves a cell: an image, no members
  // The comb is given back by hand, since the chunk no longer leads to it. The fragment stays in
  // the word's chain, and memberCount stays at 1, which is why the chunk still prints as "n1".
  CombFree(cut->firstComb);
  cut->firstComb = nullptr;
  w->chunks->flags |= kChunkJoinWanted | kChunkJoinNext;
  ChunkLater(w);
  EXPECT_EQ(Chunks(w), "n1 n1 ");
  EXPECT_FALSE(AnyFlag(w, kChunkJoinWanted | kChunkJoinNext));
}

TEST_F(ChunkingTest, MarksOnThinStrokeLinesJoinWhereTheirReadingPoints) {
  struct Case {
    const char* why;
    // Functions and not ready-made fragments, so that a case creates its own only when its turn
    // comes.
    std::vector<Fragment*> (*fragments)();
    int strokes;
    const char* before;
    const char* after;
  } cases[] = {
      {"i beside i", [] { return Letters(2, 4, 2); }, 2, "i1 i1 ", "n2 "},
      {"i beside i on a line of bold strokes", [] { return Letters(2, 4, 2); }, 5, "i1 i1 ", "i1 i1 "},
      {"a dotted i centred on its stem stays",
       [] {
         return std::vector<Fragment*>{FragmentRect(110, 0, 129, 3), FragmentRect(100, 0, 103, 3),
                                       FragmentRect(110, 10, 129, 25)};
       },
       2, "i2 n1 ", "i2 n1 "},
  };
  for (const Case& c : cases) {
    const std::vector<Fragment*> fragments = c.fragments();
    // The words of three fragments need "i" for a pair and "m" for three. The "m" at 900 would win
    // if the dotted stem took in its neighbour, so the unchanged "i2 n1 " shows that the join is
    // not made.
    if (fragments.size() == 3) ClassifyByMembers({{{'n', 800}}, {{'i', 850}}, {{'m', 900}}});
    else ClassifyByMembers({{{'i', 800}}, {{'n', 850}}});
    WordChunk* w = WordOf(fragments);
    TextLine line{};
    SpacingStats(w, w, &line.spacing);
    line.spacing.width = 12;  // the line's letters are wider than an "i"
    line.measures.heightMeasure = c.strokes;
    w->line = &line;
    ChunkGreedy(w, 0);
    // Checks that the greedy pass left the strokes apart, so that a difference afterwards is the
    // work of the mode 1 pass. The strokes cover columns 0 to 3 and 6 to 9; they join at a stroke
    // measure of 2 but not of 5.
    ASSERT_EQ(Chunks(w), c.before) << c.why;
    ChunkLater(w);
    EXPECT_EQ(Chunks(w), c.after) << c.why;
    w->line = nullptr;
  }
}

// Touching letters read as one: a chunk far wider than its letter can be.
TEST_F(ChunkingTest, ChunkTooWideForItsLetterIsDoubted) {
  Fake().chars['t'].shape = 0x8;   // narrow letter
  Fake().chars['h'].shape = 0x10;  // small letter
  Fake().chars['m'].shape = 0x10;
  Fake().chars['H'].shape = 0x20;  // capital
  Fake().chars['0'].shape = 0x10;
  Fake().Refresh();
  struct Case {
    int code, width;
    bool doubted;
  } cases[] = {
      {'t', 24, false}, {'t', 25, true},  {'h', 28, false}, {'h', 29, true},
      {'m', 40, false}, {'H', 40, false}, {'0', 40, false},
  };
  constexpr int kTypical = 20;
  for (const Case& c : cases) {
    ClassifyByMembers({{{c.code, 900}}});
    WordChunk* w = WordOf({FragmentRect(100, 0, 129, c.width - 1)});
    ChunkGreedy(w, 0);
    ASSERT_NE(w->chunks, nullptr);
    // For a typical width of 20 the narrow letter may be 24 columns wide and the small one 28; one
    // column more raises the doubt. The "m" and "0" have the same shape value as "h" but are not
    // doubted at 40, so the shape value alone does not decide.
    EXPECT_EQ(SchunkTooWideForReading(w->chunks, kTypical), c.doubted)
        << static_cast<char>(c.code) << " at " << c.width;
    EXPECT_FALSE(SchunkTooWideForReading(w->chunks, 0)) << "no typical width, no doubt";
  }
}

TEST_F(ChunkingTest, WordWithAChunkTooWideForItsLetterGoesToTheEvaluator) {
  Fake().chars['h'].shape = 0x10;
  Fake().Refresh();
  // Every chunk reads well: a narrow one as "e", the wide one (a touching
  // pair) as "h" all the same.
  Fake().classify = [](TemplateCandList* list, const Schunk* chunk) {
    CandidatesSet(list, {{chunk->box.right - chunk->box.left + 1 > 24 ? 'h' : 'e', 900}});
  };
  // The chunk read as "h" is 34 columns wide. At a typical width of 20 a small letter may reach
  // 28, so it is doubted and the word goes on to the evaluator; at 30 it fits. The good confidence
  // of 900 does not prevent this.
  for (const int typical : {20, 30}) {
    WordChunk* w = WordOf({FragmentRect(100, 0, 129, 33), FragmentRect(100, 37, 129, 54)});
    TextLine line{};
    line.spacing.width = static_cast<int16_t>(typical);
    line.spacing.gap = 3;
    line.spacing.height = 30;
    w->line = &line;
    ChunkGreedy(w, 0);
    ASSERT_EQ(Chunks(w), "h1 e1 ");
    EXPECT_EQ(ChunkUseEvaluatorTest(w, 1), typical == 20) << "typical width " << typical;
    w->line = nullptr;
  }
}

// A wide unread fragment (a rule under or through a word) is found; the
// replacement puts the pieces in left-edge order and frees what is left empty.
TEST_F(ChunkingTest, WideUnreadFragmentIsFoundAndReplacedByItsPieces) {
  struct Case {
    const char* why;
    int ruleWidth, ruleRows;
    bool read;
    bool found;
  } cases[] = {
      {"a long thin rule", 200, 6, false, true},
      {"read as a character", 200, 6, true, false},
      {"word not twice as wide as tall", 50, 40, false, false},
  };
  for (const Case& c : cases) {
    Fake().classify = [read = c.read](TemplateCandList* list, const Schunk*) {
      if (read) CandidatesSet(list, {{'_', 900}});
    };
    Fragment* rule = FragmentRect(130, 0, 130 + c.ruleRows - 1, c.ruleWidth - 1);
    WordChunk* w = WordOf({rule});
    ChunkGreedy(w, 0);
    EXPECT_EQ(WordWideFragmentFind(w) == rule, c.found) << c.why;
  }
  Fake().classify = [](TemplateCandList*, const Schunk*) {};
  Fragment* rule = FragmentRect(130, 0, 135, 199);
  WordChunk* w = WordOf({FragmentRect(100, 0, 129, 15), rule});
  ChunkGreedy(w, 0);
  WordChunk* slot = w;
  // The successor must be read before the rule is freed. WordFragmentReplace then gets `rule` only
  // as an address to look for in the chain, and must not read through it.
  Fragment* after = rule->next;
  FragmentFree(rule);  // the ruling-line test consumes the rule first
  // The pieces are handed over right one first, at 60 and then 20, so the sorted result can only
  // come from the replacement itself.
  WordFragmentReplace(&slot, rule, after,
                      ChainOf({FragmentRect(100, 60, 129, 75), FragmentRect(100, 20, 129, 35)}));
  ASSERT_EQ(slot, w);
  std::vector<int> lefts;
  for (const Fragment* f = w->fragments; f; f = f->next) lefts.push_back(f->box.left);
  EXPECT_EQ(lefts, (std::vector<int>{0, 20, 60}));
  // The old chunks refer to the members as they were, so they are dropped and the word has to be
  // chunked anew.
  EXPECT_EQ(w->chunks, nullptr);
  EXPECT_EQ(w->box.left, 0);
  EXPECT_EQ(w->box.right, 75);
  EXPECT_EQ(w->box.bottom, 129) << "the box follows the fragments left";

  // A word that was only the rule goes, and its line with it.
  Fragment* alone = FragmentRect(130, 0, 135, 199);
  // Not added to words_, because the call below frees this word.
  WordChunk* only = WordNewForFragments(alone);
  only->box = alone->box;
  ASSERT_NE(LineNewForWord(only), nullptr);
  slot = only;
  FragmentFree(alone);
  // With no pieces and no successor the word is left empty. It is freed with its line, and the
  // slot becomes null to tell the caller, who must not use the old pointer.
  WordFragmentReplace(&slot, alone, nullptr, nullptr);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(ChunkingTest, CentroidMatchesAPixelCount) {
  const std::vector<std::string> hook = {"######", "....##", "....##", "....##", "....##"};
  Fragment* a = FragmentDraw(100, 10, hook);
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
  // The result is in tenths of a column, measured to pixel centres. The hook has 14 pixels with
  // offsets adding up to 51; the dot adds 6 pixels and 27, giving 20 and 78. (20 + 156) * 5 / 20
  // is 44, that is a mean offset of 3.9 plus half a column.
  EXPECT_EQ(SchunkCentroid(chunk), static_cast<int>((n + 2 * sum) * 5 / n)) << "positive for two members";
  EXPECT_EQ(chunk->pixelCount, static_cast<uint32_t>(n));
  SchunkFree(chunk);
  (void)w;
}

// Letters 20 rows tall from row 100 (x-height), 3-column stems.
constexpr int kTop = 100;

// The foot is fixed at row 119, so a smaller `top` makes the stem taller without moving it: kTop -
// 10 gives 30 rows where the default gives 20.
Fragment* Stem(int left, int top = kTop) { return FragmentRect(top, left, kTop + 19, left + 2); }

// A stem with a stroke leaving it at the top (the start of an arch) or at
// the foot (the start of a bowl), 9 columns wide; the stem on the left, or
// on the right for the end of an arch.
Fragment* Piece(int left, bool strokeOnTop, bool stemRight = false) {
  std::vector<std::string> rows(20, stemRight ? "......###" : "###......");
  // The stroke is four rows thick and fills the nine columns: rows 0 to 3 for an arch, rows 19
  // down to 16 for a bowl.
  for (int r = 0; r < 4; ++r) rows[strokeOnTop ? r : 19 - r] = "#########";
  return FragmentDraw(kTop, left, rows);
}

// The word chunked one fragment a chunk (a lone piece reads "r", a lone
// stem "i"; groups read nothing), then its broken arches joined with groups
// of n members read as joined[n - 2]. Mode 2 reads a group of fragments
// side by side as one shape (mode 0 leaves that to the page's glyph
// dictionary).
std::string ArchesJoined(WordChunk* w, std::vector<std::pair<int, int>> joined) {
  Fake().classify = [](TemplateCandList* list, const Schunk* chunk) {
    if (chunk->firstComb && !chunk->firstComb->next)
      CandidatesSet(list, {{chunk->box.Width() > 3 ? 'r' : 'i', 700}});
  };
  ChunkGreedy(w, 0);
  // The classifier is changed between the two passes. Now a lone piece reads nothing, a pair reads
  // as joined[0] and three members as joined[1]; a group beyond the list has no reading and cannot
  // be accepted.
  Fake().classify = [joined](TemplateCandList* list, const Schunk* chunk) {
    int n = 0;
    for (const Comb* c = chunk->firstComb; c; c = c->next) ++n;
    if (n >= 2 && n - 2 < static_cast<int>(joined.size())) CandidatesSet(list, {joined[n - 2]});
  };
  ChunkCursor cursor{};
  // The limits are set for the same mode that is handed to the join below.
  ChunkLimitsSet(w, 2, &cursor);
  ChunkJoinBrokenArches(w, &cursor, 2);
  // The same format as Chunks, which is a fixture member and cannot be called from this free
  // function.
  std::string s;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    s += c->firstGuess ? c->firstGuess->text : "-";
    s += std::to_string(c->memberCount) + " ";
  }
  return s;
}

TEST_F(ChunkingTest, BrokenArchesJoinOnlyAsTheirShapesAllow) {
  struct Case {
    const char* why;
    std::vector<Fragment*> (*fragments)();
    // First the reading of a pair, then that of three members. With only "n" listed, a third stem
    // yields no reading and the pair stands as "n2"; with "m" added it grows to "m3".
    std::vector<std::pair<int, int>> joined;
    const char* want;
  };
  // A piece at 10 ends at column 18, so a stem at 23 leaves four blank columns, while one at 31
  // leaves twelve and is too far. The third stem at 30 is again four columns on. The lowered stem
  // ends at row 125, six rows under the piece's foot at 119.
  const Case cases[] = {
      {"an arch piece and a bare stem read as n",
       [] {
         return std::vector<Fragment*>{Piece(10, true), Stem(23)};
       },
       {{'n', 800}},
       "n2 "},
      {"a bowl piece and a bare stem read as u",
       [] {
         return std::vector<Fragment*>{Piece(10, false), Stem(23)};
       },
       {{'u', 800}},
       "u2 "},
      {"an n needs its arch on top",
       [] {
         return std::vector<Fragment*>{Piece(10, false), Stem(23)};
       },
       {{'n', 800}},
       "r1 i1 "},
      {"a u needs its bowl below",
       [] {
         return std::vector<Fragment*>{Piece(10, true), Stem(23)};
       },
       {{'u', 800}},
       "r1 i1 "},
      {"a joined pair reading another letter stays apart",
       [] {
         return std::vector<Fragment*>{Piece(10, true), Stem(23)};
       },
       {{'a', 800}},
       "r1 i1 "},
      {"a weak reading stays apart",
       [] {
         return std::vector<Fragment*>{Piece(10, true), Stem(23)};
       },
       {{'n', 150}},
       "r1 i1 "},
      {"a stem taller than the piece is an ascender",
       [] {
         return std::vector<Fragment*>{Piece(10, true), Stem(23, kTop - 10)};
       },
       {{'n', 800}},
       "r1 i1 "},
      {"a stem standing lower is no part of the letter",
       [] {
         return std::vector<Fragment*>{Piece(10, true), FragmentRect(kTop + 5, 23, kTop + 25, 25)};
       },
       {{'n', 800}},
       "r1 i1 "},
      {"too far apart",
       [] {
         return std::vector<Fragment*>{Piece(10, true), Stem(31)};
       },
       {{'n', 800}},
       "r1 i1 "},
      {"a tall stem and a shorter piece read as h",
       [] {
         return std::vector<Fragment*>{Stem(10, kTop - 10), Piece(15, true, true)};
       },
       {{'h', 800}},
       "h2 "},
      {"two stems of one height never read as h",
       [] {
         return std::vector<Fragment*>{Stem(10, kTop - 10), Stem(15, kTop - 10)};
       },
       {{'h', 800}},
       "i1 i1 "},
      {"a joined n takes the third stem of an m",
       [] {
         return std::vector<Fragment*>{Piece(10, true), Stem(23), Stem(30)};
       },
       {{'n', 800}, {'m', 800}},
       "m3 "},
      {"a lone n takes no stem",
       [] {
         return std::vector<Fragment*>{Piece(10, true), Stem(23), Stem(30)};
       },
       {{'n', 800}},
       "n2 i1 "},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchesJoined(WordOf(c.fragments()), c.joined), c.want) << c.why;
}

TEST_F(ChunkingTest, ADottedStemIsNoBrokenArch) {
  Fake().classify = [](TemplateCandList* list, const Schunk* chunk) {
    int n = 0;
    for (const Comb* c = chunk->firstComb; c; c = c->next) ++n;
    if (n == 1) CandidatesSet(list, {{chunk->box.Width() > 3 ? 'r' : 'i', 700}});
    // Only the dot with its stem makes a pair three columns wide, so this is the one group that
    // gets a reading in the greedy pass.
    if (n == 2 && chunk->box.Width() == 3) CandidatesSet(list, {{'i', 800}});
  };
  // "ri": the dot over the stem groups with it into a chunk of two members.
  const std::vector<Fragment*> fragments = {Piece(10, true), FragmentRect(kTop - 8, 23, kTop - 5, 25),
                                            Stem(23)};
  WordChunk* w = WordNewForFragments(ChainOf(fragments));
  words_.push_back(w);
  w->box = kEmptyBox;
  for (Fragment* f : fragments) BoxUnion(&w->box, f->box);
  ChunkGreedy(w, 0);
  ASSERT_EQ(WordChunkCount(w), 2);
  EXPECT_EQ(w->chunks->next->memberCount, 2);
  // From here on a group of whatever shape reads as a strong "n", so the classifier cannot be what
  // keeps the two chunks apart; the refusal has to come from the shape tests.
  Fake().classify = [](TemplateCandList* list, const Schunk*) { CandidatesSet(list, {{'n', 900}}); };
  ChunkCursor cursor{};
  ChunkLimitsSet(w, 2, &cursor);
  ChunkJoinBrokenArches(w, &cursor, 2);
  EXPECT_EQ(WordChunkCount(w), 2) << "the dotted i stays beside the r";
}

}  // namespace
}  // namespace tvk
