// The chunking evaluator's context, its final choice and its word measures:
// long words keep their chunks, freeing a context keeps exactly the chosen
// chunks, an unread cell never drops ink, and the print classes and
// position rules follow their tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "recog/chunk_evaluator.h"
#include "recog/chunks.h"
#include "recog/evaluator_measures.h"
#include "recog/evaluator_search.h"
#include "recog/evaluator_sequences.h"
#include "recog/ref_estimates.h"
#include "recog/words.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

class EvaluatorTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    for (char code : std::string("\x01"
                                 "abmrnx-:\"().,'"))
      Fake().chars[static_cast<uint8_t>(code)].present = true;
    Fake().Refresh();
    word_ = WordNew();
    ASSERT_NE(word_, nullptr);
  }
  void TearDown() override {
    SchunkFreeList(word_->chunks);
    word_->chunks = nullptr;
    WordFree(word_);
    EXPECT_EQ(LiveRecords(), 0);
    WordsTest::TearDown();
  }
  Schunk* Chunk(int left, int right, const char* text, int conf) {
    Schunk* chunk = SchunkInit(SchunkNew());
    chunk->box = {0, 29, static_cast<int16_t>(left), static_cast<int16_t>(right)};
    if (text) GuessAdd(chunk, text, nullptr, conf, 0, 1);
    return chunk;
  }
  // The word's greedy chunks, chained in order.
  void GreedyChunks(int n) {
    Schunk** tail = &word_->chunks;
    for (int i = 0; i < n; ++i) {
      *tail = Chunk(10 * i, 10 * i + 8, "a", 800);
      tail = &(*tail)->next;
    }
  }
  int WordChunkCount() {
    int n = 0;
    for (Schunk* c = word_->chunks; c; c = c->next) ++n;
    return n;
  }
  // Cuts at columns 0, 10, 20, ... with the given strengths.
  void Cuts(EvalCtx* ctx, const std::vector<int>& strengths) {
    ctx->cutCount = static_cast<int>(strengths.size());
    ctx->cuts = new SegCut[strengths.size()];
    cutsOwned_.reset(ctx->cuts);
    for (size_t i = 0; i < strengths.size(); ++i)
      ctx->cuts[i] = {static_cast<int16_t>(10 * i),
                      static_cast<int16_t>(10 * i),
                      static_cast<int16_t>(strengths[i]),
                      0,
                      -1,
                      static_cast<int16_t>(10 * i),
                      nullptr,
                      0};
  }
  // A mode-1 context over the word's chunks with typical width 10 and
  // those cuts; null when the build fails.
  EvalCtx* ContextOver(const std::vector<int>& strengths) {
    EvalCtx* ctx = EvalContextBuild(word_, 1);
    if (!ctx) return nullptr;
    ctx->typicalWidth = 10;
    Cuts(ctx, strengths);
    return ctx;
  }
  void FreeContext(EvalCtx* ctx) {
    ctx->cuts = nullptr;  // the test's own array
    EvalContextFree(ctx);
  }
  WordChunk* word_ = nullptr;
  std::unique_ptr<SegCut[]> cutsOwned_;
};

TEST_F(EvaluatorTest, LongUnspacedWordKeepsEveryChunk) {
  for (int n : {kEvalMaxChunks, 120}) {
    SchunkFreeList(word_->chunks);
    GreedyChunks(n);
    EXPECT_EQ(EvalContextBuild(word_, 1), nullptr) << n;
    EXPECT_EQ(WordChunkCount(), n);
  }
  SchunkFreeList(word_->chunks);
  GreedyChunks(kEvalMaxChunks - 1);
  EvalCtx* ctx = EvalContextBuild(word_, 2);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->ownCount, kEvalMaxChunks - 1);
  Cuts(ctx, {950, 950});
  EXPECT_EQ(EvalApply(word_, ctx), 0);  // no cells: the greedy chunks return
  FreeContext(ctx);
  EXPECT_EQ(WordChunkCount(), kEvalMaxChunks - 1);
}

