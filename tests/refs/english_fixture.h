// A started engine with the committed English data active on the page.
#pragma once

#include "core/regions.h"
#include "tests/lang/lang_fixture.h"

namespace tvk {

class EnglishActive : public langtest::LangTest {
 protected:
  static constexpr int kEnglish = 1;
  void SetUp() override {
    LangTest::SetUp();
    // The returned code page and language number show that the right data was loaded before
    // anything is built on it.
    ASSERT_EQ(langtest::LoadBytes(ShpFileLoad, langtest::DataFile("latin1.shp")), 1252);
    ASSERT_EQ(langtest::LoadBytes(LngFileLoad, langtest::DataFile("english.lng")), kEnglish);
    // Each result feeds the next call: languages into a combo, the combo into a set, the set into
    // the page's property. The charset is selected last, once the page carries that set.
    const int32_t languages[] = {kEnglish};
    const int combo = LangComboRegister(1, languages);
    const PropRecord setRecord{4, combo, 0, nullptr};
    const PropRecord page{kRpLanguageSet, LangSetNew(1, &setRecord), 0, nullptr};
    ASSERT_EQ(RegionAdd(kRegionPage, 1, &page, nullptr), 0);
    CharsetSelectForRegion(kRegionPage);
    ASSERT_NE(CharActiveTable(), nullptr);
  }
};

}  // namespace tvk
