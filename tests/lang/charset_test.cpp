// Character sets on small hand-made tables: group positions and flags, the
// special list, components, foreign Latin, derivation from
// "CharSetTable.chr", merging for combinations and filtering.
#include <array>
#include <cstring>

#include "core/regions.h"
#include "lang/charset.h"
#include "tests/lang/lang_fixture.h"

namespace tvk::langtest {
namespace {

using langgen::AttributeRow;
using langgen::AttributeTable;

// The lower-case value holds 0x1000, the upper-case one 0x800 and punctuation neither. The foreign
// bit 0x20000 is in none of them, so a test can OR it in: a foreign lower-case letter is 0x61000.
constexpr uint32_t kLower = 0x41000, kUpper = 0x40800, kPunct = 0x44000;

// The name is the single byte of the code, so 233 becomes a one-byte code-page string, not UTF-8.
AttributeRow Row(int code, uint32_t cls, uint16_t shape = 0, std::vector<langgen::Part> parts = {}) {
  AttributeRow r;
  r.code = code;
  r.name = std::string(1, static_cast<char>(code));
  r.classFlags = cls;
  r.shape = shape;
  r.parts = std::move(parts);
  return r;
}

// a, e, i, o, accented e and i (foreign or native), A, '!' and a group row
// for e and one for i.
AttributeTable Small(uint32_t accentExtra = 0) {
  AttributeTable t;
  for (int c : {'a', 'e', 'i', 'o'}) t.rows[c] = Row(c, kLower);
  t.rows['A'] = Row('A', kUpper);
  // Shape bit 0x200 puts the code on the special list, which holds at most nine codes.
  t.rows['!'] = Row('!', kPunct, 0x200);
  // The part's flags 0x82 include 0x2, so a component walk with mask 0x2 finds it and one with
  // mask 0x1 does not.
  t.rows[233] = Row(233, kLower | accentExtra, 0, {{"e", 0x82}});
  t.rows[237] = Row(237, kLower | accentExtra, 0, {{"i", 0x82}});
  langgen::GroupRow e{}, i{};
  e[0] = 'e';
  e[1] = 233;
  i[0] = 'i';
  i[1] = 237;
  // The letter is listed twice in its row, at 0 and 6; the position reported for it is 6.
  i[6] = 'i';
  t.groups = {e, i};
  for (auto* row : {&t.rows[233], &t.rows['e']}) row->groupId = 'e';
  for (auto* row : {&t.rows[237], &t.rows['i']}) row->groupId = 'i';
  // This has to follow the loop above, which gives 'e' its group id. The group row still starts
  // with 'e', so a lookup of the row succeeds while the letter itself reports position 0.
  t.rows['e'].groupId = 0;  // a base letter outside its own row
  return t;
}

// The code page goes into the header alone, so the same table can be loaded as 1251 without
// changing its rows.
Bytes ShapeOf(const AttributeTable& t, uint32_t codePage = 1252) {
  return Container(ShapeHeader(codePage),
                   {{'s', langgen::SectionS(t, false)}, SectionC(), SectionN(), SectionT(), SectionM()});
}
Bytes LangOf(const AttributeTable& t, uint32_t language, uint32_t codePage = 1252) {
  return Container(LangHeader(language, codePage),
                   {{'s', langgen::SectionS(t, false)}, SectionF(), SectionQ(), SectionM()});
}

class Charset : public LangTest {
 protected:
  // Makes the page carry a set of these languages and selects for it.
  void SelectLanguages(std::vector<int32_t> languages) {
    // A region refers to languages indirectly: the languages form a combination, a set record
    // carries the combination's number, and the page property carries the set made from that
    // record.
    const int combo = LangComboRegister(static_cast<int>(languages.size()), languages.data());
    const PropRecord setRecord{4, combo, 0, nullptr};
    const PropRecord page{kRpLanguageSet, LangSetNew(1, &setRecord), 0, nullptr};
    ASSERT_EQ(RegionAdd(kRegionPage, 1, &page, nullptr), 0);
    // Adding the region is followed by an explicit selection; the tests read the active set right
    // after this helper.
    CharsetSelectForRegion(kRegionPage);
  }
};

TEST_F(Charset, GroupPositionsAndFlags) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small())), 1252);
  EXPECT_EQ(CharGroupIndexGet(233), 1);
  EXPECT_EQ(CharGroupIndexGet('i'), 6) << "'i' sits at position 6 of its own row";
  EXPECT_EQ(CharGroupIndexGet('e'), 0) << "group id 0: no position";
  EXPECT_EQ(CharPositionFlags()[1], 1);
  EXPECT_EQ(CharPositionFlags()[6], 1);
  EXPECT_EQ(CharsetGroupAnyGet(), 1);
  EXPECT_EQ(CharsetGroupFlagGet(), 1);
  ASSERT_NE(CharGroupRow('e'), nullptr);
  EXPECT_EQ(CharGroupRow('e')[1], 233);
  EXPECT_EQ(CharGroupRow('u'), nullptr);
}