TEST_F(EvaluatorTest, ReferenceRowsAreThoseWhereTheWordStandsOnASlopingLine) {
  ASSERT_EQ(EstimateCreatePools(), 0);
  EstimateSetThresholds();
  // Measured at the line's start (columns 0 to 200); the line falls one row
  // every 100 columns, so at the word's centre (column 1050) it lies 10.5
  // rows lower.
  Estimate* e = EstimateNew();
  ASSERT_NE(e, nullptr);
  e->quality = kSlopeReliable;
  e->slope = 100;
  for (auto [list, y] :
       {std::pair{kEstBaseline, 130}, std::pair{kEstXHeight, 110}, std::pair{kEstCap, 100}}) {
    EstEntry* entry = EstEntryNew();
    *entry = {nullptr, 2 * y, static_cast<int16_t>(y), 0, 200, 4, 2};
    e->lists[list] = entry;
  }
  TextLine line{};
  line.estimate = e;
  GreedyChunks(1);
  word_->line = &line;
  word_->box = {105, 145, 1000, 1100};
  EvalCtx* ctx = EvalContextBuild(word_, 1);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(line.estimate, e) << "the line keeps its own estimate";
  const RefBand& base = ctx->record.band[kBandBaseline];
  EXPECT_GT(base.count, 0);
  EXPECT_LE(base.lowest, 141);
  EXPECT_GE(base.highest, 141);
  EXPECT_GT(base.lowest, 130) << "not the row where the line starts";
  FreeContext(ctx);
  word_->line = nullptr;
  EstimateFree(e);
}

TEST_F(EvaluatorTest, BestCompleteSequenceIsChosenAndSurvivesTheContext) {
  // Greedy: one chunk "m" over both intervals read weakly; the cells split
  // it into "r" and "n" at a bending cut.
  word_->chunks = Chunk(0, 19, "m", 300);
  EvalCtx* ctx = ContextOver({950, 900, 950});
  ASSERT_NE(ctx, nullptr);
  EvalCellAdd(ctx, 0, 2, ctx->ownChunks[0]);
  EvalCellAdd(ctx, 0, 1, Chunk(0, 9, "r", 850));
  EvalCellAdd(ctx, 1, 2, Chunk(10, 19, "n", 850));
  EXPECT_EQ(EvalApply(word_, ctx), 1);
  FreeContext(ctx);  // frees the "m" chunk and keeps the chosen cells
  ASSERT_EQ(WordChunkCount(), 2);
  EXPECT_STREQ(word_->chunks->firstGuess->text, "r");
  EXPECT_STREQ(word_->chunks->next->firstGuess->text, "n");
  EXPECT_TRUE(SchunkTestFlags(word_->chunks, kChunkEvalChosen));
}

// Cell building over a quote mark and the letter after it (x line at row
// 10, baseline at 29, typical gap 5): a quote above the x band's middle a
// letter gap or more from a well-read letter is never joined with it; a
// piece that close or that low, a weakly read letter, and the two strokes
// of a double quote still are.
TEST_F(EvaluatorTest, QuoteApartFromItsLetterGetsNoJoinedCell) {
  struct Case {
    const char* name;
    Box mark;
    const char* second;
    int secondLeft, secondConf;
    bool joined;
  } cases[] = {
      {"opening_quote_before_a_letter", {0, 9, 0, 4}, "b", 12, 800, false},
      {"quote_within_the_letter_gap", {0, 9, 0, 4}, "b", 8, 800, true},
      {"quote_reaching_below_the_middle", {0, 22, 0, 4}, "b", 12, 800, true},
      {"letter_read_weakly", {0, 9, 0, 4}, "b", 12, 600, true},
      {"second_stroke_of_a_double_quote", {0, 9, 0, 4}, "'", 12, 800, true},
  };
  for (const Case& c : cases) {
    Schunk* mark = Chunk(c.mark.left, c.mark.right, "'", 300);
    mark->box = c.mark;
    Schunk* second = Chunk(c.secondLeft, c.secondLeft + 15, c.second, c.secondConf);
    if (c.second[0] == '\'')
      second->box = {0, 9, static_cast<int16_t>(c.secondLeft), static_cast<int16_t>(c.secondLeft + 4)};
    mark->next = second;
    second->next = Chunk(40, 55, "a", 600);
    word_->chunks = mark;
    EvalCtx* ctx = ContextOver({1000, 900, 900, 1000});
    ASSERT_NE(ctx, nullptr);
    ctx->typicalWidth = 20;
    ctx->typicalGap = 5;
    for (int i = 0; i < 3; ++i) ctx->cuts[i].sourceChunk = static_cast<int16_t>(i);
    ctx->record.band[kBandX].line = 10;
    ctx->record.band[kBandBaseline].line = 29;
    ctx->record.band[kBandX].count = ctx->record.band[kBandBaseline].count = 1;
    CellsBuild(ctx);
    bool joined = false;
    for (const SegCell* cell = ctx->cells; cell; cell = cell->next)
      joined = joined || (cell->leftCut == 0 && cell->rightCut == 2);
    EXPECT_EQ(joined, c.joined) << c.name;
    FreeContext(ctx);
    SchunkFreeList(word_->chunks);
    word_->chunks = nullptr;
  }
}

