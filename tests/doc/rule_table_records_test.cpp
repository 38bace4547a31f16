// The producer's ruling-line, zone-layout and table records: from the
// page's rule boxes and the layout records and table descriptors on the
// regions, through the receiver into the document and the format-1 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/regions.h"
#include "doc/doc_model.h"
#include "doc/plyx_producer.h"
#include "layout/layout_records.h"
#include "pageprep/rule_boxes.h"
#include "tests/doc/doc_fixture.h"

namespace doctest {
namespace {

class RuleTableRecords : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // The regions free their layout records and table descriptors, as the
    // zone access over regions sets them up to.
    ASSERT_EQ(tvk::RegionPropSetDestructor(tvk::kRpLayoutRecord, tvk::LayoutRecordFree), 0);
    ASSERT_EQ(tvk::RegionPropSetDestructor(tvk::kRpTable, tvk::TableRelease), 0);
  }
  void TearDown() override {
    tvk::RuleBoxesFree();
    DocTest::TearDown();
  }
  // A zone whose contents are recognised.
  int AddTextZone(ZoneRect r, int order) {
    const int slot = AddZone(r, order);
    EXPECT_EQ(tvk::RegionPropSet(slot, tvk::kRpType, 17), slot);
    return slot;
  }
  std::vector<tvk::DocRule> Rules() {
    std::vector<tvk::DocRule> out;
    for (const tvk::DocRule* r = tvk::DocCurrentPage().ruleHead; r; r = r->next) out.push_back(*r);
    return out;
  }
  FakeWordSource empty{{}};
};

// The page is 2540 x 3300 pixels: rules must be longer than 25 columns or
// 33 rows to count.
TEST_F(RuleTableRecords, RulesLongerThanAHundredthOfThePageAreSentWithTheirZoneFlag) {
  AddTextZone({100, 100, 1100, 600}, 0);
  ASSERT_EQ(tvk::RuleBoxesAllocH(4), 0);
  ASSERT_EQ(tvk::RuleBoxesAllocV(2), 0);
  ASSERT_EQ(tvk::RuleBoxAddH(200, 225, 300, 3), 0);    // 25 long: not sent
  ASSERT_EQ(tvk::RuleBoxAddH(200, 226, 310, 3), 0);    // 26: sent, in the zone
  ASSERT_EQ(tvk::RuleBoxAddH(1500, 2000, 900, 4), 0);  // outside every zone
  ASSERT_EQ(tvk::RuleBoxAddH(300, 900, 500, 2), 0);    // crossed: not sent
  tvk::RuleBoxFirstH()->link->link->link->flags |= tvk::kRuleBoxCrossed;
  ASSERT_EQ(tvk::RuleBoxAddV(50, 83, 400, 2), 0);    // 33 rows: not sent
  ASSERT_EQ(tvk::RuleBoxAddV(90, 700, 1100, 2), 0);  // the zone's right edge
  const std::string text = Road(empty);
  const std::vector<tvk::DocRule> rules = Rules();
  ASSERT_EQ(rules.size(), 3u) << text;
  struct Expected {
    int x, y, length, horizontal, inZone;
  };
  const Expected expected[] = {{213, 310, 26, 1, 1}, {1750, 900, 500, 1, 0}, {1100, 395, 610, 0, 1}};
  for (size_t i = 0; i < rules.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(rules[i].xCentre, e.x) << i;
    EXPECT_EQ(rules[i].yCentre, e.y) << i;
    EXPECT_EQ(rules[i].length, e.length) << i;
    EXPECT_EQ(rules[i].horizontal, e.horizontal) << i;
    EXPECT_EQ(rules[i].flagA, e.inZone) << i;
    EXPECT_EQ(rules[i].id, static_cast<int>(i)) << i;
    EXPECT_EQ(rules[i].style, 1) << i;
    EXPECT_EQ(rules[i].detected, 1) << i;
  }
  EXPECT_NE(text.find("[r;213;310;H;26;s;3;0;0;I;1]"), std::string::npos) << text;
  EXPECT_NE(text.find("[r;1100;395;V;610;s;2;0;2;I;1]"), std::string::npos) << text;
}

