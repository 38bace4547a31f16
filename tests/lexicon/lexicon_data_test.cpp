// The committed lexicons (make data-check): loaded with the data files,
// walked whole through the engine's walker and held against the word
// lists they were compiled from (each word also with a trailing full stop
// and comma); every listed word is found, random non-words and one-letter
// mutations are not.
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

#include "lang/lang_services.h"
#include "lang/lexicon_data.h"
#include "tests/lang/lang_fixture.h"
#include "tests/lexicon/lexicon_fixture.h"
#include "tests/support/shell.h"
#include "tools/langgen/word_lists.h"

namespace tvk::lextest {
namespace {

// In bytes: 2u << 20 is 2097152. The tests hold the sizes of a shape file and a language file,
// added together, strictly below it.
constexpr size_t kLoadedBudget = 2u << 20;
// Counts only probes that are not listed words. The allowance of kProbes / 100 comes to 100 hits
// for each kind of probe.
constexpr int kProbes = 10000;

// A file that cannot be opened gives an empty vector and no error, which is why SetUp asserts that
// the American list has lines.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LexiconData : public langtest::LangTest {
 protected:
  void SetUp() override {
    LangTest::SetUp();
    // Each loader's result identifies what was loaded, the code page for the shape file and the
    // language number for the language file, so the equalities also catch a wrong file.
    ASSERT_EQ(langtest::LoadBytes(ShpFileLoad, langtest::DataFile("latin1.shp")), 1252);
    ASSERT_EQ(langtest::LoadBytes(LngFileLoad, langtest::DataFile("english.lng")), 1);
    american_ = Lines("/usr/share/dict/american-english");
    ASSERT_FALSE(american_.empty()) << "install wamerican";
    // Builds the expected words from the system lists, independently of the loaded file. A word of
    // the first list is common, and one found only in the second is a variant.
    lex_ = langgen::EnglishLexiconBuild(american_, Lines("/usr/share/dict/british-english"), fold_);
  }
  const langgen::CaseFold fold_ = langgen::CaseFoldBuild(langtest::Table());
  std::vector<std::string> american_;
  langgen::EnglishLexicon lex_;
};

TEST_F(LexiconData, TheLoadedLexiconsAreThoseOfTheFiles) {
  std::vector<int32_t> ids;
  // The ids are kept in list order and compared as a vector, so an extra lexicon, a missing one or
  // a changed order fails.
  for (const LexEntry& e : LexLoadedList()) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 12, 48}));
  EXPECT_EQ(StateVarGet(kStateLexiconLoaded), 1);
  EXPECT_LT(langtest::DataFile("latin1.shp").size() + langtest::DataFile("english.lng").size(),
            kLoadedBudget);
}

TEST_F(LexiconData, EnumerationGivesBackExactlyTheCompiledWords) {
  // True for a code that folds to itself: 'a' passes, while 'A' folds to 'a' and does not. The
  // keys of lex_.words are folded too, so the two maps are comparable.
  const auto canonical = [&](int c) { return fold_.fold[c] == c; };
  const auto english = Enumerate(LexCursorFind(1)->lexicon, canonical);
  // The loaded lexicon holds each word also with a full stop and with a comma, so "house" stands
  // for three entries and lex_.words alone would be too small a set.
  const langgen::LexiconWords withStops = langgen::WithTrailingStops(lex_.words);
  std::map<std::string, int32_t> expected(withStops.begin(), withStops.end());
  RecordProperty("words", static_cast<int>(expected.size()));
  RecordProperty("exact_forms", static_cast<int>(lex_.exactForms.size()));
  RecordProperty("dropped_lines", static_cast<int>(lex_.dropped));
  // The sizes are compared on their own to put two numbers in a failure message; the EXPECT_TRUE
  // on the maps reports only that they differ.
  EXPECT_EQ(english.size(), expected.size());
  EXPECT_TRUE(english == expected);
  std::map<std::string, int32_t> roman;
  for (const auto& [w, bits] : langgen::RomanNumerals()) roman[w] = static_cast<int32_t>(bits);
  EXPECT_TRUE(Enumerate(LexCursorFind(kLexShape)->lexicon, canonical) == roman);
  EXPECT_TRUE(Enumerate(LexCursorFind(kLexAtSign)->lexicon, canonical) ==
              (std::map<std::string, int32_t>{{"@", 1}}));
}

