// Language combinations, language sets and the region lookups built on them.
#include "core/regions.h"
#include "tests/lang/lang_fixture.h"

namespace tvk::langtest {
namespace {

// The empty body only gives the suite its own name; set-up comes from LangTest. The ids checked
// below are absolute, so the tests count on LangTest starting each one with no combinations and
// just the default set.
class LangSets : public LangTest {};

TEST_F(LangSets, CombinationIds) {
  const int32_t seven = 7, pair[] = {1, 2}, triple[] = {13, 1, 2};
  EXPECT_EQ(LangComboRegister(1, &seven), 7);
  EXPECT_EQ(LangComboRegister(1, &seven), 7) << "a single language is its own id";
  // Groups of two or more are numbered from 256 in order of registration, so the two pairs take
  // 256 and 257 and the triple 258. Ids below 256 stay free for single languages.
  EXPECT_EQ(LangComboRegister(2, pair), 256);
  EXPECT_EQ(LangComboRegister(2, pair), 257) << "a group registered again gets a new id";
  EXPECT_EQ(LangComboRegister(3, triple), 258);
  EXPECT_EQ(LangComboRegister(0, nullptr), 0);
  int32_t out[8];
  ASSERT_EQ(LangComboCopy(258, out, 8), 3);
  EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{13, 1, 2}));
  // Languages are listed in the order they first appeared. The triple {13, 1, 2} adds only 13,
  // because the pair had already brought 1 and 2.
  ASSERT_EQ(LangKnownList(out, 8), 5);
  EXPECT_EQ(std::vector<int32_t>(out, out + 5), (std::vector<int32_t>{0, 7, 1, 2, 13}))
      << "language 0 comes from the default set at start";
}

TEST_F(LangSets, SetsListTheirItemsByType) {
  // Each record is a type and a value. Type 4 comes twice, and the later record wins: 300 replaces
  // 256, so five records leave four items.
  const LangSetRecord records[] = {{2, 7}, {1, 3}, {4, 256}, {3, 9}, {4, 300}};
  const int id = LangSetCreate(5, records, 1);
  EXPECT_EQ(id, 2) << "set 1 is the default set";
  LangSetRecord pairs[8];
  uint32_t mode = 99;
  ASSERT_EQ(LangSetItems(id, pairs, 8, &mode), 4);
  EXPECT_EQ(mode, 1u);
  // The listing order of the types is 1, 3, 2, 4, which is neither numeric nor the order given.
  const std::pair<int, uint32_t> expected[] = {{1, 3}, {3, 9}, {2, 7}, {4, 300}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pairs[i].type, expected[i].first) << i;
    EXPECT_EQ(pairs[i].value, expected[i].second) << i;
  }
  // One type out of range refuses the whole list, although the first record is valid.
  const LangSetRecord bad[] = {{1, 1}, {5, 1}};
  EXPECT_EQ(LangSetCreate(2, bad, 1), -101);
  EXPECT_EQ(LangSetCreate(0, nullptr, 1), 3) << "the refused set took no id";
  uint32_t values[4];
  EXPECT_EQ(LangSetValues(id, 5, values, 4), -100);
  EXPECT_EQ(LangSetValues(id, 4, values, 4), 1);
  EXPECT_EQ(values[0], 300u);
}

TEST_F(LangSets, RegionsFindTheirLanguagesAndFilter) {
  const int32_t pair[] = {1, 2};
  const int combo = LangComboRegister(2, pair);
  // A type 4 item holds a combination id, which the region lookup later expands to languages 1 and
  // 2.
  const PropRecord setRecord{4, combo, 0, nullptr};
  const int set = LangSetNew(1, &setRecord);
  ASSERT_GT(set, 1);
  uint8_t filter[258];
  // Without a filter the answer is the region's set id; 0 gives no set.
  const PropRecord none{kRpLanguageSet, 0, 0, nullptr};
  ASSERT_EQ(RegionAdd(kRegionPage, 1, &none, nullptr), 0);
  EXPECT_EQ(RegionCharFilterGet(kRegionPage, filter), 0);
  const PropRecord page{kRpLanguageSet, set, 0, nullptr};
  ASSERT_EQ(RegionAdd(kRegionPage, 1, &page, nullptr), 0);
  int32_t out[4];
  ASSERT_EQ(RegionLanguagesGet(kRegionPage, out, 4), 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(RegionCharFilterGet(kRegionPage, filter), set) << "no filter: the set id";
  EXPECT_EQ(filter[0], 0);
  const PropRecord missing{kRpLanguageSet, 999, 0, nullptr};
  // Adding the property does not check that set 999 exists; the error appears only when the
  // languages are looked up.
  ASSERT_EQ(RegionAdd(kRegionPage, 1, &missing, nullptr), 0);
  EXPECT_EQ(RegionLanguagesGet(kRegionPage, out, 4), -320);
}

}  // namespace
}  // namespace tvk::langtest
