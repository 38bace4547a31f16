// Section 'm' through its reader: lexicons kept by id, the word-list block
// and its limits, a failing section dropping only its own file's
// lexicons, the combined word list searched across files, the string
// lookup, region selection, and random and truncated sections.
#include <cstring>
#include <random>

#include "core/regions.h"
#include "core/state_vars.h"
#include "lang/lang_data.h"
#include "lang/lexicon_data.h"
#include "tests/lang/lang_fixture.h"
#include "tests/lexicon/lexicon_fixture.h"
#include "tvk/defines.h"

namespace tvk::lextest {
namespace {

using langtest::ByteWriter;

// Section bytes made by the langgen builders are read through LexSectionRead, and the state left
// behind is checked through lookups, the loaded list and the state variable. Successive reads in a
// test add to the same loaded data: a lexicon replaces the one with its id, and a failed read must
// leave earlier files as they were. Later tests attach language sets to the page region and check
// which loaded lexicons a region searches, so they depend on lexicons being read before the
// selection is made.
class LexSection : public langtest::LangTest {};

// A compile failure is recorded but does not stop the test, so later failures may only follow from
// the bytes returned here.
Bytes Body(const langgen::LexiconWords& words) {
  Bytes body;
  std::string error;
  EXPECT_TRUE(langgen::LexiconBodyCompile(words, langgen::CaseFoldBuild(langtest::Table()), &body, &error))
      << error;
  return body;
}

// The section carries two lexicons, the given words under id and a fixed one holding "@", which
// loads as id 12, followed by the word list.
Bytes LanguageSection(uint32_t id, const langgen::LexiconWords& words, const std::vector<std::string>& list) {
  return langgen::SectionMLanguage(id, Body(words), Body({{"@", 1}}), list).bytes();
}

// The stream reads from the by-value copy, which lives only until the return; 0 means the section
// loaded.
int Read(bool shapeFile, Bytes bytes) {
  MemoryStream m;
  m.Setup(bytes.data(), bytes.size(), bytes.size(), 0);
  return LexSectionRead(shapeFile, &m.Callbacks());
}

std::vector<int32_t> LoadedIds() {
  std::vector<int32_t> ids;
  for (const LexEntry& e : LexLoadedList()) ids.push_back(e.id);
  return ids;
}

// Words compiled with this set are expected to answer 1 in the string lookup.
constexpr int32_t kFound = langgen::kLexCommon;

TEST_F(LexSection, ShapeAndLanguageLexiconsLoadByIdAndAnswerLookups) {
  ASSERT_EQ(Read(true, langgen::SectionMShape(Body({{"xiv", kFound}})).bytes()), 0);
  // A shape lexicon alone leaves the variable at 0; it takes a language file to set it.
  EXPECT_EQ(StateVarGet(kStateLexiconLoaded), 0);
  ASSERT_EQ(Read(false, LanguageSection(1, {{"cat", kFound}, {"dog", 2}}, {})), 0);
  EXPECT_EQ(StateVarGet(kStateLexiconLoaded), 1);
  // Lexicon 48 was read first but is listed last, so this compares the list's own order and not
  // the order of loading.
  EXPECT_EQ(LoadedIds(), (std::vector<int32_t>{1, 12, 48}));
  EXPECT_EQ(LexLookupString(0, "cat"), 1);
  EXPECT_EQ(LexLookupString(0, "CAT"), 1);  // the code table folds case
  EXPECT_EQ(LexLookupString(0, "dog"), 2);
  EXPECT_EQ(LexLookupString(0, "xiv"), 1);
  EXPECT_EQ(LexLookupString(0, "@"), 1);
  // The walk for "ca" stays on the path of "cat" without reaching a word end, while "cats" runs
  // off it.
  EXPECT_EQ(LexLookupString(0, "ca"), 0);
  EXPECT_EQ(LexLookupString(0, "cats"), 0);
  EXPECT_EQ(LexLookupString(0, ""), 0);
  // A second file with the same ids replaces the first one's lexicons.
  ASSERT_EQ(Read(false, LanguageSection(1, {{"cow", kFound}}, {})), 0);
  EXPECT_EQ(LexLookupString(0, "cat"), 0);
  EXPECT_EQ(LexLookupString(0, "cow"), 1);
  LexDataFree();
  EXPECT_TRUE(LexLoadedList().empty());
  EXPECT_EQ(LexLookupString(0, "cow"), 0);
}

TEST_F(LexSection, AFailingSectionDropsOnlyItsOwnLexicons) {
  ASSERT_EQ(Read(true, langgen::SectionMShape(Body({{"xiv", kFound}})).bytes()), 0);
  ASSERT_EQ(Read(false, LanguageSection(1, {{"cat", kFound}}, {"McCat"})), 0);
  const struct {
    const char* name;
    Bytes bytes;
  } failing[] = {
      {"a body that does not load",
       [] {
         Bytes b = LanguageSection(7, {{"hund", kFound}}, {});
         // The section opens with a four-byte id, so header bytes 20 and 21 of the first body are
         // found 4 further on.
         b[4 + 20] = b[4 + 21] = 0;  // no code-table directory
         return b;
       }()},
      {"a word count above the line feeds",
       [] {
         Bytes b = LanguageSection(7, {{"hund", kFound}}, {});
         // Two nine-digit fields, text size 8 and word count 3, precede a text with only two line
         // feeds.
         const std::string block = "000000008000000003Abc\nDef\n";
         // An empty list is just its two nine-digit fields, so dropping 18 bytes removes exactly
         // the old block.
         b.resize(b.size() - 18);
         b.insert(b.end(), block.begin(), block.end());
         return b;
       }()},
      {"a text size beyond the section",
       [] {
         Bytes b = LanguageSection(7, {{"hund", kFound}}, {"Hund"});
         b.pop_back();
         return b;
       }()},
      {"a digit field with a non-digit",
       [] {
         Bytes b = LanguageSection(7, {{"hund", kFound}}, {});
         // The third byte from the end falls in the word count, the last nine-digit field.
         b[b.size() - 3] = 'x';
         return b;
       }()},
      {"no lexicon 12 before the stream ends", langgen::SectionMShape(Body({{"hund", kFound}})).bytes()},
  };
  // Nothing is reloaded between cases, so each one also starts from what the failures before it
  // left behind.
  for (const auto& f : failing) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Read(false, f.bytes), kErrLanguageFile);
    EXPECT_EQ(LoadedIds(), (std::vector<int32_t>{1, 12, 48}));
    EXPECT_EQ(LexLookupString(0, "cat"), 1);
    // In the word-list cases both lexicons come before the faulty block, so "hund" has to be
    // withdrawn after its body was already read.
    EXPECT_EQ(LexLookupString(0, "hund"), 0);
    EXPECT_EQ(StateVarGet(kStateLexiconLoaded), 1);
    EXPECT_TRUE(WordListFind(reinterpret_cast<const uint8_t*>("McCat"), 5));
    EXPECT_FALSE(WordListFind(reinterpret_cast<const uint8_t*>("Hund"), 4));
  }
  // A failing shape section leaves no language lexicon leading: variable 24 is 0.
  LexDataFree();
  // Id 48 in four bytes, then two bytes where a header of at least 72 is expected.
  EXPECT_EQ(Read(true, Bytes{0, 0, 0, 48, 1, 2}), kErrLanguageFile);
  EXPECT_EQ(StateVarGet(kStateLexiconLoaded), 0);
}

