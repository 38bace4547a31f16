// Readings from the adaptive dictionary: the grid matcher's try on a chunk,
// the labels it knows, the exact-repeat statistics, and runs of cut chunks
// matched as one glyph.
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "raster/count_vectors.h"
#include "recog/recog_services.h"
#include "tests/gate/feed_fixture.h"

namespace tvk::feedtest {
namespace {

using GridTry = FeedTest;

// Teaches glyphs to the adaptive dictionary and checks what later chunks of the same shape read
// back from it. MpdMatchGlyph or MpdMatchChunkRun stores a reading as an entry of context 0, and
// GridMatchTry then adds guesses to a chunk, which Reading finds by their text or reports as null.
// Teaching must therefore come before trying. The matcher's scale is shared as well: it depends on
// the lexicon state and on statistics gathered over the tries of a page.
const Guess* Reading(const Schunk* c, const char* text) {
  for (const Guess* g = c->firstGuess; g; g = g->next)
    if (std::string(g->text) == text) return g;
  return nullptr;
}

TEST_F(GridTry, LaterOccurrenceReadsFromTheDictionary) {
  Schunk* first = Chunk(kRing, {{"o", 800}});
  MpdMatchGlyph(first, first->firstGuess, 1, 0);
  auto* entry = static_cast<MpdEntry*>(first->firstGuess->entry);
  ASSERT_NE(entry, nullptr);

  // The chunk starts with nothing but a weak "c", so an "o" among its guesses can only have come
  // from the dictionary.
  Schunk* later = Chunk(kRing, {{"c", 300}}, 400);
  const int c = GridMatchTry(later, nullptr, 110, 0);
  const Guess* o = Reading(later, "o");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(c, o->confidence);
  // The expected score is computed from the entry's own label with the same floor of 110 that the
  // try was given.
  EXPECT_EQ(c, GridMatchScore(0, *entry->labels, 110)) << "distance 0 of an exact repeat";
  EXPECT_TRUE(o->sources & kSourceDictionary);
  EXPECT_FALSE(o->sources & 0x800) << "a label of one confirmation is not sure";
  EXPECT_EQ(o->entry, entry);
  EXPECT_EQ(o->matchValue, 0);
  EXPECT_TRUE(GridMatchLabelKnown(o));

  Schunk* other = Chunk(kStem, {{"l", 300}}, 700);
  EXPECT_EQ(GridMatchTry(other, nullptr, 110, 0), 0) << "a shape unlike every entry";
  EXPECT_EQ(Reading(other, "o"), nullptr);
}

// In mode 1 a reading keeps its word's tag only when its character is a
// letter or may stand inside a word or is a hyphen; an exclamation mark or a
// bracket is learnt untagged. Other modes take the label's own tag rules.
TEST_F(GridTry, ModeOneTagsOnlyWordCharacters) {
  // The word tag handed in is 3 for each case; labelTag is what the entry's first label should
  // hold afterwards: 3 when kept, 0 when dropped, -1 when conflicting.
  struct Case {
    const std::vector<std::string>& shape;
    const char* reading;
    int mode;
    int32_t labelTag;
  } cases[] = {
      {kRing, "o", 1, 3},  {kStem, "l", 1, 3},
      {kBar, "-", 1, 3},  // a hyphen stands inside words
      {kStem, "!", 1, 0},  {kHook, ")", 1, 0},
      {kRing, "(", 2, -1},  // a mode-2 label is conflicting whatever its character
  };
  int left = 100;
  for (const Case& c : cases) {
    Schunk* chunk = Chunk(c.shape, {{c.reading, 800}}, left += 300);
    MpdMatchGlyph(chunk, chunk->firstGuess, c.mode, 3);
    auto* e = static_cast<MpdEntry*>(chunk->firstGuess->entry);
    ASSERT_NE(e, nullptr) << c.reading;
    EXPECT_EQ(e->labels->wordTag, c.labelTag) << c.reading;
  }
}

TEST_F(GridTry, WithoutALexiconTheScaleLoosens) {
  Schunk* c = Chunk(kRing, {{"o", 800}});
  ASSERT_EQ(StateVarGet(kStateLexiconLoaded), 1);
  GridMatchTry(c, nullptr, 100, 1);
  // The scale is read after a try in both halves, since the try is what brings it in line with the
  // lexicon state.
  EXPECT_EQ(GridMatchScaleGet(), 21);
  StateVarSet(kStateLexiconLoaded, 0);
  GridMatchTry(c, nullptr, 100, 1);
  EXPECT_EQ(GridMatchScaleGet(), 27);
}

TEST_F(GridTry, LabelKnownNeedsTheEntryToHoldTheReading) {
  Schunk* c = Chunk(kRing, {{"o", 800}});
  Guess* g = c->firstGuess;
  EXPECT_FALSE(GridMatchLabelKnown(g)) << "no entry";
  MpdMatchGlyph(c, g, 1, 0);
  EXPECT_TRUE(GridMatchLabelKnown(g));
  // The guess still points to its entry, but the label there was learnt with the earlier
  // attributes and no longer fits.
  g->attributes[0] = 1;
  EXPECT_FALSE(GridMatchLabelKnown(g)) << "other attributes";
}

TEST_F(GridTry, OpeningMarksAreReadOnlyAtTheStartOfAWord) {
  // The test rests on these character classes: if the bracket belonged to the second group, its
  // refusal inside the word would prove nothing.
  ASSERT_TRUE(CharClassTest('(', 0x1) && !CharClassTest('(', 0x46));
  Schunk* seen = Chunk(kHook, {{"(", 800}});
  MpdMatchGlyph(seen, seen->firstGuess, 1, 0);
  WordChunk word{};
  Schunk* inside = Chunk(kHook, {}, 300);
  // The box's left edge is 200. The chunk at 300 lies inside the word, and the later one at 200
  // begins it; both have the shape that was taught.
  word.box = {10, 39, 200, 400};
  EXPECT_EQ(GridMatchTry(inside, &word, 100, 1), 0);
  EXPECT_EQ(inside->firstGuess, nullptr);
  Schunk* start = Chunk(kHook, {}, 200);
  EXPECT_GT(GridMatchTry(start, &word, 100, 1), 0);
  EXPECT_NE(Reading(start, "("), nullptr);
}

TEST_F(GridTry, ExactRepeatsLowOnThePageTightenTheScale) {
  RecogPageValues().pageHeight = 200;  // the statistics count below row 100
  BoxLimitsReset();
  // Without a lexicon the scale starts at 27, the value expected until the repeats tighten it.
  StateVarSet(kStateLexiconLoaded, 0);
  Schunk* seen = Chunk(kBar, {{"T", 800}}, 100, 150);
  MpdMatchGlyph(seen, seen->firstGuess, 1, 0);
  // The chunks at row 10 repeat the glyph exactly too, but lie above the limit: they raise the
  // number of tries and not the number of counted repeats.
  const auto tries = [&](int above, int below) {
    for (int i = 0; i < above; ++i) GridMatchTry(Chunk(kBar, {}, 100, 10), nullptr, 100, 1);
    for (int i = 0; i < below; ++i) GridMatchTry(Chunk(kBar, {}, 100, 150), nullptr, 100, 1);
  };
  struct Case {
    const char* name;
    int above, below;  // tries above the row limit first, then exact repeats below it
  } cases[] = {
      {"11 repeats in the lower half of 30 tries", 19, 11},
      {"the share must pass 300 / 1024 as well: 13 of 42", 29, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A tightened scale lasts for the page, so without this reset the second case would begin at
    // 480.
    GridMatchPageReset();
    // Stops one repeat short. In the first case 10 of 29 is already 353 / 1024, so the count is
    // what is lacking; in the second, 12 of 41 is 299.7 / 1024 and just misses the share, while 13
    // of 42 gives 317.
    tries(c.above, c.below - 1);
    EXPECT_EQ(GridMatchScaleGet(), 27);
    tries(0, 1);
    EXPECT_EQ(GridMatchScaleGet(), 480);
    tries(1, 0);
    EXPECT_EQ(GridMatchScaleGet(), 480) << "kept for the page";
  }
  GridMatchPageReset();
  tries(1, 0);
  EXPECT_EQ(GridMatchScaleGet(), 27) << "the next run starts afresh";
}

TEST_F(GridTry, RunOfCutChunksIsLearntAsOneGlyph) {
  struct Case {
    const char* name;
    std::vector<Readings> readings;
    std::vector<uint32_t> flags;
    // A run holds at most two characters: "r", "n" and "m" all joined by cuts still give "rn", and
    // a first chunk reading "rn" leaves no room for a neighbour. A chunk that stays alone makes no
    // run entry.
    const char* learnt;  // the text of the run's entry, or null when none
  } cases[] = {
      {"two cut chunks", {{{"r", 800}}, {{"n", 800}}}, {kChunkCutRightInk, 0}, "rn"},
      {"the run ends after a chunk not cut through ink",
       {{{"r", 800}}, {{"n", 800}}, {{"i", 800}}},
       {kChunkCutRightInk, 0, 0},
       "rn"},
      {"three characters are too many",
       {{{"r", 800}}, {{"n", 800}}, {{"m", 800}}},
       {kChunkCutRightInk, kChunkCutRightInk, 0},
       "rn"},
      {"a first chunk not cut takes nobody", {{{"r", 800}}, {{"n", 800}}}, {0, 0}, nullptr},
      {"a two-letter reading fills the run", {{{"rn", 800}}, {{"i", 800}}}, {kChunkCutRightInk, 0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the dictionary so that entries of the case before are not counted, then makes the
    // context current and sets its resolution again.
    MpdReset();
    MpdCurrentSet(&MpdContextTable()[0]);
    MpdContextTable()[0].xResolution = MpdContextTable()[0].yResolution = 300;
    WordChunk* w = DrawnWord(c.readings, {kBar, kHook, kRing}, 0);
    size_t i = 0;
    for (Schunk* k = w->chunks; k; k = k->next) k->flags |= c.flags[i++];
    MpdMatchChunkRun(w->chunks, 1, 0);
    std::vector<std::string> texts;
    // Walks every bucket and its whole chain, so a surplus entry would be noticed wherever it was
    // filed.
    for (MpdEntry* h : MpdContextTable()[0].buckets)
      for (MpdEntry* e = h; e; e = e->next) texts.push_back(e->labels->text);
    if (c.learnt) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0], c.learnt);
    } else {
      EXPECT_TRUE(texts.empty());
    }
    EXPECT_EQ(w->chunks->firstGuess->entry, nullptr) << "the members' readings stay unlinked";
  }
}

TEST_F(GridTry, RepeatedRunMatchesItsEntry) {
  WordChunk* a = DrawnWord({{{"r", 800}}, {{"n", 800}}}, {kBar, kHook}, 0);
  // The second pair differs in position and confidence but not in shape, so it should find the
  // first pair's entry and not add one.
  WordChunk* b = DrawnWord({{{"r", 700}}, {{"n", 700}}}, {kBar, kHook}, 0, 400);
  a->chunks->flags |= kChunkCutRightInk;
  b->chunks->flags |= kChunkCutRightInk;
  MpdMatchChunkRun(a->chunks, 1, 0);
  MpdMatchChunkRun(b->chunks, 1, 0);
  ASSERT_EQ(MpdEntryTotal(), 1);
  // The bucket follows from the run's width: two boxes of 30 pixels with a gap of 6 make 66, and
  // 66 / 4 is bucket 16. Changing the drawing scale or the step between chunks moves the entry
  // elsewhere.
  const MpdEntry* e = MpdContextTable()[0].buckets[66 / 4];
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->hits, 1);
  // The first run made the label and the second confirmed it, which gives two confirmations but a
  // single hit.
  EXPECT_EQ(e->labels->mode1Confirms, 2u);
}

}  // namespace
}  // namespace tvk::feedtest