// With both accented rows gone, the group rows still name 233 and 237, but those codes are absent.
// The 'i' at position 6 raises its position flag, yet does not count as a group member for the two
// group flags.
TEST_F(Charset, OnlyTheDotlessMemberSetsNoGroupFlags) {
  AttributeTable t = Small();
  t.rows.erase(233);
  t.rows.erase(237);
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(t)), 1252);
  EXPECT_EQ(CharPositionFlags()[6], 1);
  EXPECT_EQ(CharsetGroupAnyGet(), 0);
  EXPECT_EQ(CharsetGroupFlagGet(), 0);
}

// Bit 0x20000 on both accents separates the two flags: one reports a group member of either kind,
// the other needs a native one.
TEST_F(Charset, ForeignAccentsLeaveNoNativeGroupMember) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small(0x20000))), 1252);
  EXPECT_EQ(CharsetGroupAnyGet(), 1);
  EXPECT_EQ(CharsetGroupFlagGet(), 0);
}

// The stray check keeps a mark over a letter only where the language
// writes that letter with a mark above: a native member listing a mark part
// at an above position; a foreign member, a cedilla's position (10) and a
// member without a mark part do not count.
struct MarkAboveCase {
  // ORed into the class flags of both accented letters; 0x20000 makes them foreign, 0 leaves them
  // native.
  uint32_t accentExtra;
  int position;
  uint16_t extra;
  int expected;
};

class MarkAboveForm : public Charset, public ::testing::WithParamInterface<MarkAboveCase> {};

TEST_P(MarkAboveForm, FollowsTheGroupRow) {
  const MarkAboveCase& c = GetParam();
  AttributeTable t = Small(c.accentExtra);
  // The part list of 233 is the same in every case, so it is this field's bit 0x80 that decides
  // whether the member has a mark part.
  t.rows[233].extra = c.extra;
  // The row is cleared first so that 233 stands at the tested position and nowhere else.
  t.groups[0] = {};
  t.groups[0][0] = 'e';
  t.groups[0][c.position] = 233;
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(t)), 1252);
  EXPECT_EQ(CharHasMarkAboveForm('e'), c.expected) << "the base letter";
  EXPECT_EQ(CharHasMarkAboveForm(233), c.expected) << "the accented form itself";
  EXPECT_EQ(CharHasMarkAboveForm('a'), 0) << "a letter without a group row";
}

// The first case is the positive one; each of the others changes one value of it: foreign,
// position 10, or no mark bit.
INSTANTIATE_TEST_SUITE_P(Charset, MarkAboveForm,
                         ::testing::Values(MarkAboveCase{0, 1, 0x80, 1}, MarkAboveCase{0x20000, 1, 0x80, 0},
                                           MarkAboveCase{0, 10, 0x80, 0}, MarkAboveCase{0, 1, 0, 0}));

