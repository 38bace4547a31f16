// The fixes of finished words over real word records: the case and digit
// votes within runs, the "O"/"0" runs after a digit or separator, letters
// after an apostrophe, the pair, "v"/"y", "1"/"l" and foreign-mark
// substitutions the lexicon confirms, the gap fill over a stand-in template classifier, and the Greek
// accent and capital fixes over a made-up set.
#include "recog/word_lex_fixes.h"
#include "recog/word_digit_fit.h"

#include <algorithm>
#include <map>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "recog/cell_recognize.h"
#include "tests/lexicon/lex_word_fixture.h"

namespace tvk::lextest {
namespace {

// Adds nothing to its base; it gives these tests their own suite name, and GapFill derives from
// it. The language data is not loaded here, so a test calls LoadData before it builds a word.
class WordFixes : public LexWordTest {};

// One entry of chunks holds the readings of one chunk, text with confidence, the best first. An
// empty entry is a chunk without readings, which Best shows as "_", as in "hO_e".
struct FixCase {
  const char* name;
  std::vector<Readings> chunks;
  std::string bestAfter;
};

TEST_F(WordFixes, CaseAndDigitVotesWithinRuns) {
  LoadData(true);
  // The separator comes from the loaded language data, so this line has to follow LoadData. It is
  // made a string so that it can serve both as a reading and as part of an expected result.
  const std::string sep(1, static_cast<char>(LangSpecialChar(0)));
  // Neighbouring cases differ in one condition, to show what decides. "O" leads "o" by 30 at 450
  // and gives way, but leads by 20 at 900 and stays, so the level of confidence counts and not the
  // gap alone. After a digit "O" turns into "0" although it leads 900 to 850; after the separator
  // that takes a run of two. A 1 at 900 becomes "l" in "d'll", where a letter follows it, and
  // stays in "d'1", where it ends the word.
  const FixCase cases[] = {
      {"lower-case majority",
       {{{"h", 400}}, {{"O", 450}, {"o", 420}}, {{"u", 400}}, {{"s", 400}}, {{"e", 400}}},
       "house"},
      {"a confident case change is left to the lexicon",
       {{{"h", 900}}, {{"O", 900}, {"o", 880}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}},
       "hOuse"},
      {"the first chunk keeps its capital",
       {{{"H", 400}}, {{"o", 400}}, {{"u", 400}}, {{"s", 400}}, {{"e", 400}}},
       "House"},
      {"digit majority", {{{"1", 900}}, {{"l", 800}, {"1", 700}}, {{"5", 900}}}, "115"},
      {"upper-case majority", {{{"H", 900}}, {{"E", 900}}, {{"l", 480}, {"I", 470}}}, "HEI"},
      {"O read after a digit", {{{"1", 900}}, {{"O", 900}, {"0", 850}}, {{"O", 900}, {"0", 850}}}, "100"},
      {"O run after the separator",
       {{{sep, 900}}, {{"O", 900}, {"0", 850}}, {{"O", 900}, {"0", 850}}},
       sep + "00"},
      {"one O after the separator stays", {{{sep, 900}}, {{"O", 900}, {"0", 850}}}, sep + "O"},
      {"a digit after an apostrophe before letters",
       {{{"d", 900}}, {{"'", 900}}, {{"1", 900}, {"l", 600}}, {{"l", 900}}},
       "d'll"},
      {"a digit ending the word after an apostrophe stays",
       {{{"d", 900}}, {{"'", 900}}, {{"1", 900}, {"l", 600}}},
       "d'1"},
      {"a sure digit before a lower-case suffix stays",
       {{{"9", 875}, {"Q", 381}}, {{"t", 1000}}, {{"h", 1000}}},
       "9th"},
      {"a sure 1 before st stays", {{{"1", 900}, {"l", 500}}, {{"s", 900}}, {{"t", 900}}}, "1st"},
      {"a sure digit inside lower-case letters gives way",
       {{{"l", 900}}, {{"0", 900}, {"o", 600}}, {{"v", 900}}, {{"e", 900}}},
       "love"},
      {"a chunk without readings stops every vote",
       {{{"h", 400}}, {{"O", 450}, {"o", 420}}, {}, {{"e", 400}}},
       "hO_e"},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixes change the readings in place, so a new word is built for each case.
    WordChunk* word = Word(c.chunks);
    // Called directly, not through WordLexFixes, so the result shows the votes without the
    // substitutions and the gap fill that the later tests cover.
    WordCaseFixes(word);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

// Letters whose digits lie close below them read as digits where digits fit
// around them: alone on the line, beside a number on it, or parted from a
// run of digits by one number mark; elsewhere they stay letters.
TEST_F(WordFixes, LettersStandForDigitsWhereDigitsFitAround) {
  LoadData(true);
  enum Around { kAlone, kNumberBefore, kNumberAfter, kLettersBeside, kNoLine };
  struct DigitCase {
    const char* name;
    std::vector<Readings> chunks;
    Around around;
    std::string bestAfter;
  };
  const Readings s3 = {{"S", 615}, {"3", 614}}, oh0 = {{"O", 769}, {"D", 768}, {"0", 750}},
                 d0 = {{"D", 808}, {"O", 769}, {"0", 750}}, b5 = {{"B", 554}, {"S", 544}, {"5", 454}},
                 dash = {{"-", 1000}}, zero = {{"0", 1000}}, one = {{"1", 953}},
                 far0 = {{"O", 900}, {"0", 750}};
  const DigitCase cases[] = {
      {"a number alone on its line", {s3, oh0, d0}, kAlone, "300"},
      {"after a number", {s3, oh0, d0}, kNumberBefore, "300"},
      {"before a number", {s3, oh0, d0}, kNumberAfter, "300"},
      {"between words the letters stay", {s3, oh0, d0}, kLettersBeside, "SOD"},
      {"a word on no line stays", {s3, oh0, d0}, kNoLine, "SOD"},
      {"a digit further than 100 below keeps its letter", {s3, far0}, kAlone, "SO"},
      {"a letter without a digit keeps the word", {s3, {{"E", 700}}, d0}, kAlone, "SED"},
      {"a run parted from digits by a dash", {b5, b5, b5, dash, zero, one}, kLettersBeside, "555-01"},
      {"a lone letter beside a number stays", {{{"I", 900}, {"1", 880}}}, kNumberAfter, "I"},
      {"a lone letter parted from digits stays",
       {{{"I", 900}, {"1", 880}}, dash, {{"9", 900}}, {{"5", 900}}},
       kLettersBeside,
       "I-95"},
      {"a letter beside a digit parted from digits",
       {{{"6", 900}}, {{":", 900}}, {{"O", 900}, {"0", 850}}, {{"5", 900}, {"S", 800}}},
       kLettersBeside,
       "6:05"},
      {"a run parted from letters by a dash stays",
       {b5, b5, dash, {{"o", 900}}, {{"f", 900}}},
       kLettersBeside,
       "BB-of"},
  };
  for (const DigitCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    WordChunk* number = Word({{{"1", 900}}, {{"2", 900}}});
    WordChunk* letters = Word({{{"o", 900}}, {{"f", 900}}});
    TextLine line{};
    line.firstWord = line.lastWord = word;
    // a before b on the line.
    const auto link = [&line](WordChunk* a, WordChunk* b) {
      a->next = b;
      b->previous = a;
      a->line = b->line = &line;
      line.firstWord = a;
      line.lastWord = b;
    };
    word->line = c.around == kNoLine ? nullptr : &line;
    if (c.around == kNumberBefore) link(number, word);
    if (c.around == kNumberAfter) link(word, number);
    if (c.around == kLettersBeside) link(word, letters);
    WordCaseFixes(word);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

// A word alone on its line reads as digits when a small letter of it stands
// as tall as its tallest character and every chunk offers a digit.
TEST_F(WordFixes, LoneWordOfTallSmallLettersReadsAsDigits) {
  LoadData(true);
  struct ShapeCase {
    const char* name;
    std::vector<std::pair<Readings, int>> chunks;  // readings, chunk height
    bool alone;
    std::string bestAfter;
  };
  const Readings b8 = {{"B", 800}, {"8", 780}}, o0 = {{"o", 800}, {"0", 760}}, s5 = {{"S", 800}, {"5", 790}},
                 oh0 = {{"O", 800}, {"0", 790}};
  const ShapeCase cases[] = {
      {"small letters as tall as the capital", {{b8, 30}, {o0, 29}, {o0, 30}}, true, "800"},
      {"small letters of x-height stay", {{b8, 30}, {o0, 20}, {o0, 20}}, true, "Boo"},
      {"a word beside others stays", {{b8, 30}, {o0, 30}, {o0, 30}}, false, "Boo"},
      {"a chunk without a digit keeps the word", {{b8, 30}, {o0, 30}, {{{"x", 800}}, 30}}, true, "Box"},
      {"capitals alone give no shape", {{s5, 30}, {oh0, 30}, {s5, 30}}, true, "SOS"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Readings> readings;
    for (const auto& chunk : c.chunks) readings.push_back(chunk.first);
    WordChunk* word = Word(readings);
    WordChunk* other = Word({{{"o", 900}}, {{"f", 900}}});
    size_t i = 0;
    for (Schunk* k = word->chunks; k; k = k->next, ++i)
      k->box = Box{static_cast<int16_t>(101 - c.chunks[i].second), 100, 0, 10};
    TextLine line{};
    line.firstWord = line.lastWord = word;
    word->line = other->line = &line;
    if (!c.alone) {
      word->next = other;
      other->previous = word;
      line.lastWord = other;
    }
    const bool changes = Best(word) != c.bestAfter;
    EXPECT_EQ(WordLoneDigitShape(word), changes ? 1 : 0);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

TEST_F(WordFixes, ClassQueriesOnAChunk) {
  LoadData(true);
  // Both chunks read "l" at 800 and differ in how near the digit comes: 100 below in the first,
  // 300 below in the second. These lie on either side of the 200 that decides the query.
  WordChunk* word = Word({{{"l", 800}, {"1", 700}}, {{"l", 800}, {"1", 500}}});
  Schunk* close = word->chunks;
  Schunk* far = close->next;
  // The query has to come before ChunkPreferClass, which reorders the readings of the same chunk.
  EXPECT_EQ(ChunkHasClass(close, 0x1000), 0) << "a digit within 200";
  EXPECT_EQ(ChunkHasClass(far, 0x1000), 1);
  // A reading of the wanted class is moved to the front and the call answers 1. Here "1" overtakes
  // "l" although it was read with less confidence.
  EXPECT_EQ(ChunkPreferClass(0x2000, close), 1);
  EXPECT_STREQ(close->firstGuess->text, "1");
  // The promoted reading had 700 of its own and takes over the 800 of the reading it displaces, so
  // the chunk's best confidence does not drop through the change.
  EXPECT_EQ(close->firstGuess->confidence, 800) << "the former best confidence";
  // With no reading of the class in the chunk the answer is 0 and the order stays, as the next
  // check shows.
  EXPECT_EQ(ChunkPreferClass(0x800, far), 0) << "no capital to take";
  EXPECT_STREQ(far->firstGuess->text, "l");
}

TEST_F(WordFixes, AVReadingBecomesYWhenTheLexiconConfirmsIt) {
  LoadData(true);
  // The last chunk has no "y" among its readings, so the fix has to bring it in itself; reordering
  // what was read could not give "happy".
  WordChunk* word = Word({{{"h", 900}}, {{"a", 900}}, {{"p", 900}}, {{"p", 900}}, {{"v", 900}}});
  WordLexFixes(word);
  EXPECT_EQ(Best(word), "happy");
  // Bit 0x80 marks a word that the lexicon has accepted. The pair test expects it clear before the
  // fixes, and the gap test sets it by hand to hold them back.
  EXPECT_TRUE(word->pipelineFlags & 0x80) << "checked for real";
  // Neither "xqv" nor "xqy" is a word, so the substitution must leave no trace when the lookup
  // fails.
  WordChunk* other = Word({{{"x", 900}}, {{"q", 900}}, {{"v", 900}}});
  WordLexFixes(other);
  EXPECT_EQ(Best(other), "xqv") << "not a word either way";
}

// A chunk that offers "1" and no "l" among small letters gains an "l" that
// stands where the lexicon confirms the word; numbers, a stroke beside a
// capital and words that are none either way keep their readings.
TEST_F(WordFixes, AnLReadAsOneBecomesLWhenTheLexiconConfirmsIt) {
  LoadData(true);
  const Readings e{{"e", 900}}, t{{"t", 900}};
  const FixCase cases[] = {
      {"an l led by J", {{{"J", 900}, {"1", 800}}, e, t, t, e, {{"r", 900}}, {{"s", 900}}}, "letters"},
      {"a one inside a word",
       {{{"f", 900}}, {{"i", 900}}, {{"n", 900}}, {{"a", 900}}, {{"1", 900}}},
       "final"},
      {"a number", {{{"1", 900}}, {{"0", 900}}}, "10"},
      {"no word either way", {{{"x", 900}}, {{"1", 900}}, {{"q", 900}}}, "x1q"},
      {"a stroke beside a capital", {{{"1", 900}}, {{"A", 900}}}, "1A"},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    WordLexFixes(word);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

TEST_F(WordFixes, AnLReadAsJBecomesLWhenTheLexiconConfirmsIt) {
  LoadData(true);
  const Readings J{{"J", 700}}, e{{"e", 900}}, a{{"a", 900}}, i{{"i", 900}};
  const FixCase cases[] = {
      {"an l opening a word", {J, e, {{"f", 900}}, {{"t", 900}}}, "left"},
      {"two l's closing a word", {{{"m", 900}}, i, J, J}, "mill"},
      {"after a capital and before a comma",
       {{{"C", 900}}, {{"h", 900}}, i, J, {{"d", 900}}, {{",", 900}}},
       "Child,"},
      {"inside a capitalised word", {{{"R", 900}}, {{"u", 900}}, J, e, {{"s", 900}}}, "Rules"},
      {"a name the lexicon holds", {J, {{"u", 900}}, {{"n", 900}}, e}, "June"},
      {"no word either way", {J, {{"x", 900}}, {{"q", 900}}}, "Jxq"},
      {"among capitals", {{{"A", 900}}, J, {{"X", 900}}}, "AJX"},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    WordLexFixes(word);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

// A letter that broken or blurred print turns into its lookalike, with no
// reading of the letter meant, reads the letter meant where the lexicon
// confirms the word; a word it confirms neither way keeps its readings.
TEST_F(WordFixes, ABrokenLookalikeBecomesTheLetterMeantWhenTheLexiconConfirmsIt) {
  LoadData(true);
  const Readings n{{"n", 800}}, c{{"c", 800}}, o{{"o", 900}}, e{{"e", 900}};
  const FixCase cases[] = {
      {"a filled u read n", {{{"a", 900}}, {{"b", 900}}, o, n, {{"t", 900}}}, "about"},
      {"an o with a broken side read c", {{{"s", 900}}, e, c, c, n, {{"d", 900}}}, "second"},
      {"an O with its top gone read U", {{{"U", 800}}, {{"n", 900}}, {{"l", 900}}, {{"y", 900}}}, "Only"},
      {"an e with a broken side read c", {{{"h", 900}}, e, {{"d", 900}}, {{"g", 900}}, c}, "hedge"},
      {"no word either way", {{{"x", 900}}, n, {{"q", 900}}}, "xnq"},
  };
  for (const FixCase& k : cases) {
    SCOPED_TRACE(k.name);
    WordChunk* word = Word(k.chunks);
    WordLexFixes(word);
    EXPECT_EQ(Best(word), k.bestAfter);
  }
}

// A word the lexicon finds through the plain letter of an i whose dot broke
// in two or smeared, or of any mark read unsure (a speck over the letter),
// reads the plain letter; a word the lexicon holds with its mark, other marks
// read sure and a word the lexicon does not hold keep the mark.
TEST_F(WordFixes, AForeignMarkOfAFoundWordReadsAsItsPlainLetter) {
  LoadData(true);
  const Readings i{{"\xEF", 900}}, n{{"n", 900}};
  const FixCase cases[] = {
      {"diaeresis i in a word held plain",
       {{{"m", 900}}, {{"o", 900}}, {{"r", 900}}, n, i, n, {{"g", 900}}},
       "morning"},
      {"acute e in a word held so", {{{"c", 900}}, {{"a", 900}}, {{"f", 900}}, {{"\xE9", 900}}}, "caf\xE9"},
      {"circumflex i in a word held plain",
       {{{"t", 900}}, {{"h", 900}}, {{"\xEE", 900}}, {{"s", 900}}},
       "this"},
      {"an acute i read sure is no broken dot",
       {{{"t", 900}}, {{"h", 900}}, {{"\xED", 900}}, {{"s", 900}}},
       "th\xEDs"},
      {"an acute i read unsure is a speck",
       {{{"t", 900}}, {{"h", 900}}, {{"\xED", 300}}, {{"s", 900}}},
       "this"},
      {"a caron read unsure in a word held plain",
       {{{"t", 900}}, {{"o", 900}}, {{"p", 900}}, {{"\x9A", 40}}},
       "tops"},
      {"an acute e read unsure in a word held so",
       {{{"c", 900}}, {{"a", 900}}, {{"f", 900}}, {{"\xE9", 100}}},
       "caf\xE9"},
      {"a cedilla is no broken dot",
       {{{"f", 900}}, {{"a", 900}}, {{"\xE7", 900}}, {{"a", 900}}, {{"d", 900}}, {{"e", 900}}},
       "fa\xE7"
       "ade"},
      {"not a word either way", {{{"x", 900}}, i, {{"q", 900}}}, "x\xEFq"},
      {"no mark", {{{"h", 900}}, {{"o", 900}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}}, "house"},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    WordForeignMarkFix(word);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

TEST_F(WordFixes, SettingSeventeenOffLeavesWordsAlone) {
  LoadData(true);
  // The first field is the number of the setting and the second its value, here 0 for off.
  const PropRecord off{17, 0, 0, nullptr};
  ASSERT_EQ(SettingsSet(1, &off), 0);
  // These are the readings of the "lower-case majority" case, which the votes turn into "house".
  // An unchanged "hOuse" therefore shows that the switch, and not the readings, held the fixes
  // back.
  WordChunk* word = Word({{{"h", 400}}, {{"O", 450}, {"o", 420}}, {{"u", 400}}, {{"s", 400}}, {{"e", 400}}});
  WordLexFixes(word);
  EXPECT_EQ(Best(word), "hOuse");
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

// A letter that ends one chunk and belongs to the next: the pair table of
// the committed language file moves it across the boundary, and the
// lexicon confirms the word that the moved readings spell.
TEST_F(WordFixes, APairLetterMovesAcrossAChunkBoundary) {
  LoadData(true);
  // An entry is two bytes: the letter that ends the left chunk, then the letter that starts the
  // right one.
  uint8_t pairs[64][2];
  const int n = LangCharPairs(pairs, 64);
  // The count is used as the end of the range searched next, so it must be positive before going
  // on.
  ASSERT_GT(n, 0);
  // The first case below depends on the pair r, n. Checking for it here tells a changed language
  // file from a broken fix.
  EXPECT_TRUE(std::any_of(pairs, pairs + n, [](const uint8_t* p) { return p[0] == 'r' && p[1] == 'n'; }));
  // "s", "ur", "n" reads "surn". Without its "r" the middle chunk is "u", and "s", "u", "n" spells
  // "sun". In the third case dropping the "i" would give "bang", yet the word stays, because the
  // pair i, n does not count before a "g". In the last case x, n is no pair, so nothing is tried.
  const FixCase cases[] = {
      {"r moves from 'ur' to 'n'", {{{"s", 900}}, {{"ur", 900}}, {{"n", 900}}}, "sun"},
      {"i moves from 'ai' to 'n'", {{{"b", 900}}, {{"ai", 900}}, {{"n", 900}}, {{"k", 900}}}, "bank"},
      {"not the pair i, n before g", {{{"b", 900}}, {{"ai", 900}}, {{"n", 900}}, {{"g", 900}}}, "baing"},
      {"no pair at the boundary", {{{"s", 900}}, {{"ux", 900}}, {{"n", 900}}}, "suxn"},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    // Looks the word up as it was read, so that the next line can show that the fixes start from a
    // word not yet accepted.
    LexCheckWord(&word, 2);
    // A word that already carries this bit is left alone by WordLexFixes, and the case would then
    // test nothing.
    ASSERT_EQ(word->pipelineFlags & 0x80, 0u) << "not a word as read";
    WordLexFixes(word);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
  // The readings added: the shortened left and the lengthened right, each
  // one below the reading it comes from; the confirmed path leads.
  WordChunk* word = Word({{{"s", 900}}, {{"ur", 900}}, {{"n", 800}}});
  WordLexFixes(word);
  // The chunk that read "ur"; the one after it read "n" at 800. The two confidences differ so that
  // the values derived from them, 899 and 799, can be told apart.
  const Schunk* left = word->chunks->next;
  const Schunk* right = left->next;
  EXPECT_STREQ(left->firstGuess->text, "u");
  EXPECT_EQ(left->firstGuess->confidence, 899);
  // "u" at 899 now stands before "ur" at 900. After a confirmed fix the order of the readings
  // follows the accepted word and not the confidence.
  EXPECT_STREQ(left->firstGuess->next->text, "ur");
  EXPECT_STREQ(right->firstGuess->text, "n");
  // Stops the test before the next two lines go through a null pointer if the lengthened reading
  // was not added.
  ASSERT_NE(right->firstGuess->next, nullptr);
  EXPECT_STREQ(right->firstGuess->next->text, "rn");
  EXPECT_EQ(right->firstGuess->next->confidence, 799);
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

constexpr int kGreek = 1253;
// One-byte strings, so that they can be joined into expected results. The link between 0xE1 and
// 'a' is made by the table in SetUp below.
const std::string kTonos = "\xB4", kAAcute = "\xE1", kCapitalAAcute = "\xC1";

// Code page 1253 over a character set made for the test: 'a' is a letter
// with an accented form (a-acute at position 13 of its group row), and the
// capital A-acute belongs to the group of 'A'.
class GreekFixes : public LexWordTest {
 protected:
  void SetUp() override { Load(97); }
  // headGroup: the group id of 'a', which heads its row (the language data
  // writes 0 there).
  void Load(int headGroup) {
    LexWordTest::SetUp();
    langgen::AttributeTable t = langtest::Table();
    t.rows[97].classFlags |= 0x80000;
    t.rows[97].groupId = static_cast<uint8_t>(headGroup);
    for (langgen::GroupRow& g : t.groups)
      if (g[0] == 97) g[13] = 0xE1;
    const langgen::CaseFold fold = langgen::CaseFoldBuild(t);
    std::vector<uint8_t> body, at, roman;
    std::string error;
    ASSERT_TRUE(langgen::LexiconBodyCompile({{"ab", 1}}, fold, &body, &error)) << error;
    ASSERT_TRUE(langgen::LexiconBodyCompile({{"@", 1}}, fold, &at, &error)) << error;
    ASSERT_TRUE(langgen::LexiconBodyCompile(langgen::RomanNumerals(), fold, &roman, &error)) << error;
    langgen::LanguageConfig config;
    config.language = 1;
    config.codePage = kGreek;
    config.fill = "etaoin";
    config.q = {46, 58, 145, 146, 147, 148, 0, 1};
    LoadFiles(
        langgen::ShapeFileWrite(t, kGreek, langgen::SectionMShape(roman)).bytes,
        langgen::LanguageFileWrite(t, config, "greek.lng", langgen::SectionMLanguage(1, body, at, {})).bytes);
    ASSERT_EQ(StateVarGet(kStateShapeCodePage), kGreek);
    ASSERT_TRUE(CharClassTest('a', 0x80000));
  }
};

// A result of 1 means that an accent joined a letter in the same word, 0 that nothing changed. A
// joinedConfidence of 0 means that the confidence is not checked.
struct JoinCase {
  const char* name;
  std::vector<Readings> chunks;
  int result;
  std::string bestAfter;
  int joinedConfidence;  // of the accent chunk's reading after a join
};

TEST_F(GreekFixes, AnAccentJoinsTheLetterAfterIt) {
  // In the first case the accent at 700 and "a" at 900 become one chunk with the accented letter
  // at 900: the letter's confidence is kept, not the accent's. In the fourth the first accent
  // stays and the second one, next to the letter, is joined.
  const JoinCase cases[] = {
      {"accent then letter", {{{kTonos, 700}}, {{"a", 900}}, {{"b", 900}}}, 1, kAAcute + "b", 900},
      {"an apostrophe counts as an accent", {{{"'", 700}}, {{"a", 800}}}, 1, kAAcute, 800},
      {"the rest of the letter's reading stays", {{{kTonos, 700}}, {{"ab", 850}}}, 1, kAAcute + "b", 850},
      {"a later accent after a run of accents",
       {{{kTonos, 700}}, {{"'", 600}}, {{"a", 900}}},
       1,
       kTonos + kAAcute,
       0},
      {"the first read chunk is no accent",
       {{{"b", 900}}, {{kTonos, 700}}, {{"a", 900}}},
       0,
       "b" + kTonos + "a",
       0},
      {"an unread chunk breaks the succession", {{{kTonos, 700}}, {}, {{"a", 900}}}, 0, kTonos + "_a", 0},
      {"a letter without an accented form", {{{kTonos, 700}}, {{"b", 900}}}, 0, kTonos + "b", 0},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    // Counted before the call, because a join removes one chunk from the word.
    const int chunks = WordChunkCount(word);
    EXPECT_EQ(WordGreekAccentJoin(word), c.result);
    EXPECT_EQ(Best(word), c.bestAfter);
    EXPECT_EQ(WordChunkCount(word), chunks - (c.result == 1 ? 1 : 0));
    if (c.joinedConfidence) {
      EXPECT_EQ(word->chunks->firstGuess->confidence, c.joinedConfidence);
    }
  }
}

// As the language data writes it: the letter heading a group row has no
// group id of its own, and its accented form is still found in its row.
class GreekRowHeads : public GreekFixes {
 protected:
  void SetUp() override { Load(0); }
};

TEST_F(GreekRowHeads, AnAccentJoinsALetterThatHeadsItsRow) {
  WordChunk* word = Word({{{kTonos, 700}}, {{"a", 900}}, {{"b", 900}}});
  EXPECT_EQ(WordGreekAccentJoin(word), 1);
  EXPECT_EQ(Best(word), kAAcute + "b");
}

TEST_F(GreekFixes, AnAccentEndingAWordJoinsTheNextWordsFirstLetter) {
  WordChunk* word = Word({{{kTonos, 700}}});
  WordChunk* next = Word({{{"a", 900}}, {{"b", 900}}});
  // The two words are linked by hand, since the join reaches the following word through next.
  word->next = next;
  // The answer 2 tells a join into the next word from one within the word, which gives 1.
  EXPECT_EQ(WordGreekAccentJoin(word), 2);
  EXPECT_EQ(word->chunks, nullptr) << "the accent left its word";
  EXPECT_EQ(Best(next), kAAcute + "b");
  EXPECT_EQ(next->chunks->firstGuess->confidence, 900);

  WordChunk* two = Word({{{"'", 700}}, {{kTonos, 700}}});
  WordChunk* other = Word({{{"b", 900}}});
  two->next = other;
  EXPECT_EQ(WordGreekAccentJoin(two), 0) << "the next word's letter has no accented form";
  EXPECT_EQ(Best(two), "'" + kTonos);
  WordChunk* last = Word({{{kTonos, 700}}});
  EXPECT_EQ(WordGreekAccentJoin(last), 0) << "no next word";
  // Takes the hand-made links off again, so that these words no longer point to one another when
  // the fixture is torn down.
  word->next = two->next = nullptr;
}

TEST_F(GreekFixes, CapitalsDropTheirAccentsInWordsOfTwoOrMoreChunks) {
  // The capital loses its accent and the small letter keeps it, so the mapping goes by the case of
  // the character and not by the accent alone.
  WordChunk* word = Word({{{kCapitalAAcute, 900}}, {{"B", 900}}, {{kAAcute, 900}}});
  EXPECT_EQ(WordGreekUpperMap(word), 1);
  EXPECT_EQ(Best(word), "AB" + kAAcute) << "a small letter keeps its accent";
  WordChunk* alone = Word({{{kCapitalAAcute, 900}}});
  EXPECT_EQ(WordGreekUpperMap(alone), 0);
  EXPECT_EQ(Best(alone), kCapitalAAcute);
  // The case fixes run both in this code page.
  WordChunk* fixed = Word({{{kTonos, 700}}, {{"a", 900}}, {{kCapitalAAcute, 900}}});
  // The accent joins "a", which leaves two chunks, still enough for the capital after it to lose
  // its accent.
  WordCaseFixes(fixed);
  EXPECT_EQ(Best(fixed), kAAcute + "A");
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

// What the stand-in template-chunk classifier was asked and answers: a
// score for each code it is restricted to.
struct GapClassifier {
  // Kept in a global because the classifier is installed as a plain function and has no argument
  // for the test's own data.
  std::map<int, int> scores;
  std::string asked;
} g_gap;

// Answers with one candidate for each code in the filter that has a score, in the filter's order.
// Without a filter the list stays empty and the result is 0.
int GapClassify(TemplateCandList* list, Schunk*, const WordChunk*, int, const TemplateFilter* filter) {
  TemplateCand** tail = &list->first;
  for (int i = 0; filter && i < filter->count; ++i) {
    const int code = filter->codes[i];
    // Noted before the score is looked up, so that codes without a score are recorded too.
    g_gap.asked.push_back(static_cast<char>(code));
    // Uses count, since indexing the map would insert a score of 0 for a code the case did not
    // list.
    if (!g_gap.scores.count(code)) continue;
    auto* c = static_cast<TemplateCand*>(MemAlloc(sizeof(TemplateCand)));
    *c = TemplateCand{};
    c->code = static_cast<uint16_t>(code);
    c->confidence = static_cast<uint16_t>(g_gap.scores[code]);
    *tail = c;
    tail = &c->next;
  }
  *tail = nullptr;
  return list->first ? list->first->confidence : 0;
}

class GapFill : public WordFixes {
 protected:
  void SetUp() override {
    WordFixes::SetUp();
    LoadData(true);
    // Replaces the real template classifier for the whole process, so TearDown has to remove it
    // again.
    CellChunkClassifierSet(GapClassify);
  }
  void TearDown() override {
    CellChunkClassifierSet(nullptr);
    g_gap = GapClassifier{};
    WordFixes::TearDown();
  }
  // Makes one chunk per character, read at 900, and a chunk without readings for "_".
  WordChunk* Spelled(const std::string& text) {
    std::vector<Readings> chunks;
    for (char c : text) chunks.push_back(c == '_' ? Readings{} : Readings{{std::string(1, c), 900}});
    return Word(chunks);
  }
};

struct GapCase {
  const char* name;
  std::string word;
  std::map<int, int> scores;
  std::string bestAfter;
  std::string asked;  // the codes the classifier was restricted to, in order
};

// The fill characters are tried in the language's order; one that makes a
// lexicon word is classified on the gap chunk alone and kept at 160 or more.
TEST_F(GapFill, TheFirstFillCharacterTheLexiconAndTheTemplatesAcceptFillsTheGap) {
  const uint8_t* fill = CharFillList();
  ASSERT_NE(fill, nullptr);
  // The naive reference: the fill characters that spell a word in the gap.
  const auto words = [&](std::string text, bool capitals) {
    // Collects the characters in the order of the fill list, which ends with a zero byte. The text
    // passed in must contain a "_", as its position is used as an index.
    std::string found;
    const size_t at = text.find('_');
    for (const uint8_t* f = fill; *f; ++f) {
      text[at] = static_cast<char>(capitals ? CharPartnerGet(*f) : *f);
      if (LexLookupString(0, text.c_str())) found.push_back(text[at]);
    }
    return found;
  };
  const std::string lower = words("ho_se", false), upper = words("HO_SE", true);
  ASSERT_NE(lower.find('r'), std::string::npos);
  // The first two cases need "horse" to be tried before "house". With another order, rejecting or
  // accepting 'r' would not show up in what was asked.
  ASSERT_LT(lower.find('r'), lower.find('u'));
  // With 'r' at 100, under the limit of 160, the search goes on to 'u' at 300, and the codes asked
  // end there. With 'r' at 300 it stops at 'r'. With 'u' at 120 the whole list is asked and the
  // gap stays. Two gaps, or a word of three positions, never reach the classifier, so nothing is
  // asked.
  const GapCase cases[] = {
      {"a lexicon word the templates reject is passed over",
       "ho_se",
       {{'r', 100}, {'u', 300}},
       "house",
       lower.substr(0, lower.find('u') + 1)},
      {"the first accepted one wins",
       "ho_se",
       {{'r', 300}, {'u', 300}},
       "horse",
       lower.substr(0, lower.find('r') + 1)},
      {"a capital after the gap asks for capitals",
       "HO_SE",
       {{'R', 100}, {'U', 300}},
       "HOUSE",
       upper.substr(0, upper.find('U') + 1)},
      {"nothing the templates accept", "ho_se", {{'u', 120}}, "ho_se", lower},
      {"two gaps", "h__se", {{'o', 900}, {'u', 900}}, "h__se", ""},
      {"fewer than four positions", "h_s", {{'a', 900}}, "h_s", ""},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the scores and empties the record of codes, which would otherwise run on from case
    // to case.
    g_gap = GapClassifier{c.scores, ""};
    WordChunk* word = Spelled(c.word);
    WordLexFixes(word);
    EXPECT_EQ(Best(word), c.bestAfter) << "an unread chunk stays unread: rejected fills are removed again";
    EXPECT_EQ(g_gap.asked, c.asked);
  }
  // The classifier would take 'u' at 900 and "house" is a word, so the bit set below is all that
  // can keep the gap open.
  g_gap = GapClassifier{{{'u', 900}}, ""};
  WordChunk* found = Spelled("ho_se");
  found->pipelineFlags |= 0x80;
  WordLexFixes(found);
  EXPECT_EQ(Best(found), "ho_se") << "a word the lexicon accepted is left alone";
}

}  // namespace
}  // namespace tvk::lextest
