// The committed language data: data/ is what the generator writes from its
// tables today (byte for byte, and as the manifest records), the files load
// through the engine's own loaders, and the loaded character sets answer
// every class query exactly as the attribute table says.
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "doc/code_pages.h"
#include "lang/lang_services.h"
#include "lang/neural_net.h"
#include "support/shell.h"
#include "tests/lang/lang_fixture.h"
#include "tools/langgen/charset_table.h"
#include "tools/langgen/sha256.h"

namespace tvk::langtest {
namespace {

constexpr const char* kFiles[] = {"latin1.shp",  "english.lng", "german.lng", "french.lng",
                                  "spanish.lng", "italian.lng", "dutch.lng",  "swedish.lng",
                                  "norsk.lng",   "danish.lng",  "port.lng",   "cyrillic.shp",
                                  "russian.lng", "latin2.shp",  "polish.lng", "czech.lng",
                                  "turkish.shp", "turkish.lng", "baltic.shp", "CharSetTable.chr"};

TEST(DataCheck, TheGeneratorRewritesTheCommittedFilesByteForByte) {
  const char* build = std::getenv("TVK_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string out = std::string(build) + "/langgen-check", words = out + "-words";
  ASSERT_EQ(testbench::Shell("rm -rf " + out + " && mkdir -p " + out).status, 0);
  const auto expand = testbench::Shell("bash " + SourcePath("scripts/expand_hunspell.sh") + " " + words +
                                       " ru_RU el_GR cs_CZ tr_TR:stems es_ES");
  ASSERT_EQ(expand.status, 0) << expand.out;
  const auto run =
      testbench::Shell(std::string(build) + "/tools/langgen/tvk-langgen --tables " +
                       SourcePath("tools/langgen/tables") + " --out " + out + " --expanded " + words);
  ASSERT_EQ(run.status, 0) << run.out;
  const Bytes manifestBytes = DataFile("MANIFEST.json");
  const std::string manifest(manifestBytes.begin(), manifestBytes.end());
  for (const char* name : kFiles) {
    const Bytes committed = DataFile(name);
    EXPECT_EQ(ReadFileBytes(out + "/" + name), committed) << name << ": run make data";
    EXPECT_NE(manifest.find(langgen::Sha256Hex(committed)), std::string::npos) << name;
  }
}

class DataLoad : public LangTest {};

TEST_F(DataLoad, TheFilesLoadWithTheirCodePageAndStateBits) {
  EXPECT_EQ(LoadBytes(CharSetTableLoad, DataFile("CharSetTable.chr")), 0);
  EXPECT_EQ(LoadBytes(ShpFileLoad, DataFile("latin1.shp")), 1252);
  EXPECT_EQ(LoadBytes(LngFileLoad, DataFile("english.lng")), 1);
  EXPECT_EQ(StateVarGet(kStateShapeCodePage), 1252);
  EXPECT_TRUE(StateWord() & kStLanguageLoaded);
  EXPECT_TRUE(StateWord() & kStCharSetLoaded);
}

// Every code 0..255 against its row of the table (no row: every query
// answers 0), in the base set (no language set) or a language's set.
void ExpectQueriesMatchTable(const langgen::AttributeTable& table, const langgen::LanguageSet* set,
                             const char* file) {
  for (int code = 0; code < 256; ++code) {
    auto it = table.rows.find(code);
    const bool inSet = it != table.rows.end() && (!set || langgen::LanguageSetHas(it->second, *set));
    const bool forced = code == 1 || code == 2;
    SCOPED_TRACE(testing::Message() << file << " code " << code);
    if (!inSet) {
      EXPECT_EQ(CharClassGet(code, ~0u), 0u);
      EXPECT_EQ(CharPresenceTable()[code], forced ? 1 : 0);
      continue;
    }
    const langgen::AttributeRow& r = it->second;
    EXPECT_EQ(CharPresenceTable()[code], 1);
    EXPECT_EQ(CharClassGet(code, ~0u), set ? langgen::LanguageClassFlags(r, *set) : r.classFlags);
    EXPECT_EQ(CharPosGet(code, 0xFFFF), r.position);
    EXPECT_EQ(CharShapeGet(code, 0xFFFF), r.shape);
    EXPECT_EQ(CharFontClassGet(code), r.fontClass);
    EXPECT_EQ(CharExtraTest(code, 0xFFFF), r.extra != 0);
    EXPECT_EQ(CharWidthGet(code), r.width);
    EXPECT_EQ(CharPartnerGet(code), r.partner);
    EXPECT_EQ(CharEquivGet(code), r.equiv);
    EXPECT_EQ(CharGroupGet(code), r.groupId);
    const std::string one(1, static_cast<char>(code));
    EXPECT_EQ(CharLigatureIdGet(one.c_str()), code == 0 ? 0 : r.ligature);
    // Components in stored order, each through its own flags.
    size_t seen = 0;
    for (const langgen::Part& p : r.parts) {
      char name[8];
      int width = 0, counter = 0;
      int found = 0;
      while (CharPartsNext(code, p.flags, name, &width, &counter) == 1)
        if (p.name == name) found = 1;
      seen += found;
    }
    EXPECT_EQ(seen, r.parts.size());
  }
}

TEST_F(DataLoad, TheBaseSetAnswersAsTheTableSays) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile("latin1.shp")), 1252);
  ExpectQueriesMatchTable(Table(), nullptr, "latin1.shp");
}

