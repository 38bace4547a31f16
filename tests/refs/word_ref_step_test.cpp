// The word pipeline's reference-line step on whole words: their lines are
// measured, readings that do not fit them go, and the step's flags and
// reference row tell the pipeline what happened.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recog/char_fixes.h"
#include "recog/position_checks.h"
#include "recog/recog_services.h"
#include "recog/word_ref_step.h"
#include "recog/word_steps.h"
#include "recog/words.h"
#include "tests/refs/english_fixture.h"
#include "tests/refs/test_chunks.h"

namespace tvk {
namespace {

using testing_chunks::TestChunk;
using Readings = std::vector<std::string>;
using WordRefStep = EnglishActive;

// Unlike a single text, the list lets a chunk hold rival readings with their confidences, or none
// at all.
struct Letter {
  int left, top, bottom;
  std::vector<std::pair<const char*, int>> readings;
};

// A word without a line, its chunks given as columns, rows and readings.
class StepWord {
 public:
  StepWord(std::initializer_list<Letter> letters, uint32_t pipelineFlags = kPipeChunked)
      : StepWord(std::vector<Letter>(letters), pipelineFlags) {}
  // At least one letter is needed, because the word's chunk pointer is taken from the front of
  // chunks_. The word gets no line and no neighbours; tests that need neighbours link them
  // themselves.
  StepWord(const std::vector<Letter>& letters, uint32_t pipelineFlags = kPipeChunked) {
    word_.box = Box{kRowNone, 0, kRowNone, 0};
    word_.pipelineFlags = pipelineFlags;
    for (const Letter& l : letters) {
      chunks_.push_back(std::make_unique<TestChunk>(10, l.bottom - l.top + 1, 1, 0));
      Schunk& k = chunks_.back()->chunk;
      k.box = Box{static_cast<int16_t>(l.top), static_cast<int16_t>(l.bottom), static_cast<int16_t>(l.left),
                  static_cast<int16_t>(l.left + 9)};
      for (auto [text, conf] : l.readings) chunks_.back()->Add(text, conf);
      // Chunks are held through pointers, so their addresses stay good while chunks_ grows and the
      // previous chunk can be linked to the new one at once.
      if (chunks_.size() > 1) chunks_[chunks_.size() - 2]->chunk.next = &k;
      word_.box.left = std::min(word_.box.left, k.box.left);
      word_.box.top = std::min(word_.box.top, k.box.top);
      word_.box.right = std::max(word_.box.right, k.box.right);
      word_.box.bottom = std::max(word_.box.bottom, k.box.bottom);
    }
    word_.chunks = &chunks_.front()->chunk;
  }
  // chunks_ is declared after word_ and so is destroyed first. Clearing the pointer keeps the word
  // from being left with chunks that are already gone.
  ~StepWord() { word_.chunks = nullptr; }
  WordChunk* Word() { return &word_; }
  Readings At(size_t i) const { return chunks_[i]->Readings(); }