TEST_F(LexiconData, EveryListedWordIsFoundInItsOwnSpelling) {
  size_t converted = 0;
  for (const std::string& line : american_) {
    std::string word;
    // A line that cannot be written in the code page has no entry to find, so it is skipped. The
    // count of converted lines keeps the test from passing when too many are skipped.
    if (!langgen::Utf8ToCodePage(line, fold_, &word)) continue;
    ++converted;
    // Tests one bit, not equality, because a word may also carry the capital or exact-form bit.
    // ASSERT ends the test at the first missing word instead of reporting each one.
    ASSERT_TRUE(LexLookupString(0, word.c_str()) & langgen::kLexCommon) << line;
  }
  // Integer arithmetic: for 1000 lines the bound is 990, so at least 991 must convert.
  EXPECT_GT(converted, american_.size() * 99 / 100);
  for (const std::string& w : lex_.exactForms)
    EXPECT_TRUE(WordListFind(reinterpret_cast<const uint8_t*>(w.data()), w.size())) << w;
  // A word with its trailing stop has the word's classes; other punctuation
  // or a leading stop is not a word.
  for (const char* w : {"house", "colour", "Paris", "McDonald"}) {
    std::string folded = w;
    // The cast to uint8_t matters where char is signed: a code above 0x7F would otherwise become a
    // negative index into the fold table.
    for (char& c : folded) c = static_cast<char>(fold_.fold[static_cast<uint8_t>(c)]);
    const int32_t bits = LexLookupString(0, folded.c_str());
    // Must come before the comparisons below: if the word itself were missing, bits would be 0 and
    // a missing "house." would compare equal to it.
    ASSERT_GT(bits, 0) << w;
    EXPECT_EQ(LexLookupString(0, (folded + ".").c_str()), bits) << w;
    EXPECT_EQ(LexLookupString(0, (folded + ",").c_str()), bits) << w;
    for (const std::string& other : {folded + ";", folded + "..", "." + folded, folded + ".,"})
      EXPECT_EQ(LexLookupString(0, other.c_str()), 0) << other;
  }
  // Compares the whole value, so "colour" must not have the common bit as well; it would have it
  // if the American list contained the word.
  EXPECT_EQ(LexLookupString(0, "colour"), static_cast<int32_t>(langgen::kLexVariant));
  EXPECT_EQ(LexLookupString(0, "color"), static_cast<int32_t>(langgen::kLexCommon));
}

TEST_F(LexiconData, NonWordsAndMutationsAreRarelyFound) {
  // A fixed seed, with the remainder taken directly from the generator, gives the same sequence on
  // every run, so a failure can be repeated.
  std::mt19937 rng(24);
  std::vector<std::string> listed;
  // The map has no access by position, so the words are copied to a vector from which one can be
  // drawn by index.
  for (const auto& [w, bits] : lex_.words) listed.push_back(w);
  int randomHits = 0, randomTried = 0, mutationHits = 0, mutationTried = 0;
  while (randomTried < kProbes) {
    // Lengths run from 3 to 10 letters.
    std::string w(3 + rng() % 8, 'a');
    for (char& c : w) c = static_cast<char>('a' + rng() % 26);
    if (lex_.words.count(w)) continue;
    ++randomTried;
    randomHits += LexLookupString(0, w.c_str()) != 0;
  }
  while (mutationTried < kProbes) {
    std::string w = listed[rng() % listed.size()];
    // The new letter may equal the old one, or turn "cat" into the listed "car". Both results are
    // in lex_.words, so they are skipped without being counted and the loop draws again.
    w[rng() % w.size()] = static_cast<char>('a' + rng() % 26);
    if (lex_.words.count(w)) continue;
    ++mutationTried;
    mutationHits += LexLookupString(0, w.c_str()) != 0;
  }
  RecordProperty("random_hits", randomHits);
  RecordProperty("mutation_hits", mutationHits);
  EXPECT_LE(randomHits, kProbes / 100);
  EXPECT_LE(mutationHits, kProbes / 100);
}

