// The lexicon compiler: word classes from the spellings of the lists, and
// compiled bodies that the engine's walker enumerates back to exactly the
// words given, across plain and dense lists and several node segments.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "records/lex_set_bits.h"
#include "tests/lang/lang_fixture.h"
#include "tests/lexicon/lexicon_fixture.h"
#include "tools/langgen/word_lists.h"

namespace tvk::lextest {
namespace {

using langgen::kLexCapital;
using langgen::kLexCommon;
using langgen::kLexExactForm;
using langgen::kLexVariant;

class LexiconCompiler : public langtest::LangTest {
 protected:
  const langgen::CaseFold fold_ = langgen::CaseFoldBuild(langtest::Table());

  std::map<std::string, int32_t> RoundTrip(const langgen::LexiconWords& words) {
    Bytes body;
    std::string error;
    EXPECT_TRUE(langgen::LexiconBodyCompile(words, fold_, &body, &error)) << error;
    LexiconBody* loaded = LoadBody(body);
    EXPECT_NE(loaded, nullptr);
    if (!loaded) return {};
    auto out = Enumerate(loaded, [&](int c) { return fold_.fold[c] == c; });
    for (const auto& [w, bits] : words) EXPECT_EQ(Lookup(loaded, w), static_cast<int32_t>(bits)) << w;
    LexiconFileFree(loaded);
    return out;
  }
};

TEST_F(LexiconCompiler, ClassesFollowTheSpellingsOfTheLists) {
  const langgen::EnglishLexicon lex =
      langgen::EnglishLexiconBuild({"cat", "Bill", "bill", "Paris", "NASA", "McDonald", "don't",
                                    "caf\xC3\xA9", "na\xC3\xAFve", "a\tb", "\xE4\xB8\x80"},
                                   {"cat", "colour", "Colour", "Thames"}, fold_);
  const std::map<std::string, uint32_t> expected = {
      {"cat", kLexCommon},
      {"bill", kLexCommon},
      {"paris", kLexCommon | kLexCapital},
      {"nasa", kLexCommon | kLexCapital},
      {"mcdonald", kLexCommon | kLexExactForm},
      {"don't", kLexCommon},
      {"caf\xE9", kLexCommon},
      {"na\xEFve", kLexCommon},
      {"colour", kLexVariant},
      {"thames", kLexVariant | kLexCapital},
  };
  EXPECT_EQ(lex.words, (langgen::LexiconWords(expected.begin(), expected.end())));
  EXPECT_EQ(lex.exactForms, (std::vector<std::string>{"McDonald"}));
  EXPECT_EQ(lex.dropped, 2u);  // a control character and a character without a code
}

// A language's own letters are native and its capitals follow them; a word
// with a letter foreign to it is dropped, then the shortest words are kept
// (ties in byte order) with their exact forms.
TEST_F(LexiconCompiler, ALanguageKeepsItsOwnLettersAndItsShortestWords) {
  langgen::LanguageConfig german;
  german.native = "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F";  // a, o, u with diaeresis, sharp s
  langgen::LanguageSet set;
  std::string error;
  ASSERT_TRUE(langgen::LanguageSetOf(langtest::Table(), german, &set, &error)) << error;
  const std::vector<uint8_t> foreign = langgen::ForeignLetters(langtest::Table(), set);
  for (const int code : {0xE4, 0xC4, 0xF6, 0xD6, 0xFC, 0xDC, 0xDF, 0x61, 0x5A})
    EXPECT_EQ(std::count(foreign.begin(), foreign.end(), code), 0) << code;
  for (const int code : {0xE9, 0xC9, 0xF1, 0xE5})
    EXPECT_EQ(std::count(foreign.begin(), foreign.end(), code), 1) << code;
  // An absent letter and its capital leave the set; its words stay dropped.
  german.absent = "\xC3\xB1";  // n with tilde
  langgen::LanguageSet without;
  ASSERT_TRUE(langgen::LanguageSetOf(langtest::Table(), german, &without, &error)) << error;
  for (const int code : {0xF1, 0xD1, 0xE9})
    EXPECT_EQ(langgen::LanguageSetHas(langtest::Table().rows.at(code), without), code == 0xE9) << code;
  EXPECT_EQ(langgen::ForeignLetters(langtest::Table(), without), foreign);

  const std::vector<std::string> list = {
      "Gr\xC3\xB6\xC3\x9F"
      "e",
      "caf\xC3\xA9",
      "ab",
      "ba",
      "aa",
      "McBain",
      "zzzzzzz"};
  langgen::EnglishLexicon lex = langgen::LexiconBuild({{&list, kLexCommon}}, fold_);
  langgen::LexiconCap(0, foreign, fold_, &lex);
  EXPECT_EQ(lex.words.count("caf\xE9"), 0u);
  EXPECT_EQ(lex.words.size(), 6u);
  langgen::LexiconCap(5, foreign, fold_, &lex);
  EXPECT_EQ(lex.words, (langgen::LexiconWords{{"aa", kLexCommon},
                                              {"ab", kLexCommon},
                                              {"ba", kLexCommon},
                                              {"gr\xF6\xDF"
                                               "e",
                                               kLexCommon | kLexCapital},
                                              {"mcbain", kLexCommon | kLexExactForm}}));
  EXPECT_EQ(lex.exactForms, (std::vector<std::string>{"McBain"}));
  langgen::LexiconCap(3, foreign, fold_, &lex);
  EXPECT_TRUE(lex.exactForms.empty());
  EXPECT_EQ(lex.words.size(), 3u);
}

TEST_F(LexiconCompiler, BodiesEnumerateBackToTheirWords) {
  // A small list with a long chain, shared suffixes and a dense root.
  langgen::LexiconWords small = {{"a", kLexCommon},    {"ab", kLexCommon | kLexCapital},
                                 {"abc", kLexVariant}, {"bc", kLexCommon},
                                 {"xbc", kLexCommon},  {"don't", kLexCommon | kLexExactForm}};
  for (char c = 'c'; c <= 'l'; ++c) small[std::string(1, c) + "ing"] = kLexCommon;
  EXPECT_EQ(RoundTrip(small), (std::map<std::string, int32_t>(small.begin(), small.end())));
  // Enough random words for several node segments.
  std::mt19937 rng(24);
  langgen::LexiconWords large;
  while (large.size() < 30000) {
    std::string w(4 + rng() % 9, 'a');
    for (char& c : w) c = static_cast<char>('a' + rng() % 26);
    large[w] = rng() % 5 ? kLexCommon : kLexVariant;
  }
  Bytes body;
  std::string error;
  ASSERT_TRUE(langgen::LexiconBodyCompile(large, fold_, &body, &error)) << error;
  EXPECT_GT(body.size(), 2 * kLexSegmentSize);
  EXPECT_EQ(RoundTrip(large), (std::map<std::string, int32_t>(large.begin(), large.end())));
}

TEST_F(LexiconCompiler, TooManyLettersAreRefused) {
  langgen::LexiconWords words;
  for (int c = 0xC0; c <= 0xFF; ++c) words[std::string(1, static_cast<char>(c))] = kLexCommon;
  for (char c = 'a'; c <= 'z'; ++c) words[std::string(1, c)] = kLexCommon;
  Bytes body;
  std::string error;
  EXPECT_FALSE(langgen::LexiconBodyCompile(words, fold_, &body, &error));
  EXPECT_FALSE(error.empty());
}

// A list's class is named in the settings and carries none of the bits
// the engine reads as a number; a class given by number, or unknown, is
// refused.
TEST_F(LexiconCompiler, WordListClassesAreNamedAndNeverNumeric) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tvk-word-list-classes";
  std::filesystem::create_directories(dir);
  for (const char* name : {"main", "extra"}) std::ofstream(dir / name) << "word\n";
  langgen::LanguageConfig config;
  config.file = "test.lng";
  config.lists = "main:pkg:common,extra:pkg:variant";
  std::vector<langgen::WordListSource> lists;
  std::string error;
  ASSERT_TRUE(langgen::WordListsRead(config, dir.string(), "", &lists, &error)) << error;
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].bits, kLexCommon);
  EXPECT_EQ(lists[1].bits, kLexVariant);
  for (const auto& l : lists) EXPECT_EQ(l.bits & (kSdDoubt | kSdDigits), 0u) << l.file;
  for (const char* bad : {"main:pkg:2", "main:pkg:1", "main:pkg:british", "main:pkg:"}) {
    config.lists = bad;
    EXPECT_FALSE(langgen::WordListsRead(config, dir.string(), "", &lists, &error)) << bad;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tvk::lextest
