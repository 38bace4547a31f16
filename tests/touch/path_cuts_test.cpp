// Path cuts and the evaluator's search: the dynamic programme finds the
// cheapest path (checked against an exhaustive search over every path),
// cuts are measured and merged, wide weak chunks get path cuts and strong
// ones never do, cells take the ink between their cuts, and a touching
// pair read as one weak character comes back as its two letters.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/memory.h"
#include "recog/chunks.h"
#include "recog/cut_generation.h"
#include "recog/evaluator_search.h"
#include "recog/evaluator_sequences.h"
#include "recog/word_chunking.h"
#include "recog/word_ref_step.h"
#include "recog/words.h"
#include "records/char_shape_bits.h"
#include "records/fragments.h"
#include "records/guesses.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

using Picture = std::vector<std::string>;

// Exhaustive reference of the path cost: every path of one column per row
// (steps of -1, 0, +1) over the inner columns, costed by the rules of the
// cut finder written out directly: move costs by pixel, 30 for entering
// ink from background, 7 for a diagonal corner under ink, minus the
// white-gap bonus of each background pixel.
struct BruteForce {
  const Picture& pic;
  int first, last;  // inner columns
  bool Ink(int x, int y) const {
    return y >= 0 && x >= 0 && x < static_cast<int>(pic[0].size()) && pic[y][x] == '#';
  }
  int Bonus(int x, int y) const {
    auto side = [&](int step) {
      int n = 1;
      for (int c = x + step;; c += step) {
        if (c < first - 1 || c > last + 1) return 3;  // the band includes the margins
        if (Ink(c, y)) return n;
        if (++n > 2) return 2;
      }
    };
    const int r = side(1), l = side(-1);
    if (r == 3 && l == 3) return 0;
    if (r == 3 || l == 3) return 1;
    const int table[2][2] = {{6, 4}, {3, 2}};
    return table[r - 1][l - 1];
  }
  int Step(int from, int x, int y) const {
    const int d = from - x;  // predecessor offset
    const bool ink = Ink(x, y);
    const int move[2][3] = {{4, 0, 3}, {15, 10, 14}};
    int c = move[ink][d + 1];
    if (ink && !Ink(from, y - 1)) c += 30;
    if (!ink && d != 0 && Ink(x, y - 1) && !Ink(from, y - 1) && Ink(x + d, y)) c += 7;
    if (!ink) c -= Bonus(x, y);
    return c;
  }
  int Cost(const std::vector<int>& path) const {
    int c = Ink(path[0], 0) ? 30 : 0;
    for (size_t y = 1; y < path.size(); ++y) c += Step(path[y - 1], path[y], static_cast<int>(y));
    return c;
  }
  int Best() const {
    int best = INT_MAX;
    std::vector<int> path(pic.size());
    std::function<void(size_t)> walk = [&](size_t y) {
      if (y == pic.size()) {
        best = std::min(best, Cost(path));
        return;
      }
      for (int x = first; x <= last; ++x) {
        if (y > 0 && std::abs(x - path[y - 1]) > 1) continue;
        path[y] = x;
        walk(y + 1);
      }
    };
    walk(0);
    return best;
  }
};

class PathCutTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    word_ = WordNew();
    ASSERT_NE(word_, nullptr);
    ctx_.word = word_;
  }
  void TearDown() override {
    CharImgFree(&ctx_.image);
    for (int i = 0; i < ctx_.cutCount && ctx_.cuts; ++i) MemFree(ctx_.cuts[i].path);
    MemFree(ctx_.cuts);
    WordFree(word_);
    EXPECT_EQ(LiveRecords(), 0);
    WordsTest::TearDown();
  }
  // The context's label image and word box from a picture at the page's
  // top left.
  void ImageOf(const Picture& pic) {
    CharImgFree(&ctx_.image);
    const int w = static_cast<int>(pic[0].size()), h = static_cast<int>(pic.size());
    ASSERT_EQ(CharImgNew(&ctx_.image, w, h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ctx_.image->pixels[y * w + x] = pic[y][x] == '#' ? 1 : 0;
    word_->box = {0, static_cast<int16_t>(h - 1), 0, static_cast<int16_t>(w - 1)};
  }
  // Room for n cuts, each with a straight path at its column.
  void StraightCuts(const std::vector<std::pair<int, int>>& columnAndStrength) {
    const int rows = ctx_.image->height;
    ctx_.cutCapacity = static_cast<int>(columnAndStrength.size());
    ctx_.cuts = static_cast<SegCut*>(MemCalloc(columnAndStrength.size(), sizeof(SegCut)));
    for (const auto& [column, strength] : columnAndStrength) {
      SegCut& cut = ctx_.cuts[ctx_.cutCount++];
      cut.path = static_cast<int16_t*>(MemAlloc(sizeof(int16_t) * rows));
      std::fill(cut.path, cut.path + rows, static_cast<int16_t>(column));
      cut.strength = static_cast<int16_t>(strength);
      cut.column = static_cast<int16_t>(column);
      cut.sourceChunk = -1;
    }
  }
  WordChunk* word_ = nullptr;
  EvalCtx ctx_{};
};

TEST_F(PathCutTest, CheapestPathMatchesExhaustiveSearch) {
  const struct {
    const char* name;
    Picture pic;
  } cases[] = {
      {"bridge_between_stems",
       {"##.####.##", "##.####.##", "##......##", "##......##", "##......##", "##......##"}},
      {"touching_arch", {"###..#####", "####.#####", "##########", "###....###", "###....###", "###....###"}},
      {"diagonal_gap", {"###.......", ".###......", "..###.....", "...###....", "....###...", ".....###.."}},
      {"solid_ink", {"##########", "##########", "##########", "##########"}},
      {"blank", {"..........", "..........", ".........."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageOf(c.pic);
    const int w = static_cast<int>(c.pic[0].size());
    DpState st;
    ASSERT_TRUE(DpRun(ctx_, 0, w - 1, static_cast<int>(c.pic.size()), 1, 100, std::vector<int>(w, 0), &st));
    int cost = 0;
    std::vector<int> path;
    ASSERT_TRUE(PathBest(&st, 1, &cost, &path));
    const BruteForce reference{c.pic, 1, w - 2};
    EXPECT_EQ(cost, reference.Best());
    EXPECT_EQ(reference.Cost(path), cost) << "the traced path costs what was reported";
  }
}

TEST_F(PathCutTest, DriftLimitsBoundTheSlantOfAPath) {
  // The only white way down leans right by one column a row.
  ImageOf({"#.########", "##.#######", "###.######", "####.#####", "#####.####", "######.###"});
  for (bool slant : {false, true}) {
    SCOPED_TRACE(slant);
    ctx_.flags = slant ? kEvalSlant : 0;
    DpState st;
    ASSERT_TRUE(DpRun(ctx_, 0, 9, 6, 1, 3, std::vector<int>(10, 0), &st));
    int cost = 0;
    std::vector<int> path;
    ASSERT_TRUE(PathBest(&st, 1, &cost, &path));
    // Half 3: straight text allows a drift of 2, slanted text 6 to the
    // right (and none to the left).
    const int drift = path.back() - path.front();
    if (slant) {
      EXPECT_EQ(path, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    } else {
      EXPECT_LE(drift, 2);
    }
  }
}

// Columns where the top profile curves the wrong way are discouraged cuts,
// unless they stand beside a step of the top down to a lower letter: there
// the curve is the end of one letter and the step the way to the next.
TEST_F(PathCutTest, ColumnsBesideAStepOfTheTopAreNotDiscouraged) {
  // Tops by column: a hump peaking at column 10, then either a step down
  // to row 14 or a flat top at row 5; ink down to row 15 everywhere; the
  // x-height line at row 3 and the baseline at row 15.
  const auto picture = [](bool step) {
    const int tops[] = {6, 6, 6, 6, 6, 6, 6, 6, 5, 4, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5};
    Picture pic(16, std::string(20, '.'));
    for (int x = 0; x < 20; ++x)
      for (int y = step && x >= 12 ? 14 : tops[x]; y < 16; ++y) pic[y][x] = '#';
    return pic;
  };
  RefBand& xBand = ctx_.record.band[kBandX];
  RefBand& base = ctx_.record.band[kBandBaseline];
  xBand.count = base.count = 1;
  xBand.line = 3;
  base.line = 15;
  base.lowerLimit = 16;
  for (bool step : {false, true}) {
    SCOPED_TRACE(step ? "a step down after the hump" : "a flat top after the hump");
    ImageOf(picture(step));
    const std::vector<int> marks = CutColumnsMark(ctx_, 0, 19, word_->box);
    EXPECT_EQ(marks[10] == kCutMarkDiscouraged, !step);
  }
}

TEST_F(PathCutTest, MeasureFindsInkCrossingsAndCorridor) {
  ImageOf({"##.....##", "##.....##", "#########", "##.....##", "#########", "##.....##"});
  StraightCuts({{4, 850}});
  CutMeasure(&ctx_.cuts[0], 5, ctx_);
  EXPECT_EQ(ctx_.cuts[0].ink, 2);
  EXPECT_EQ(ctx_.cuts[0].crossings, 2);
  EXPECT_LE(ctx_.cuts[0].rightColumn, ctx_.cuts[0].leftColumn) << "a path through ink has no corridor";
  ImageOf({"##.....##", "##.....##", "##.....##"});
  CutMeasure(&ctx_.cuts[0], 5, ctx_);
  EXPECT_EQ(ctx_.cuts[0].ink, 0);
  EXPECT_EQ(ctx_.cuts[0].leftColumn, 1);
  EXPECT_EQ(ctx_.cuts[0].rightColumn, 7);
  EXPECT_EQ(ctx_.cuts[0].column, 4);
  // Reach 2: the ink lies beyond it on both sides.
  CutMeasure(&ctx_.cuts[0], 2, ctx_);
  EXPECT_EQ(ctx_.cuts[0].leftColumn, 2);
  EXPECT_EQ(ctx_.cuts[0].rightColumn, 5);
}

TEST_F(PathCutTest, SortMergeKeepsTheStrongerOfTwoPathsThroughTheSameInk) {
  // A bar in the top row: paths at 4 and 5 cross it with nothing between
  // them; the path at 8 crosses nothing; the path at 1 crosses the stem.
  ImageOf({"#..####...", "#.........", "#........."});
  StraightCuts({{8, 600}, {5, 700}, {4, 500}, {1, 400}});
  for (int i = 0; i < ctx_.cutCount; ++i) CutMeasure(&ctx_.cuts[i], 3, ctx_);
  ctx_.cutCount = CutsSortMerge(0, ctx_.cutCount, &ctx_);
  ASSERT_EQ(ctx_.cutCount, 3);
  std::vector<int> strengths;
  for (int i = 0; i < ctx_.cutCount; ++i) strengths.push_back(ctx_.cuts[i].strength);
  EXPECT_EQ(strengths, (std::vector<int>{400, 700, 600}));
}

TEST(ColumnProfiles, SmoothingAndCurvature) {
  std::vector<int> p = {-1, 2, 4, 0, -1};
  ProfileSmooth(&p);
  EXPECT_EQ(p, (std::vector<int>{-1, 3, 3, 4, -1})) << "columns without ink stay -1";
  const struct {
    const char* name;
    std::vector<int> profile, want;
  } cases[] = {
      {"valley_turns", {5, 4, 3, 2, 3, 4, 5}, {0, 0, 0, 6, 0, 0, 0}},
      {"slope_does_not_turn", {1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0}},
      {"unknown_column_in_window", {5, 4, 3, 2, 3, 4, -1}, {0, 0, 0, 0, 0, 0, 0}},
      {"peak_curves_down", {0, 1, 2, 3, 2, 1, 0}, {0, 0, 0, -6, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfileCurvature(c.profile), c.want) << c.name;
}

// Words of fragments, evaluated end to end with the tests' classifier.
class EvalWordTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    word_ = WordNew();
    ASSERT_NE(word_, nullptr);
  }
  void TearDown() override {
    WordReset();
    WordFree(word_);
    EXPECT_EQ(LiveRecords(), 0);
    EXPECT_EQ(LiveFragments(), 0);
    WordsTest::TearDown();
  }
  // One fragment drawn at the page's top left, one chunk of it read as
  // text at conf, the word's box the fragment's.
  Schunk* WordOf(const Picture& pic, const char* text, int conf) {
    word_->fragments = FragmentDraw(0, 0, pic);
    word_->box = word_->fragments->box;
    Schunk* chunk = SchunkFromFragment(word_->fragments);
    chunk->memberCount = 1;
    chunk->strokeWidth = 3;
    GuessAdd(chunk, text, nullptr, conf, 0, 1);
    word_->chunks = chunk;
    return chunk;
  }
  // The word's chunks, each chosen, hold exactly the ink of the picture
  // (drawn at the page's top left).
  void ExpectInkKept(const Picture& pic) {
    const int w = static_cast<int>(pic[0].size()), h = static_cast<int>(pic.size());
    std::vector<int> covered(static_cast<size_t>(w * h), 0);
    for (Schunk* c = word_->chunks; c; c = c->next) {
      EXPECT_TRUE(SchunkTestFlags(c, kChunkEvalChosen));
      CharLabelImage* rendered = nullptr;
      const CharLabelImage* image = c->image;
      if (!image) {
        ASSERT_EQ(CharImgNew(&rendered, 1, 1), 0);
        ASSERT_EQ(CharImgRender(c, rendered), 0);
        image = rendered;
      }
      for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
          if (image->pixels[y * image->width + x]) covered[(c->box.top + y) * w + c->box.left + x] = 1;
      CharImgFree(&rendered);
    }
    int lost = 0, added = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        lost += pic[y][x] == '#' && !covered[y * w + x];
        added += pic[y][x] != '#' && covered[y * w + x];
      }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(added, 0);
  }
  // Frees the word's chunks and fragments for the next case.
  void WordReset() {
    SchunkFreeList(word_->chunks);
    word_->chunks = nullptr;
    while (Fragment* f = word_->fragments) {
      word_->fragments = f->next;
      FragmentFree(f);
    }
    word_->pipelineFlags = 0;
  }
  std::string Texts() const {
    std::string s;
    for (const Schunk* c = word_->chunks; c; c = c->next)
      s += std::string(c->firstGuess ? c->firstGuess->text : "-");
    return s;
  }
  WordChunk* word_ = nullptr;
};

// "rn" drawn touching: an r (stem and arm) whose arm runs into the n.
const Picture kTouchingRn = {
    "#####################", "#####################", "###.........###...###", "###.........###...###",
    "###.........###...###", "###.........###...###", "###.........###...###", "###.........###...###",
    "###.........###...###", "###.........###...###",
};

TEST_F(EvalWordTest, WordCutListsOfTouchingAndSpacedPairs) {
  const std::string arm(11, '#'), stem = "####.......", top = "....##########", body(14, '#');
  const struct {
    const char* name;
    Picture left, right;
    int rightLeft;  // the right letter's first column
    int conf;       // both letters' readings
    int wantStrength;
    std::vector<int> wantPath;
  } cases[] = {
      // An "r" whose arm runs into an "n" that reaches in under it.
      {"touching_pair_bends",
       {arm, arm, stem, stem, stem, stem, stem, stem, stem, stem},
       {top, top, body, body, body, body, body, body, body, body},
       6,
       800,
       900,
       {9, 9, 5, 5, 5, 5, 5, 5, 5, 5}},
      // Five columns apart with a typical width of 20: unit 5.
      {"spaced_pair_straight", Picture(10, std::string(10, '#')), Picture(10, std::string(11, '#')), 15, 600,
       950, std::vector<int>(10, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fragment* l = FragmentDraw(0, 0, c.left);
    Fragment* r = FragmentDraw(0, c.rightLeft, c.right);
    word_->fragments = ChainOf({l, r});
    word_->box = {0, 9, 0, static_cast<int16_t>(r->box.right)};
    Schunk* a = SchunkFromFragment(l);
    Schunk* b = SchunkFromFragment(r);
    for (Schunk* chunk : {a, b}) {
      chunk->memberCount = 1;
      GuessAdd(chunk, "r", nullptr, c.conf, 0, 1);
    }
    a->next = b;
    word_->chunks = a;
    EvalCtx* ctx = EvalContextBuild(word_, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(EvalWordPrepare(ctx));
    ctx->typicalWidth = 20;
    ctx->typicalGap = 0;
    CutGenerate(ctx);
    std::vector<int> strengths;
    for (int i = 0; i < ctx->cutCount; ++i) strengths.push_back(ctx->cuts[i].strength);
    EXPECT_EQ(strengths, (std::vector<int>{1000, c.wantStrength, 1000})) << "narrow chunks get no path cuts";
    ASSERT_EQ(ctx->cutCount, 3);
    EXPECT_EQ(std::vector<int>(ctx->cuts[1].path, ctx->cuts[1].path + 10), c.wantPath);
    EvalApply(word_, ctx);
    EvalContextFree(ctx);
    WordReset();
  }
}

TEST_F(EvalWordTest, WeakWideChunkGetsPathCutsAndStrongOneNone) {
  for (int conf : {750, 300}) {
    SCOPED_TRACE(conf);
    WordOf(kTouchingRn, "m", conf);
    EvalCtx* ctx = EvalContextBuild(word_, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(EvalWordPrepare(ctx));
    const bool inner = CutGenerate(ctx);
    EXPECT_EQ(inner, conf < 700);
    EXPECT_EQ(ctx->cuts[0].strength, 1000);
    EXPECT_EQ(ctx->cuts[ctx->cutCount - 1].strength, 1000);
    if (inner) {
      // The one path goes down the white between r's stem and the n,
      // through the arm where it joins the n.
      ASSERT_EQ(ctx->cutCount, 3);
      const SegCut& cut = ctx->cuts[1];
      ASSERT_NE(cut.path, nullptr);
      EXPECT_EQ(cut.crossings, 1);
      EXPECT_EQ(cut.ink, 2);
      for (int y = 2; y < 10; ++y) EXPECT_TRUE(cut.path[y] >= 3 && cut.path[y] <= 11) << y;
      EXPECT_GT(cut.strength, 0);
      EXPECT_LE(cut.strength, 850);
    }
    EvalApply(word_, ctx);
    EvalContextFree(ctx);
    EXPECT_EQ(Texts(), "m");
    WordReset();
  }
}

// However well it reads, a chunk far wider than its one letter can be gets
// path cuts: beside a neighbour always, apart from it on touching print. On
// touching print, so does a chunk read as a letter foreign to the language.
TEST_F(EvalWordTest, ChunkTooWideForItsLetterGetsPathCutsHoweverWellItReads) {
  constexpr int kForeign = 0xF1;   // n with tilde, a foreign letter here
  Fake().chars['h'].shape = 0x10;  // a small letter, at most 1.4 typical widths
  Fake().chars[kForeign] = Fake().chars['h'];
  Fake().chars[kForeign].classes |= 0x20000;
  Fake().Refresh();
  const struct {
    int typical, eLeft, touching, code;
    bool cut;
  } cases[] = {
      {12, 21, 1, 'h', true},        // 21 columns are too wide for one letter
      {20, 21, 1, 'h', false},       // but not against a typical width of 20
      {12, 24, 1, 'h', false},       // apart from the "e", on ordinary print
      {12, 24, 2, 'h', true},        // apart from the "e", on touching print
      {20, 21, 1, kForeign, false},  // a foreign letter on ordinary print
      {20, 21, 2, kForeign, true},   // and on touching print
      {20, 24, 2, kForeign, true},   // apart from the "e" too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typical << " " << c.eLeft << " " << c.touching << " " << c.code);
    // The touching pair read as "h", and an "e" beside it.
    Fragment* pair = FragmentDraw(0, 0, kTouchingRn);
    Fragment* e = FragmentDraw(0, c.eLeft, Picture(10, std::string(6, '#')));
    word_->fragments = ChainOf({pair, e});
    word_->box = {0, 9, 0, static_cast<int16_t>(e->box.right)};
    Schunk* a = SchunkFromFragment(pair);
    Schunk* b = SchunkFromFragment(e);
    for (Schunk* chunk : {a, b}) chunk->memberCount = 1, chunk->strokeWidth = 3;
    const char text[] = {static_cast<char>(c.code), '\0'};
    GuessAdd(a, text, nullptr, 750, 0, 1);
    GuessAdd(b, "e", nullptr, 900, 0, 1);
    a->next = b;
    word_->chunks = a;
    EvalCtx* ctx = EvalContextBuild(word_, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(EvalWordPrepare(ctx));
    ctx->typicalWidth = c.typical;
    ctx->typicalGap = 2;
    ctx->touchingClass = c.touching;
    ASSERT_TRUE(CutGenerate(ctx));
    // Beyond the word's edges and the cut between the chunks: path cuts
    // through the pair.
    EXPECT_EQ(ctx->cutCount > 3, c.cut) << ctx->cutCount << " cuts";
    EvalApply(word_, ctx);
    EvalContextFree(ctx);
    WordReset();
  }
}

TEST_F(EvalWordTest, CellsTakeTheInkBetweenTheirCuts) {
  WordOf(kTouchingRn, "m", 100);
  EvalCtx* ctx = EvalContextBuild(word_, 1);
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(EvalWordPrepare(ctx));
  ASSERT_TRUE(CutGenerate(ctx));
  SegCell* left = EvalCellAdd(ctx, 0, 1, nullptr);
  SegCell* right = EvalCellAdd(ctx, 1, 2, nullptr);
  Schunk* l = CellChunkBuild(*ctx, *left);
  Schunk* r = CellChunkBuild(*ctx, *right);
  ASSERT_NE(l, nullptr);
  ASSERT_NE(r, nullptr);
  // Every ink pixel of the word lies in one cell or, on the path, in both.
  const SegCut& cut = ctx->cuts[1];
  int both = 0;
  for (int y = 0; y < 10; ++y) both += kTouchingRn[y][cut.path[y]] == '#';
  EXPECT_EQ(static_cast<int>(l->pixelCount + r->pixelCount),
            static_cast<int>(word_->fragments->pixelCount) + both);
  EXPECT_EQ(l->box.left, 0);
  EXPECT_EQ(r->box.right, 20);
  EXPECT_TRUE(SchunkTestFlags(l, kChunkCutRightInk));
  EXPECT_TRUE(SchunkTestFlags(r, kChunkCutLeftInk));
  EXPECT_TRUE(SchunkTestFlags(l, kChunkEvalMode1));
  EXPECT_EQ(l->memberCount, 1);
  SchunkFree(l);
  SchunkFree(r);
  EvalApply(word_, ctx);
  EvalContextFree(ctx);
}

TEST_F(EvalWordTest, TouchingPairReadAsOneWeakCharacterComesBackAsTwoLetters) {
  struct Case {
    const char* name;
    int partConf;  // what the halves read at; the whole reads "m" at 100
    const char* want;
  } cases[] = {
      {"halves_read_well", 900, "rn"},
      {"halves_read_worse", 50, "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fake().classify = [&c](TemplateCandList* list, const Schunk* chunk) {
      const int w = chunk->box.right - chunk->box.left + 1;
      if (w > 15) CandidatesSet(list, {{'m', 100}});
      else CandidatesSet(list, {{chunk->box.left < 5 ? 'r' : 'n', c.partConf}});
    };
    Schunk* own = WordOf(kTouchingRn, "m", 100);
    EvalChunking(word_, 1);
    EXPECT_EQ(Texts(), c.want);
    EXPECT_TRUE(word_->pipelineFlags & kPipeNoEvaluator) << "mode 1 evaluates a word once";
    for (const Schunk* chunk = word_->chunks; chunk; chunk = chunk->next)
      EXPECT_TRUE(SchunkTestFlags(chunk, kChunkEvalChosen));
    if (std::string(c.want) == "m") {
      EXPECT_EQ(word_->chunks, own) << "the greedy chunk itself comes back";
    }
    WordReset();
  }
}

TEST_F(EvalWordTest, JoinMarkAcrossAnInkedCutVoidsTheHalfAndKeepsTheWhole) {
  // The left half reads "r" but its classifier also proposes joining it
  // with what follows (join mark 4); the cut to its right runs through the
  // touching arm.
  for (bool joinMark : {false, true}) {
    SCOPED_TRACE(joinMark);
    Fake().classify = [joinMark](TemplateCandList* list, const Schunk* chunk) {
      const int w = chunk->box.right - chunk->box.left + 1;
      if (w > 15) CandidatesSet(list, {{'m', 300}});
      else if (chunk->box.left >= 5) CandidatesSet(list, {{'n', 900}});
      else if (joinMark) CandidatesSet(list, {{'r', 900}, {4, 850}});
      else CandidatesSet(list, {{'r', 900}});
    };
    WordOf(kTouchingRn, "m", 100);
    EvalChunking(word_, 1);
    EXPECT_EQ(Texts(), joinMark ? "m" : "rn");
    WordReset();
  }
}

TEST_F(EvalWordTest, SpeckBesideAWeakCellIsDroppedAndTheCellReadAgain) {
  // A 2 x 2 speck left of a touching "rn"; a cell holding the speck reads
  // badly.
  Fake().classify = [](TemplateCandList* list, const Schunk* chunk) {
    const int w = chunk->box.right - chunk->box.left + 1;
    if (chunk->box.left < 3) CandidatesSet(list, {{'r', 150}});
    else if (w > 15) CandidatesSet(list, {{'m', 100}});
    else CandidatesSet(list, {{chunk->box.left < 8 ? 'r' : 'n', 900}});
  };
  Fragment* speck = FragmentRect(8, 0, 9, 1);
  Fragment* rn = FragmentDraw(0, 3, kTouchingRn);
  word_->fragments = ChainOf({speck, rn});
  word_->box = {0, 9, 0, 23};
  Schunk* chunk = SchunkFromFragment(speck);
  SchunkAddFragment(chunk, rn);
  chunk->memberCount = 2;
  chunk->strokeWidth = 3;
  GuessAdd(chunk, "m", nullptr, 100, 0, 1);
  word_->chunks = chunk;
  EvalChunking(word_, 1);
  EXPECT_EQ(Texts(), "rn");
  ASSERT_NE(word_->chunks, nullptr);
  EXPECT_EQ(word_->chunks->box.left, 3) << "the speck left the cell";
  EXPECT_EQ(word_->chunks->memberCount, 1);
}

// An "h" broken at its shoulder: the stem and the arch are fragments of
// their own.
const Picture kBrokenH = [] {
  const std::string top = "###........", shoulderRow = "###.#######", legRow = "###.....###";
  return Picture{top,    top,    top,    top,    top,    top,    shoulderRow, shoulderRow,
                 legRow, legRow, legRow, legRow, legRow, legRow, legRow,      legRow};
}();

// The broken "h" as the word, its stem and arch chunks read as given.
void BrokenHWord(WordChunk* word, const char* stemText, int stemConf, const char* archText, int archConf) {
  Fragment* stem = FragmentRect(0, 0, 15, 2);
  std::vector<std::string> arch;
  for (size_t y = 6; y < kBrokenH.size(); ++y) arch.push_back(kBrokenH[y].substr(4));
  Fragment* shoulder = FragmentDraw(6, 4, arch);
  word->fragments = ChainOf({stem, shoulder});
  word->box = {0, 15, 0, 10};
  Schunk** tail = &word->chunks;
  for (auto [fragment, text, conf] :
       {std::tuple{stem, stemText, stemConf}, std::tuple{shoulder, archText, archConf}}) {
    Schunk* chunk = SchunkFromFragment(fragment);
    chunk->memberCount = 1;
    chunk->strokeWidth = 3;
    GuessAdd(chunk, text, nullptr, conf, 0, 1);
    *tail = chunk;
    tail = &chunk->next;
  }
}

TEST_F(EvalWordTest, CellOverTwoPiecesIsReadWhenAPieceReadsWeakly) {
  // Stem and arch of an "h" broken at its shoulder, fragments of their own,
  // each read as a letter at the same confidence; the cell over both reads
  // "h" at 900. Fair readings of the pieces (600) call for no refinement,
  // yet the cell over them is read once they connect the word, and the
  // whole letter wins; pieces read well (950) as narrow letters stay as
  // they are.
  const struct {
    const char* name;
    const char* right;  // the arch's own reading
    int conf;           // both pieces'
    const char* want;
  } cases[] = {
      {"fair_pieces", "n", 600, "h"},
      {"well_read_narrow_pieces", "l", 950, "ll"},
  };
  Fake().chars[static_cast<int>('l')].shape = kShapeNarrow;
  Fake().Refresh();
  for (const auto& c : cases)
    for (int mode : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      Fake().classify = [&c](TemplateCandList* list, const Schunk* chunk) {
        const int w = chunk->box.right - chunk->box.left + 1;
        if (w > 8) CandidatesSet(list, {{'h', 900}});
        else CandidatesSet(list, {{chunk->box.left < 3 ? 'l' : c.right[0], c.conf}});
      };
      BrokenHWord(word_, "l", c.conf, c.right, c.conf);
      EvalChunking(word_, mode);
      EXPECT_EQ(Texts(), c.want);
      ExpectInkKept(kBrokenH);
      WordReset();
    }
}

TEST_F(EvalWordTest, CellOverAWeakPieceAndItsWeakNeighbourIsMadeWhenCellBuildingLeftItOut) {
  // The same broken "h": its leg read "}" at 750 ends the cell scan, so no
  // cell covers stem and leg. The position check rules the bracket out (it
  // stands between the cap and descender limits) and the leg reads "i" at
  // 300. Refinement then makes the cell over stem and leg when the stem
  // reads below 700 too; a stem read well stays a letter of its own.
  const struct {
    const char* name;
    int stem;  // the stem's reading of "l"
    const char* want;
  } cases[] = {
      {"weak_stem", 600, "h"},
      {"well_read_stem", 900, "li"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fake().classify = [&c](TemplateCandList* list, const Schunk* chunk) {
      const int w = chunk->box.right - chunk->box.left + 1;
      if (w > 8) CandidatesSet(list, {{'h', 900}});
      else CandidatesSet(list, {{chunk->box.left < 3 ? 'l' : 'i', chunk->box.left < 3 ? c.stem : 300}});
    };
    BrokenHWord(word_, "l", c.stem, "}", 750);
    EvalCtx* ctx = EvalContextBuild(word_, 1);
    ASSERT_NE(ctx, nullptr);
    // Cap line at the stem's top, x-height at the shoulder, descender below.
    for (auto [band, row] : {std::pair{kBandCap, 0}, std::pair{kBandX, 6}, std::pair{kBandBaseline, 15},
                             std::pair{kBandDescender, 20}}) {
      ctx->record.band[band].line = static_cast<int16_t>(row);
      ctx->record.band[band].count = 3;
    }
    ASSERT_TRUE(EvalWordPrepare(ctx));
    ASSERT_TRUE(CutGenerate(ctx));
    EvalSegment(ctx);
    EvalApply(word_, ctx);
    EvalContextFree(ctx);
    EXPECT_EQ(Texts(), c.want);
    ExpectInkKept(kBrokenH);
    WordReset();
  }
}

TEST_F(EvalWordTest, SearchOverWeakCellsEndsAndLosesNoInk) {
  // Everything reads badly: the decisions refine (re-reading, splitting,
  // cutting anew) until the passes run out.
  Fake().classify = [](TemplateCandList* list, const Schunk*) { CandidatesSet(list, {{'x', 120}}); };
  const Picture wide = {
      "##############################", "##############################", "###.....####.....####.....####",
      "###.....####.....####.....####", "###.....####.....####.....####", "###.....####.....####.....####",
      "###.....####.....####.....####", "###.....####.....####.....####",
  };
  WordOf(wide, "m", 120);
  EvalChunking(word_, 2);
  EXPECT_LT(Fake().classifyCalls, 400);
  ASSERT_NE(word_->chunks, nullptr);
  ExpectInkKept(wide);
}

TEST_F(EvalWordTest, RandomWordsKeepTheirInkWhateverTheReadings) {
  std::mt19937 rng(20261227);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Fake().classify = [](TemplateCandList* list, const Schunk* chunk) {
    const unsigned h = 2654435761u * static_cast<unsigned>(chunk->box.left * 131 + chunk->box.right * 17 +
                                                           chunk->box.top * 7 + chunk->box.bottom);
    CandidatesSet(list, {{"amnrx"[h % 5], static_cast<int>(h >> 8) % 1000}});
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int h = pick(10, 16);
    int left = 0;
    std::vector<Fragment*> frags;
    Picture pic(h, std::string(80, '.'));
    for (int k = pick(2, 5); k > 0; --k) {
      // A letter-like block, touching or overlapping its neighbour at times.
      const int w = pick(3, 12), top = pick(0, h / 3), bottom = pick(top + 3, h - 1);
      Picture blob(bottom - top + 1, std::string(w, '#'));
      for (int y = 2; y < static_cast<int>(blob.size()) && w > 6; ++y) blob[y].replace(3, w - 6, w - 6, '.');
      frags.push_back(FragmentDraw(top, left, blob));
      for (int y = 0; y < static_cast<int>(blob.size()); ++y)
        for (int x = 0; x < w; ++x)
          if (blob[y][x] == '#') pic[top + y][left + x] = '#';
      left += w + pick(-2, 2);
      left = std::max(left, 0);
    }
    std::stable_sort(frags.begin(), frags.end(),
                     [](const Fragment* a, const Fragment* b) { return a->box.left < b->box.left; });
    word_->fragments = ChainOf(frags);
    word_->box = frags[0]->box;
    Schunk** tail = &word_->chunks;
    for (Fragment* f : frags) {
      word_->box.top = std::min(word_->box.top, f->box.top);
      word_->box.bottom = std::max(word_->box.bottom, f->box.bottom);
      word_->box.right = std::max(word_->box.right, f->box.right);
      Schunk* chunk = SchunkFromFragment(f);
      chunk->memberCount = 1;
      chunk->strokeWidth = 3;
      GuessAdd(chunk, "x", nullptr, pick(0, 999), 0, 1);
      *tail = chunk;
      tail = &chunk->next;
    }
    EvalChunking(word_, 1 + round % 2);
    ExpectInkKept(pic);
    WordReset();
  }
}

TEST_F(EvalWordTest, WordWithMoreFragmentsThanLabelsKeepsItsChunk) {
  // A label image numbers 255 fragments; a cell of such a word would lose
  // the ink of the others, so the word is not evaluated.
  std::vector<Fragment*> frags;
  for (int i = 0; i < 256; ++i) frags.push_back(FragmentRect(0, 2 * i, 9, 2 * i));
  word_->fragments = ChainOf(frags);
  word_->box = {0, 9, 0, 2 * 255};
  Schunk* chunk = SchunkFromFragment(frags[0]);
  for (size_t i = 1; i < frags.size(); ++i) SchunkAddFragment(chunk, frags[i]);
  GuessAdd(chunk, "x", nullptr, 50, 0, 1);
  word_->chunks = chunk;
  EvalChunking(word_, 2);
  EXPECT_EQ(word_->chunks, chunk);
  EXPECT_EQ(chunk->next, nullptr);
}

TEST_F(EvalWordTest, FragmentsSideBySideInOneChunkGetACutWhenEachReadsAlone) {
  for (int conf : {800, 100}) {
    SCOPED_TRACE(conf);
    Fake().classify = [conf](TemplateCandList* list, const Schunk*) { CandidatesSet(list, {{'o', conf}}); };
    // Two blocks overlapping by two columns: 20% of the wider one.
    Fragment* p = FragmentRect(0, 0, 9, 9);
    Fragment* q = FragmentRect(0, 8, 9, 17);
    word_->fragments = ChainOf({p, q});
    word_->box = {0, 9, 0, 17};
    Schunk* chunk = SchunkFromFragment(p);
    SchunkAddFragment(chunk, q);
    chunk->memberCount = 2;
    word_->chunks = chunk;
    EvalCtx* ctx = EvalContextBuild(word_, 1);
    ASSERT_NE(ctx, nullptr);
    ctx->meanStroke = 2;
    ASSERT_TRUE(EvalWordPrepare(ctx));
    ctx->meanStroke = 2;
    ctx->cutCapacity = 4;
    ctx->cuts = static_cast<SegCut*>(MemCalloc(4, sizeof(SegCut)));
    const int made = CutsInsideChunk(*chunk, ctx);
    EXPECT_EQ(made, conf > 700 ? 1 : 0);
    if (made) {
      ASSERT_NE(ctx->cuts[0].path, nullptr);
      EXPECT_GE(ctx->cuts[0].strength, 850);
    }
    ctx->cutCount = made;
    EvalApply(word_, ctx);
    EvalContextFree(ctx);
    WordReset();
  }
}

TEST_F(EvalWordTest, EvaluatorGate) {
  struct Case {
    const char* name;
    std::vector<int> confs;  // -1: a chunk without readings
    uint32_t chunkFlags, wordFlags;
    int mode;
    bool want;
  } cases[] = {
      {"all_read_well", {800, 600, 700}, 0, 0, 1, false},
      {"one_unread_chunk", {800, -1, 700}, 0, 0, 1, true},
      {"one_very_weak_chunk", {800, 170, 700}, 0, 0, 1, true},
      {"two_weak_neighbours", {800, 240, 240}, 0, 0, 1, true},
      {"two_weak_apart", {240, 800, 240}, 0, 0, 1, false},
      {"already_evaluated", {800, 100}, 0, kPipeNoEvaluator, 1, false},
      {"waits_for_lexicon_reread", {800, 100}, kChunkLexRecognize, 0, 1, false},
      {"mode_2_always", {800, 800}, 0, kPipeNoEvaluator, 2, true},
      // A word the lexicon checked and did not find: a chunk below 450 is enough.
      {"unfound_with_a_middling_chunk", {800, 440, 900}, 0, kPipeLexChecked, 1, true},
      {"unfound_all_read_fairly", {800, 450, 900}, 0, kPipeLexChecked, 1, false},
      {"found_with_a_middling_chunk", {800, 440, 900}, 0, kPipeLexChecked | kPipeLexFound, 1, false},
      {"not_yet_checked", {800, 440, 900}, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Schunk** tail = &word_->chunks;
    for (int conf : c.confs) {
      Schunk* chunk = SchunkInit(SchunkNew());
      chunk->box = {0, 9, 0, 9};
      if (conf >= 0) GuessAdd(chunk, "a", nullptr, conf, 0, 1);
      SchunkCharImageAlloc(chunk, 10, 10);
      chunk->flags = c.chunkFlags;
      *tail = chunk;
      tail = &chunk->next;
    }
    word_->pipelineFlags = c.wordFlags;
    EXPECT_EQ(ChunkUseEvaluatorTest(word_, c.mode), c.want);
    SchunkFreeList(word_->chunks);
    word_->chunks = nullptr;
  }
}

}  // namespace
}  // namespace tvk
