// The fixes of finished words over real word records: the case and digit
// votes within runs, the "O"/"0" runs after a digit or separator, letters
// after an apostrophe, and the "v"/"y" substitution the lexicon confirms.
#include "recog/word_lex_fixes.h"

#include "core/prop_tables.h"
#include "tests/lexicon/lex_word_fixture.h"

namespace tvk::lextest {
namespace {

class WordFixes : public LexWordTest {};

struct FixCase {
  const char* name;
  std::vector<Readings> chunks;
  std::string bestAfter;
};

TEST_F(WordFixes, CaseAndDigitVotesWithinRuns) {
  LoadData(true);
  const std::string sep(1, static_cast<char>(LangSpecialChar(0)));
  const FixCase cases[] = {
      {"lower-case majority", {{{"h", 400}}, {{"O", 450}, {"o", 420}}, {{"u", 400}}, {{"s", 400}}, {{"e", 400}}},
       "house"},
      {"a confident case change is left to the lexicon",
       {{{"h", 900}}, {{"O", 900}, {"o", 880}}, {{"u", 900}}, {{"s", 900}}, {{"e", 900}}}, "hOuse"},
      {"the first chunk keeps its capital", {{{"H", 400}}, {{"o", 400}}, {{"u", 400}}, {{"s", 400}}, {{"e", 400}}},
       "House"},
      {"digit majority", {{{"1", 900}}, {{"l", 800}, {"1", 700}}, {{"5", 900}}}, "115"},
      {"upper-case majority", {{{"H", 900}}, {{"E", 900}}, {{"l", 480}, {"I", 470}}}, "HEI"},
      {"O read after a digit", {{{"1", 900}}, {{"O", 900}, {"0", 850}}, {{"O", 900}, {"0", 850}}}, "100"},
      {"O run after the separator", {{{sep, 900}}, {{"O", 900}, {"0", 850}}, {{"O", 900}, {"0", 850}}},
       sep + "00"},
      {"one O after the separator stays", {{{sep, 900}}, {{"O", 900}, {"0", 850}}}, sep + "O"},
      {"a digit after an apostrophe before letters", {{{"d", 900}}, {{"'", 900}}, {{"1", 900}, {"l", 600}}, {{"l", 900}}},
       "d'll"},
      {"a digit ending the word after an apostrophe stays", {{{"d", 900}}, {{"'", 900}}, {{"1", 900}, {"l", 600}}},
       "d'1"},
      {"a chunk without readings stops every vote", {{{"h", 400}}, {{"O", 450}, {"o", 420}}, {}, {{"e", 400}}},
       "hO_e"},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    WordCaseFixes(word);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

TEST_F(WordFixes, ClassQueriesOnAChunk) {
  LoadData(true);
  WordChunk* word = Word({{{"l", 800}, {"1", 700}}, {{"l", 800}, {"1", 500}}});
  Schunk* close = word->chunks;
  Schunk* far = close->next;
  EXPECT_EQ(ChunkHasClass(close, 0x1000), 0) << "a digit within 200";
  EXPECT_EQ(ChunkHasClass(far, 0x1000), 1);
  EXPECT_EQ(ChunkPreferClass(0x2000, close), 1);
  EXPECT_STREQ(close->firstGuess->text, "1");
  EXPECT_EQ(close->firstGuess->confidence, 800) << "the former best confidence";
  EXPECT_EQ(ChunkPreferClass(0x800, far), 0) << "no capital to take";
  EXPECT_STREQ(far->firstGuess->text, "l");
}

TEST_F(WordFixes, AVReadingBecomesYWhenTheLexiconConfirmsIt) {
  LoadData(true);
  WordChunk* word = Word({{{"h", 900}}, {{"a", 900}}, {{"p", 900}}, {{"p", 900}}, {{"v", 900}}});
  WordLexFixes(word);
  EXPECT_EQ(Best(word), "happy");
  EXPECT_TRUE(word->pipelineFlags & 0x80) << "checked for real";
  WordChunk* other = Word({{{"x", 900}}, {{"q", 900}}, {{"v", 900}}});
  WordLexFixes(other);
  EXPECT_EQ(Best(other), "xqv") << "not a word either way";
}

TEST_F(WordFixes, SettingSeventeenOffLeavesWordsAlone) {
  LoadData(true);
  const PropRecord off{17, 0, 0, nullptr};
  ASSERT_EQ(SettingsSet(1, &off), 0);
  WordChunk* word = Word({{{"h", 400}}, {{"O", 450}, {"o", 420}}, {{"u", 400}}, {{"s", 400}}, {{"e", 400}}});
  WordLexFixes(word);
  EXPECT_EQ(Best(word), "hOuse");
}

}  // namespace
}  // namespace tvk::lextest