TEST_F(DataLoad, TheEnglishSetAnswersAsTheTableSays) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile("latin1.shp")), 1252);
  ASSERT_EQ(LoadBytes(LngFileLoad, DataFile("english.lng")), 1);
  const langgen::LanguageSet english;
  ExpectQueriesMatchTable(Table(), &english, "english.lng");
  // Accented letters are foreign in English, so no native group member.
  EXPECT_EQ(CharsetGroupFlagGet(), 0);
  EXPECT_EQ(CharsetGroupAnyGet(), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(CharFillList()), "etaoinshrdlcumwfgypbvkjxq");
  EXPECT_EQ(LangSpecialChar(0), '.');
  EXPECT_EQ(LangSpecialChar(5), 148);
  EXPECT_EQ(QFieldGet(7), 1);
}

// The line-confidence networks hold the 33 reading features and the 28
// word features from their selector, and answer higher for a reading the
// engine gave 1000 than for the same reading at 0 (an 'r' of a 200-dpi
// page; positions 0 and 3 carry the confidence, 0..512).
TEST_F(DataLoad, TheLineConfidenceNetworksRiseWithTheReadingConfidence) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile("latin1.shp")), 1252);
  constexpr int32_t kReading[61] = {476, 128, 112, 476, 80,  460, 51,  51,  51, 51,  51, 51, 51, 460, 51, 51,
                                    51,  51,  51,  51,  51,  51,  460, 460, 51, 51,  51, 51, 51, 51,  51, 51,
                                    51,  51,  51,  51,  460, 51,  51,  51,  51, 51,  51, 51, 51, 51,  51, 51,
                                    460, 51,  51,  51,  51,  51,  51,  51,  51, 460, 51, 51, 51};
  for (NeuralNet* net : {NetTablesGet().main1, NetTablesGet().main2}) {
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(net->inputCount, 61);
    EXPECT_EQ(net->selector, 33);
    std::vector<int32_t> in(kReading, kReading + 61);
    in.resize(64);
    auto answer = [&](int confidence) {
      in[0] = in[3] = confidence * 512 / 1000;
      EXPECT_EQ(NetForward(in.data(), net, true), 0);
      return 500 + net->output[0];
    };
    EXPECT_GT(answer(1000), answer(0));
  }
}

