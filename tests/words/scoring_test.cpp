// Chunk scoring's re-recognition triggers and pruning, and cell
// re-recognition's conversion of classifier candidates into readings.
#include <string>
#include <vector>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "recog/cell_recognize.h"
#include "recog/chunk_scoring.h"
#include "recog/chunks.h"
#include "recog/words.h"
#include "records/guesses.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

// Runs chunk scoring and cell recognition against the fake classifier and grid matcher, and checks
// when a chunk is recognized again, which readings and flags result and what is pruned. ClassifyAs
// fixes the classifier's answer, ChunkWith makes a chunk with readings already in it, and the test
// then calls SchunkScore or CellRecognize and inspects the chunk. The lexicon state, confidence
// offset and image mode live outside the fixture, so SetUp and TearDown reset them to keep one
// test from steering the next.
class ScoringTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    StateVarSet(kStateLexiconLoaded, 0);
    CellConfOffsetSet(0);
  }
  void TearDown() override {
    for (Schunk* c : owned_) ChunkFreeWithFragments(c);
    StateVarSet(kStateLexiconLoaded, 0);
    SettingSet(kSettingImageMode, 2);
    WordsTest::TearDown();
  }
  // A chunk of `fragments` members 30 rows tall, with the given readings.
  Schunk* ChunkWith(const std::vector<std::pair<const char*, int>>& readings, int fragments = 1,
                    int rows = 30) {
    Schunk* chunk = SchunkFromFragment(FragmentRect(100, 0, 100 + rows - 1, 9));
    for (int i = 1; i < fragments; ++i)
      SchunkAddFragment(chunk, FragmentRect(100, 12 * i, 100 + rows - 1, 12 * i + 9));
    chunk->memberCount = static_cast<int16_t>(fragments);
    for (const auto& [t, c] : readings) GuessAdd(chunk, t, nullptr, c, 0, 1);
    owned_.push_back(chunk);
    return chunk;
  }
  void ClassifyAs(std::vector<std::pair<int, int>> cands, int relativeHeight = 0) {
    // The candidates are captured by value, because the callback runs after this function has
    // returned and its arguments are gone.
    Fake().classify = [cands, relativeHeight](TemplateCandList* list, const Schunk*) {
      CandidatesSet(list, cands, relativeHeight);
    };
  }
  std::string Texts(const Schunk* chunk) {
    std::string s;
    for (const Guess* g = chunk->firstGuess; g; g = g->next) s += std::string(g->text) + " ";
    return s;
  }
  std::vector<Schunk*> owned_;
  WordChunk word_{};
};

