// The guess-list rules: merging by text, kind and attributes; confirmation
// by a new source; stable order; refusal of absent codes; preference and
// pruning.
#include <string>
#include <vector>

#include "recog/chunk_scoring.h"
#include "recog/chunks.h"
#include "records/guesses.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

// Exercises the list of readings a chunk carries, ordered by falling confidence. The table tests
// feed readings into a fresh chunk and compare the resulting list with the expected one; the
// others change records in place or call a single list operation and look at what remains.
// Confidences are parts of 1000, and sources are bits that a merge joins with OR. Chunks made by
// ChunkOf are freed in TearDown, while the pools still exist.
struct Add {
  std::string text;
  uint8_t a0, a1;
  int conf;
  uint16_t sources;
};
struct Want {
  std::string text;
  int conf;
  uint16_t sources;
  uint8_t a1;
};
struct ListCase {
  const char* name;
  int combs;
  std::vector<Add> adds;
  std::vector<Want> want;
};

std::vector<Want> ListOf(const Schunk* chunk) {
  std::vector<Want> out;
  for (const Guess* g = chunk->firstGuess; g; g = g->next)
    out.push_back({g->text, g->confidence, g->sources, g->attributes[1]});
  return out;
}

class GuessListTest : public WordsTest {
 protected:
  Schunk* ChunkOf(int combs) {
    Schunk* chunk = SchunkFromFragment(FragmentRect(0, 0, 9, 4));
    // Members are five columns wide with one empty column between them: 0 to 4, 6 to 10 and so on.
    for (int i = 1; i < combs; ++i) SchunkAddFragment(chunk, FragmentRect(0, 6 * i, 9, 6 * i + 4));
    // Written by hand so that it matches the number of fragments whatever the calls above left in
    // it.
    chunk->memberCount = static_cast<int16_t>(combs);
    owned_.push_back(chunk);
    return chunk;
  }
  void TearDown() override {
    for (Schunk* c : owned_) ChunkFreeWithFragments(c);
    WordsTest::TearDown();
  }
  std::vector<Schunk*> owned_;
};

TEST_F(GuessListTest, AddRulesTable) {
  Fake().chars['$'].present = false;
  Fake().chars['%'].present = false;
  Fake().chars['i'].shape = 1;  // a character of several pieces
  Fake().Refresh();
  // A new source merges a and b into a + b - ab / 1000, so 600 and 500 give 800; 900 from a source
  // already listed then replaces 800 because it is larger. The neutral 400 merges into both
  // opposites: 600 + 400 - 240 = 760 and 500 + 400 - 200 = 700, with sources 1 | 4 = 5 and 2 | 4 =
  // 6. On two combs a character of several pieces gains an eighth: 400 + 50 = 450, while 960 + 120
  // stops at 1000.
  const ListCase cases[] = {
      {"new_source_confirms_then_known_source_keeps_larger",
       1,
       {{"l", 0, 0, 600, 2}, {"l", 0, 0, 500, 4}, {"l", 0, 0, 900, 2}},
       {{"l", 900, 6, 0}}},
      {"confirmation_formula_a_plus_b_minus_ab",
       1,
       {{"l", 0, 0, 600, 2}, {"l", 0, 0, 500, 4}},
       {{"l", 800, 6, 0}}},
      {"opposite_attributes_stay_apart",
       1,
       {{"o", 0, 1, 600, 1}, {"o", 0, 255, 500, 2}},
       {{"o", 600, 1, 1}, {"o", 500, 2, 255}}},
      {"neutral_attributes_merge_into_both",
       1,
       {{"o", 0, 1, 600, 1}, {"o", 0, 255, 500, 2}, {"o", 0, 0, 400, 4}},
       {{"o", 760, 5, 1}, {"o", 700, 6, 255}}},
      {"nonzero_attribute_overwrites_neutral_guess",
       1,
       {{"o", 0, 0, 600, 1}, {"o", 0, 1, 500, 1}},
       {{"o", 600, 1, 1}}},
      {"equal_confidence_keeps_arrival_order",
       1,
       {{"a", 0, 0, 500, 1}, {"b", 0, 0, 500, 1}, {"c", 0, 0, 500, 1}},
       {{"a", 500, 1, 0}, {"b", 500, 1, 0}, {"c", 500, 1, 0}}},
      {"higher_goes_in_front",
       1,
       {{"a", 0, 0, 300, 1}, {"b", 0, 0, 700, 1}, {"c", 0, 0, 500, 1}},
       {{"b", 700, 1, 0}, {"c", 500, 1, 0}, {"a", 300, 1, 0}}},
      {"absent_single_code_refused", 1, {{"$", 0, 0, 900, 1}}, {}},
      {"absent_codes_as_two_characters_accepted", 1, {{"$%", 0, 0, 900, 1}}, {{"$%", 900, 1, 0}}},
      {"several_piece_character_on_two_combs_raised_to_ceiling",
       2,
       {{"i", 0, 0, 960, 1}},
       {{"i", 1000, 1, 0}}},
      {"several_piece_character_raised_by_an_eighth", 2, {{"i", 0, 0, 400, 1}}, {{"i", 450, 1, 0}}},
      {"one_comb_not_raised", 1, {{"i", 0, 0, 400, 1}}, {{"i", 400, 1, 0}}},
      {"six_characters_cut_to_five", 1, {{"abcdef", 0, 0, 500, 1}}, {{"abcde", 500, 1, 0}}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    Schunk* chunk = ChunkOf(c.combs);
    for (const Add& a : c.adds) {
      const uint8_t attr[2] = {a.a0, a.a1};
      Guess* g = GuessAdd(chunk, a.text.c_str(), attr, a.conf, 0, a.sources);
      // Refusal shows as a null result. It concerns a single absent code; "$%" consists of two
      // absent codes and is still accepted.
      if (a.text == "$") {
        EXPECT_EQ(g, nullptr);
      }
    }
    const auto got = ListOf(chunk);
    // Ends the test on a mismatch, so the loop below cannot index past the shorter list.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text) << i;
      EXPECT_EQ(got[i].conf, c.want[i].conf) << i;
      EXPECT_EQ(got[i].sources, c.want[i].sources) << i;
      EXPECT_EQ(got[i].a1, c.want[i].a1) << i;
    }
  }
}

