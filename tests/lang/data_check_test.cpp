// The committed language data: data/ is what the generator writes from its
// tables today (byte for byte, and as the manifest records), the files load
// through the engine's own loaders, and the loaded character sets answer
// every class query exactly as the attribute table says.
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/lang_services.h"
#include "lang/neural_net.h"
#include "support/shell.h"
#include "tests/lang/lang_fixture.h"
#include "tools/langgen/sha256.h"

namespace tvk::langtest {
namespace {

constexpr const char* kFiles[] = {"latin1.shp",  "english.lng", "german.lng", "french.lng",
                                  "spanish.lng", "italian.lng", "dutch.lng",  "swedish.lng",
                                  "norsk.lng",   "danish.lng",  "port.lng",   "CharSetTable.chr"};

TEST(DataCheck, TheGeneratorRewritesTheCommittedFilesByteForByte) {
  const char* build = std::getenv("TVK_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string out = std::string(build) + "/langgen-check";
  ASSERT_EQ(testbench::Shell("rm -rf " + out + " && mkdir -p " + out).status, 0);
  const auto run = testbench::Shell(std::string(build) + "/tools/langgen/tvk-langgen --tables " +
                                    SourcePath("tools/langgen/tables") + " --out " + out);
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

// Every code 0..255 against its row (no row: every query answers 0).
void ExpectQueriesMatchTable(bool english) {
  for (int code = 0; code < 256; ++code) {
    auto it = Table().rows.find(code);
    const bool inSet = it != Table().rows.end() && (!english || it->second.inEnglish);
    const bool forced = code == 1 || code == 2;
    SCOPED_TRACE(testing::Message() << (english ? "english.lng" : "latin1.shp") << " code " << code);
    if (!inSet) {
      EXPECT_EQ(CharClassGet(code, ~0u), 0u);
      EXPECT_EQ(CharPresenceTable()[code], forced ? 1 : 0);
      continue;
    }
    const langgen::AttributeRow& r = it->second;
    EXPECT_EQ(CharPresenceTable()[code], 1);
    EXPECT_EQ(CharClassGet(code, ~0u), english ? langgen::EnglishClassFlags(r) : r.classFlags);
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
  ExpectQueriesMatchTable(false);
}

TEST_F(DataLoad, TheEnglishSetAnswersAsTheTableSays) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile("latin1.shp")), 1252);
  ASSERT_EQ(LoadBytes(LngFileLoad, DataFile("english.lng")), 1);
  ExpectQueriesMatchTable(true);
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

TEST(DataTable, PassesItsCrossChecks) {
  for (const std::string& p : langgen::AttributeTableCheck(Table())) ADD_FAILURE() << p;
  // Decisions the table must keep.
  EXPECT_TRUE(Table().rows.at(39).classFlags & 0x2) << "the apostrophe attaches to the word before";
  int special = 0;
  for (const auto& [code, r] : Table().rows) special += (r.shape & 0x200) != 0;
  EXPECT_EQ(special, 9);
}

// A component name is written as code-page text, so the check refuses one
// that holds UTF-8 bytes (a slashed O once named its base letter "Ø").
TEST(DataTable, RefusesAComponentNameOutsideAscii) {
  langgen::AttributeTable t = Table();
  langgen::AttributeRow& slashed = t.rows.at(216);
  ASSERT_EQ(slashed.parts.size(), 1u);
  EXPECT_EQ(slashed.parts[0].name, "O");
  slashed.parts[0].name = "\xC3\x98";
  const std::vector<std::string> problems = langgen::AttributeTableCheck(t);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("code 216"), std::string::npos);
}

}  // namespace
}  // namespace tvk::langtest