// A single-shape chunk goes back to the classifier when its best confidence is under a level: 700
// without a lexicon, 400 with one, and in variant 3 with a lexicon 250 in mode 0 and 400 in mode
// 1. So 650 is redone in the first row and kept in the second. A digit goes back once per mode
// even at 900.
TEST_F(ScoringTest, ReRecognitionTriggerTable) {
  struct Case {
    const char* name;
    const char* reading;
    int conf;
    uint32_t flags;
    bool lexicon;
    int variant, grid, singleShape;
    std::vector<int> modes;  // one scoring call per entry
    int wantCalls;
  } cases[] = {
      {"no_lexicon_level_700_redoes_650", "a", 650, 0, false, 2, 0, 1, {0}, 1},
      {"lexicon_level_400_keeps_650", "a", 650, 0, true, 2, 0, 1, {0}, 0},
      {"not_single_shape_keeps_weak_reading", "a", 300, 0, false, 2, 0, 0, {0}, 0},
      {"grid_900_over_classifier_300_not_redone", "a", 300, 0, false, 2, 900, 1, {0}, 0},
      {"grid_skipped_with_flag_0x80000_which_forces_a_cell", "a", 300, 0x80000, false, 2, 900, 1, {0}, 1},
      {"digit_once_per_mode", "5", 900, 0, false, 2, 0, 0, {0, 0}, 1},
      {"digit_again_in_a_new_mode", "5", 900, 0, false, 2, 0, 0, {0, 0, 1}, 2},
      {"flag_32768_once", "a", 900, kChunkRecognizeOnce, false, 2, 0, 0, {0, 0}, 1},
      {"flag_4096_without_grid", "a", 900, kChunkRecheck, false, 2, 0, 0, {0}, 1},
      {"flag_4096_with_grid_result", "a", 900, kChunkRecheck, false, 2, 800, 0, {0}, 0},
      {"doubtful_flag_forces_cell", "a", 900, kChunkDoubtful, false, 2, 0, 0, {0}, 1},
      {"doubtful_flag_ignored_in_broken_print_variant", "a", 900, kChunkDoubtful, false, 3, 0, 0, {0}, 0},
      {"lexicon_flag_forces_cell", "a", 900, kChunkLexRecognize, false, 2, 0, 0, {0}, 1},
      {"broken_print_lexicon_level_250_in_mode_0", "a", 300, 0, true, 3, 0, 1, {0}, 0},
      {"broken_print_lexicon_level_400_in_mode_1", "a", 300, 0, true, 3, 0, 1, {1}, 1},
      // Dictionary readings just above the level come from far matches.
      {"grid_at_level_over_weak_reading_redone", "a", 300, 0, true, 2, 400, 1, {0}, 1},
      {"grid_just_under_level_plus_35_redone", "a", 100, 0, true, 2, 434, 1, {0}, 1},
      {"grid_at_level_plus_35_kept", "a", 300, 0, true, 2, 435, 1, {0}, 0},
      {"grid_near_level_not_single_shape_kept", "a", 300, 0, true, 2, 410, 0, {0}, 0},
      {"classifier_just_above_level_kept", "a", 410, 0, true, 2, 0, 1, {0}, 0},
      {"classifier_above_a_near_grid_kept", "a", 420, 0, true, 2, 410, 1, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateVarSet(kStateLexiconLoaded, c.lexicon ? 1 : 0);
    SettingSet(kSettingImageMode, c.variant);
    Fake().grid = c.grid;
    Fake().classifyCalls = 0;
    ClassifyAs({{'a', 800}});
    Schunk* chunk = ChunkWith({{c.reading, c.conf}});
    chunk->flags = c.flags;
    // The same chunk passes through the listed modes, so flags left by one call steer the next:
    // the digit is recognized once for modes 0, 0 and twice for 0, 0, 1.
    for (int mode : c.modes) SchunkScore(&word_, chunk, mode, c.singleShape);
    // At level 400 a grid result of 400 or 434 over a weaker reading is still redone, while 435 is
    // kept. The extra 35 concerns the grid's answer on a single-shape chunk; a classifier reading
    // of 410 stays.
    EXPECT_EQ(Fake().classifyCalls, c.wantCalls);
    EXPECT_FALSE(SchunkTestFlags(chunk, kChunkRecognizeOnce));
  }
}

TEST_F(ScoringTest, CellFlagsAfterReRecognition) {
  ClassifyAs({{'a', 800}});
  Schunk* chunk = ChunkWith({{"a", 300}});
  // With singleShape 0 the weak reading of 300 would not be redone by itself; these flags bring
  // the classifier in. The comparison below is exact, so a bit left behind fails it.
  chunk->flags = kChunkRecheck | kChunkNoGridMatch | kChunkDoubtful | kChunkJoinNext;
  SchunkScore(&word_, chunk, 1, 0);
  EXPECT_EQ(chunk->flags, kChunkCellMode1) << "mode flag set; 4096, 0x80000, 0x400000 and joins cleared";
}

TEST_F(ScoringTest, PruningAfterScoring) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> readings;
    const char* want;
  } cases[] = {
      {"far_below_best_removed", {{"a", 900}, {"b", 390}, {"d", 450}}, "a d "},
      {"c_and_e_kept_under_e", {{"e", 900}, {"c", 300}, {"o", 300}}, "e c "},
      {"best_exactly_500_not_pruned", {{"a", 500}, {"b", 1}}, "a b "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Schunk* chunk = ChunkWith(c.readings);
    // Pruning needs a best above 500. With 900 the limit is 400, so 390 goes and 450 stays; with
    // exactly 500 even a reading of 1 stays. Under a best e, c at 300 is spared and o at 300 is
    // not.
    EXPECT_EQ(SchunkScore(&word_, chunk, 0, 0), c.readings[0].second);
    EXPECT_EQ(Texts(chunk), c.want);
  }
}