TEST_F(EvaluatorTest, UnreadCellRestoresTheGreedyChunks) {
  GreedyChunks(2);
  EvalCtx* ctx = ContextOver({950, 900, 950});
  ASSERT_NE(ctx, nullptr);
  EvalCellAdd(ctx, 0, 1, Chunk(0, 9, "r", 900));
  EvalCellAdd(ctx, 1, 2, nullptr);  // no chunk: its ink must not vanish
  EXPECT_EQ(EvalApply(word_, ctx), 0);
  FreeContext(ctx);
  ASSERT_EQ(WordChunkCount(), 2);
  EXPECT_STREQ(word_->chunks->firstGuess->text, "a");
}

TEST_F(EvaluatorTest, ChunkHandedBackLosesItsRuledOutBestReading) {
  // The position check empties a quote read on a colon; the search sees the
  // cell unread, and the word gets the colon's own reading on top. A chunk
  // with no other reading stays unread.
  EvalCtx check{};
  RefRecordReset(&check.record);
  check.referenceHeight = 40;
  for (auto [index, row] : {std::pair{kBandCap, 100}, std::pair{kBandX, 110}, std::pair{kBandBaseline, 130},
                            std::pair{kBandDescender, 138}}) {
    check.record.band[index].line = static_cast<int16_t>(row);
    check.record.band[index].count = 3;
  }
  word_->chunks = Chunk(0, 8, "\"", 800);
  word_->chunks->next = Chunk(10, 18, "\"", 800);
  GuessAdd(word_->chunks->next, ":", nullptr, 600, 0, 1);
  for (Schunk* c = word_->chunks; c; c = c->next) {
    c->box.top = 112;
    c->box.bottom = 129;
    EXPECT_EQ(ChunkPositionCheck(check, c), 0);
  }
  EvalCtx* ctx = ContextOver({950, 900, 950});
  ASSERT_NE(ctx, nullptr);
  EvalCellAdd(ctx, 0, 1, Chunk(0, 9, "r", 900));
  EvalCellAdd(ctx, 1, 2, ctx->ownChunks[1]);
  EXPECT_EQ(EvalApply(word_, ctx), 0) << "the emptied cell is unread";
  FreeContext(ctx);
  ASSERT_EQ(WordChunkCount(), 2);
  const Guess* unread = word_->chunks->firstGuess;
  EXPECT_TRUE(unread && !unread->next && unread->confidence == 0 && !unread->text[0]);
  const Guess* colon = word_->chunks->next->firstGuess;
  ASSERT_NE(colon, nullptr);
  EXPECT_STREQ(colon->text, ":");
  EXPECT_EQ(colon->confidence, 600);
  EXPECT_EQ(colon->next, nullptr);
}

TEST_F(EvaluatorTest, CompleteSequenceWinsOverABetterIncompleteOne) {
  GreedyChunks(1);
  EvalCtx* ctx = ContextOver({950, 950, 950});
  ASSERT_NE(ctx, nullptr);
  EvalCellAdd(ctx, 0, 1, Chunk(0, 9, "b", 990));
  EvalCellAdd(ctx, 1, 2, Chunk(10, 19, "x", 0));  // read at 0
  EvalCellAdd(ctx, 0, 2, Chunk(0, 19, "m", 500));
  EXPECT_EQ(EvalApply(word_, ctx), 1);
  FreeContext(ctx);
  ASSERT_EQ(WordChunkCount(), 1);
  EXPECT_STREQ(word_->chunks->firstGuess->text, "m");
}