TEST_F(Charset, ATenthSpecialCodeFailsTheSection) {
  AttributeTable t = Small();
  // Nine codes, 'B' to 'J', join '!' and make ten.
  for (int c = 'B'; c < 'B' + 9; ++c) t.rows[c] = Row(c, kUpper, 0x200);
  EXPECT_EQ(LoadBytes(ShpFileLoad, ShapeOf(t)), -320);
  ASSERT_EQ(LangDataUnload(0), 0);
  // Dropping 'J' leaves eight letters and '!', which is exactly the limit of nine.
  t.rows.erase('J');
  EXPECT_EQ(LoadBytes(ShpFileLoad, ShapeOf(t)), 1252) << "nine are allowed";
}

TEST_F(Charset, ComponentsAndTheSpecialList) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small())), 1252);
  char name[8];
  // The counter holds the place of the walk between calls: a second call with it goes on to the
  // next match or returns 0 at the end. It must be set back to 0 before a walk with another code
  // or mask.
  int width = 0, counter = 0;
  ASSERT_EQ(CharPartsNext(233, 0x2, name, &width, &counter), 1);
  EXPECT_STREQ(name, "e");
  EXPECT_EQ(width, 1);
  EXPECT_EQ(CharPartsNext(233, 0x2, name, &width, &counter), 0);
  counter = 0;
  EXPECT_EQ(CharPartsNext(233, 0x1, name, &width, &counter), 0) << "no component of mask 1";
  counter = 0;
  EXPECT_EQ(CharPartsNext('a', 0x2, name, &width, &counter), 0) << "no components at all";
  counter = 0;
  ASSERT_EQ(CharPartsNext(233, 8, name, &width, &counter), 1) << "mask 8 walks the special list";
  EXPECT_STREQ(name, "!");
  char letter = 0;
  // The result says that a mark part exists, and the base letter comes back through the pointer.
  EXPECT_EQ(CharMarkPartGet(237, &letter), 1);
  EXPECT_EQ(letter, 'i');
}

// Loading the same table as 1251 changes the answer for 'a' alone among these codes: '!' is no
// letter, and 233 lies above the ASCII range.
TEST_F(Charset, ForeignLatinOnACyrillicCodePage) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small(), 1251)), 1251);
  EXPECT_EQ(CharIsForeignLatin('a'), 1) << "a Latin letter below 128 on 1251";
  EXPECT_EQ(CharIsForeignLatin('!'), 0);
  EXPECT_EQ(CharIsForeignLatin(233), 0);
}

TEST_F(Charset, SetsDeriveFromTheCharacterSetTable) {
  // The codes are hexadecimal. For language 50, list 1 holds 61 ('a') and e9 (233), and list 2
  // holds ed (237).
  const std::string chr = "CharSetTable=S=1\"Test\" 0, 50, 0,\n61,\ne9,\n\"\n\"\ned,\n\"";
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStCharSetLoaded));
  ASSERT_EQ(LoadBytes(CharSetTableLoad, Bytes(chr.begin(), chr.end())), 0);
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small())), 1252);
  SelectLanguages({50});
  // The page names language 50 before the sets are built from the table, and the region is
  // selected again afterwards so that the new set becomes the active one.
  CharsetBuildFromTable();
  CharsetSelectForRegion(kRegionPage);
  ASSERT_NE(CharsetActive(), nullptr);
  EXPECT_EQ(CharsetActive()->number, 50);
  EXPECT_EQ(CharPresenceTable()['a'], 1) << "in list 1";
  EXPECT_EQ(CharPresenceTable()['o'], 0) << "a letter in neither list";
  EXPECT_EQ(CharPresenceTable()['!'], 1) << "non-letters stay";
  EXPECT_EQ(CharClassTest(233, 0x20000), 0) << "list 1: native";
  EXPECT_EQ(CharClassTest(237, 0x20000), 1) << "list 2: foreign";
  EXPECT_EQ(CharsetGroupFlagGet(), 1) << "233 is a native group member";
}

