// The shape and language file container: headers, the section loop and its
// error codes, and the readers' faults (repeated sections, fields that size
// or index memory, counts larger than the file).
#include "lang/charset.h"
#include "lang/lang_data.h"
#include "lang/lexicon_data.h"
#include "tests/lang/lang_fixture.h"

namespace tvk::langtest {
namespace {

// Container files built in memory go through the shape loader and then the language loader, and
// the tests check the returned code and the state left in the engine. A good shape file returns
// its code page and a good language file its language number, while failures are negative. A shape
// file has to be loaded before a language file can succeed, and LangDataUnload has to run before
// another shape file is accepted. The trailing underscore keeps the class name apart from the
// Container() builder that the tests call.
class Container_ : public LangTest {};

// Works on its own copy, so the caller's bytes stay whole. An n above the size would pad with
// zeros instead of cutting.
Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

ByteWriter Words(std::initializer_list<uint32_t> words) {
  ByteWriter w;
  for (uint32_t v : words) w.U32(v);
  return w;
}

// A section 's' holding one record with the given code and component list.
ByteWriter OneRecordS(uint16_t code, uint8_t names, std::vector<uint8_t> partIndex) {
  // The names count and partIndex are deliberately not checked against each other, so a test can
  // write an index that no name backs: names 1 with partIndex {1} points past the only valid
  // index, 0.
  ByteWriter w;
  w.U8(2);
  w.U8(names);
  // Lengths are passed explicitly because the literals hold zero bytes, at which a C string would
  // end.
  for (int i = 0; i < names; ++i) w.Bytes("ab\0\0", 4);
  w.U8(0);
  w.U16(1);
  w.U16(code);
  w.U16(0);
  w.U16(0);
  w.Bytes("\0\0\0\0", 4);
  w.Bytes("name\0\0\0\0\0\0\0\0\0\0\0", 15);
  for (int i = 0; i < 4; ++i) w.U16(0);
  w.U32(0x41000);
  w.U8(static_cast<uint32_t>(partIndex.size()));
  for (uint8_t p : partIndex) w.U8(p);
  // The components are two parallel runs, all the indexes first and then one 16-bit value for
  // each, not index and value pairs.
  for (size_t i = 0; i < partIndex.size(); ++i) w.U16(0x2);
  w.Bytes("\0\0\1", 3);
  return w;
}

TEST_F(Container_, FaultsGiveTheirCodes) {
  struct Case {
    const char* why;
    Bytes shape;  // empty: the generated shape file
    Bytes lang;   // empty: not loaded
    int shapeResult, langResult;
  } cases[] = {
      {"bad shape magic", Container({0, 125, 'V', 0, 1252}, {ShapeS()}), {}, -320, 0},
      {"shape file without section c",
       ShapeFile({ShapeS(), SectionN(), SectionT(), SectionM()}),
       {},
       -320,
       0},
      {"shape file cut inside its sections", Cut(ShapeFile(), 300), {}, -320, 0},
      {"section q is not accepted in a shape file", ShapeFile({SectionQ()}), {}, -320, 0},
      {"a letter outside the shape range", Container(ShapeHeader(), {{'u', Raw({})}}), {}, -320, 0},
      {"a second section n is read whole and dropped",
       ShapeFile({ShapeS(), SectionC(), SectionN(), SectionN(), SectionT(), SectionM()}),
       {},
       1252,
       0},
      {"extra data after the last required section",
       [] {
         // The 100 stray bytes follow section m, which completes the required set, so the expected
         // 1252 shows that reading ends there and does not take 0xEE for a section letter.
         Bytes b = ShapeFile();
         b.insert(b.end(), 100, 0xEE);
         return b;
       }(),
       {},
       1252,
       0},
      {"a section t with entries has no class to hold them yet (not the last required)",
       ShapeFile({ShapeS(), SectionC(), SectionN(), {'t', Words({5, 1})}, SectionM()}),
       {},
       -320,
       0},
      {"bad language magic", {}, Container({0, 125, 'V', 0, 1252, 1}, {}), 1252, -320},
      {"another code page", {}, LangFile(2, 1251), 1252, -1040},
      {"language 47 skips the code-page check", {}, LangFile(47, 1251), 1252, 47},
      {"a language file without section c loads", {}, LangFile(2), 1252, 2},
      {"a language file with section c loads",
       {},
       LangFile(3, 1252, {SectionC(), LangS(), SectionF(), SectionQ(), SectionM()}),
       1252,
       3},
      {"a repeated section s is read whole and dropped",
       {},
       LangFile(4, 1252, {LangS(), LangS(), SectionF(), SectionQ(), SectionM()}),
       1252,
       4},
      {"language number 0 does not read from inside the base set's section", {}, LangFile(0), 1252, 0},
      {"section t is outside a language file's range",
       {},
       LangFile(5, 1252, {LangS(), SectionT()}),
       1252,
       -320},
      {"section f before any set", {}, LangFile(6, 1252, {SectionF(), LangS()}), 1252, -320},
      {"section f of 0 codes", {}, LangFile(6, 1252, {LangS(), {'f', Raw({0})}}), 1252, -320},
      {"section f of 127 codes",
       {},
       LangFile(6, 1252, {LangS(), SectionF(std::string(127, 'e'))}),
       1252,
       -320},
      {"section f of 126 codes",
       {},
       LangFile(6, 1252, {LangS(), SectionF(std::string(126, 'e')), SectionQ(), SectionM()}),
       1252,
       6},
      {"a record code above 276", {}, LangFile(7, 1252, {{'s', OneRecordS(277, 0, {})}}), 1252, -320},
      {"eleven components",
       {},
       LangFile(7, 1252, {{'s', OneRecordS(97, 1, std::vector<uint8_t>(11, 0))}}),
       1252,
       -320},
      {"a component index past the name list",
       {},
       LangFile(7, 1252, {{'s', OneRecordS(97, 1, {1})}}),
       1252,
       -320},
      {"section c asking for more records than it holds",
       {},
       LangFile(8, 1252, {{'c', Words({0, 0xFFFFFFFF})}, LangS()}),
       1252,
       -320},
      {"section q cut short",
       {},
       LangFile(9, 1252, {LangS(), SectionF(), {'q', Raw(Bytes(40, '1'))}}),
       1252,
       -320},
      {"no sections at all", {}, Container(LangHeader(10), {}), 1252, -320},
      {"an empty file", {}, Bytes{}, 1252, -320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Without the unload, each case after the first would get -1090 from the shape loader,
    // whatever its file holds.
    ASSERT_EQ(LangDataUnload(0), 0);
    // An empty shape stands for the generated file, so a language case starts from a loaded code
    // page 1252 set.
    EXPECT_EQ(LoadBytes(ShpFileLoad, c.shape.empty() ? ShapeFile() : c.shape), c.shapeResult);
    // The second condition lets the empty-file case through: its bytes are empty too, but it
    // expects -320, whereas a shape-only case expects 0 and skips the language loader.
    if (!c.lang.empty() || c.langResult != 0) {
      EXPECT_EQ(LoadBytes(LngFileLoad, c.lang), c.langResult);
    }
  }
}

TEST_F(Container_, ASecondShapeFileWaitsForUnload) {
  EXPECT_EQ(LoadBytes(ShpFileLoad, Container({0, 1, 2, 0, 1252}, {})), -320);
  // The flag is set even though the load failed, which is why the good file on the next line is
  // refused until the unload.
  EXPECT_TRUE(StateWord() & kStLanguageLoaded);
  EXPECT_EQ(LoadBytes(ShpFileLoad, ShapeFile()), -1090);
  ASSERT_EQ(LangDataUnload(0), 0);
  EXPECT_FALSE(StateWord() & kStLanguageLoaded);
  EXPECT_EQ(StateVarGet(kStateShapeCodePage), 0);
  EXPECT_EQ(LoadBytes(ShpFileLoad, ShapeFile()), 1252);
  EXPECT_EQ(StateVarGet(kStateShapeCodePage), 1252);
  EXPECT_EQ(LoadBytes(ShpFileLoad, ShapeFile()), -1090);
}

TEST_F(Container_, ARepeatedSectionKeepsTheFirstSetAndReadsOn) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeFile()), 1252);
  // Language 0 names the base set: its section s is consumed and dropped,
  // so the base set keeps 'a' and the file's 'f' still follows.
  ASSERT_EQ(
      LoadBytes(LngFileLoad,
                LangFile(0, 1252, {{'s', OneRecordS(98, 0, {})}, SectionF("zz"), SectionQ(), SectionM()})),
      0);
  // The dropped section held only code 98, so 'a' keeping its full flags, compared under an
  // all-ones mask, shows that the base set was not replaced.
  EXPECT_EQ(CharClassGet('a', ~0u), Table().rows.at('a').classFlags);
  // Getting "zz" also proves that the dropped section was consumed to its exact end; otherwise the
  // next section letter would be read from the wrong place.
  EXPECT_STREQ(reinterpret_cast<const char*>(CharFillList()), "zz");
}