TEST_F(LexSection, TheWordListIsSearchedAcrossFiles) {
  ASSERT_EQ(Read(false, LanguageSection(1, {{"x", kFound}}, {"Bb", "Dd"})), 0);
  // The words of the two files interleave, so a search cannot treat one list as simply following
  // the other. The byte 0xC9 sorts after the ASCII letters only when compared as unsigned.
  ASSERT_EQ(Read(false, LanguageSection(2, {{"y", kFound}}, {"Aa", "Cc", "\xC9t"})), 0);
  for (const char* w : {"Aa", "Bb", "Cc", "Dd", "\xC9t"})
    EXPECT_TRUE(WordListFind(reinterpret_cast<const uint8_t*>(w), std::strlen(w))) << w;
  // These are a prefix of a listed word, a longer form of one, a change of case and the empty
  // string; the match is exact.
  for (const char* w : {"A", "Bbb", "dd", ""})
    EXPECT_FALSE(WordListFind(reinterpret_cast<const uint8_t*>(w), std::strlen(w))) << w;
}

TEST_F(LexSection, RegionsSearchTheLexiconsOfTheirLanguages) {
  const int32_t languages[] = {84, 1};
  // Language 84 searches lexicon 32 and language 1 its own; 48 and 47 are then appended.
  EXPECT_EQ(LexSetIds(kLexModeLanguages, languages, 2), (std::vector<int32_t>{32, 1, 48, 47}));
  EXPECT_EQ(LexSetIds(kLexModeShapeOnly, languages, 2), (std::vector<int32_t>{48}));
  EXPECT_TRUE(LexSetIds(2, languages, 2).empty());
  const int32_t withShape[] = {48, 1, 85, 33};
  // A 48 already among the languages is not appended again, but 85 and 33 both give 33 and that
  // duplicate stays.
  EXPECT_EQ(LexSetIds(kLexModeLanguages, withShape, 4), (std::vector<int32_t>{48, 1, 33, 33, 47}));
}

