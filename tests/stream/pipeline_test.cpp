// The word stream over a scripted word source: what the first pass leaves
// on a word, the page counters, reduction to the chosen reading, blank
// words, the pass limit and the last pass, the word value sent with a word,
// and the fallback that keeps a refused word's line in its zone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "recog/line_assembly.h"
#include "recog/ref_estimates.h"
#include "recog/text_lines.h"
#include "recog/word_pipeline.h"
#include "recog/word_steps.h"
#include "recog/words.h"
#include "tests/stream/fake_words.h"
#include "tests/stream/stream_fixture.h"

namespace tvk {
namespace {

using Pipeline = StreamTest;

// Checks what the word pipeline does to a word between the scripted source and the caller. Most
// tests queue a line, take words with WordPipeNextWord and look at the flags, pass count, readings
// and page counters before discarding the word. The step doubles only mark flags or note their
// mode, so the results show which steps ran and in which mode. The tests of line placement skip
// the pipeline and take words straight from WordNext, and the confidence test builds its words by
// hand.
Guess* Reading(const char* text, int confidence, Guess* next = nullptr) {
  Guess* r = new Guess{};
  std::strcpy(r->text, text);
  r->confidence = static_cast<uint16_t>(confidence);
  r->next = next;
  return r;
}

TEST_F(Pipeline, TheFirstPassChunksVerifiesAndFontsEveryWordAndCountsIt) {
  const int a = AddZone(1, 0, 400);
  fakewords::QueueLine(a, 100, 130, {{10, "Hey"}, {80, "you"}});
  int words = 0;
  // The loop ends on the first status other than 0, which is also how the end of input arrives.
  for (WordChunk* w = nullptr; WordPipeNextWord(&w, nullptr) == 0; ++words) {
    EXPECT_EQ(w->pipelineFlags & (kPipeChunked | kPipeLexChecked | kPipeRefSettled | kPipeFont),
              kPipeChunked | kPipeLexChecked | kPipeRefSettled | kPipeFont);
    EXPECT_EQ(w->pipelineFlags & kPipeLexFound, 0u) << "nothing asks for a second reference step";
    EXPECT_EQ(w->baseline, w->box.bottom);
    EXPECT_EQ(w->bufferNext, nullptr) << "a finished word leaves the buffer";
    EXPECT_EQ(w->fontId, 0);
    EXPECT_EQ(fakewords::LastChunkMode(), 0) << "the first pass runs its steps in mode 0";
    WordDiscard(w);
  }
  EXPECT_EQ(words, 2);
  EXPECT_EQ(StateVarGet(kStateRecogWords), 2);
  EXPECT_EQ(StateVarGet(kStateRecogWordPasses), 2);
  // Two words and the three letters of each give 2 + 6 = 8.
  EXPECT_EQ(StateVarGet(kStateRecogCount4), 2 + 6) << "one per word and per character";
}

TEST_F(Pipeline, FinishedWordsKeepOnlyTheirBestReadingAndBlankWordsAreUncounted) {
  const int a = AddZone(1, 0, 400);
  TextLine* line = fakewords::QueueLine(a, 100, 130, {{10, "ab"}, {80, std::string(1, '\1')}});
  // Each letter gets two weaker readings behind its scripted one of 900, in falling order, so
  // there is something to drop and the first reading is the one to keep.
  for (Schunk* c = line->firstWord->chunks; c; c = c->next)
    c->firstGuess->next = Reading("0", 500, Reading("O", 400));
  WordChunk* w = nullptr;
  ASSERT_EQ(WordPipeNextWord(&w, nullptr), 0);
  for (const Schunk* c = w->chunks; c; c = c->next)
    EXPECT_EQ(c->firstGuess->next, nullptr) << "runner-ups dropped";
  EXPECT_EQ(w->chunks->firstGuess->text[0], 'a');
  WordDiscard(w);
  // The blank word is still handed to the caller and has to be discarded like the others; only the
  // counters pass over it.
  ASSERT_EQ(WordPipeNextWord(&w, nullptr), 0);
  EXPECT_EQ(w->chunks->firstGuess->text[0], 1);
  WordDiscard(w);
  EXPECT_EQ(StateVarGet(kStateRecogWords), 1) << "the blank word is not counted";
  EXPECT_EQ(StateVarGet(kStateRecogWordPasses), 1);
  EXPECT_EQ(WordPipeNextWord(&w, nullptr), kLineSourceEnd);
}

TEST_F(Pipeline, DoubtfulWordGoesRoundAgainAndIsRechunkedInTheLastPass) {
  const int a = AddZone(1, 0, 400);
  // With a confidence of 300 instead of the usual 900 the word does not finish in its first pass.
  fakewords::QueueLine(a, 100, 130, {{10, "zq"}}, 300);
  // The double's counter runs on through all tests, so only the difference counts. Of the 4 passes
  // the first does not add to it, which leaves 3.
  const int splitJoins = fakewords::LaterSplitJoins();
  WordChunk* w = nullptr;
  ASSERT_EQ(WordPipeNextWord(&w, nullptr), 0) << "forced out at the end of input";
  EXPECT_EQ(fakewords::LastChunkMode(), 2) << "still unfinished when forced out: chunked in the last pass";
  EXPECT_EQ(w->passCount, 4)
      << "the first pass, one when its line is complete, one when forced out and the last pass";
  EXPECT_TRUE(w->chunks->flags & kChunkRescoreMode1) << "its chunks are marked doubtful";
  // The extra passes must leave the readings and their order as they were.
  EXPECT_EQ(std::string(w->chunks->firstGuess->text) + w->chunks->next->firstGuess->text, "zq");
  EXPECT_EQ(fakewords::LaterSplitJoins() - splitJoins, 3) << "split and join run again in each later pass";
  WordDiscard(w);
  EXPECT_EQ(WordPipeNextWord(&w, nullptr), kLineSourceEnd);
}

TEST_F(Pipeline, AWordLeavingWithUnsettledLinesTakesTheLastModesReferenceStep) {
  const int a = AddZone(1, 0, 400);
  // The '~' makes the reference-line double refuse to settle the word in any mode but 2, so the
  // settled flag below can only come from a step in that mode.
  fakewords::QueueLine(a, 100, 130, {{10, "~q"}}, 300);
  WordChunk* w = nullptr;
  ASSERT_EQ(WordPipeNextWord(&w, nullptr), 0);
  EXPECT_EQ(fakewords::LastRefLinesMode(), 2);
  EXPECT_TRUE(w->pipelineFlags & kPipeRefSettled);
  WordDiscard(w);
}

TEST_F(Pipeline, ThePassLimitIsFiveOnlyInTheBrokenPrintMode) {
  SettingSet(kSettingImageMode, 3);
  // The limit is read again after each change of the setting, since this call is what derives it.
  // The test ends with the limit at 4.
  WordPipeSetPassLimit();
  EXPECT_EQ(WordPipePassLimit(), 5);
  SettingSet(kSettingImageMode, 2);
  WordPipeSetPassLimit();
  EXPECT_EQ(WordPipePassLimit(), 4);
}

// Each case lists the best confidence of every chunk: 900, 350 and 700 must give 350. A lowest
// value of 0 is raised to 1, and a word without any reading gives 65535, the largest 16-bit value.
TEST_F(Pipeline, TheWordValueIsTheWeakestChunkConfidenceAndNeverZero) {
  struct Case {
    const char* why;
    std::vector<int> confidences;  // -1: a chunk without readings
    uint16_t want;
  } cases[] = {
      {"the lowest best confidence", {900, 350, 700}, 350},
      {"a confidence of 0 sends 1", {0, 800}, 1},
      {"chunks without readings do not count", {-1, 640}, 640},
      {"no reading at all", {-1}, 65535},
      {"no chunks", {}, 65535},
  };
  for (const Case& c : cases) {
    WordChunk* w = WordNew();
    Schunk** tail = &w->chunks;
    for (int conf : c.confidences) {
      Schunk* chunk = new Schunk{};
      // With -1 the chunk is added without a reading, which is different from a reading of
      // confidence 0.
      if (conf >= 0) chunk->firstGuess = Reading("a", conf);
      *tail = chunk;
      tail = &chunk->next;
    }
    EXPECT_EQ(WordConfidence(w), c.want) << c.why;
    WordFree(w);
  }
}

TEST_F(Pipeline, AWordRefusedInModeZeroStillGivesItsLineAnEstimateAndAZone) {
  const int a = AddZone(1, 0, 400);
  fakewords::QueueLine(a, 100, 130, {{10, "ox"}});
  WordChunk* w = nullptr;
  // The word comes straight from the source, so no pipeline step has touched it or its line before
  // placement is tried.
  ASSERT_EQ(WordNext(&w, nullptr), 0);
  Estimate* e = nullptr;
  // The two letters of "ox" supply the two entries. The refusal is checked directly first, so that
  // the success of LinePlaceWord below can only come from its fallback.
  EXPECT_EQ(LineNewFromWord(w, &e, 0), 0) << "two baseline entries are too few for mode 0";
  EXPECT_EQ(LineNewFromWord(w, &e, 1), 1);
  // The estimate from the direct call belongs to the test, whereas the one LinePlaceWord makes is
  // found on the line.
  EstimateFree(e);
  ASSERT_EQ(LinePlaceWord(&w, 0), 1) << "mode 0 falls back to mode 1";
  ASSERT_NE(w->line->estimate, nullptr);
  EXPECT_EQ(ZoneFirstLine(a), w->line) << "the line is in its zone, not stranded";
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

// The middle rows are 315, 115 and 215 in queue order, so the zone must list the second line, then
// the third, then the first.
TEST_F(Pipeline, ZoneLinesAreOrderedByMiddleRowAndWeakLinesInheritTheNeighboursSlope) {
  const int a = AddZone(1, 0, 900);
  fakewords::QueueLine(a, 300, 330, {{10, "low"}});
  fakewords::QueueLine(a, 100, 130, {{10, "high"}});
  fakewords::QueueLine(a, 200, 230, {{10, "mid"}});
  std::vector<TextLine*> lines;
  for (WordChunk* w = nullptr; WordNext(&w, nullptr) == 0;) {
    ASSERT_EQ(LinePlaceWord(&w, 1), 1);
    lines.push_back(w->line);
  }
  ASSERT_EQ(lines.size(), 3u);
  // The lowest line is made the only one with a known slope, and 120 is easy to recognise when it
  // turns up elsewhere.
  auto* strong = static_cast<Estimate*>(lines[0]->estimate);
  strong->slope = 120;
  strong->quality = kSlopeReliable;
  // Guards the setup: the three letters of "low" must have given the line enough entries to pass
  // its slope on.
  ASSERT_GT(EstimateEntryCount(strong), 2);
  EXPECT_EQ(ZoneFirstLine(a), lines[1]);
  EXPECT_EQ(lines[1]->next, lines[2]);
  EXPECT_EQ(lines[2]->next, lines[0]);
  // A line whose estimate has fewer than two entries takes the slope of its
  // nearest line above with a good estimate.
  WordChunk* lone = WordNew();
  lone->zoneId = static_cast<uint16_t>(a);
  // The middle row is 410, below all other lines, so the nearest line above is the one with slope
  // 120. The word has no chunks and so nothing to estimate a slope from.
  lone->box = {400, 420, 10, 30};
  LineZoneInsert(lone, nullptr);
  ASSERT_NE(lone->line, nullptr);
  EXPECT_EQ(lines[0]->next, lone->line);
  ASSERT_NE(lone->line->estimate, nullptr);
  EXPECT_EQ(static_cast<Estimate*>(lone->line->estimate)->slope, 120);
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

TEST_F(Pipeline, APageResetFreesBufferedWordsWithTheRawLinesTheyCameFrom) {
  const int a = AddZone(1, 0, 400);
  fakewords::QueueLine(a, 100, 130, {{10, "one"}, {80, "two"}, {150, "six"}});
  WordChunk* w = nullptr;
  // Taking the first word removes the whole line from the script's queue, so "two" and "six" can
  // now be reached only through the line.
  ASSERT_EQ(WordNext(&w, nullptr), 0);
  WordBufferInsert(nullptr, w);  // waiting, as on an aborted page
  // This must free all three words, because the script's own reset frees only lines that are still
  // queued and does not set the live count back.
  WordPipeReset();
  fakewords::Reset();
  EXPECT_EQ(fakewords::LiveWords(), 0) << "the buffered word and the words behind it in its line";
}

}  // namespace
}  // namespace tvk