TEST_F(EvaluatorTest, MarksInARunAtTheWordsEdgeCountOnThePath) {
  // A mark between letters adds nothing to a path; leading or trailing marks
  // whose run reaches the word's edge keep their value, so a closing bracket
  // before a comma or a period before a closing quote is not traded for a
  // merged misreading.
  constexpr uint32_t kPunct = 0x4000, kLeads = 0x1, kTrails = 0x2, kDigitLike = 0x4;
  Fake().chars[static_cast<uint8_t>(')')].classes = kPunct | kTrails;
  Fake().chars[static_cast<uint8_t>('(')].classes = kPunct | kLeads;
  Fake().chars[static_cast<uint8_t>('.')].classes = kPunct | kTrails | kDigitLike;
  Fake().chars[static_cast<uint8_t>('\'')].classes = kPunct | kLeads | kTrails;
  Fake().chars[static_cast<uint8_t>(',')].classes = kPunct | kTrails | kDigitLike;
  Fake().chars[static_cast<uint8_t>('"')].classes = kPunct | kLeads | kTrails;
  for (char c : {'\\', '/'}) {  // marks that attach to no word
    Fake().chars[static_cast<uint8_t>(c)].present = true;
    Fake().chars[static_cast<uint8_t>(c)].classes = kPunct;
  }
  Fake().Refresh();
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> cells;  // one per interval
    int mergedFrom, mergedTo;                        // the rival cell
    const char* merged;
    std::vector<std::string> chosen;
  };
  const std::vector<Case> cases = {
      {"bracket before comma", {{"b", 1000}, {")", 589}, {",", 1000}}, 0, 3, "x", {"b", ")", ","}},
      {"period before a quote of two strokes",
       {{"x", 1000}, {".", 900}, {"'", 900}, {"'", 900}},
       0,
       3,
       "a",
       {"x", ".", "'", "'"}},
      {"opening quote and bracket", {{"\"", 900}, {"(", 900}, {"a", 1000}}, 1, 3, "m", {"\"", "(", "a"}},
      {"pieces of a letter read as marks", {{"\\", 900}, {"/", 900}, {"a", 1000}}, 0, 2, "m", {"m", "a"}},
      {"quote between letters", {{"a", 1000}, {"\"", 900}, {"b", 1000}}, 0, 3, "m", {"m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.cells.size());
    GreedyChunks(n);
    EvalCtx* ctx = ContextOver(std::vector<int>(static_cast<size_t>(n) + 1, 950));
    ASSERT_NE(ctx, nullptr);
    for (int i = 0; i < n; ++i)
      EvalCellAdd(ctx, i, i + 1, Chunk(10 * i, 10 * i + 9, c.cells[i].first, c.cells[i].second));
    EvalCellAdd(ctx, c.mergedFrom, c.mergedTo, Chunk(10 * c.mergedFrom, 10 * c.mergedTo - 1, c.merged, 500));
    EXPECT_EQ(EvalApply(word_, ctx), 1);
    FreeContext(ctx);
    std::vector<std::string> got;
    for (Schunk* k = word_->chunks; k; k = k->next) got.emplace_back(k->firstGuess->text);
    EXPECT_EQ(got, c.chosen);
    SchunkFreeList(word_->chunks);
    word_->chunks = nullptr;
  }
}

TEST(Decision, RefinementStopsAfterFourPasses) {
  DecideState state;
  const std::vector<int> weak = {300, 100, 300};  // the weakest cell stays below the threshold
  for (int pass = 1; pass <= 4; ++pass) {
    EXPECT_EQ(DecideOnSequence(weak, 200, 400, &state, nullptr, nullptr), Decision::kRefine) << pass;
    EXPECT_EQ(state.passes, pass);
  }
  EXPECT_EQ(DecideOnSequence(weak, 200, 400, &state, nullptr, nullptr), Decision::kStop);
}

TEST(Decision, ThresholdsAndAcceptance) {
  DecideState state;
  // T = 2400 + 400; before any pass the threshold is (7T/10)/(n+1) = 490.
  EXPECT_EQ(DecideOnSequence({800, 800, 800}, 600, 400, &state, nullptr, nullptr), Decision::kAccept);
  EXPECT_EQ(state.threshold, 490);
  // The weakest cell above the threshold with a low average: one more
  // refinement with the threshold just above it, then the end.
  state = {};
  EXPECT_EQ(DecideOnSequence({800, 800, 800}, 400, 400, &state, nullptr, nullptr), Decision::kRefine);
  EXPECT_EQ(state.threshold, 801);
  EXPECT_EQ(DecideOnSequence({800, 800, 800}, 400, 400, &state, nullptr, nullptr), Decision::kStop);
  // Five readable cells near the threshold go to the lexicon.
  state = {};
  auto yes = [](void*) { return true; };
  const std::vector<int> five = {500, 300, 500, 500, 500};
  EXPECT_EQ(DecideOnSequence(five, 300, 400, &state, yes, nullptr), Decision::kLexiconAccepts);
  EXPECT_EQ(DecideOnSequence({500, 300, 500, 500}, 300, 400, &state, yes, nullptr), Decision::kRefine);
}

TEST(CellWidth, PenaltyAgainstTheTypicalWidth) {
  struct Case {
    int w0, width, mode, rightStrength, want;
  } cases[] = {
      {20, 40, 1, 850, 375}, {20, 40, 2, 850, 300},  {20, 40, 1, 900, 187},
      {20, 40, 2, 950, 150}, {20, 20, 1, 850, 0},    {20, 10, 1, 850, 300},
      {20, 6, 1, 850, 1000}, {20, 53, 1, 850, 1000}, {0, 20, 1, 850, 400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CellWidthPenalty(c.w0, c.width, EvalWideFactor(c.mode), c.rightStrength), c.want)
        << c.width << " mode " << c.mode << " cut " << c.rightStrength;
}

TEST_F(EvaluatorTest, CellPriorityAndGapFactor) {
  GreedyChunks(1);
  EvalCtx* ctx = ContextOver({1000, 900, 900});
  ASSERT_NE(ctx, nullptr);
  SegCell* one = CellNew(ctx, 0, 1, 10, Chunk(0, 9, "a", 600));
  EXPECT_EQ(one->score, (600 - 0 + 900 + 1000 + 1000) / 4);
  // The inner cut's white corridor of 4 columns over a span of 20.
  ctx->cuts[1].leftColumn = 8;
  ctx->cuts[1].rightColumn = 12;
  SegCell* two = CellNew(ctx, 0, 2, 20, nullptr);
  const int plain = (0 - 10 * 300 / 16 + 900 + 1000 + 1000) / 4;  // wide side, strong right cut
  EXPECT_EQ(two->score, static_cast<int>(plain * (1.0 - 4.0 / 20)));
  EXPECT_DOUBLE_EQ(CellGapFactor(*ctx, *two, 2), 1.0 - 0.6 * 4 / 20);
  FreeContext(ctx);
  SchunkFreeList(word_->chunks);  // nothing was chosen
  word_->chunks = nullptr;
}

TEST(PrintClasses, FollowTheThresholdTables) {
  struct Case {
    int percent, touching, broken;
  } cases[] = {{0, 0, 0},  {1, 1, 1},  {5, 1, 1},  {6, 1, 2},  {15, 1, 2},
               {16, 2, 3}, {30, 2, 3}, {31, 3, 3}, {100, 3, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(TouchingClassOf(c.percent), c.touching) << c.percent;
    EXPECT_EQ(BrokenClassOf(c.percent), c.broken) << c.percent;
  }
}

TEST(PrintClasses, FewCharactersKeepTheDefaults) {
  EvalCtx ctx{};
  EvalClassesFromCounts({4, 4, 4, 8, 3000}, &ctx);
  EXPECT_EQ(ctx.touchingClass, 1);
  EXPECT_EQ(ctx.brokenClass, 1);
  EXPECT_EQ(ctx.meanConf, 400);
  EvalClassesFromCounts({100, 16, 5, 5, 70000}, &ctx);
  EXPECT_EQ(ctx.touchingClass, 2);
  EXPECT_EQ(ctx.brokenClass, 1);
  EXPECT_EQ(ctx.meanConf, 700);
  // Many surplus fragments per split character raise the broken class.
  EvalClassesFromCounts({100, 0, 5, 10, 0}, &ctx);
  EXPECT_EQ(ctx.brokenClass, 2);
}

// A line that counted fewer than 20 characters adds the counts of the
// lines just above and below it in its zone (less than one y resolution
// away); a line of its own 20 takes none.
TEST_F(EvaluatorTest, ShortLinesBorrowTheCountsOfNearLinesOfTheirZone) {
  const RecogLimits saved = RecogLimitsGet();
  LineSegSetLimits(300, 300);
  struct Case {
    const char* why;
    int ownCharacters;
    bool below;     // the neighbour follows the line rather than precedes it
    int gap;        // rows between the two lines
    uint16_t zone;  // the neighbour's zone (the line's is 1)
    int broken;
  } cases[] = {
      {"near line above", 4, false, 20, 1, 3},
      {"near line below", 4, true, 20, 1, 3},
      {"just within one y resolution", 4, false, 299, 1, 3},
      {"one y resolution away", 4, false, 300, 1, 1},
      {"another zone", 4, false, 20, 2, 1},
      {"a line of 20 counts alone", 20, false, 20, 1, 0},
  };
  for (const Case& c : cases) {
    Estimate own{}, other{};
    own.characters = static_cast<int16_t>(c.ownCharacters);
    other.characters = other.narrowCharacters = other.narrowSum = 16;  // every character split in two
    TextLine line{}, neighbour{};
    line.estimate = &own;
    line.zoneId = 1;
    line.box = {1000, 1040, 0, 500};
    neighbour.estimate = &other;
    neighbour.zoneId = c.zone;
    if (c.below) {
      neighbour.box = {static_cast<int16_t>(1040 + c.gap), static_cast<int16_t>(1080 + c.gap), 0, 500};
      line.next = &neighbour;
    } else {
      neighbour.box = {static_cast<int16_t>(960 - c.gap), static_cast<int16_t>(1000 - c.gap), 0, 500};
      line.previous = &neighbour;
    }
    word_->line = &line;
    EvalCtx ctx{};
    ctx.word = word_;
    EvalStats(&ctx);
    EXPECT_EQ(ctx.brokenClass, c.broken) << c.why;
  }
  word_->line = nullptr;
  LineSegSetLimits(saved.xResolution, saved.yResolution);
}

// The word's measures see its chunks: readings in the tall form make a
// word without a font slanted.
TEST_F(EvaluatorTest, ContextMeasuresTheWordsOwnReadings) {
  const uint8_t tall[2] = {0, 1};
  Schunk** tail = &word_->chunks;
  for (int i = 0; i < 3; ++i) {
    *tail = Chunk(10 * i, 10 * i + 8, nullptr, 0);
    GuessAdd(*tail, "a", tall, 800, 0, 1);
    tail = &(*tail)->next;
  }
  EvalCtx* ctx = EvalContextBuild(word_, 1);
  ASSERT_NE(ctx, nullptr);
  EXPECT_TRUE(ctx->flags & kEvalSlant);
  EXPECT_EQ(ctx->ownCount, 3);
  EXPECT_EQ(EvalApply(word_, ctx), 0);  // no cuts: the chunks come back
  EvalContextFree(ctx);
  EXPECT_EQ(WordChunkCount(), 3);
}

// Capital tops: capitals whose tops stand at the cap line make the word
// one of capital tops; capitals read on tops at x-height (pieces of broken
// lower-case letters) do not, nor do lower-case readings or too few tops.
TEST_F(EvaluatorTest, CapitalTopsNeedCapitalsAtTheCapLine) {
  for (char code : std::string("ABC"))
    Fake().chars[static_cast<uint8_t>(code)] = {true, 2048, 0, 0, 1, 0, 0, 0};
  Fake().Refresh();
  WordRefRecord record;
  RefRecordReset(&record);
  auto band = [&](int index, int row) {
    record.band[index].line = static_cast<int16_t>(row);
    record.band[index].count = 3;
  };
  band(kBandCap, 100);
  band(kBandX, 110);
  band(kBandBaseline, 130);
  struct Case {
    const char* why;
    const char* texts;  // one reading per chunk
    int top;
    int expected;
  } cases[] = {
      {"capitals at the cap line", "ABC", 100, 1},
      {"capitals a little below the cap line", "ABCA", 104, 1},
      {"capitals on x-height tops", "ABC", 110, 0},
      {"lower-case readings", "abm", 100, 0},
      {"two tops only", "AB", 100, 0},
  };
  for (const Case& c : cases) {
    SchunkFreeList(word_->chunks);
    Schunk** tail = &word_->chunks;
    for (int i = 0; c.texts[i]; ++i) {
      const char text[2] = {c.texts[i], 0};
      *tail = Chunk(10 * i, 10 * i + 8, text, 800);
      (*tail)->box.top = static_cast<int16_t>(c.top);
      tail = &(*tail)->next;
    }
    EXPECT_EQ(CapTopTest(word_, record), c.expected) << c.why;
  }
  record.band[kBandCap].count = 0;
  EXPECT_EQ(CapTopTest(word_, record), 0) << "no cap band";
}

TEST_F(EvaluatorTest, PositionCheckRulesOutMisplacedReadings) {
  EvalCtx ctx{};
  RefRecordReset(&ctx.record);
  ctx.referenceHeight = 40;
  auto band = [&](int index, int row) {
    ctx.record.band[index].line = static_cast<int16_t>(row);
    ctx.record.band[index].count = 3;
  };
  band(kBandCap, 100);
  band(kBandX, 110);
  band(kBandBaseline, 130);
  band(kBandDescender, 138);
  struct Case {
    const char* why;
    const char* text;
    int top, bottom;
    uint32_t flags;
    bool kept;
  } cases[] = {
      {"dash over the whole x band", "-", 110, 130, 0, false},
      {"dash in the middle third", "-", 118, 122, 0, true},
      {"colon cut out of touching print", ":", 112, 129, kChunkCutLeftInk, false},
      {"colon on its own", ":", 112, 129, 0, true},
      {"quote low in the band", "\"", 112, 126, 0, false},
      {"quote at the top", "\"", 100, 106, 0, true},
      {"bracket inside the x band", "(", 112, 128, 0, false},
      {"bracket over cap and descender", "(", 100, 138, 0, true},
  };
  for (const Case& c : cases) {
    Schunk* chunk = Chunk(0, 9, c.text, 800);
    chunk->box.top = static_cast<int16_t>(c.top);
    chunk->box.bottom = static_cast<int16_t>(c.bottom);
    chunk->flags = c.flags;
    ChunkPositionCheck(ctx, chunk);
    EXPECT_EQ(chunk->firstGuess->confidence > 0, c.kept) << c.why;
    EXPECT_TRUE(SchunkTestFlags(chunk, kChunkPositionChecked)) << c.why;
    SchunkFree(chunk);
  }
  // A ruled-out lesser reading leaves the list (an empty reading would let
  // the lexicon drop the character); a ruled-out best one marks the cell
  // unread and keeps the others.
  struct Listed {
    const char* why;
    std::vector<std::pair<const char*, int>> readings;
    std::vector<std::pair<const char*, int>> after;
  } lists[] = {
      {"colon keeps its place", {{":", 800}, {"\"", 600}, {"(", 500}}, {{":", 800}}},
      {"ruled-out best", {{"\"", 800}, {":", 600}}, {{"", 0}, {":", 600}}},
  };
  for (const Listed& l : lists) {
    Schunk* chunk = Chunk(0, 9, nullptr, 0);
    chunk->box.top = 112;
    chunk->box.bottom = 129;
    for (auto [text, conf] : l.readings) GuessAdd(chunk, text, nullptr, conf, 0, 1);
    ChunkPositionCheck(ctx, chunk);
    std::vector<std::pair<std::string, int>> got;
    for (const Guess* g = chunk->firstGuess; g; g = g->next) got.emplace_back(g->text, g->confidence);
    ASSERT_EQ(got.size(), l.after.size()) << l.why;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, l.after[i].first) << l.why;
      EXPECT_EQ(got[i].second, l.after[i].second) << l.why;
    }
    SchunkFree(chunk);
  }
  // Without a cap band the upper limit comes from the line's reference
  // height, which the word measures take from the line: a colon at the
  // x-height line stays.
  TextLine line{};
  line.measures.referenceHeight = 40;
  word_->line = &line;
  EvalCtx measured{};
  measured.word = word_;
  EvalStats(&measured);
  word_->line = nullptr;
  EXPECT_EQ(measured.referenceHeight, 40);
  ctx.referenceHeight = measured.referenceHeight;
  ctx.record.band[kBandCap].count = 0;
  ctx.record.band[kBandDescender].count = 0;
  Schunk* colon = Chunk(0, 9, ":", 800);
  colon->box.top = 110;
  colon->box.bottom = 129;
  ChunkPositionCheck(ctx, colon);
  EXPECT_EQ(colon->firstGuess->confidence, 800) << "H 40 puts the limit at row 100";
  ctx.referenceHeight = 1;
  ChunkPositionCheck(ctx, colon);
  EXPECT_EQ(colon->firstGuess->confidence, 0) << "H 1 puts it at the middle of the x band";
  SchunkFree(colon);
  // Without a baseline band nothing is checked.
  ctx.record.band[kBandBaseline].count = 0;
  Schunk* chunk = Chunk(0, 9, "-", 800);
  EXPECT_EQ(ChunkPositionCheck(ctx, chunk), 0);
  EXPECT_EQ(chunk->firstGuess->confidence, 800);
  SchunkFree(chunk);
}

// Reference bands x 110, baseline 130 (band height 20), stroke 3, big
// fragment width 8, five cuts.
class CellFixTest : public EvaluatorTest {
 protected:
  void SetUp() override {
    EvaluatorTest::SetUp();
    RefRecordReset(&ctx_.record);
    for (auto [index, row] : {std::pair{kBandX, 110}, std::pair{kBandBaseline, 130}}) {
      ctx_.record.band[index].line = static_cast<int16_t>(row);
      ctx_.record.band[index].count = 3;
    }
    ctx_.meanStroke = 3;
    ctx_.bigFragWidth = 8;
    ctx_.heightMeasure = 10;
    Cuts(&ctx_, {1000, 900, 900, 900, 1000});
  }
  void TearDown() override {
    ctx_.cuts = nullptr;
    EvaluatorTest::TearDown();
  }
  Schunk* Box(int top, int bottom, int left, int right, const char* text) {
    Schunk* chunk = Chunk(left, right, text, 500);
    chunk->box.top = static_cast<int16_t>(top);
    chunk->box.bottom = static_cast<int16_t>(bottom);
    return chunk;
  }
  static std::string Best(const Schunk* c) { return c->firstGuess ? c->firstGuess->text : ""; }
  EvalCtx ctx_{};
};

TEST_F(CellFixTest, PunctuationOfNarrowAndLowCells) {
  struct Case {
    const char* why;
    int top, bottom, width, left, right;
    const char* want;
  } cases[] = {
      {"narrow, low, at the end, ratio 1.25", 126, 130, 4, 3, 4, "."},
      {"narrow, low, last but one cut, ratio 2", 124, 131, 4, 2, 3, ","},
      {"narrow and flat (ratio 0.5)", 129, 130, 4, 3, 4, ""},
      {"narrow inside the word", 126, 130, 4, 1, 2, "\x01"},
      {"narrow and tall inside the word", 112, 130, 4, 1, 2, ""},
      {"wider low mark at the end", 124, 133, 12, 3, 4, "."},
      {"wider low mark before the end", 124, 133, 12, 2, 3, ""},
      {"narrow mark high in the band at the end", 110, 114, 4, 3, 4, "\x01"},
  };
  for (const Case& c : cases) {
    Schunk* chunk = Box(c.top, c.bottom, 50, 50 + c.width - 1, nullptr);
    SegCell cell{};
    cell.leftCut = static_cast<int16_t>(c.left);
    cell.rightCut = static_cast<int16_t>(c.right);
    CellPunctFix(chunk, cell, ctx_);
    EXPECT_EQ(Best(chunk), c.want) << c.why;
    if (chunk->firstGuess) {
      EXPECT_EQ(chunk->firstGuess->confidence, 200) << c.why;
    }
    SchunkFree(chunk);
  }
}

TEST_F(CellFixTest, TinyQuoteBecomesASpeck) {
  SegCell cell{};
  Schunk* tiny = Box(100, 102, 50, 51, "'");
  CellSpeckFix(tiny, cell, ctx_);
  EXPECT_EQ(Best(tiny), "\x01");
  Schunk* larger = Box(100, 102, 50, 52, "'");
  CellSpeckFix(larger, cell, ctx_);
  EXPECT_EQ(Best(larger), "'");
  SchunkFree(tiny);
  SchunkFree(larger);
}

TEST_F(CellFixTest, CutThroughTwoRunsRulesOutBracketsOpenThere) {
  SegCell cell{};
  cell.leftCut = 1;
  cell.rightCut = 2;
  ctx_.cuts[1].crossings = 2;
  Schunk* chunk = Box(110, 130, 50, 55, ")");
  GuessAdd(chunk, "(", nullptr, 400, 0, 1);
  CellBracketFix(chunk, cell, ctx_);
  EXPECT_EQ(Best(chunk), "(");
  EXPECT_EQ(chunk->firstGuess->next, nullptr);
  ctx_.cuts[1].crossings = 0;
  ctx_.cuts[2].crossings = 3;
  CellBracketFix(chunk, cell, ctx_);
  EXPECT_EQ(chunk->firstGuess, nullptr);
  SchunkFree(chunk);
}

}  // namespace
}  // namespace tvk