TEST_F(GuessListTest, KindBitsKeepReadingsApart) {
  Schunk* chunk = ChunkOf(1);
  Guess* g = GuessNew();
  GuessInit(g);
  GuessSetText(g, "e");
  g->confidence = 500;
  g->kind = 2 | 16;
  // The chunk takes the record over. A merge frees it instead of linking it, so h below must not
  // be touched after its own add.
  GuessAddExisting(chunk, g);
  GuessAdd(chunk, "e", nullptr, 400, 0, 1);  // kind 0: a separate reading
  ASSERT_EQ(GuessCount(chunk, 10), 2);
  Guess* h = GuessNew();
  GuessInit(h);
  GuessSetText(h, "e");
  h->confidence = 300;
  h->sources = 4;
  // Kind 2 still matches the first reading's 2 | 16, so bit 16 does not keep readings apart,
  // whereas the reading of kind 0 stayed separate.
  h->kind = 2;
  EXPECT_EQ(GuessAddExisting(chunk, h), chunk->firstGuess);  // merged, record freed
  EXPECT_EQ(chunk->firstGuess->confidence, 500 + 300 - 150);
  EXPECT_EQ(chunk->firstGuess->kind, 2) << "merging clears kind bits 16 and 32";
}

TEST_F(GuessListTest, InPlaceChangesAreResortedBeforeInsert) {
  Schunk* chunk = ChunkOf(1);
  GuessAdd(chunk, "a", nullptr, 600, 0, 1);
  GuessAdd(chunk, "b", nullptr, 500, 0, 1);
  // Leaves the list as a 600, b 900. Inserting c at 700 without sorting first would stop in front
  // of a and give c, a, b.
  chunk->firstGuess->next->confidence = 900;  // b raised in place
  GuessAdd(chunk, "c", nullptr, 700, 0, 1);
  const auto got = ListOf(chunk);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, "b");
  EXPECT_EQ(got[1].text, "c");
  EXPECT_EQ(got[2].text, "a");
}

TEST_F(GuessListTest, SortIsStableSelection) {
  Schunk* chunk = ChunkOf(1);
  for (const char* t : {"a", "b", "c", "d"}) GuessAdd(chunk, t, nullptr, 500, 0, 1);
  // Together with the next line this gives a 200, b 500, c 800, d 500: c leads, b and d tie and
  // keep their order, a goes last.
  chunk->firstGuess->next->next->confidence = 800;  // c
  chunk->firstGuess->confidence = 200;              // a
  GuessSort(chunk);
  std::string order;
  for (const Guess* g = chunk->firstGuess; g; g = g->next) order += g->text;
  EXPECT_EQ(order, "cbda");
}