TEST_F(ScoringTest, CellReadingsTable) {
  Fake().chars['('].classes = 0x1;         // opens a word only
  Fake().chars['\''].classes = 0x1 | 0x2;  // may also stand inside one
  Fake().chars['m'].width = 2;             // usually two pieces
  Fake().chars['\x01'].present = true;     // codes 4 and 5 stay classless marks
  Fake().chars['B'].extra = 4;
  Fake().chars['B'].partner = 'b';
  Fake().Refresh();
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> cands;
    int fragments, rows, offset;
    bool firstInWord;
    const char* wantTexts;
    std::vector<int> wantConfs;
    uint32_t wantJoin;
  } cases[] = {
      {"join_mark_close_behind_sets_512",
       {{'a', 700}, {4, 650}},
       1,
       30,
       0,
       true,
       "a ",
       {700},
       kChunkJoinNext},
      {"join_mark_far_behind_no_flag", {{'a', 700}, {4, 560}}, 1, 30, 0, true, "a ", {700}, 0},
      {"join_mark_first_no_flag", {{5, 700}, {'a', 650}}, 1, 30, 0, true, "a ", {650}, 0},
      {"join_mark_5_sets_1024_and_raises_threshold",
       {{'a', 700}, {5, 690}, {'o', 600}},
       1,
       30,
       0,
       true,
       "a ",
       {700},
       kChunkJoinPrevious},
      {"width_units_differ_lose_a_sixteenth", {{'m', 800}}, 1, 30, 0, true, "m ", {750}, 0},
      {"width_units_match_keep_confidence", {{'m', 800}}, 2, 30, 0, true, "m ", {800}, 0},
      {"below_a_fifth_of_leader_skipped",
       {{'a', 800}, {'o', 159}, {'e', 160}},
       1,
       30,
       0,
       true,
       "a e ",
       {800, 160},
       0},
      {"offset_threshold_when_smaller", {{'a', 800}, {'o', 100}}, 1, 30, 750, true, "a o ", {800, 100}, 0},
      {"opening_mark_inside_word_skipped", {{'(', 800}, {'a', 700}}, 1, 30, 0, false, "a ", {700}, 0},
      {"opening_mark_first_in_word_kept", {{'(', 800}}, 1, 30, 0, true, "( ", {800}, 0},
      {"apostrophe_kept_inside_word", {{'\'', 800}}, 1, 30, 0, false, "' ", {800}, 0},
      {"letter_refused_on_small_chunk", {{'o', 800}, {'.', 700}}, 1, 6, 0, true, ". ", {700}, 0},
      {"partner_added_two_below", {{'B', 800}}, 1, 30, 0, true, "B b ", {800, 798}, 0},
      {"name_code_without_parts_adds_nothing", {{260, 800}}, 1, 30, 0, true, "", {}, 0},
  };
  // A join mark 50 behind the leader sets its flag; one 140 behind, or in first place, does not.
  // The m expects two pieces, so a single fragment costs it 800 / 16 = 50. The cut lies at a fifth
  // of the leader, 160 for 800, so 159 falls out; an offset of 750 lowers it enough to let 100 in.
  // Mark 5 raises it, and o at 600 is lost.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellConfOffsetSet(c.offset);
    ClassifyAs(c.cands);
    Schunk* chunk = ChunkWith({}, c.fragments, c.rows);
    word_.box = chunk->box;
    // A chunk is first in the word when their left edges agree. Moving the word's edge 20 columns
    // out makes it an inner chunk, where '(' is skipped and the apostrophe, which also has class
    // bit 0x2, stays.
    if (!c.firstInWord) word_.box.left = static_cast<int16_t>(chunk->box.left - 20);
    const int best = CellRecognize(chunk, &word_, 0);
    std::string texts;
    std::vector<int> confs;
    for (const Guess* g = chunk->firstGuess; g; g = g->next) {
      texts += std::string(g->text) + " ";
      confs.push_back(g->confidence);
    }
    EXPECT_EQ(texts, c.wantTexts);
    EXPECT_EQ(confs, c.wantConfs);
    EXPECT_EQ(chunk->flags & (kChunkJoinNext | kChunkJoinPrevious), c.wantJoin);
    // The return value is the confidence of the first reading, or 0 when the candidates added
    // none, as with code 260.
    EXPECT_EQ(best, confs.empty() ? 0 : confs[0]);
  }
}

TEST_F(ScoringTest, CaseAttributesFromFormAndHeight) {
  struct Case {
    const char* name;
    int codeWord, relativeHeight;
    uint8_t want;
  } cases[] = {
      {"short_form", 'o' | kCellShortForm, 40, 255},
      {"tall_form", 'o' | kCellTallForm, 0, 1},
      {"above_reference_height", 'b', 18, 1},
      {"at_reference_height", 'b', 17, 255},
      {"no_reference", '.', 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The height reaches the case decision through the candidate list. A form bit outranks it: o
    // in the short form gives 255 even at height 40, and in the tall form 1 even at 0. Without
    // such a bit, b changes from 255 to 1 between 17 and 18.
    ClassifyAs({{c.codeWord, 800}}, c.relativeHeight);
    Schunk* chunk = ChunkWith({});
    word_.box = chunk->box;
    CellRecognize(chunk, &word_, 0);
    ASSERT_NE(chunk->firstGuess, nullptr);
    EXPECT_EQ(chunk->firstGuess->attributes[1], c.want);
  }
  // The height comes first, then the code. Codes beyond either end of the table give 1 here,
  // unlike the period above, which gives 0.
  EXPECT_EQ(CaseByHeight(30, 300), 1) << "codes past the table have no reference";
  EXPECT_EQ(CaseByHeight(30, -1), 1);
}

TEST_F(ScoringTest, EmptyCandidateListAddsNothing) {
  ClassifyAs({});
  Schunk* chunk = ChunkWith({});
  chunk->flags = kChunkJoinNext | kChunkJoinPrevious;
  // With no candidates the call gets by without a word, so null is passed; the join flags set
  // above must go even on this early path.
  EXPECT_EQ(CellRecognize(chunk, nullptr, 0), 0);
  EXPECT_EQ(chunk->firstGuess, nullptr);
  EXPECT_EQ(chunk->flags, 0u) << "join flags are cleared first";
}

}  // namespace
}  // namespace tvk