TEST_F(Container_, SectionCRecordsAccumulateUntilUnload) {
  ByteWriter c;
  c.U32(0);
  // Number of records that follow, matching the two passes of the loop.
  c.U32(2);
  c.U16(4);
  for (const char* pair : {"ab", ""}) {
    // Both strings are length-prefixed with no terminator, so "ab" gives a record of 1 + 2 + 1 + 1
    // + 2 = 7 bytes and the empty one 5.
    c.U8(static_cast<uint32_t>(std::string(pair).size()));
    c.Bytes(pair, std::string(pair).size());
    c.U8(1);
    c.Bytes("x", 1);
    c.U16(static_cast<uint16_t>(-2));
  }
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeFile({ShapeS(), {'c', c}, SectionN(), SectionT(), SectionM()})),
            1252);
  EXPECT_EQ(LangCTableSize(), 2);
  ASSERT_EQ(
      LoadBytes(LngFileLoad, LangFile(2, 1252, {{'c', c}, LangS(), SectionF(), SectionQ(), SectionM()})), 2);
  // The same two records arrive again and are appended, not merged with their equals: 2 + 2 = 4.
  EXPECT_EQ(LangCTableSize(), 4);
  ASSERT_EQ(LangDataUnload(0), 0);
  EXPECT_EQ(LangCTableSize(), 0);
}