TEST_F(GuessListTest, CursorRemovalContinuesWithSuccessor) {
  Schunk* chunk = ChunkOf(1);
  for (const char* t : {"a", "b", "c"}) GuessAdd(chunk, t, nullptr, 500, 0, 1);
  Guess* cursor = nullptr;
  std::string seen;
  while (Guess* g = GuessNext(chunk, &cursor)) {
    seen += g->text;
    // Removal has to leave the cursor where the next GuessNext yields the successor; otherwise b
    // would be skipped or the loop would read a freed record.
    if (g->text[0] != 'c') GuessIterRemove(chunk, &cursor);
  }
  EXPECT_EQ(seen, "abc");
  ASSERT_EQ(GuessCount(chunk, 10), 1);
  EXPECT_STREQ(chunk->firstGuess->text, "c");
}

TEST_F(GuessListTest, PreferOverTable) {
  struct Case {
    const char* name;
    int preferred, rival;  // 0: no such reading
    int wantFirstConf, wantSecondConf;
    const char* wantOrder;
  } cases[] = {
      {"better_rival_swaps_and_loses_a_fifth", 650, 700, 700, 560, "pr"},
      {"rival_not_better_changes_nothing", 700, 650, 700, 650, "pr"},
      {"missing_preferred_added_at_rival_confidence", 0, 700, 700, 560, "pr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Schunk* chunk = ChunkOf(1);
    Guess* rival = GuessAdd(chunk, "r", nullptr, c.rival, 0, 1);
    Guess* preferred = c.preferred ? GuessAdd(chunk, "p", nullptr, c.preferred, 0, 1) : nullptr;
    // With 650 against 700 the preferred reading takes 700 and the rival keeps four fifths of its
    // own 700, which is 560. A null preferred is created from 'p' with the same outcome. A
    // preferred reading that already leads leaves both values alone.
    EXPECT_EQ(GuessPreferOver(chunk, preferred, rival, 'p', 0), c.wantFirstConf);
    std::string order;
    for (const Guess* g = chunk->firstGuess; g; g = g->next) order += g->text;
    EXPECT_EQ(order, c.wantOrder);
    EXPECT_EQ(chunk->firstGuess->next->confidence, c.wantSecondConf);
  }
}

TEST_F(GuessListTest, PruneBelowTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> readings;
    const char* wantKept;
  } cases[] = {
      {"weak_readings_removed", {{"a", 900}, {"b", 450}, {"d", 300}}, "ab"},
      {"ce_kept_under_best_c", {{"c", 900}, {"e", 100}, {"x", 100}}, "ce"},
      {"ce_not_kept_under_other_best", {{"o", 900}, {"e", 100}}, "o"},
      {"exactly_margin_below_kept", {{"a", 900}, {"b", 400}}, "ab"},
      {"single_reading_untouched", {{"a", 900}}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Schunk* chunk = ChunkOf(1);
    for (const auto& [t, conf] : c.readings) GuessAdd(chunk, t, nullptr, conf, 0, 1);
    // A best of 900 less 500 puts the limit at 400: 450 and exactly 400 stay, 300 goes. An e at
    // 100 survives under a best c, but x at 100 does not, nor does e under o.
    GuessPruneBelow(chunk, 500);
    std::string kept;
    for (const Guess* g = chunk->firstGuess; g; g = g->next) kept += g->text;
    EXPECT_EQ(kept, c.wantKept);
  }
}

TEST_F(GuessListTest, RemoveKindAndFindText) {
  Schunk* chunk = ChunkOf(1);
  // The kind is written on the returned record after the add, and GuessRemoveKind later finds the
  // reading by it.
  GuessAdd(chunk, "a", nullptr, 500, 0, 1)->kind = 2048;
  GuessAdd(chunk, "b", nullptr, 400, 0, 1);
  EXPECT_EQ(GuessFindText(chunk, "b"), chunk->firstGuess->next);
  GuessRemoveKind(chunk, 2048);
  EXPECT_EQ(GuessFindText(chunk, "a"), nullptr);
  EXPECT_EQ(GuessCount(chunk, 10), 1);
  GuessPromote(chunk, chunk->firstGuess, 0, 0x20);
  EXPECT_EQ(chunk->firstGuess->confidence, 1000);
}

}  // namespace
}  // namespace tvk