 private:
  WordChunk word_{};
  std::vector<std::unique_ptr<TestChunk>> chunks_;
};

// In both cases the reading that has to go is the more confident one, so rank alone would give the
// wrong answer. In the second word the last chunk's top is at row 90, level with the "N" and ten
// rows above the "o" and "e", which rules out "o" at 750 and leaves "O" at 700.
TEST_F(WordRefStep, SettledWordsKeepOnlyReadingsThatFitTheirLines) {
  struct Case {
    const char* why;
    StepWord word;
    size_t chunk;
    Readings want;
    int referenceRow;
  };
  Case cases[] = {
      {"all x-height: the capital twins go",
       StepWord({{0, 100, 120, {{"o", 700}, {"O", 800}}},
                 {12, 100, 120, {{"n", 800}}},
                 {24, 100, 120, {{"c", 700}, {"C", 800}}},
                 {36, 100, 120, {{"e", 800}}}}),
       0,
       {"o:700"},
       120},
      {"capitals and small letters: a small reading on a capital's height goes",
       StepWord({{0, 90, 120, {{"N", 800}}},
                 {12, 100, 120, {{"o", 800}, {"O", 600}}},
                 {24, 92, 120, {{"t", 800}}},
                 {36, 100, 120, {{"e", 800}}},
                 {48, 90, 120, {{"O", 700}, {"o", 750}}}}),
       4,
       {"O:700"},
       120},
  };
  for (Case& c : cases) {
    WordChunk* w = c.word.Word();
    // The step takes the address of a word pointer. Passing a copy keeps w on the test's own word
    // whatever is stored there.
    WordChunk* slot = w;
    WordRefLines(&slot, 0);
    EXPECT_TRUE(w->pipelineFlags & kPipeRefSettled) << c.why;
    EXPECT_EQ(w->baseline, c.referenceRow) << c.why;
    EXPECT_EQ(c.word.At(c.chunk), c.want) << c.why;
  }
}

// What only size and place tell apart, on the rows of a rendered 12-point
// line (ascenders from 309, x-height from 319, baseline 346-347): a "c" the
// templates rank just below "C", a raised mark read first as a comma, a
// comma read first as an apostrophe.
TEST_F(WordRefStep, TwinsAndMarksAreDecidedByTheirPlace) {
  // Only the text of the best reading is compared, since what matters is which reading leads and
  // not its exact confidence. The "C" and "c" are just two points apart, but the marks are 210
  // apart, so place must outweigh a clear lead. The apostrophe ends at row 324, well above the
  // baseline, and the comma runs from 340 to 355, across it.
  struct Case {
    const char* why;
    StepWord word;
    size_t chunk;
    const char* best;
  };
  Case cases[] = {
      {"x-height letters and a hyphen: a c is no capital",
       StepWord({{0, 319, 346, {{"r", 990}, {"F", 492}}},
                 {18, 319, 347, {{"e", 950}, {"c", 408}}},
                 {45, 319, 347, {{"C", 960}, {"c", 958}}},
                 {70, 319, 347, {{"o", 919}, {"O", 917}}},
                 {97, 319, 356, {{"g", 847}, {"q", 507}}},
                 {123, 331, 334, {{"-", 1000}}}}),
       2, "c"},
      {"ascenders: a c is no capital",
       StepWord({{0, 319, 347, {{"C", 960}, {"c", 958}}},
                 {25, 319, 347, {{"a", 909}}},
                 {50, 312, 346, {{"t", 855}}},
                 {70, 309, 346, {{"h", 990}}}}),
       0, "c"},
      {"a mark at the ascender line above the baseline is an apostrophe",
       StepWord({{0, 309, 347, {{"d", 970}}},
                 {27, 319, 347, {{"o", 919}, {"O", 917}}},
                 {54, 319, 346, {{"n", 990}}},
                 {80, 311, 324, {{",", 1000}, {".", 800}, {"'", 790}}},
                 {88, 312, 346, {{"t", 855}}}}),
       3, "'"},
      {"a mark on the baseline reaching below it is a comma",
       StepWord({{0, 319, 346, {{"n", 990}}},
                 {27, 319, 347, {{"o", 919}, {"O", 917}}},
                 {54, 309, 346, {{"h", 990}}},
                 {80, 340, 355, {{"'", 1000}, {",", 790}}}}),
       3, ","},
  };
  for (Case& c : cases) {
    WordChunk* w = c.word.Word();
    WordRefLines(&w, 0);
    EXPECT_TRUE(w->pipelineFlags & kPipeRefSettled) << c.why;
    const Readings got = c.word.At(c.chunk);
    // This has to stop the test, as the next check reads the first element.
    ASSERT_FALSE(got.empty()) << c.why;
    EXPECT_EQ(got.front().substr(0, got.front().find(':')), c.best)
        << c.why << ": " << testing::PrintToString(got);
  }
}

// The rule is tested on fragments alone, without readings. With rows 100 to 140 an eighth of the
// height is about five rows: tops at 100 and 103 count as one level and give 100, while a dot at
// 100 over a stem at 110 is left out and gives 110.
TEST_F(WordRefStep, AStackedLettersTopIsItsBodyNotWhatRisesAboveIt) {
  // Fragments as (top row, bottom row); the chunk spans them all.
  struct Case {
    const char* why;
    std::vector<std::pair<int, int>> fragments;
    int want;
  } cases[] = {
      {"an i: the dot rises above the stem", {{100, 104}, {110, 140}}, 110},
      {"the dot listed after the stem", {{110, 140}, {100, 104}}, 110},
      {"two strokes whose tops lie within an eighth", {{103, 140}, {100, 140}}, 100},
      {"an accent over a body of two strokes", {{100, 104}, {112, 140}, {113, 140}}, 112},
  };
  for (const Case& c : cases) {
    // Both vectors get their full size at once, because the combs keep addresses of fragments and
    // of each other.
    std::vector<Fragment> fragments(c.fragments.size());
    std::vector<Comb> combs(c.fragments.size());
    Schunk k{};
    k.box = Box{kRowNone, 0, 0, 9};
    for (size_t i = 0; i < fragments.size(); ++i) {
      fragments[i].box =
          Box{static_cast<int16_t>(c.fragments[i].first), static_cast<int16_t>(c.fragments[i].second), 0, 9};
      combs[i].fragment = &fragments[i];
      combs[i].next = i + 1 < combs.size() ? &combs[i + 1] : nullptr;
      k.box.top = std::min(k.box.top, fragments[i].box.top);
      k.box.bottom = std::max(k.box.bottom, fragments[i].box.bottom);
    }
    k.firstComb = combs.data();
    // The stacked mark is set by hand; nothing here works it out from the fragments.
    k.flags = kRefChunkStacked;
    EXPECT_EQ(ChunkTopRow(&k, 'i'), c.want) << c.why;
    // The same chunk asked about as a period answers with its box top, row 100 in each case, so
    // the character decides whether the upper part is left out.
    EXPECT_EQ(ChunkTopRow(&k, '.'), k.box.top) << c.why << ": not a letter";
  }
}

TEST_F(WordRefStep, AOneLevelWordOfTwinsTakesItsConfirmedNeighboursVote) {
  // "os" at one level: every chunk reads both cases, so only a confirmed
  // neighbour's one-class letter whose top lies in the word's top rows decides.
  struct Case {
    // The fields vary the neighbour only. The word itself has both tops at row 100, so a
    // neighbour's top at 96 misses its rows by four.
    const char* why;
    const char* neighbourText;
    int neighbourTop;
    bool confirmed, onTheRight;
    Readings want;  // the first chunk's readings afterwards
  } cases[] = {
      {"a confirmed e on the left at x-height", "e", 100, true, false, {"o:700"}},
      {"a confirmed e on the right at x-height", "e", 100, true, true, {"o:700"}},
      {"a confirmed capital at the same top", "N", 100, true, false, {"O:800"}},
      {"an unconfirmed neighbour gives no vote", "e", 100, false, false, {"O:800", "o:700"}},
      {"a letter whose top lies outside the rows gives none", "e", 96, true, false, {"O:800", "o:700"}},
  };
  for (const Case& c : cases) {
    StepWord word({{100, 100, 120, {{"O", 800}, {"o", 700}}}, {112, 100, 120, {{"s", 800}, {"S", 790}}}});
    // The word covers columns 100 to 121, so a neighbour at 60 or at 140 is clear of it on either
    // side. The lexicon flag is what makes the neighbour a confirmed one.
    StepWord neighbour({{c.onTheRight ? 140 : 60, c.neighbourTop, 120, {{c.neighbourText, 800}}}},
                       uint32_t{kPipeChunked} | (c.confirmed ? uint32_t{kPipeLexFound} : 0u));
    WordChunk* w = word.Word();
    (c.onTheRight ? w->next : w->previous) = neighbour.Word();
    WordRefLines(&w, 0);
    EXPECT_EQ(word.At(0), c.want) << c.why;
    // A vote rules out one of the two cases and leaves one reading, so a single expected reading
    // goes with a settled word. Without a vote both readings stay and the word remains open.
    EXPECT_EQ((w->pipelineFlags & kPipeRefSettled) != 0, c.want.size() == 1) << c.why;
  }
}

// In the changing run the leading "O" does not fit an x-height word and is dropped; in the other
// run the first chunk has nothing but "o", so no reading is lost and the earlier lexicon verdict
// must survive.
TEST_F(WordRefStep, AConfirmedWordWhoseReadingsChangeIsVerifiedAgain) {
  for (bool changes : {true, false}) {
    StepWord once({{0, 100, 120, {{changes ? "O" : "o", 800}, {"o", 700}}},
                   {12, 100, 120, {{"n", 800}}},
                   {24, 100, 120, {{"c", 800}}},
                   {36, 100, 120, {{"e", 800}}}},
                  uint32_t{kPipeChunked} | kPipeLexChecked | kPipeLexFound | kPipeDigitsWord);
    WordChunk* w = once.Word();
    // Any value but zero would do here, as zero is what a cleared result looks like.
    w->lexiconResult = 5;
    // This calls the applying half of the step directly, with a record built from the word's
    // readings as they stand before any is removed.
    WordRefApply(w, kRefThreshold[0], [&] {
      WordRefRecord r;
      WordRefRecordBuild(WordRefView(w), true, false, &r);
      return r;
    }());
    EXPECT_EQ(w->lexiconResult, changes ? 0u : 5u) << changes;
    // The flags are compared as a whole mask, so its bits must all go or all stay.
    EXPECT_EQ(w->pipelineFlags & kPipeDigitsFound, changes ? 0u : kPipeDigitsFound) << changes;
    EXPECT_TRUE(w->pipelineFlags & kPipeRefSettled);
  }
}

TEST_F(WordRefStep, AnUnsettledWordWaitsForTheLastMode) {
  // A lone period settles no lines; only the last mode gives up on it.
  for (int mode : {0, 1, 2}) {
    StepWord dot({{0, 116, 120, {{".", 800}}}});
    WordChunk* w = dot.Word();
    WordRefLines(&w, mode);
    // In the last mode the flag is set although the period's reading is untouched, so a set flag
    // also covers a word the step has given up on.
    EXPECT_EQ((w->pipelineFlags & kPipeRefSettled) != 0, mode == 2) << mode;
    EXPECT_EQ(dot.At(0), (Readings{".:800"})) << mode;
  }
}

// Both chunks cover the same rows, yet only the first is filtered: it loses "o" and the second
// keeps "c" beside "C". The two-character reading "oc" stays, so the filter reaches single small
// letters and not every reading that starts with one.
TEST_F(WordRefStep, AContinuedWordKeepsOnlyCapitalsOnItsFullHeightChunk) {
  StepWord w({{0, 100, 120, {{"o", 800}, {"O", 700}, {"oc", 600}}}, {12, 100, 120, {{"c", 800}, {"C", 700}}}},
             uint32_t{kPipeChunked} | kPipeContinues);
  WordChunk* slot = w.Word();
  WordRefLines(&slot, 0);
  EXPECT_TRUE(slot->pipelineFlags & kPipeRefSettled);
  EXPECT_EQ(w.At(0), (Readings{"O:700", "oc:600"}));
  EXPECT_EQ(w.At(1), (Readings{"c:800", "C:700"}));
}

TEST_F(WordRefStep, ALoneDotBetweenTallerWordsBecomesABullet) {
  struct Case {
    const char* why;
    const char* read;
    int dotHeight, previousHeight, nextHeight, minCharHeight;
    bool bullet;
  } cases[] = {
      {"twice as high on both sides", ".", 10, 20, 20, 8, true},
      {"already a bullet", "\x95", 10, 20, 20, 8, true},
      {"a neighbour only 1.5 times as high", ".", 10, 15, 20, 8, false},
      {"a neighbour 3 times as high", ".", 10, 20, 30, 8, false},
      {"a speck below 3/4 of the smallest characters", ".", 6, 12, 12, 8, false},
      {"a comma", ",", 10, 20, 20, 8, false},
  };
  for (const Case& c : cases) {
    // All boxes end on row 120 and differ only in their tops: a height of 10 gives rows 111 to
    // 120, a height of 20 rows 101 to 120.
    StepWord dot({{50, 120 - c.dotHeight + 1, 120, {{c.read, 800}}}});
    // The neighbours have boxes but no chunks or readings, so their size and place are all they
    // contribute.
    WordChunk previous{}, next{};
    previous.box = Box{static_cast<int16_t>(120 - c.previousHeight + 1), 120, 0, 40};
    next.box = Box{static_cast<int16_t>(120 - c.nextHeight + 1), 120, 70, 110};
    WordChunk* w = dot.Word();
    w->previous = &previous;
    w->next = &next;
    // This value is shared by the whole page, not held by the word. It is put back to zero before
    // the checks so that it does not leak into later cases or tests.
    RecogPageValues().minCharHeight = c.minCharHeight;
    WordDotBullet(w);
    RecogPageValues().minCharHeight = 0;
    // Byte 95 hex is the bullet in code page 1252. The confidence of 800 must carry over when the
    // text is replaced.
    EXPECT_EQ(dot.At(0)[0], c.bullet ? std::string("\x95:800") : std::string(c.read) + ":800") << c.why;
    // Both bits have to be set for a bullet, including the case that was read as one from the
    // start, where the text alone could not show that the step acted.
    EXPECT_EQ((w->pipelineFlags & 0x1080) == 0x1080, c.bullet) << c.why;
  }
}

TEST_F(WordRefStep, AStemWithADotAboveAGapAlsoReadsI) {
  // From row 100: a dot of four rows, a gap at x-height, a stem down to the baseline; the
  // same stem descending below the baseline and descender middle is no i.
  for (bool descends : {false, true}) {
    // Each resize appends rows up to the new total: four rows of dot (100 to 103), five blank (104
    // to 108), then the stem from 109. A total of 41 ends on the baseline, row 140; a total of 50
    // ends on 149, past 145, the middle between baseline and descender line.
    std::vector<std::string> rows(4, "###");
    rows.resize(9, "...");
    rows.resize(descends ? 50 : 41, "###");
    // The height of one row is only a start, as Draw refits the box to the drawing.
    TestChunk stem(3, 1, 1, 0);
    stem.Draw(rows);
    stem.chunk.strokeWidth = 3;
    stem.Add("l", 700);
    WordChunk w{};
    w.chunks = &stem.chunk;
    WordRefRecord r;
    RefRecordReset(&r);
    // The record is filled by hand, without chunk samples. Each band gets a line and a count of
    // one, so that it does not look like a band nothing was measured for.
    for (auto [band, line] :
         {std::pair{kBandCap, 100}, {kBandX, 110}, {kBandBaseline, 140}, {kBandDescender, 150}}) {
      r.band[band].line = static_cast<int16_t>(line);
      r.band[band].count = 1;
    }
    DotlessIFix(&w, r);
    // The chunk belongs to stem, so the word lets go of it before its own lifetime ends.
    w.chunks = nullptr;
    // The "i" is added one point above the "l", at 701 against 700, so it leads while the old
    // reading stays available.
    EXPECT_EQ(stem.Readings(), descends ? Readings{"l:700"} : (Readings{"i:701", "l:700"})) << descends;
  }
}

TEST_F(WordRefStep, AWordOfLowerCaseLettersMayHoldAnI) {
  // Each character is a chunk's best reading; '~' a chunk without readings.
  struct Case {
    const char* why;
    const char* text;
    uint32_t lexiconResult;
    int want;
  } cases[] = {
      {"lower-case letters", "river", 1, 1},
      {"an I followed by a lower-case letter", "rIver", 1, 1},
      {"an I at the end", "verI", 1, 1},
      {"a capital first", "River", 1, 0},
      {"a hyphen before any I", "ri-ver", 1, 0},
      {"a hyphen after an I and a lower-case letter", "rIv-er", 1, 1},
      {"a chunk without readings", "ri~er", 1, 0},
      {"another lexicon result", "river", 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<Letter> letters;
    // The letters keep bare pointers into these strings. All of them are stored before the first
    // pointer is taken, because a growing vector would move short strings and leave the pointers
    // dangling.
    std::vector<std::string> texts;
    for (const char* p = c.text; *p; ++p) texts.emplace_back(1, *p);
    for (size_t i = 0; i < texts.size(); ++i) {
      // Every chunk has the same rows and a regular step of 12 columns, so the cases differ in
      // text and lexicon result and not in shape.
      Letter l{static_cast<int>(12 * i), 100, 120, {}};
      if (texts[i] != "~") l.readings.push_back({texts[i].c_str(), 800});
      letters.push_back(l);
    }
    StepWord word(letters);
    // The result is set after the word is built. "river" appears with both 1 and 2, which shows
    // that the letters alone are not enough.
    word.Word()->lexiconResult = c.lexiconResult;
    EXPECT_EQ(WordClassRunTest(word.Word()), c.want) << c.why;
  }
}

}  // namespace
}  // namespace tvk
