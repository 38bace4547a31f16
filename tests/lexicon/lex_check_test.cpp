// Word verification over real word records and the committed language
// data: a found word's readings move to the front, near-misses and case
// errors stay doubtful, words that cannot be checked keep only the verified
// flag, and the copy check leaves its word untouched.
#include <algorithm>
#include <cstring>
#include <random>

#include "core/state_vars.h"
#include "core/streams.h"
#include "lang/lang_data.h"
#include "lang/lex_check.h"
#include "recog/words.h"
#include "records/lex_flag_bits.h"
#include "records/lex_set_bits.h"
#include "records/word_pipe_bits.h"
#include "tests/lexicon/lex_word_fixture.h"
#include "tools/langgen/lexicon_compiler.h"

namespace tvk::lextest {
namespace {

class LexCheck : public LexWordTest {};

TEST_F(LexCheck, TheLanguageDataHoldsTheWordsTheCasesUse) {
  LoadData(true);
  for (const char* w : {"house", "House", "HOUSE", "a"}) EXPECT_GT(LexLookupString(0, w), 0) << w;
  for (const char* w : {"honse", "xqzvw"}) EXPECT_EQ(LexLookupString(0, w), 0) << w;
}

// A word whose right reading ranks second in a chunk is found, and with it
// that reading becomes the chunk's best; the readings it passed sit just
// below it.
TEST_F(LexCheck, AWordWhoseRightReadingRanksSecondIsReordered) {
  LoadData(true);
  WordChunk* word = Word({{{"h", 900}}, {{"o", 880}}, {{"n", 900}, {"u", 850}}, {{"s", 910}}, {{"e", 870}}});
  ASSERT_EQ(Best(word), "honse");
  LexCheckWord(&word, 0);
  EXPECT_EQ(Best(word), "house");
  const Schunk* third = word->chunks->next->next;
  EXPECT_EQ(third->firstGuess->confidence, 850);
  EXPECT_STREQ(third->firstGuess->next->text, "n");
  EXPECT_EQ(third->firstGuess->next->confidence, 849);
  EXPECT_EQ(word->pipelineFlags & (kPipeLexChecked | kPipeLexFound | kPipeHeld),
            kPipeLexChecked | kPipeLexFound);
  EXPECT_GT(static_cast<int32_t>(word->lexiconResult), 0);
  EXPECT_NE(word->rule, 0u) << "the candidate's hash";
}

// A marked letter the lexicon holds only as its plain letter trades places
// with the chunk's plain reading, each place keeping its confidence; a word
// the lexicon holds with its mark, or a chunk without the plain reading,
// keeps the mark.
TEST_F(LexCheck, AWordKnownWithoutItsAccentTakesThePlainReading) {
  LoadData(true);
  const Readings r{{"r", 900}}, e{{"e", 900}}, p{{"p", 900}}, a{{"a", 900}}, s{{"s", 900}};
  struct Case {
    const char* name;
    std::vector<Readings> chunks;
    const char* bestAfter;
    int secondAt;  // the chunk whose second reading is checked, -1 for none
    const char* second;
  } cases[] = {
      {"acute i with a plain i", {r, e, p, a, {{"\xED", 900}, {"i", 850}}, r, s}, "repairs", 4, "\xED"},
      {"acute i alone", {r, e, p, a, {{"\xED", 900}}, r, s}, "repa\xEDrs", -1, ""},
      {"cedilla with a plain c",
       {{{"f", 900}}, a, {{"\xE7", 900}, {"c", 700}}, a, {{"d", 900}}, e},
       "facade",
       2,
       "\xE7"},
      {"the lexicon holds the mark",
       {{{"c", 900}}, a, {{"f", 900}}, {{"\xE9", 900}, {"e", 880}}},
       "caf\xE9",
       3,
       "e"},
  };
  for (const Case& c : cases) {
    WordChunk* word = Word(c.chunks);
    LexCheckWord(&word, 1);
    EXPECT_TRUE(word->pipelineFlags & kPipeLexFound) << c.name;
    EXPECT_EQ(Best(word), c.bestAfter) << c.name;
    if (c.secondAt < 0) continue;
    const Schunk* chunk = word->chunks;
    for (int i = 0; i < c.secondAt; ++i) chunk = chunk->next;
    EXPECT_EQ(chunk->firstGuess->confidence, 900) << c.name;
    ASSERT_NE(chunk->firstGuess->next, nullptr) << c.name;
    EXPECT_STREQ(chunk->firstGuess->next->text, c.second) << c.name;
  }
}

struct WordCase {
  const char* name;
  std::vector<Readings> chunks;
  int mode;
  uint32_t pipeline;  // of 0x2, 0x80, 0x2000
  bool found;         // lexicon result non-zero
  const char* bestAfter;
};

// The classes of the result, case by case.
TEST_F(LexCheck, WordsAreClassedFoundDoubtfulOrNotFound) {
  LoadData(true);
  const WordCase cases[] = {
      {"first choices spell a word",
       {{{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}},
       0,
       kPipeLexChecked | kPipeLexFound,
       true,
       "house"},
      {"a capital at the start",
       {{{"H", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}},
       0,
       kPipeLexChecked | kPipeLexFound,
       true,
       "House"},
      {"all capitals",
       {{{"H", 900}}, {{"O", 900}}, {{"U", 900}}, {{"S", 900}}, {{"E", 900}}},
       0,
       kPipeLexChecked | kPipeLexFound,
       true,
       "HOUSE"},
      {"capitals inside a word are doubtful",
       {{{"h", 900}}, {{"O", 900}}, {{"U", 900}}, {{"s", 900}}, {{"e", 900}}},
       0,
       kPipeLexChecked | kPipeHeld,
       true,
       "hOUse"},
      {"a one-letter word from a second reading is doubtful",
       {{{"%", 900}, {"a", 800}}},
       0,
       kPipeLexChecked | kPipeHeld,
       true,
       "%"},
      {"no path spells a word",
       {{{"x", 900}}, {{"q", 900}}, {{"z", 900}}, {{"v", 900}}, {{"w", 900}}},
       0,
       kPipeLexChecked,
       false,
       "xqzvw"},
      {"a chunk without readings", {{{"h", 900}}, {}, {{"u", 900}}}, 0, kPipeLexChecked, false, "h_u"},
      {"a later pass applies a doubtful case too",
       {{{"h", 900}}, {{"o", 880}}, {{"n", 900}, {"u", 850}}, {{"s", 910}}, {{"e", 870}}},
       2,
       kPipeLexChecked | kPipeLexFound,
       true,
       "house"},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    LexCheckWord(&word, c.mode);
    EXPECT_EQ(word->pipelineFlags & (kPipeLexChecked | kPipeLexFound | kPipeHeld), c.pipeline);
    EXPECT_EQ(word->lexiconResult != 0, c.found);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

// A short plain token is not re-spelled where the lexicon passes over a
// well-read letter's runner-up to a reading far below it; the runner-up, a
// small drop, a weak letter, a longer word or a token holding a digit still
// give way. The copy check, which the path choices ask, still finds them.
TEST_F(LexCheck, AShortWellReadTokenIsNotForcedIntoAWordFarBelowIt) {
  LoadData(true);
  for (const char* w : {"ocr", "oer", "Der", "Qer", "Qar", "Dar", "gardcn", "a11", "aud"})
    ASSERT_EQ(LexLookupString(0, w), 0) << w;
  for (const char* w : {"oar", "Oar", "and", "garden", "all"}) ASSERT_GT(LexLookupString(0, w), 0) << w;
  const Readings o{{"o", 950}}, r{{"r", 980}};
  struct Case {
    const char* name;
    std::vector<Readings> chunks;
    const char* bestAfter;
  } cases[] = {
      {"a third reading far below a well-read letter", {o, {{"c", 907}, {"e", 600}, {"a", 491}}, r}, "ocr"},
      {"a capital and a weak letter",
       {{{"D", 915}, {"Q", 600}, {"O", 530}}, {{"e", 459}, {"a", 201}}, r},
       "Der"},
      {"the runner-up of a well-read letter", {{{"a", 594}}, {{"u", 808}, {"n", 424}}, {{"d", 952}}}, "and"},
      {"a small drop", {o, {{"c", 907}, {"e", 600}, {"a", 600}}, r}, "oar"},
      {"a letter read less well", {o, {{"c", 700}, {"e", 500}, {"a", 300}}, r}, "oar"},
      {"a longer word",
       {{{"g", 900}},
        {{"a", 900}},
        {{"r", 900}},
        {{"d", 900}},
        {{"c", 900}, {"x", 600}, {"e", 450}},
        {{"n", 900}}},
       "garden"},
      {"a token holding digits",
       {{{"a", 900}}, {{"1", 900}, {"x", 600}, {"l", 450}}, {{"1", 900}, {"x", 600}, {"l", 450}}},
       "all"},
  };
  for (int mode : {0, 1, 2})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      WordChunk* word = Word(c.chunks);
      const int copy = LexVerifyWordCopy(word, mode, nullptr, nullptr, nullptr);
      EXPECT_TRUE(copy & (mode == 2 ? kPipeLexFound : kPipeLexFound | kPipeHeld));
      LexCheckWord(&word, mode);
      EXPECT_EQ(Best(word), c.bestAfter);
      EXPECT_NE(word->lexiconResult, 0u);
    }
}

struct DigitCase {
  const char* name;
  std::vector<Readings> chunks;
  const char* letterPath;  // the word the letter readings spell, if any
  const char* bestAfter;
};

// A word whose best readings are digits is a number although weaker letter
// readings spell a word, also between brackets or quotes, and also with a
// letter read just above a digit in fewer chunks than read digits first; a
// word read as letters first keeps them, a one-digit word gives way to a
// one-letter word close behind it in the last pass, and words holding
// letters are spelled as before.
TEST_F(LexCheck, SureDigitsAreNotRespelledAsAWord) {
  LoadData(true);
  const DigitCase cases[] = {
      {"a two-digit number", {{{"5", 882}, {"S", 484}}, {{"1", 960}, {"i", 620}}}, "Si", "51"},
      {"a three-digit number",
       {{{"3", 900}, {"B", 520}}, {{"0", 910}, {"o", 600}}, {{"0", 905}, {"o", 610}}},
       "Boo",
       "300"},
      {"digits a little ahead of letters", {{{"1", 800}, {"l", 760}}, {{"0", 800}, {"o", 770}}}, "lo", "10"},
      {"letters a little ahead of digits", {{{"l", 800}, {"1", 790}}, {{"o", 800}, {"0", 795}}}, "lo", "lo"},
      {"a lone number whose letters spell a word",
       {{{"8", 666}, {"S", 585}, {"s", 583}},
        {{"0", 879}, {"o", 781}, {"O", 779}},
        {{"8", 666}, {"S", 585}, {"s", 583}}},
       "sos",
       "808"},
      {"a number with a letter read just above a digit",
       {{{"5", 900}, {"S", 500}}, {{"4", 900}}, {{"O", 800}, {"0", 790}}},
       nullptr,
       "540"},
      {"a lone digit well ahead of a letter", {{{"1", 1000}, {"l", 838}}}, "l", "1"},
      {"a number in brackets",
       {{{"(", 790}, {"\x01", 200}},
        {{"5", 882}, {"S", 484}},
        {{"1", 960}, {"i", 620}},
        {{")", 790}, {"\x01", 200}}},
       "Si",
       "(51)"},
      {"a quoted digit",
       {{{"'", 790}, {"\x01", 200}}, {{"1", 867}, {"l", 536}}, {{"'", 790}, {"\x01", 200}}},
       "l",
       "'1'"},
      {"a word with letters",
       {{{"b", 900}}, {{"0", 950}, {"o", 600}}, {{"0", 950}, {"o", 600}}},
       "boo",
       "boo"},
      {"a number whose zeros read o a point above 0",
       {{{"3", 847}, {"B", 355}}, {{"o", 477}, {"0", 476}}, {{"o", 477}, {"0", 476}}},
       "Boo",
       "3oo"},
      {"slashed zeros read as foreign letters above 0",
       {{{"3", 809}, {"B", 354}},
        {{"\xF8", 757}, {"\xD8", 708}, {"0", 555}, {"O", 469}},
        {{"\xF8", 757}, {"\xD8", 708}, {"0", 555}, {"O", 469}}},
       "BOO",
       "3\xF8\xF8"},
      {"o well above 0 is a letter",
       {{{"3", 847}, {"B", 355}}, {{"o", 477}, {"0", 300}}, {{"o", 477}, {"0", 300}}},
       "Boo",
       "Boo"},
  };
  for (int mode : {0, 1, 2})
    for (const DigitCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      if (c.letterPath) {
        ASSERT_GT(LexLookupString(0, c.letterPath), 0);
      }
      WordChunk* word = Word(c.chunks);
      LexCheckWord(&word, mode);
      EXPECT_EQ(Best(word), c.bestAfter);
    }
  // Passing over a foreign letter makes no letter a digit: an o well above
  // the 0 behind it still spells the word (the first pass spells no marked
  // letter as its plain letter, so it is left out).
  for (int mode : {1, 2}) {
    WordChunk* word = Word({{{"3", 809}, {"B", 354}},
                            {{"\xF8", 757}, {"o", 600}, {"0", 500}},
                            {{"\xF8", 757}, {"o", 600}, {"0", 500}}});
    LexCheckWord(&word, mode);
    EXPECT_EQ(Best(word).substr(0, 1), "B") << "mode " << mode;
  }
  // The last pass spells a one-digit word as the one-letter word close
  // behind it, as the earlier passes leave a short word's changed reading.
  {
    WordChunk* word = Word({{{"1", 1000}, {"l", 971}}});
    LexCheckWord(&word, 2);
    EXPECT_EQ(Best(word), "l");
  }
  // A mark on one side of the digits makes no number ("5" and a "1" read
  // as "]"), while a raised digit after them stays as read.
  {
    WordChunk* word = Word({{{"5", 900}}, {{"]", 563}, {"1", 530}}});
    LexCheckWord(&word, 1);
    EXPECT_NE(word->lexiconResult, uint32_t{kSdDigits});
    EXPECT_EQ(Best(word), "5]");
    WordChunk* raised = Word({{{"3", 900}}, {{"1", 900}}, {{"\xB2", 869}, {"2", 840}}});
    LexCheckWord(&raised, 1);
    EXPECT_EQ(raised->lexiconResult, uint32_t{kSdDigits});
    EXPECT_EQ(Best(raised), "31\xB2");
  }
  // A number is found as one, and reads as a word of digits to the steps
  // after the check.
  for (int mode : {1, 2}) {
    WordChunk* word = Word({{{"9", 700}, {"S", 690}}, {{"1", 900}, {"i", 890}}});
    LexCheckWord(&word, mode);
    EXPECT_EQ(Best(word), "91") << "mode " << mode;
    EXPECT_EQ(word->pipelineFlags & (kPipeLexFound | kPipeDigitsWord), kPipeLexFound | kPipeDigitsWord);
    EXPECT_EQ(word->lexiconResult, uint32_t{kSdDigits});
  }
}

// A well-read mark before or after the word's letters keeps its reading
// when the word is spelled with the "nothing" reading in its place; a
// weakly read one, or a sliver between letters, is spelled as nothing.
TEST_F(LexCheck, AMarkAtTheWordsEdgeKeepsItsReadingOverNothing) {
  LoadData(true);
  const std::string nothing(1, '\x01');
  const std::vector<Readings> house = {{{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}};
  struct Case {
    const char* name;
    int at;  // where the mark's chunk goes
    int conf;
    const char* bestAfter;
  } cases[] = {
      {"an opening quote", 0, 627, "'house"},
      {"a closing quote", 5, 627, "house'"},
      {"a weakly read opening quote", 0, 400, "\x01house"},
      {"a sliver between letters", 2, 627,
       "ho\x01"
       "use"},
  };
  for (int mode : {0, 2})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      std::vector<Readings> chunks = house;
      chunks.insert(chunks.begin() + c.at, Readings{{"'", c.conf}, {nothing, 200}});
      WordChunk* word = Word(chunks);
      LexCheckWord(&word, mode);
      EXPECT_EQ(Best(word), c.bestAfter);
      EXPECT_NE(word->lexiconResult, 0u) << "the word is found all the same";
    }
}

// The readings of two strokes before "house"; the placing puts the first
// stroke at {10, 22, 100, 103}, the second at `second` and the letters
// after them.
std::vector<Readings> StrokesBeforeHouse(const Readings& first, const Readings& second) {
  return {first, second, {{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}};
}
void PlaceStrokesBeforeHouse(WordChunk* word, const Box& second) {
  word->chunks->box = {10, 22, 100, 103};
  word->chunks->next->box = second;
  int16_t left = 130;
  for (Schunk* k = word->chunks->next->next; k; k = k->next, left += 20)
    k->box = {10, 40, left, static_cast<int16_t>(left + 16)};
}

// A straight double mark is two strokes; when the one beside the well-read
// quote reads as some other mark it is kept with it (the line pass then
// makes one double quote of the two). A mark whose box is not the quote's
// twin is spelled as nothing.
TEST_F(LexCheck, TheOtherStrokeOfADoubleMarkAtTheWordsEdgeKeepsItsReading) {
  LoadData(true);
  const std::string nothing(1, '\x01');
  struct Case {
    const char* name;
    Box second;  // top, bottom, left, right; the first stroke is {10, 22, 100, 103}
    const char* bestAfter;
  } cases[] = {
      {"the quote's twin", {10, 22, 107, 110}, "'\xB9house"},
      {"a lower mark", {18, 30, 107, 110}, "'\x01house"},
      {"a mark two stroke widths away", {10, 22, 111, 114}, "'\x01house"},
  };
  for (int mode : {0, 2})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      WordChunk* word =
          Word(StrokesBeforeHouse({{"'", 627}, {nothing, 200}}, {{"\xB9", 456}, {"'", 372}, {nothing, 200}}));
      PlaceStrokesBeforeHouse(word, c.second);
      LexCheckWord(&word, mode);
      EXPECT_EQ(Best(word), c.bestAfter);
    }
}

// Two twin strokes that both read as quotes keep each other even when
// neither is read well (thin strokes of a straight double mark); a weak
// quote beside a twin that reads as another mark does not.
TEST_F(LexCheck, TwinStrokesReadAsWeakQuotesAtTheWordsEdgeKeepTheirReadings) {
  LoadData(true);
  const std::string nothing(1, '\x01');
  struct Case {
    const char* name;
    const char* second;
    const char* bestAfter;
  } cases[] = {
      {"both strokes read as quotes", "'", "''house"},
      {"the twin reads as a superscript", "\xB9", "\x01\x01house"},
  };
  for (int mode : {0, 2})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      WordChunk* word =
          Word(StrokesBeforeHouse({{"'", 477}, {nothing, 200}}, {{c.second, 470}, {nothing, 200}}));
      PlaceStrokesBeforeHouse(word, {10, 22, 107, 110});
      LexCheckWord(&word, mode);
      EXPECT_EQ(Best(word), c.bestAfter);
    }
}

// "U.S." holds the lexicon's "US" once its period is spelled as nothing; a
// period read with full confidence stays, a weak one gives way.
TEST_F(LexCheck, ASurePeriodInsideAWordIsNotSpelledAsNothing) {
  LoadData(true);
  ASSERT_GT(LexLookupString(0, "US"), 0);
  const std::string nothing(1, '\x01');
  struct Case {
    const char* name;
    int periodConf;
    const char* bestAfter;
  } cases[] = {
      {"a sure period", 1000, "U.S"},
      {"a weak period", 600, "U\x01S"},
  };
  for (int mode : {0, 2})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      WordChunk* word = Word({{{"U", 900}}, {{".", c.periodConf}, {nothing, 200}}, {{"S", 900}}});
      LexCheckWord(&word, mode);
      EXPECT_EQ(Best(word), c.bestAfter);
    }
}

// A well-read quote after the word's letters whose chunk also holds a
// letter the position checks found off the line (kind bit 2, which the
// lexicon counts as an inserted letter outside the word) keeps its reading
// rather than reading as that letter.
TEST_F(LexCheck, ALetterOffTheLineDoesNotDisplaceAWellReadQuoteAtTheWordsEdge) {
  LoadData(true);
  ASSERT_GT(LexLookupString(0, "its"), 0);
  for (int mode : {0, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    WordChunk* word = Word({{{"i", 900}}, {{"t", 900}}, {{"s", 900}}, {{"'", 800}, {"t", 400}}});
    word->chunks->next->next->next->firstGuess->next->kind |= 2;
    LexCheckWord(&word, mode);
    EXPECT_EQ(Best(word), "its'");
  }
}

TEST_F(LexCheck, AWordCutByAHyphenAtTheLineEndIsNotCheckedOnItsFirstPass) {
  LoadData(true);
  WordChunk* word = Word({{{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"-", 900}}});
  LexCheckWord(&word, 0);
  EXPECT_EQ(word->pipelineFlags, kPipeLexChecked);
  EXPECT_EQ(word->lexiconResult, 0u);
}

TEST_F(LexCheck, WithoutALanguageLexiconEveryWordCountsAsFound) {
  LoadData(false);
  ASSERT_EQ(StateVarGet(kStateLexiconLoaded), 0);
  WordChunk* word = Word({{{"x", 900}}, {{"q", 900}}, {{"z", 900}}});
  LexCheckWord(&word, 0);
  EXPECT_EQ(word->lexiconResult, 1u);
  EXPECT_EQ(word->rule, 1u);
  EXPECT_TRUE(word->pipelineFlags & kPipeLexFound);
  uint32_t result = 7;
  EXPECT_EQ(LexVerifyWordCopy(word, 0, &result, nullptr, nullptr), 0)
      << "the copy check needs a language lexicon";
  EXPECT_EQ(result, 7u) << "outputs untouched";
}

// The copy check reports how far the found reading lies below the chunks'
// best readings: nothing for a word read as found, the summed gap for a
// reading taken from below, and nothing when no word was found.
TEST_F(LexCheck, TheCopyCheckReportsTheFoundReadingsExcess) {
  LoadData(true);
  struct ExcessCase {
    std::vector<Readings> chunks;
    uint32_t excess;
  };
  const std::vector<ExcessCase> cases = {
      {{{{"h", 900}}, {{"o", 880}}, {{"u", 900}, {"n", 850}}, {{"s", 910}}, {{"e", 870}}}, 0},
      {{{{"h", 900}}, {{"o", 880}}, {{"n", 900}, {"u", 850}}, {{"s", 910}}, {{"e", 870}}}, 50},
      {{{{"h", 900}}, {{"c", 880}, {"o", 600}}, {{"n", 900}, {"u", 850}}, {{"s", 910}}, {{"e", 870}}}, 330},
      {{{{"x", 900}}, {{"q", 880}}, {{"z", 900}}, {{"j", 910}}}, 0},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    WordChunk* word = Word(cases[k].chunks);
    uint32_t excess = 12345;
    LexVerifyWordCopy(word, 1, nullptr, nullptr, nullptr, &excess);
    EXPECT_EQ(excess, cases[k].excess) << "case " << k;
  }
}

TEST_F(LexCheck, TheCopyCheckLeavesItsWordUntouched) {
  LoadData(true);
  WordChunk* word = Word({{{"h", 900}}, {{"o", 880}}, {{"n", 900}, {"u", 850}}, {{"s", 910}}, {{"e", 870}}});
  word->pipelineFlags = 0x51;
  const WordChunk before = *word;
  const std::string readings = Dump(word);
  uint32_t result = 0, hash = 0;
  uint16_t flags = 0;
  const int pipeline = LexVerifyWordCopy(word, 2, &result, &flags, &hash);
  EXPECT_EQ(std::memcmp(&before, word, sizeof before), 0);
  EXPECT_EQ(Dump(word), readings);
  EXPECT_EQ(pipeline & (kPipeLexChecked | kPipeLexFound), static_cast<int>(kPipeLexChecked | kPipeLexFound));
  EXPECT_EQ(pipeline & 0x51, 0x51);
  EXPECT_GT(static_cast<int32_t>(result), 0);
  EXPECT_NE(hash, 0u);
  // The same word checked for real gets the same answer.
  LexCheckWord(&word, 2);
  EXPECT_EQ(word->lexiconResult, result);
  EXPECT_EQ(word->lexiconFlags, flags);
  EXPECT_EQ(word->rule, hash);
}

TEST_F(LexCheck, ADottedLeaderTakesItsRepeatedMark) {
  LoadData(true);
  WordChunk* word = Word({{{",", 900}, {".", 700}}, {{".", 900}}});
  word->wordFlags |= kWordDottedLeader;
  LexCheckWord(&word, 0);
  EXPECT_EQ(word->pipelineFlags, kPipeLexChecked | kPipeLexFound);
  EXPECT_STREQ(word->chunks->firstGuess->text, ".");
  EXPECT_EQ(word->chunks->firstGuess->next->confidence, 699);
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

class LexComma : public LexWordTest {
 protected:
  // Lexicon 1 replaced by one that holds these words (sub-dictionary 0).
  void LanguageWords(std::initializer_list<const char*> words) {
    langgen::LexiconWords list;
    for (const char* w : words) list[w] = langgen::kLexCommon;
    LanguageLexicon(list);
  }
  // Lexicon 1 replaced by one of these words with their classes.
  void LanguageLexicon(const langgen::LexiconWords& list) {
    const langgen::CaseFold fold = langgen::CaseFoldBuild(langtest::Table());
    std::vector<uint8_t> body, at;
    std::string error;
    ASSERT_TRUE(langgen::LexiconBodyCompile(list, fold, &body, &error)) << error;
    ASSERT_TRUE(langgen::LexiconBodyCompile({{"@", 1}}, fold, &at, &error)) << error;
    std::vector<uint8_t> section = langgen::SectionMLanguage(1, body, at, {}).bytes();
    MemoryStream m;
    m.Setup(section.data(), section.size(), section.size(), 0);
    ASSERT_EQ(LexSectionRead(false, &m.Callbacks()), 0);
    LangCurrentReset();
    LangUseWordRegion(kRegionPage, Box{0, 40, 0, 200});
  }
  static void Link(WordChunk* a, WordChunk* b) {
    a->next = b;
    b->previous = a;
  }
};

// A found word ending in '.' before a found lower-case word reads ','; one
// before a word that no lexicon holds is marked instead.
TEST_F(LexComma, APeriodBeforeALowerCaseWordReadsAComma) {
  LoadData(true);
  LanguageWords({"house", "house.", "house,", "home"});
  WordChunk* word =
      Word({{{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}, {{".", 900}}});
  WordChunk* next = Word({{{"h", 900}}, {{"o", 900}}, {{"m", 900}}, {{"e", 900}}});
  Link(word, next);
  LexCheckWord(&next, 0);
  ASSERT_EQ(next->lexiconResult, 1u);
  LexCheckWord(&word, 1);
  EXPECT_EQ(Best(word), "house,");
  EXPECT_EQ(word->pipelineFlags & kPipeNoSplit, 0u);
  word->next = nullptr;
  next->previous = nullptr;

  WordChunk* ends =
      Word({{{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}, {{".", 900}}});
  WordChunk* unknown = Word({{{"x", 900}}, {{"q", 900}}, {{"z", 900}}});
  Link(ends, unknown);
  LexCheckWord(&unknown, 0);
  LexCheckWord(&ends, 1);
  EXPECT_EQ(Best(ends), "house.");
  EXPECT_TRUE(ends->pipelineFlags & kPipeNoSplit);
  ends->next = nullptr;
  unknown->previous = nullptr;
}

// A word that only the British list holds is a found word like the
// American ones: neither held in doubt nor read as a number.
TEST_F(LexComma, AVariantListWordIsAPlainFoundWord) {
  LoadData(true);
  const std::vector<std::string> american = {"color", "house"}, british = {"colour", "house"};
  const langgen::EnglishLexicon lex =
      langgen::EnglishLexiconBuild(american, british, langgen::CaseFoldBuild(langtest::Table()));
  LanguageLexicon(lex.words);
  for (int mode : {0, 1, 2}) {
    WordChunk* word =
        Word({{{"c", 900}}, {{"o", 900}}, {{"l", 900}}, {{"o", 900}}, {{"u", 900}}, {{"r", 900}}});
    LexCheckWord(&word, mode);
    EXPECT_EQ(word->pipelineFlags & (kPipeLexFound | kPipeDigitsWord | kPipeHeld), uint32_t{kPipeLexFound})
        << "mode " << mode;
    EXPECT_EQ(word->lexiconResult & (kSdDoubt | kSdDigits), 0u) << "mode " << mode;
  }
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

// Every reading of every chunk, sorted, so that reordering compares equal.
std::vector<std::string> ReadingSet(const WordChunk* word) {
  std::vector<std::string> all;
  int i = 0;
  for (const Schunk* c = word->chunks; c; c = c->next, ++i)
    for (const Guess* g = c->firstGuess; g; g = g->next) all.push_back(std::to_string(i) + g->text);
  std::sort(all.begin(), all.end());
  return all;
}

// Random words (long ones, many readings, texts of several characters,
// punctuation, empty chunks) over the real data: verification only ever
// reorders readings, keeps each list in descending order at its front and
// answers within the search bounds.
TEST_F(LexCheck, RandomWordsOnlyReorderTheirReadings) {
  LoadData(true);
  std::mt19937 rng(106);
  const char* texts[] = {"a", "e", "o", "n", "u", "s", "t",  "h",  "r", "l", "1",    "0",    "O", "I",
                         "-", ".", ",", "'", "(", ")", "rn", "fi", "@", "M", "\xAD", "\xE9", "v", "y"};
  for (int round = 0; round < 300; ++round) {
    const int chunks = 1 + static_cast<int>(rng() % (round % 10 == 0 ? 70 : 9));
    std::vector<Readings> spec(static_cast<size_t>(chunks));
    for (Readings& r : spec) {
      const int n = static_cast<int>(rng() % (round % 7 == 0 ? 9 : 4));
      for (int k = 0; k < n; ++k)
        r.push_back({texts[rng() % std::size(texts)], static_cast<int>(rng() % 1001)});
    }
    WordChunk* word = Word(spec);
    const auto before = ReadingSet(word);
    uint32_t result = 0;
    LexVerifyWordCopy(word, static_cast<int>(round % 3), &result, nullptr, nullptr);
    LexCheckWord(&word, static_cast<int>(round % 3));
    EXPECT_TRUE(word->pipelineFlags & kPipeLexChecked);
    EXPECT_EQ(ReadingSet(word), before) << "round " << round;
    for (const Schunk* c = word->chunks; c; c = c->next) {
      if (!c->firstGuess || !c->firstGuess->next) continue;
      EXPECT_GE(c->firstGuess->confidence + 1, c->firstGuess->next->confidence) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

// In the last pass a capitalised compound is searched with a soft hyphen
// between its halves too; the word's own chunks stay as they were.
TEST_F(LexCheck, ALastPassTriesACompoundSplit) {
  LoadData(true);
  ASSERT_GT(LexLookupString(0, "houseboat"), 0);
  std::vector<Readings> chunks;
  for (char c : std::string("HouseBoat")) chunks.push_back({{std::string(1, c), 900}});
  WordChunk* word = Word(chunks);
  const auto before = ReadingSet(word);
  EXPECT_EQ(LexVerifyWord(word, 2, false), 1) << "the spare chunk was linked in";
  EXPECT_EQ(ReadingSet(word), before);
  EXPECT_EQ(WordChunkCount(word), 9);
  EXPECT_GT(static_cast<int32_t>(word->lexiconResult), 0);
  for (const char* other : {"Houseboat", "HouseBOat", "HoBoat"}) {
    std::vector<Readings> c;
    for (char ch : std::string(other)) c.push_back({{std::string(1, ch), 900}});
    EXPECT_EQ(LexVerifyWord(Word(c), 2, false), 0) << other;
  }
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

// A word read with its trailing stop is the word: found with the word's
// classes, the stop outside its core; before a lower-case word of the
// committed lexicon the stop reads as a comma.
TEST_F(LexComma, AStopAfterACommittedWordIsFoundAndTheCommaRuleFires) {
  LoadData(true);
  WordChunk* word =
      Word({{{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}, {{".", 900}}});
  WordChunk* next = Word({{{"i", 900}}, {{"s", 900}}});
  LexCheckWord(&word, 0);
  EXPECT_EQ(word->pipelineFlags & (kPipeLexFound | kPipeHeld), kPipeLexFound);
  EXPECT_EQ(word->lexiconResult, static_cast<uint32_t>(LexLookupString(0, "house")));
  EXPECT_EQ(Best(word), "house.");
  Link(word, next);
  LexCheckWord(&next, 0);
  ASSERT_EQ(next->lexiconResult, 1u);
  LexCheckWord(&word, 1);
  EXPECT_EQ(Best(word), "house,");
  EXPECT_EQ(word->pipelineFlags & (kPipeLexFound | kPipeNoSplit), kPipeLexFound);
  word->next = nullptr;
  next->previous = nullptr;
}

// After a reading whose sources ask for it, the next chunk stands for any
// character: the word is found through it with the wildcard flag and
// penalty, and applying it gives that chunk the wildcard reading.
TEST_F(LexCheck, AReadingCanMakeTheNextChunkAWildcard) {
  LoadData(true);
  ASSERT_GT(LexLookupString(0, "hose"), 0);
  ASSERT_EQ(LexLookupString(0, "hoxse"), 0);
  const std::vector<Readings> chunks = {{{"h", 900}}, {{"o", 900}}, {{"x", 700}}, {{"s", 900}}, {{"e", 900}}};
  WordChunk* plain = Word(chunks);
  LexCheckWord(&plain, 2);
  EXPECT_EQ(plain->lexiconResult, 0u) << "without the request no path spells a word";

  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    WordChunk* word = Word(chunks);
    word->chunks->next->firstGuess->sources |= 0x200;
    LexCheckWord(&word, mode);
    EXPECT_EQ(word->lexiconResult, static_cast<uint32_t>(LexLookupString(0, "hose")));
    const Guess* third = word->chunks->next->next->firstGuess;
    if (mode == 0) {
      EXPECT_EQ(word->pipelineFlags & (kPipeLexFound | kPipeHeld), kPipeHeld)
          << "a wildcard word is doubtful";
      EXPECT_STREQ(third->text, "x");
      continue;
    }
    EXPECT_EQ(word->pipelineFlags & (kPipeLexFound | kPipeHeld), kPipeLexFound);
    EXPECT_TRUE(word->lexiconFlags & kLrWildcard);
    EXPECT_EQ(third->text[0], 1) << "the wildcard reading";
    EXPECT_EQ(third->confidence, 701);
    EXPECT_EQ(third->kind & 0x200, 0x200);
    EXPECT_EQ(third->sources, 15);
    EXPECT_STREQ(third->next->text, "x");
  }
}

struct TrademarkCase {
  const char* name;
  std::vector<const char*> inserted;  // inserted readings after "house"
  std::vector<const char*> after;     // their texts after the check
};

// Inserted readings are not walked; one holding 'M' (or 'm') stands for a
// trademark sign while it is the first inserted reading of the candidate.
TEST_F(LexCheck, AnInsertedMReadsAsATrademark) {
  LoadData(true);
  const TrademarkCase cases[] = {
      {"capital M", {"M"}, {"TM"}},
      {"small m", {"m"}, {"tm"}},
      {"only the first inserted reading", {"M", "M"}, {"TM", "M"}},
      {"no M", {"x"}, {"x"}},
  };
  for (const TrademarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Readings> chunks = {{{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}};
    for (const char* t : c.inserted) chunks.push_back({{t, 900}});
    WordChunk* word = Word(chunks);
    Schunk* first = word->chunks;
    for (int i = 0; i < 5; ++i) first = first->next;
    for (Schunk* s = first; s; s = s->next) s->firstGuess->kind |= 0x2;
    LexCheckWord(&word, 2);
    EXPECT_TRUE(word->pipelineFlags & kPipeLexFound);
    EXPECT_TRUE(word->lexiconFlags & kLrInserted);
    size_t i = 0;
    for (const Schunk* s = first; s; s = s->next, ++i) EXPECT_STREQ(s->firstGuess->text, c.after[i]);
  }
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

// Random words whose readings may ask for a wildcard next chunk or be
// inserted: besides reordering, a check only ever adds the wildcard
// reading, and only to a chunk right after one that asked for it.
TEST_F(LexCheck, RandomWordsWithWildcardsOnlyGainWildcardReadings) {
  LoadData(true);
  std::mt19937 rng(1060);
  const char* texts[] = {"a", "e", "o", "n", "u", "s", "t", "h", "r", "1", ".", ",", "'", "x"};
  int wildcards = 0;
  for (int round = 0; round < 300; ++round) {
    const int chunks = 1 + static_cast<int>(rng() % 9);
    std::vector<Readings> spec(static_cast<size_t>(chunks));
    for (Readings& r : spec)
      for (int k = static_cast<int>(rng() % 4); k > 0; --k)
        r.push_back({texts[rng() % std::size(texts)], static_cast<int>(rng() % 1001)});
    WordChunk* word = Word(spec);
    std::vector<bool> asks;
    for (Schunk* c = word->chunks; c; c = c->next) {
      bool any = false;
      for (Guess* g = c->firstGuess; g; g = g->next) {
        if (rng() % 4 == 0) g->sources |= 0x200;
        if (rng() % 6 == 0) g->kind |= 0x2;
        any = any || (g->sources & 0x200);
      }
      asks.push_back(any);
    }
    const auto before = ReadingSet(word);
    LexCheckWord(&word, static_cast<int>(round % 3));
    std::vector<std::string> after;
    int i = 0;
    for (const Schunk* c = word->chunks; c; c = c->next, ++i)
      for (const Guess* g = c->firstGuess; g; g = g->next) {
        if (g->text[0] == 1 && !g->text[1]) {
          EXPECT_TRUE(i > 0 && asks[static_cast<size_t>(i - 1)]) << "round " << round;
          ++wildcards;
          continue;
        }
        after.push_back(std::to_string(i) + g->text);
      }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "round " << round;
  }
  EXPECT_GT(wildcards, 0) << "some words were found through a wildcard";
}

}  // namespace
}  // namespace tvk::lextest