// Random bytes, and every truncation and many single-byte changes of a
// real section, only ever load or fail: no read outside the data.
TEST_F(LexSection, RandomAndTruncatedSectionsOnlyFail) {
  const Bytes good =
      LanguageSection(1, {{"cat", kFound}, {"cart", kFound}, {"dog", 2}, {"do", 0x8001}}, {"McCat"});
  // The fixed seed makes a failing round repeatable; adding or removing a draw changes the rounds
  // after it.
  std::mt19937 rng(24);
  for (size_t n = 0; n <= good.size(); ++n) {
    const int r = Read(false, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    // The empty input and each shorter prefix must fail; only the full length may load.
    EXPECT_EQ(r, n == good.size() ? 0 : kErrLanguageFile) << n;
    LexLookupString(0, "cart");
  }
  for (int round = 0; round < 3000; ++round) {
    Bytes b = good;
    for (int k = 0, flips = 1 + round % 4; k < flips; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
    // A changed byte may still leave a loadable section, so the lookups walk it, but their answers
    // are not compared because the change may have altered them.
    if (Read(false, b) == 0)
      for (const char* w : {"cat", "cart", "dog", "do", "x", "@"}) LexLookupString(0, w);
    Bytes noise(rng() % 400);
    for (uint8_t& v : noise) v = static_cast<uint8_t>(rng());
    // The 100 bytes cover the section id and a long header, 4 + 92 = 96, which takes odd rounds
    // past the header checks and into the noise.
    if (round % 2)
      noise.insert(noise.begin(), good.begin(), good.begin() + 100);  // a real header, then noise
    Read(round % 3 == 0, noise);
    LexLookupString(0, "cat");
  }
}

}  // namespace
}  // namespace tvk::lextest

namespace tvk::lextest {
namespace {

// SetUp loads lexicons 48, 1, 12 and 32, and PageSet gives the page a language set. A set built by
// PageSet takes effect at the next selection that is not answered from the cache.
class LexRegions : public langtest::LangTest {
 protected:
  // The page carries a set of the languages with these source flags.
  int PageSet(std::vector<int32_t> languages, uint32_t modeWord) {
    const int combo = LangComboRegister(static_cast<int>(languages.size()), languages.data());
    const LangSetRecord records[] = {{kLangSetCombination, static_cast<uint32_t>(combo)},
                                     {kLangSetSourceFlags, 0x10},
                                     {kLangSetSourceFlags, 0x4}};
    const int set = LangSetCreate(3, records, modeWord);
    const PropRecord page{kRpLanguageSet, set, 0, nullptr};
    EXPECT_EQ(RegionAdd(kRegionPage, 1, &page, nullptr), 0);
    return set;
  }
  void SetUp() override {
    LangTest::SetUp();
    ASSERT_EQ(Read(true, langgen::SectionMShape(Body({{"xiv", kFound}})).bytes()), 0);
    ASSERT_EQ(Read(false, LanguageSection(1, {{"cat", kFound}}, {})), 0);
    ASSERT_EQ(Read(false, LanguageSection(32, {{"kot", kFound}}, {})), 0);
  }
};

// The lookup happens at the call, so the pointers are only good for comparison until the next
// section is read.
std::vector<LexCursor*> Cursors(std::initializer_list<int32_t> ids) {
  std::vector<LexCursor*> cursors;
  for (int32_t id : ids) cursors.push_back(LexCursorFind(id));
  return cursors;
}

TEST_F(LexRegions, ARegionSearchesTheLoadedLexiconsOfItsLanguagesInOrder) {
  PageSet({84, 1}, kLexModeLanguages);
  ASSERT_TRUE(LexSelectForRegion(kRegionPage));
  const LexSet* set = LexSetCurrent();
  ASSERT_NE(set, nullptr);
  // The two source-flag records, 0x10 and 0x4, are merged into one word.
  EXPECT_EQ(set->flags, 0x14u);
  EXPECT_EQ(set->ids, (std::vector<int32_t>{32, 1, 48, 47}));
  EXPECT_EQ(set->cursors, Cursors({32, 1, 48}));  // no lexicon 47 is loaded
  // The set is cached for the region until the lexicons change.
  PageSet({1}, kLexModeShapeOnly);
  ASSERT_TRUE(LexSelectForRegion(kRegionPage));
  // The page now asks for shapes only, yet the same pointer comes back because the cached set is
  // not rebuilt when the region's property changes.
  EXPECT_EQ(LexSetCurrent(), set);
  // Reading a section changes the lexicons and ends the cached set, so the old set pointer is not
  // used from here on.
  ASSERT_EQ(Read(false, LanguageSection(1, {{"cow", kFound}}, {})), 0);
  ASSERT_TRUE(LexSelectForRegion(kRegionPage));
  EXPECT_EQ(LexSetCurrent()->ids, (std::vector<int32_t>{48}));
  EXPECT_EQ(LexSetCurrent()->cursors, Cursors({48}));
}

TEST_F(LexRegions, ARegionWithoutASetSearchesNothing) {
  // No set 999 is created here, so selection itself fails and no current set remains.
  const PropRecord page{kRpLanguageSet, 999, 0, nullptr};
  ASSERT_EQ(RegionAdd(kRegionPage, 1, &page, nullptr), 0);
  EXPECT_FALSE(LexSelectForRegion(kRegionPage));
  EXPECT_EQ(LexSetCurrent(), nullptr);
  // Mode 2 yields no ids: the selection succeeds, but with a set that has nothing to search.
  PageSet({1}, 2);
  ASSERT_TRUE(LexSelectForRegion(kRegionPage));
  EXPECT_TRUE(LexSetCurrent()->cursors.empty());
}

}  // namespace
}  // namespace tvk::lextest