TEST_F(Container_, AFailedLanguageFileLeavesNothingBehind) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeFile()), 1252);
  ASSERT_EQ(
      LoadBytes(LngFileLoad, LangFile(2, 1252, {SectionC(), LangS(), SectionF(), SectionQ(), SectionM()})),
      2);
  // Snapshots taken after language 2 has loaded, so that a failing file has real state to disturb.
  // The set and lexicon are compared by pointer, so an equal copy would not pass.
  const CharSet* active = CharsetActive();
  const LexiconBody* lastLexicon = LexCursorFind(kLexAtSign)->lexicon;
  const size_t lexicons = LexLoadedList().size();
  const int pairs = LangCTableSize(), names = ComponentNameCount();
  const int32_t quote = QFieldGet(2);
  // Its values differ from the default section q, so a field left over from a failed load would
  // show: field 2 is 171 here and 145 there.
  const Section otherQ{'q', langgen::SectionQ({44, 59, 171, 187, 139, 155, 0, 0})};
  const Section noCodes{'f', Raw({0})};
  // Sections are written in order, so this size is the offset at which section s starts in the
  // first case, and 60 bytes more cuts inside it.
  const size_t beforeS = Container(LangHeader(9), {SectionC()}).size();
  const struct {
    const char* why;
    Bytes file;
  } cases[] = {
      {"cut inside its character set",
       Cut(Container(LangHeader(9), {SectionC(), LangS(), SectionM(), SectionF(), SectionQ()}),
           beforeS + 60)},
      {"its last section failing after pairs, set, fields and lexicons loaded",
       Container(LangHeader(9), {SectionC(), LangS(), otherQ, SectionM(), noCodes})},
  };
  // Nothing is reloaded between the cases, so anything the first one leaked would also fail the
  // second.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(LoadBytes(LngFileLoad, c.file), -320);
    EXPECT_EQ(CharsetFind(9), nullptr) << "no set of the language";
    EXPECT_EQ(CharsetActive(), active) << "the earlier set stays active";
    EXPECT_EQ(LexLoadedList().size(), lexicons);
    EXPECT_EQ(LexCursorFind(kLexAtSign)->lexicon, lastLexicon) << "the lexicon it replaced is back";
    EXPECT_EQ(LangCTableSize(), pairs);
    EXPECT_EQ(ComponentNameCount(), names);
    EXPECT_EQ(QFieldGet(2), quote);
  }
  // Same sections as the second failing case, with a valid section f in place of the one with no
  // codes.
  EXPECT_EQ(
      LoadBytes(LngFileLoad, Container(LangHeader(9), {SectionC(), LangS(), otherQ, SectionM(), SectionF()})),
      9)
      << "the mended file loads afterwards";
  EXPECT_NE(CharsetFind(9), nullptr);
  // A successful load does change this field, so the unchanged value after the failures means it
  // was restored or never written.
  EXPECT_EQ(QFieldGet(2), 171);
}

}  // namespace
}  // namespace tvk::langtest