TEST_F(Charset, MergedSetsJoinTheLanguagesThatHaveSets) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small())), 1252);
  // The two tables overlap on purpose: 'a' differs in flags and parts, 'o' exists in the third
  // language alone, and 233 is foreign in one and native in the other.
  AttributeTable first, third;
  first.rows['a'] = Row('a', kLower, 0, {{"a", 0x4}});
  first.rows[233] = Row(233, kLower | 0x20000);
  third.rows['a'] = Row('a', kLower | 0x8000, 0, {{"e", 0x8}});
  third.rows['o'] = Row('o', kLower);
  third.rows[233] = Row(233, kLower);
  ASSERT_EQ(LoadBytes(LngFileLoad, LangOf(first, 2)), 2);
  ASSERT_EQ(LoadBytes(LngFileLoad, LangOf(third, 3)), 3);
  // Language 9 has no set loaded and is passed over, so the merge joins 2 and 3.
  SelectLanguages({2, 9, 3});
  const CharSet* merged = CharsetActive();
  ASSERT_NE(merged, nullptr);
  EXPECT_GE(merged->number, 256);
  EXPECT_EQ(CharPresenceTable()['o'], 1) << "taken from the third language";
  EXPECT_EQ(CharClassGet('a', ~0u), kLower | 0x8000u) << "class flags ORed";
  EXPECT_EQ(merged->records['a']->partCount, 2) << "components appended";
  // The foreign bit is the exception to ORing: it survives a merge only if no joined language has
  // the letter as native.
  EXPECT_EQ(CharClassTest(233, 0x20000), 0) << "native in one of them: native";
  // The order of languages matters: with 9 in front the earlier merged set stays active, although
  // language 2 has a set of its own.
  SelectLanguages({9, 2});
  EXPECT_EQ(CharsetActive(), merged) << "first language without a set: no change";
}

TEST_F(Charset, AFilterRestrictsAndRestores) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small())), 1252);
  CharSet* set = CharsetActive();
  // The filter is a list of codes ended by 0. 'z' has no row in the table, which shows that a
  // filter can take codes away but not add them.
  const uint8_t filter[] = {'a', 233, 'z', 0};
  CharsetRestrictToFilter(*set, filter);
  EXPECT_EQ(CharPresenceTable()['a'], 1);
  EXPECT_EQ(CharPresenceTable()['o'], 0);
  EXPECT_EQ(CharPresenceTable()['z'], 0) << "absent codes stay absent";
  EXPECT_EQ(CharPresenceTable()[3], 1) << "codes 1..4 pass every filter";
  // Position flags follow the filter too: 'i' was the member at position 6, so that flag drops and
  // returns with the full set.
  EXPECT_EQ(CharPositionFlags()[6], 0) << "'i' is not in the filter";
  CharsetRestoreFull(*set);
  EXPECT_EQ(CharPresenceTable()['o'], 1);
  EXPECT_EQ(CharPositionFlags()[6], 1);
}

TEST_F(Charset, TheActiveClosureFollowsLinks) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small())), 1252);
  CharSet* set = CharsetActive();
  CharDescTake(*set, 'q')->classFlags = kLower;  // a record, not present
  set->records['a']->link1 = 'q';
  // The link was changed after loading, so the closure has to be rebuilt before 'q' can be reached
  // through 'a'.
  CharsetActiveRebuild(*set);
  // Active and present are separate: the class query answers for an active code, while the shape
  // query and the presence table need a present one.
  EXPECT_EQ(CharClassTest('q', kLower), 1) << "active through link 1";
  EXPECT_EQ(CharShapeTest('q', 0xFFFF), 0) << "but not present";
  EXPECT_EQ(CharPresenceTable()['q'], 0);
}

}  // namespace
}  // namespace tvk::langtest