// The Cyrillic, Greek, Central European and Turkish shape sets with their
// language files: their code pages, the base set and the language's set as the
// table says, the language's letters native and the script's other letters
// foreign (or absent), no present code one the code page leaves undefined,
// the guillemets the language's marks.
TEST_F(DataLoad, TheOtherScriptGroupsAnswerAsTheirTablesSay) {
  const struct {
    const char *shape, *language;
    int codePage, number;
    const langgen::AttributeTable& table;
    uint8_t native, foreign, firstFill;
  } cases[] = {{"cyrillic.shp", "russian", 1251, 13, CyrillicTable(), 0xE6, 0xBF, 0xEE},
               {"greek.shp", "greek", 1253, 36, GreekTable(), 0xF2, 0, 0xE1},
               // r with caron native in Czech, o with double acute foreign.
               {"latin2.shp", "czech", 1250, 33, Latin2Table(), 0xF8, 0xF5, 'n'},
               // l with stroke native in Polish; no letter is foreign, the
               // script's others are absent from its set.
               {"latin2.shp", "polish", 1250, 32, Latin2Table(), 0xB3, 0, 'i'},
               // Dotless i native in Turkish, a with grave foreign.
               {"turkish.shp", "turkish", 1254, 35, TurkishTable(), 0xFD, 0xE0, 'a'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    LangDataUnload(0);
    ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile(c.shape)), c.codePage);
    EXPECT_EQ(StateVarGet(kStateShapeCodePage), c.codePage);
    ExpectQueriesMatchTable(c.table, nullptr, c.shape);
    const std::string file = std::string(c.language) + ".lng";
    ASSERT_EQ(LoadBytes(LngFileLoad, DataFile(file)), c.number);
    langgen::LanguageConfig config;
    langgen::LanguageSet set;
    std::string error;
    ASSERT_TRUE(
        langgen::LanguageConfigRead(SourcePath("tools/langgen/tables/" + std::string(c.language) + ".txt"),
                                    &config, &error) &&
        langgen::LanguageSetOf(c.table, config, &set, &error))
        << error;
    ExpectQueriesMatchTable(c.table, &set, file.c_str());
    EXPECT_EQ(CharClassGet(c.native, 0x20000), 0u) << "a letter of the language is native";
    if (c.foreign) {
      EXPECT_NE(CharClassGet(c.foreign, 0x20000), 0u) << "another letter of the script is foreign";
    }
    for (int code = 0x80; code < 0x100; ++code) {
      if (!CharPresenceTable()[code]) continue;
      EXPECT_NE(CodePageToUnicode(c.codePage, static_cast<uint8_t>(code)), 0xFFFD)
          << "present code " << code << " is undefined in the code page";
    }
    EXPECT_EQ(CharPresenceTable()[0xAB], 1) << "guillemets are the language's quotes";
    EXPECT_EQ(CharFillList()[0], c.firstFill) << "the commonest letter";
  }
}

// The Baltic shape set, which no language file joins: its base set answers
// as its table says, and a language file of another code page is refused.
TEST_F(DataLoad, TheBalticShapeSetAnswersAsItsTableSays) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile("baltic.shp")), 1257);
  EXPECT_EQ(StateVarGet(kStateShapeCodePage), 1257);
  ExpectQueriesMatchTable(BalticTable(), nullptr, "baltic.shp");
  EXPECT_EQ(LoadBytes(LngFileLoad, DataFile("english.lng")), kErrCodePage);
}

// A shape file for one code page refuses a language file of another.
TEST_F(DataLoad, ALanguageFileOfAnotherCodePageIsRefused) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile("cyrillic.shp")), 1251);
  EXPECT_EQ(LoadBytes(LngFileLoad, DataFile("english.lng")), kErrCodePage);
}

TEST(DataTable, PassesItsCrossChecks) {
  for (const langgen::AttributeTable* table :
       {&Table(), &CyrillicTable(), &GreekTable(), &Latin2Table(), &TurkishTable(), &BalticTable()}) {
    for (const std::string& p : langgen::AttributeTableCheck(*table)) ADD_FAILURE() << p;
    // Decisions the tables must keep.
    EXPECT_TRUE(table->rows.at(39).classFlags & 0x2) << "the apostrophe attaches to the word before";
    int special = 0;
    for (const auto& [code, r] : table->rows) special += (r.shape & 0x200) != 0;
    EXPECT_EQ(special, 9);
  }
}