TEST_F(RuleTableRecords, ARuleBesideAZoneOrInAZoneNotReadIsOutsideUserZones) {
  AddTextZone({100, 100, 1100, 600}, 0);
  AddZone({1500, 100, 2400, 600}, 1);  // a zone whose contents are not read
  ASSERT_EQ(tvk::RuleBoxesAllocH(2), 0);
  ASSERT_EQ(tvk::RuleBoxAddH(1600, 2300, 300, 3), 0);
  ASSERT_EQ(tvk::RuleBoxAddH(1101, 1400, 300, 3), 0);  // just right of the zone
  tvk::RuleBox* first = tvk::RuleBoxFirstH();
  EXPECT_EQ(tvk::RuleInUserZone(*first, 'H'), 0);
  EXPECT_EQ(tvk::RuleInUserZone(*first->link, 'H'), 0);
  // A vertical rule whose middle row is the zone's bottom row is in it;
  // one whose middle lies a row below is not.
  ASSERT_EQ(tvk::RuleBoxesAllocV(2), 0);
  ASSERT_EQ(tvk::RuleBoxAddV(500, 700, 500, 3), 0);
  ASSERT_EQ(tvk::RuleBoxAddV(502, 700, 500, 3), 0);
  EXPECT_EQ(tvk::RuleInUserZone(*tvk::RuleBoxFirstV(), 'V'), 1);
  EXPECT_EQ(tvk::RuleInUserZone(*tvk::RuleBoxFirstV()->link, 'V'), 0);
}

TEST_F(RuleTableRecords, ALayoutRecordAndATableDescriptorReachTheDocumentZoneAndTable) {
  const int zone = AddTextZone({100, 200, 1300, 800}, 0);
  tvk::LayoutRecord* layout = tvk::LayoutRecordNew();
  ASSERT_NE(layout, nullptr);
  layout->tableId = zone;
  layout->layoutKind = 4;
  layout->columnCount = 2;
  layout->columns = {100, 690, 710, 1300};
  layout->columnIndex = 1;
  layout->flags = 0x10;
  ASSERT_EQ(tvk::RegionPropSetPtr(zone, tvk::kRpLayoutRecord, layout), 0);
  tvk::TableDescriptor* table = tvk::TableRecordNew(zone);
  ASSERT_NE(table, nullptr);
  table->columnCount = 2;
  table->rowCount = 3;
  table->columnBounds = {100, 690, 700, 1300};
  table->rowBounds = {200, 399, 400, 599, 600, 800};
  table->useCount = 1;
  ASSERT_EQ(tvk::RegionPropSetPtr(zone, tvk::kRpTable, table), 0);
  const std::string text = Road(empty);
  const tvk::DocZone* z = tvk::ZoneFindById(zone);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->tableId, zone);
  EXPECT_EQ(z->layoutKind, 4);
  EXPECT_EQ(z->columnIndex, 1);
  ASSERT_EQ(z->pairCount, 2);
  EXPECT_EQ(std::vector<int32_t>(z->pairs, z->pairs + 4), (std::vector<int32_t>{100, 690, 710, 1300}));
  const tvk::DocTable* t = tvk::DocTableFindById(zone);
  ASSERT_NE(t, nullptr) << text;
  ASSERT_EQ(t->columnCount, 2);
  ASSERT_EQ(t->rowCount, 3);
  EXPECT_EQ(std::vector<int32_t>(t->columns, t->columns + 3), (std::vector<int32_t>{100, 700, 1300}));
  EXPECT_EQ(std::vector<int32_t>(t->rows, t->rows + 4), (std::vector<int32_t>{200, 400, 600, 800}));
}

TEST_F(RuleTableRecords, ADescriptorShortOfItsCountsSendsNoTable) {
  const int zone = AddTextZone({100, 200, 1300, 800}, 0);
  tvk::TableDescriptor* table = tvk::TableRecordNew(zone);
  ASSERT_NE(table, nullptr);
  table->columnCount = 3;
  table->rowCount = 1;
  table->columnBounds = {100, 690};
  table->rowBounds = {200, 800};
  table->useCount = 1;
  ASSERT_EQ(tvk::RegionPropSetPtr(zone, tvk::kRpTable, table), 0);
  Road(empty);
  EXPECT_EQ(tvk::DocTableFindById(zone), nullptr);
}

}  // namespace
}  // namespace doctest