namespace tvk::langtest {
namespace {

TEST_F(Charset, AWordRegionSelectsItsLanguagesSet) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small())), 1252);
  ASSERT_EQ(LoadBytes(LngFileLoad, LangFile(1)), 1);
  ASSERT_EQ(CharsetActive()->number, 1);
  // Language 0 stands for the base set, so the page asks for the shape file's own characters
  // although language 1 is active after its load.
  const int32_t base = 0;
  const PropRecord setRecord{4, LangComboRegister(1, &base), 0, nullptr};
  const PropRecord page{kRpLanguageSet, LangSetNew(1, &setRecord), 0, nullptr};
  ASSERT_EQ(RegionAdd(kRegionPage, 1, &page, nullptr), 0);
  // The reset forgets the current region, shown as 65535, so the word region below has to select
  // afresh.
  LangCurrentReset();
  EXPECT_EQ(LangCurrentRegion(), 65535);
  LangUseWordRegion(kRegionPage, Box{10, 20, 10, 40});
  EXPECT_EQ(LangCurrentRegion(), kRegionPage);
  EXPECT_EQ(CharsetActive()->number, 0) << "the page's languages: the base set";
}

}  // namespace
}  // namespace tvk::langtest

namespace tvk::langtest {
namespace {

TEST_F(Charset, TheShapeFilePublishesGroupRowsAndLigatures) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile("latin1.shp")), 1252);
  EXPECT_EQ(CharGroupRowCount(), static_cast<int>(Table().groups.size()));
  ASSERT_NE(CharGroupRows(), nullptr);
  EXPECT_EQ(CharGroupRows()[0], Table().groups[0][0]);
  // Codes 6..255 with extra bit 0x20 and their two-letter parts, in code order.
  std::vector<std::array<uint8_t, 4>> expected;
  for (const auto& [code, r] : Table().rows)
    if (code >= 6 && code <= 255 && (r.extra & 0x20))
      for (const langgen::Part& p : r.parts)
        if (p.flags & 0x20)
          expected.push_back({static_cast<uint8_t>(p.name[0]), static_cast<uint8_t>(p.name[1]),
                              static_cast<uint8_t>(code), 0});
  // An empty list would let the loop below pass without comparing anything.
  ASSERT_FALSE(expected.empty());
  const uint8_t* t = CharLigatureTable();
  ASSERT_NE(t, nullptr);
  // Each table entry takes four bytes: two letters, the ligature's code and a zero. The pointer
  // moves with the index, so after the loop it stands on the all-zero entry that ends the table.
  for (size_t i = 0; i < expected.size(); ++i, t += 4)
    EXPECT_EQ((std::array<uint8_t, 4>{t[0], t[1], t[2], t[3]}), expected[i]) << i;
  EXPECT_EQ((std::array<uint8_t, 4>{t[0], t[1], t[2], t[3]}), (std::array<uint8_t, 4>{}));
}

}  // namespace
}  // namespace tvk::langtest

namespace tvk::langtest {
namespace {

TEST_F(Charset, AsciiEnglishBorrowsFromACyrillicBaseSet) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, ShapeOf(Small(), 1251)), 1251);
  // The base record gets its link before the language is loaded, because the language set takes
  // the link over while loading.
  CharsetFind(0)->records['a']->link1 = 'o';
  AttributeTable english;
  english.rows['a'] = Row('a', kLower);
  english.rows['e'] = Row('e', kLower);
  // The language file says 1252 while the shapes are 1251; number 47 is accepted all the same,
  // unlike language 1, which is refused on 1251.
  ASSERT_EQ(LoadBytes(LngFileLoad, LangOf(english, 47)), 47) << "loaded on another code page";
  const CharSet* set = CharsetActive();
  ASSERT_EQ(set->number, 47);
  EXPECT_EQ(set->records['a']->link1, 'o') << "link 1 taken from the base record";
  EXPECT_EQ(set->active['o'], 1);
  // The English table has no row for 'o'. The borrowed link from 'a' makes it active, so it needs
  // a record, but it does not become present.
  ASSERT_NE(set->records['o'], nullptr) << "an active code without a record borrows the base's";
  EXPECT_EQ(set->records['o']->classFlags, CharsetFind(0)->records['o']->classFlags);
  EXPECT_EQ(set->present['o'], 0);
}

}  // namespace
}  // namespace tvk::langtest