// Against the engine's own code page tables and the C library's case
// mapping: every row's code point is its code page's, and every letter of
// the script beyond Latin-1 with a partner has its other case as the
// partner (final sigma, the marked iota and upsilon and the f with hook
// have none). Turkish pairs I with the dotless i and i with the dotted
// capital.
TEST(DataTable, TheOtherTablesFollowTheirCodePagesAndUnicodeCase) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const struct {
    const langgen::AttributeTable& table;
    int codePage, letters;
    uint16_t first;  // the script's first code point beyond Latin-1
  } cases[] = {{CyrillicTable(), 1251, 2 * (33 + 14), 0x370},
               {GreekTable(), 1253, 2 * (24 + 7 + 2) + 3, 0x370},
               {Latin2Table(), 1250, 2 * 26, 0x100},
               {TurkishTable(), 1254, 12, 0x100},
               {BalticTable(), 1257, 2 * 24, 0x100}};
  for (const auto& c : cases) {
    int letters = 0;
    for (const auto& [code, r] : c.table.rows) {
      if (code < 32 || code > 255) continue;
      SCOPED_TRACE(testing::Message() << c.codePage << " code " << code);
      EXPECT_EQ(r.unicode, CodePageToUnicode(c.codePage, static_cast<uint8_t>(code)));
      if (code < 128 || !(r.classFlags & 0x1800) || r.unicode < c.first) continue;
      ++letters;
      const wint_t u = r.unicode;
      const wint_t other = (r.classFlags & 0x1000) ? std::towupper(u) : std::towlower(u);
      if (r.partner == 0) {
        EXPECT_TRUE(u == 0x3C2 || u == 0x390 || u == 0x3B0 || u == 0x192) << "a letter without a partner";
        continue;
      }
      ASSERT_TRUE(c.table.rows.count(r.partner));
      EXPECT_EQ(static_cast<wint_t>(c.table.rows.at(r.partner).unicode), other);
    }
    EXPECT_EQ(letters, c.letters) << c.codePage;
  }
  EXPECT_EQ(TurkishTable().rows.at('I').partner, 0xFD);
  EXPECT_EQ(TurkishTable().rows.at('i').partner, 0xDD);
}

// Component names are UTF-8 in the table's source and code-page bytes
// once read: short i names i in 1251, and a letter naming itself (a
// slashed O once named its base letter "Ø") fails the check.
TEST(DataTable, ComponentNamesAreCodePageBytesAndNeverTheLetterItself) {
  ASSERT_EQ(CyrillicTable().rows.at(0xE9).parts.size(), 1u);
  EXPECT_EQ(CyrillicTable().rows.at(0xE9).parts[0].name, "\xE8");
  langgen::AttributeTable t = Table();
  langgen::AttributeRow& slashed = t.rows.at(216);
  ASSERT_EQ(slashed.parts.size(), 1u);
  EXPECT_EQ(slashed.parts[0].name, "O");
  slashed.parts[0].name = "\xD8";
  const std::vector<std::string> problems = langgen::AttributeTableCheck(t);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("code 216"), std::string::npos);
}

// "CharSetTable.chr" through the engine's loader: every record of the
// generator's table gives its two lists back, each code a letter of its
// code page (the C library's class of the engine's code point); a row
// without a record gives two empty lists.
TEST_F(DataLoad, TheCharacterSetTableGivesEveryLanguageItsLetters) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::vector<langgen::CharSetRecord> records;
  std::string error;
  ASSERT_TRUE(langgen::CharSetRecordsRead(SourcePath("tools/langgen/tables/charsets.csv"), &records, &error))
      << error;
  ASSERT_EQ(LoadBytes(CharSetTableLoad, DataFile("CharSetTable.chr")), 0);
  EXPECT_TRUE(StateWord() & kStCharSetLoaded);
  std::vector<bool> recorded(kCharSetTableRows);
  for (const langgen::CharSetRecord& r : records) {
    SCOPED_TRACE(r.name);
    recorded[r.language] = true;
    uint8_t list1[257], list2[257];
    CharSetTableStrings(r.language, list1, list2);
    EXPECT_EQ(reinterpret_cast<const char*>(list1), r.list1);
    EXPECT_EQ(reinterpret_cast<const char*>(list2), r.list2);
    for (const std::string* list : {&r.list1, &r.list2})
      for (char c : *list)
        EXPECT_TRUE(std::iswalpha(CodePageToUnicode(r.codePage, static_cast<uint8_t>(c)))) << (c & 0xFF);
  }
  // The languages of the language table without a language file.
  for (int n : {9,  34, 37, 38, 39, 40, 49, 50, 51, 52, 53, 54, 55, 56, 57, 59, 60, 61, 63,
                64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 76, 77, 78, 79, 81, 82, 83})
    EXPECT_TRUE(recorded[n]) << "language " << n;
  uint8_t list1[257], list2[257];
  for (int n = 0; n < kCharSetTableRows; ++n) {
    if (recorded[n]) continue;
    CharSetTableStrings(n, list1, list2);
    EXPECT_EQ(list1[0] + list2[0], 0) << "row " << n;
  }
}

}  // namespace
}  // namespace tvk::langtest
