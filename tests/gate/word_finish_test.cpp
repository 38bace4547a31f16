// The finish gate of the word pipeline: when a word leaves, when it goes
// round again, which chunks stay doubtful, and what the dictionary feed
// teaches.
#include "recog/word_finish.h"

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "recog/word_exchange.h"
#include "tests/gate/feed_fixture.h"

namespace tvk::feedtest {
namespace {

// These are bits of a word's pipelineFlags. kSteps covers the low five step bits, so clearing one,
// as in kSteps & ~0x4u = 0x1B, describes a word with that step still to run.
constexpr uint32_t kSteps = 0x1F, kConfirmed = 0x80, kHeldBack = 0x2000, kCommaZero = 0x20000;
// The value equals kHeldBack, but this bit belongs to a chunk's flags and the other to a word's
// pipelineFlags, so the two constants must not be swapped.
constexpr uint32_t kChunkDoubt = 0x2000;

using WordFinish = FeedTest;

// Each case draws a fresh word, since the check can change flags and readings. Equal flags with
// different modes separate the passes: kSteps alone gives 0 in mode 0 but 1 in mode 1, provided
// that no chunk has a close rival.
TEST_F(WordFinish, WhenAWordLeaves) {
  struct Case {
    const char* name;
    std::vector<Readings> readings;
    uint32_t flags;
    // The pass the word is in: 0 is the first, 1 a later one and 2 the last, which lets go of
    // words that the others keep.
    int mode;
    int finished;
  } cases[] = {
      {"confirmed, confident, every step done",
       {{{"c", 800}}, {{"a", 800}}, {{"t", 800}}},
       kSteps | kConfirmed,
       0,
       1},
      {"the first pass waits for the lexicon", {{{"c", 800}}, {{"a", 800}}, {{"t", 800}}}, kSteps, 0, 0},
      {"a later pass lets a confident unconfirmed word go", {{{"q", 800}}, {{"z", 800}}}, kSteps, 1, 1},
      {"a close rival keeps an unconfirmed word", {{{"c", 700}, {"e", 650}}, {{"a", 800}}}, kSteps, 1, 0},
      {"the lexicon's confirmation overrides a close rival",
       {{{"c", 700}, {"e", 650}}, {{"a", 800}}},
       kSteps | kConfirmed,
       1,
       1},
      {"not chunked", {{{"c", 800}}}, kSteps & ~0x1u, 1, 0},
      {"a step still to run", {{{"c", 800}}}, kSteps & ~0x4u, 1, 0},
      {"held back", {{{"c", 800}}, {{"a", 800}}}, kSteps | kConfirmed | kHeldBack, 1, 0},
      {"an unread chunk", {{{"c", 800}}, {}}, kSteps, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* w = DrawnWord(c.readings, {kBar, kRing, kHook}, c.flags);
    EXPECT_EQ(WordFinishCheck(w, c.mode), c.finished);
  }
}

// The rival's text decides, not only its distance. "e" at 650 is 50 behind "c" at 700, so the
// chunk is capped at 200; "a" at 700 behind another "a" at 800 leaves the full 800. The capped
// chunk alone is enough to keep the word, and the check leaves the doubt flag on that chunk only.
TEST_F(WordFinish, CloseRivalCapsTheChunkAndMarksItDoubtful) {
  WordChunk* w = DrawnWord({{{"c", 700}, {"e", 650}}, {{"a", 800}, {"a", 700}}}, {kRing, kHook}, kSteps);
  EXPECT_EQ(ChunkConfidence(w->chunks, 1), 200);
  EXPECT_EQ(ChunkConfidence(w->chunks->next, 1), 800) << "a rival of the same text";
  EXPECT_EQ(WordFinishCheck(w, 1), 0);
  EXPECT_TRUE(w->chunks->flags & kChunkDoubt);
  EXPECT_FALSE(w->chunks->next->flags & kChunkDoubt);
}

// The feed happens inside the finish check, so one call both releases the word and stores its
// three chunks. The second call returns 1 again but must leave the total at 3 and the entry's hits
// at 0, which shows that a fed chunk is neither stored nor counted twice.
TEST_F(WordFinish, ConfirmedWordTeachesTheDictionary) {
  WordChunk* w =
      DrawnWord({{{"c", 800}}, {{"a", 800}}, {{"t", 800}}}, {kBar, kRing, kHook}, kSteps | kConfirmed);
  // Has to be set before the check, because the feed copies it into the wordTag of the labels it
  // creates.
  w->rule = 77;  // the lexicon's word tag
  ASSERT_EQ(WordFinishCheck(w, 0), 1);
  EXPECT_EQ(MpdEntryTotal(), 3);
  EXPECT_EQ(StateVarGet(kStateGlyphEntries), 3);
  for (const Schunk* c = w->chunks; c; c = c->next) {
    EXPECT_TRUE(c->firstGuess->kind & kGuessKindFedGlyph);
    EXPECT_TRUE(c->firstGuess->sources & kSourceDictionary);
    const auto* e = static_cast<const MpdEntry*>(c->firstGuess->entry);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->labels->wordTag, 77) << "a lexicon confirmation (mode 1) carries the word's tag";
  }
  EXPECT_EQ(WordFinishCheck(w, 1), 1);
  EXPECT_EQ(MpdEntryTotal(), 3) << "a chunk is fed once";
  EXPECT_EQ(static_cast<const MpdEntry*>(w->chunks->firstGuess->entry)->hits, 0);
}

// Entries count chunks, not words: "bo" gives 2, and a word with one doubtful accent still gives 1
// for its other letter. In the last case nothing vouches for the word, so each chunk stands on its
// lead: "b" is only 50 ahead of "h" and is left out, while "o" is 200 ahead of "c" and is learnt.
TEST_F(WordFinish, WhichWordsTheDictionaryLearns) {
  struct Case {
    const char* name;
    std::vector<Readings> readings;
    uint32_t pipelineFlags, lexiconResult;
    int lexicon, entries;
  } cases[] = {
      {"a word of telling letters", {{{"b", 800}}, {{"o", 800}}}, kSteps | kConfirmed, 0, 1, 2},
      {"only bars (l and 1) tell nothing",
       {{{"l", 800}}, {{"1", 800}}, {{"l", 800}}},
       kSteps | kConfirmed,
       0,
       1,
       0},
      {"a lone character is learnt even so", {{{"l", 800}}}, kSteps | kConfirmed, 0, 1, 1},
      {"a word barred from the feed", {{{"b", 800}}, {{"o", 800}}}, kSteps | kConfirmed | 0x10000, 0, 1, 0},
      {"a doubtful accent is not vouched for by the lexicon",
       {{{"s", 800}}, {{"\xf1", 333}, {"K", 320}}},
       kSteps | kConfirmed,
       0,
       1,
       1},
      {"a confident accent is learnt", {{{"c", 800}}, {{"\xe9", 897}}}, kSteps | kConfirmed, 0, 1, 2},
      {"a rejected form of the lexicon", {{{"b", 800}}, {{"o", 800}}}, kSteps | kConfirmed, 0x200000, 1, 0},
      {"unconfirmed without a lexicon: chunks far ahead of their rivals",
       {{{"b", 800}, {"h", 750}}, {{"o", 800}, {"c", 600}}},
       kSteps,
       0,
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dictionary is emptied for each case; otherwise the entries of the case before would be
    // included in the total. The current context and its resolution are then set again before
    // anything is fed.
    MpdReset();
    MpdCurrentSet(&MpdContextTable()[0]);
    MpdContextTable()[0].xResolution = MpdContextTable()[0].yResolution = 300;
    WordChunk* w = DrawnWord(c.readings, {kBar, kRing, kHook}, c.pipelineFlags);
    w->lexiconResult = c.lexiconResult;
    StateVarSet(kStateLexiconLoaded, c.lexicon);
    // The result is ignored on purpose, as only what was fed matters here.
    WordFinishCheck(w, 1);
    EXPECT_EQ(MpdEntryTotal(), c.entries);
  }
}

// The word starts with flags 0x9F, so bits 0x01 and 0x80 of the 0x281 mask are set and must be
// cleared by the check. Confirmation does not save the word: once "5" is dropped, "s" moves up to
// first reading, and the earlier chunking and lexicon result no longer hold.
TEST_F(WordFinish, ReadingMarkedForDroppingGoesAndTheWordRunsAgain) {
  WordChunk* w = DrawnWord({{{"5", 800}, {"s", 700}}, {{"o", 800}}}, {kHook, kRing}, kSteps | kConfirmed);
  w->chunks->firstGuess->kind |= 0x100;
  EXPECT_EQ(WordFinishCheck(w, 1), 0);
  EXPECT_STREQ(w->chunks->firstGuess->text, "s");
  EXPECT_TRUE(w->chunks->flags & kChunkNoGridMatch);
  EXPECT_EQ(w->pipelineFlags & 0x281, 0u) << "re-chunked and checked by the lexicon again";
}

// Everything else speaks for leaving: all steps done, confirmed, both readings at 800. The comma
// bit alone makes the check set kHeldBack and take the confirmation away.
TEST_F(WordFinish, CommaRuleHoldsTheWordBack) {
  WordChunk* w = DrawnWord({{{"b", 800}}, {{"o", 800}}}, {kBar, kRing}, kSteps | kConfirmed | kCommaZero);
  EXPECT_EQ(WordFinishCheck(w, 1), 0);
  EXPECT_TRUE(w->pipelineFlags & kHeldBack);
  EXPECT_FALSE(w->pipelineFlags & kConfirmed);
}

// The same word is checked twice, so the refusal in mode 1 must leave it in a state that mode 2
// can still release.
TEST_F(WordFinish, WideLastWordEndingInAHyphenWaits) {
  WordChunk* w =
      DrawnWord({{{"b", 800}}, {{"o", 800}}, {{"-", 800}}}, {kBar, kRing, kStem}, kSteps | kConfirmed);
  // The rule concerns the word that ends its line, so the line has to name this word as its last.
  w->line->lastWord = w;
  EXPECT_EQ(WordFinishCheck(w, 1), 0);
  EXPECT_EQ(WordFinishCheck(w, 2), 1) << "the last pass lets it go";
}

TEST_F(WordFinish, PlaceholderChunks) {
  // A small unread mark is confident; a large one with a sure dictionary
  // reading behind it loses the placeholder and stays doubtful.
  WordChunk* w = DrawnWord({{{"\x01", 500}}}, {kRing}, kSteps);
  // Box fields run top, bottom, left, right, so this mark covers only rows 10 to 12 and columns
  // 100 to 102. It replaces the box that came with the drawn glyph, which the large chunk below
  // keeps.
  w->chunks->box = {10, 12, 100, 102};
  EXPECT_EQ(WordChunksConfident(w, true, 1), 1);
  WordChunk* big = DrawnWord({{{"\x01", 500}, {"o", 300}}}, {kRing}, kSteps);
  // The sure reading does not have to win. At 250 it ranks behind "o" at 300, yet its presence
  // makes the placeholder at 500 go, and "o" becomes the first reading.
  Guess* sure = GuessAdd(big->chunks, "c", nullptr, 250, 0, 0x800);
  ASSERT_NE(sure, nullptr);
  EXPECT_EQ(WordChunksConfident(big, true, 1), 0);
  EXPECT_STREQ(big->chunks->firstGuess->text, "o");
  EXPECT_TRUE(big->chunks->flags & kChunkDoubt);
}

TEST_F(WordFinish, DoubtsOfAConfirmedWordThatNeedNotStand) {
  WordChunk* w = DrawnWord({{{"a", 300}}, {{"!", 300}}, {{"b", 300}}, {{"!", 300}}}, {kRing, kStem}, kSteps);
  for (Schunk* c = w->chunks; c; c = c->next) c->flags |= kChunkDoubt;
  // Guards the premise of the test: if the property tables put '!' in one of these classes, the
  // expectations below would no longer be about a mark.
  ASSERT_FALSE(CharClassTest('!', 0x180C | 0x20));
  // The return value counts doubts that stand, not those lifted: four chunks go in doubtful, and
  // only the '!' in second place is counted.
  EXPECT_EQ(WordDoubtLift(w, 1), 1) << "a mark inside the word counts";
  const Schunk* c = w->chunks;
  EXPECT_FALSE(c->flags & kChunkDoubt);
  EXPECT_TRUE(c->next->flags & kChunkDoubt);
  EXPECT_FALSE(c->next->next->next->flags & kChunkDoubt) << "the last chunk's mark is lifted";
}

// A reading below 600 (any reading in the last pass) rises to its glyph
// template's grid score once the page's words have confirmed the template
// 30 times, known to the grid matcher; from 60 confirmations it is also
// sure. A freshly learnt label, whose confidence is already above 30, has
// one confirmation and raises nothing.
TEST_F(WordFinish, OftenMatchedTemplatesRaiseTheirReadings) {
  struct Case {
    const char* name;
    int confidence;
    uint32_t lexicon, host;
    int mode;
    bool raised, known, sure;
  } cases[] = {
      {"a freshly learnt template", 500, 1, 0, 1, false, false, false},
      {"a template of few matches", 500, 29, 0, 1, false, false, false},
      {"known from 30 matches", 500, 30, 0, 1, true, true, false},
      {"host confirmations count too", 500, 20, 10, 1, true, true, false},
      {"sure from 60 matches", 500, 60, 0, 1, true, true, true},
      {"a confident reading is left alone", 700, 60, 0, 1, false, false, false},
      {"the last pass raises every reading", 700, 60, 0, 2, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate chunk is matched first just to create a real template; the word under test
    // borrows its entry further down.
    Schunk* seen = Chunk(kRing, {{"o", 800}});
    MpdMatchGlyph(seen, seen->firstGuess, 1, 0);
    auto* glyph = static_cast<MpdEntry*>(seen->firstGuess->entry)->labels;
    ASSERT_NE(glyph, nullptr);
    ASSERT_GE(glyph->confidence, 30) << "a fresh label's confidence is no match count";
    // Both counts are planted before MpdAlterConfidence runs, and the expected score is computed
    // from the label as that call leaves it. The counts add up, so 20 and 10 reach the threshold
    // of 30.
    glyph->mode1Confirms = c.lexicon;
    glyph->mode2Confirms = c.host;
    MpdAlterConfidence(glyph);
    WordChunk* w = DrawnWord({{{"o", c.confidence}}}, {kRing}, kSteps);
    Guess* g = w->chunks->firstGuess;
    // The drawn reading has not been matched to a template, so the link and the match value are
    // set by hand. The 10 must agree with the one passed to GridMatchScore below.
    g->entry = seen->firstGuess->entry;
    g->matchValue = 10;
    const int known = GridMatchScore(10, *glyph, c.confidence);
    // Without a score above the starting confidence, a raised reading could not be told from one
    // left alone.
    ASSERT_GT(known, c.confidence);
    // A sure template takes the score again from the raised confidence.
    const int score = c.sure ? GridMatchScore(10, *glyph, known) : known;
    WordFinishCheck(w, c.mode);
    EXPECT_EQ(g->confidence, c.raised ? score : c.confidence);
    EXPECT_EQ((g->sources & kSourceGridKnown) != 0, c.known);
    EXPECT_EQ((g->sources & kSourceGridSure) != 0, c.sure);
  }
}

// In the last pass an unvouched reading keeps its doubt unless a template
// learnt from another word (another word tag) backs it.
TEST_F(WordFinish, TemplatesOfOtherWordsLiftLastPassDoubts) {
  // Only the first chunk is given a template and examined. The word's own tag is 5, so a label
  // tagged 5 is no independent support and the doubt stays, while tag 9 comes from elsewhere and
  // lifts it.
  struct Case {
    const char* name;
    bool entry;
    int32_t labelTag;
    bool doubtful;
  } cases[] = {
      {"no template", false, 0, true},
      {"a template of this word", true, 5, true},
      {"a template of another word", true, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Schunk* seen = Chunk(kRing, {{"o", 800}});
    MpdMatchGlyph(seen, seen->firstGuess, 1, 0);
    static_cast<MpdEntry*>(seen->firstGuess->entry)->labels->wordTag = c.labelTag;
    WordChunk* w = DrawnWord({{{"o", 300}}, {{"o", 300}}}, {kRing}, kSteps | kConfirmed);
    w->rule = 5;
    w->chunks->firstGuess->entry = c.entry ? seen->firstGuess->entry : nullptr;
    for (Schunk* k = w->chunks; k; k = k->next) k->flags |= kChunkDoubt;
    WordDoubtLift(w, 2);
    EXPECT_EQ((w->chunks->flags & kChunkDoubt) != 0, c.doubtful);
  }
}

// With host verification on (setting 10), a word that leaves, and every
// word of the last pass, is tested for doubt; a doubtful one goes to the
// host and waits in the pending slot (the caller gets null). The doubt
// limit 999 marks every read chunk, since no calibrated score exceeds 999.
TEST_F(WordFinish, GateHandsDoubtfulWordsToTheHost) {
  // No host is scripted here, so the cases check the handover and not an answer. A word handed
  // over makes the gate return 0, even if it was ready to leave.
  struct Case {
    const char* name;
    int verification, limit;
    uint32_t flags;
    int mode, finished;
    bool handedOver;
  } cases[] = {
      {"verification off", 0, 999, kSteps | kConfirmed, 1, 1, false},
      {"a leaving word is tested", 1, 999, kSteps | kConfirmed, 1, 0, true},
      {"the doubt test switched off", 1, 0, kSteps | kConfirmed, 1, 1, false},
      {"a word that stays is not tested", 1, 999, kSteps & ~0x4u, 1, 0, false},
      {"the last pass tests a word that stays", 1, 999, kSteps & ~0x4u, 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingSet(kSettingRecognition, c.verification);
    SettingSet(kSettingDoubtLimit, c.limit);
    WordChunk* w = DrawnWord({{{"c", 800}}, {{"a", 800}}}, {kRing, kHook}, c.flags);
    // Keeps the address, because the gate sets w to null when the word goes to the host.
    WordChunk* const drawn = w;
    for (Schunk* k = w->chunks; k; k = k->next) k->firstGuess->sources |= kSourceGridSure;  // sure in mode 2
    EXPECT_EQ(WordFinishGate(&w, c.mode), c.finished);
    EXPECT_EQ(w == nullptr, c.handedOver);
    EXPECT_EQ(WordAlignPending(), c.handedOver ? drawn : nullptr);
    // The slot must also be empty for the next case: a word still pending would be handed back
    // through w when another is submitted, and w would not be null.
    WordAlignDrop(0);  // the fixture frees its words
  }
  // Settings outlast the test, so the values changed in the loop are put back.
  SettingSet(kSettingRecognition, 0);
  SettingSet(kSettingDoubtLimit, 999);
}

// A null word and a word without chunks are both answered with a plain 0, whereas WordHostSubmit
// reports -1 for a word without chunks.
TEST_F(WordFinish, GateWithoutAWord) {
  WordChunk* none = nullptr;
  EXPECT_EQ(WordFinishGate(&none, 0), 0);
  WordChunk* empty = Word({});
  EXPECT_EQ(WordFinishGate(&empty, 1), 0);
}

}  // namespace
}  // namespace tvk::feedtest