// The other languages: each file carries its number and its own lexicon,
// walked whole and held against its word lists (a hunspell dictionary
// expanded afresh); the language's own letters are native, other letters
// beyond a-z foreign, and those its text never uses absent; with its shape
// file it stays inside the loaded-data budget.
struct OtherLanguage {
  // Names the .lng file and the .txt table, and also becomes the test's name suffix, so it must be
  // unique in its suite and made of letters and digits.
  const char* name;
  int number;
  // Written in UTF-8 and converted by the test, whereas foreign and absent are single bytes
  // already in the language's code page.
  const char* word;     // a listed word with a native letter, as listed
  const char* foreign;  // a letter of the code page foreign to the language ("": none is)
  const char* absent;   // a letter its text never uses, not in its set ("": none is)
  const char* shape = "latin1.shp";
  int codePage = 1252;
  // A function, not a table, so the table is asked for when the test runs and not while the
  // parameter lists are set up.
  const langgen::AttributeTable& (*table)() = langtest::Table;
};

// The folder of the expanded hunspell lists, expanded once per run.
std::string ExpandedLists() {
  // The static's initializer runs the script on the first call, and later calls in the same
  // process reuse the folder. EXPECT is used inside because ASSERT cannot return from a lambda
  // that yields a string.
  static const std::string dir = [] {
    const char* build = std::getenv("TVK_BUILD_DIR");
    const std::string out = std::string(build ? build : "/tmp") + "/lexicon-check-words";
    const auto run = testbench::Shell("bash " + langtest::SourcePath("scripts/expand_hunspell.sh") + " " +
                                      out + " ru_RU el_GR cs_CZ tr_TR:stems es_ES");
    EXPECT_EQ(run.status, 0) << run.out;
    return out;
  }();
  return dir;
}

// Found by GoogleTest when it prints a parameter, so messages show the language's name and not the
// bytes of the struct.
void PrintTo(const OtherLanguage& l, std::ostream* os) { *os << l.name; }

// Does not derive from LexiconData, whose SetUp would load English first; each case loads its own
// shape and language file.
class LanguageData : public langtest::LangTest, public testing::WithParamInterface<OtherLanguage> {};

// Repeats the generator's steps from the language's table and word lists, then compares the result
// with a walk of the loaded lexicon. The letter checks at the end read the character classes and
// presence table left by the two loads.
TEST_P(LanguageData, LoadsWithItsNumberAndGivesBackItsWordLists) {
  const OtherLanguage& l = GetParam();
  const std::string file = std::string(l.name) + ".lng";
  const langgen::AttributeTable& table = l.table();
  ASSERT_EQ(langtest::LoadBytes(ShpFileLoad, langtest::DataFile(l.shape)), l.codePage);
  ASSERT_EQ(langtest::LoadBytes(LngFileLoad, langtest::DataFile(file)), l.number);
  EXPECT_LT(langtest::DataFile(l.shape).size() + langtest::DataFile(file).size(), kLoadedBudget);

  langgen::LanguageConfig config;
  std::string error;
  ASSERT_TRUE(langgen::LanguageConfigRead(
      langtest::SourcePath("tools/langgen/tables/" + std::string(l.name) + ".txt"), &config, &error))
      << error;
  std::vector<langgen::WordListSource> sources;
  // The script is run only for a configuration that names an expanded list; other languages pass
  // an empty folder.
  const std::string expanded = config.lists.find(":expanded") == std::string::npos ? "" : ExpandedLists();
  ASSERT_TRUE(langgen::WordListsRead(config, "/usr/share/dict", expanded, &sources, &error)) << error;
  std::vector<langgen::WordList> lists;
  // Each entry points at the lines inside sources, so the loop must bind by reference, and sources
  // must stay alive and unchanged until LexiconBuild is done.
  for (const langgen::WordListSource& s : sources) lists.push_back({&s.lines, s.bits});
  const langgen::CaseFold fold = langgen::CaseFoldBuild(table);
  langgen::EnglishLexicon lex = langgen::LexiconBuild(lists, fold);
  langgen::LanguageSet set;
  ASSERT_TRUE(langgen::LanguageSetOf(table, config, &set, &error)) << error;
  // Drops words with foreign letters first, then keeps the shortest up to maxWords, where 0 sets
  // no limit. It must precede WithTrailingStops, or the added forms would count towards the limit.
  langgen::LexiconCap(static_cast<size_t>(config.maxWords), langgen::ForeignLetters(table, set), fold, &lex);
  const langgen::LexiconWords withStops = langgen::WithTrailingStops(lex.words);
  const std::map<std::string, int32_t> expected(withStops.begin(), withStops.end());
  const auto walked = Enumerate(LexCursorFind(l.number)->lexicon, [&](int c) { return fold.fold[c] == c; });
  RecordProperty("words", static_cast<int>(lex.words.size()));
  RecordProperty("dropped_lines", static_cast<int>(lex.dropped));
  EXPECT_EQ(walked.size(), expected.size());
  EXPECT_TRUE(walked == expected);
  for (const std::string& w : lex.exactForms)
    EXPECT_TRUE(WordListFind(reinterpret_cast<const uint8_t*>(w.data()), w.size())) << w;

  std::string word, folded;
  ASSERT_TRUE(langgen::Utf8ToCodePage(l.word, fold, &word)) << l.word;
  // The lexicon's keys are folded, so "Größe" is looked up as "größe".
  for (const char c : word) folded += static_cast<char>(fold.fold[static_cast<uint8_t>(c)]);
  EXPECT_GT(LexLookupString(0, folded.c_str()), 0) << l.word;
  for (const char c : folded)
    EXPECT_EQ(CharClassGet(static_cast<uint8_t>(c), 0x20000), 0u) << l.word << ": a native letter is foreign";
  // A foreign letter is still present in the character set, only classed as foreign; an absent
  // one, checked below, has neither presence nor class.
  if (*l.foreign) {
    EXPECT_NE(CharClassGet(static_cast<uint8_t>(*l.foreign), 0x20000), 0u);
    EXPECT_EQ(CharPresenceTable()[static_cast<uint8_t>(*l.foreign)], 1);
  }
  if (*l.absent) {
    const auto absent = static_cast<uint8_t>(*l.absent);
    EXPECT_EQ(CharPresenceTable()[absent], 0);
    // The partner is the same letter in the other case, so leaving a letter out must remove both
    // cases.
    EXPECT_EQ(CharPresenceTable()[table.rows.at(absent).partner], 0) << "its capital is absent too";
    // The full mask asks for every class bit at once, so the absent letter may carry none.
    EXPECT_EQ(CharClassGet(absent, ~0u), 0u);
  }
}

