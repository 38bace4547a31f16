// The skew shear of the page's horizontal positions: one unit of x per d
// units of y, rounded, never below 0; tables, rules and picture areas moved
// by the page's skew denominator, once only.
#include <gtest/gtest.h>

#include "doc/doc_model.h"
#include "doc/page_corrections.h"

namespace {

// Checks ShearX against worked values, then runs PageDeskewShear on a page built from local
// objects and expects the same arithmetic there. The values fit x + (y + d/2) / d with integer
// division. For d = -254 and y = 2540 that is 2413 / -254 = -9, so 100 becomes 91, while d = 254
// gives +10.
TEST(DeskewShear, ShearXMovesOneUnitPerDUnitsOfY) {
  struct Case {
    const char* why;
    int d, x, y, want;
  } cases[] = {
      {"254 units of slope at y 2540 move 10", 254, 100, 2540, 110},
      {"a negative slope moves left (the quotient truncates towards 0)", -254, 100, 2540, 91},
      {"half a unit rounds up", 254, 0, 127, 1},
      {"just below half a unit stays", 254, 0, 126, 0},
      {"the largest slope that still shears", 3809, 0, 3809 * 3, 3},
      {"3810 is no shear", 3810, 100, 2540, 100},
      {"0 is no shear", 0, 100, 2540, 100},
      {"a sheared x below 0 becomes 0", -254, 5, 2540, 0},
      {"an unsheared x below 0 becomes 0", 3810, -7, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tvk::ShearX(c.d, c.x, c.y), c.want) << c.why;
}

TEST(DeskewShear, TablesRulesAndAreasAreShearedOnce) {
  for (const int16_t slope : {254, -254, 3810}) {
    SCOPED_TRACE(slope);
    const int shift = slope == 3810 ? 0 : slope > 0 ? 10 : -9;
    int32_t columns[3] = {200, 300, 400};
    int32_t rows[2] = {2000, 3080};
    tvk::DocTable table{};
    table.box[tvk::kTableLeft] = 200, table.box[tvk::kTableRight] = 400;
    table.box[tvk::kTableTop] = 2000, table.box[tvk::kTableBottom] = 3080;
    table.columns = columns, table.rows = rows, table.columnCount = 2, table.rowCount = 1;
    tvk::DocRule rule{};
    rule.xCentre = 500, rule.yCentre = 2540;
    tvk::DocArea area{};
    area.left = area.workLeft = 600, area.right = area.workRight = 900, area.top = 2000, area.bottom = 3080;
    tvk::DocPage page{};
    page.tableHead = &table, page.ruleHead = &rule, page.areaHead = &area;
    page.slope = static_cast<uint16_t>(slope);
    for (int run = 0; run < 2; ++run) {
      tvk::PageDeskewShear(page);
      EXPECT_EQ(table.box[tvk::kTableLeft], 200 + shift) << "the table's left at its middle row 2540";
      EXPECT_EQ(table.box[tvk::kTableRight], 400 + shift);
      EXPECT_EQ(table.box[tvk::kTableTop], 2000) << "the table's top and bottom keep their values";
      EXPECT_EQ(table.box[tvk::kTableBottom], 3080);
      EXPECT_EQ(columns[1], 300 + shift);
      EXPECT_EQ(rows[1], 3080) << "row boundaries keep their values";
      EXPECT_EQ(rule.xCentre, 500 + shift);
      EXPECT_EQ(area.left, 600 + shift);
      EXPECT_EQ(area.workRight, 900 + shift);
    }
  }
}

}  // namespace