// These cases rely on the struct's defaults for shape file, code page and table.
INSTANTIATE_TEST_SUITE_P(Latin1, LanguageData,
                         testing::Values(OtherLanguage{"german", 2, "Größe", "\xE9", "\xF1"},
                                         OtherLanguage{"french", 3, "élève", "", "\xE4"},
                                         OtherLanguage{"spanish", 4, "niño", "", "\xE0"},
                                         OtherLanguage{"italian", 5, "città", "", "\xF1"},
                                         OtherLanguage{"dutch", 6, "reünie", "\xE7", "\xE5"},
                                         OtherLanguage{"swedish", 7, "på", "", "\xFC"},
                                         OtherLanguage{"norsk", 8, "søster", "", "\xE4"},
                                         OtherLanguage{"danish", 10, "søster", "", "\xE4"},
                                         OtherLanguage{"port", 11, "ação", "\xFC", "\xF1"}),
                         [](const testing::TestParamInfo<OtherLanguage>& info) { return info.param.name; });

// Fields are filled by position, so the empty strings must stay to reach the shape file, code page
// and table. Bytes are read in each row's own page: \xE4 is absent for French above but foreign
// for Czech here.
INSTANTIATE_TEST_SUITE_P(
    OtherScripts, LanguageData,
    testing::Values(
        OtherLanguage{"russian", 13, "ёжик", "\xBF", "", "cyrillic.shp", 1251, langtest::CyrillicTable},
        OtherLanguage{"greek", 36, "αϋπνία", "", "", "greek.shp", 1253, langtest::GreekTable},
        OtherLanguage{"polish", 32, "żółw", "", "\xF8", "latin2.shp", 1250, langtest::Latin2Table},
        OtherLanguage{"czech", 33, "řeka", "\xE4", "\xB3", "latin2.shp", 1250, langtest::Latin2Table},
        OtherLanguage{"turkish", 35, "ağaç", "\xE0", "", "turkish.shp", 1254, langtest::TurkishTable}),
    [](const testing::TestParamInfo<OtherLanguage>& info) { return info.param.name; });

}  // namespace
}  // namespace tvk::lextest
