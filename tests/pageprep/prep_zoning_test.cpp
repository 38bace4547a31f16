// The pipeline's zoning, with the rule and picture masks taking part, on
// rendered two-column pages with a ruled table under a headline: every
// zone lies inside one of the page's parts (none across the gutter or
// joining the table to a column), and the table's rows are zoned whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/regions.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "tests/pageprep/letter_page.h"
#include "tests/pageprep/padded_page.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using PrepZoning = testbench::StartedEngineTest;

bool Overlap(const RectI16& z, const tvkpagegen::PartZone& p) {
  return z.left <= p.right && p.left <= z.right && z.top <= p.bottom && p.top <= z.bottom;
}

TEST_F(PrepZoning, ARuledTableAndTwoColumnsAreZonedByTheirParts) {
  for (const int dpi : {300, 200}) {
    SCOPED_TRACE(dpi);
    tvkpagegen::PageParts parts;
    parts.headline = "Sailings This Week";
    parts.tableRows = 4, parts.tableColumns = 3, parts.tableRules = true;
    const std::string prose =
        "The harbour office opens at seven in the morning, but the ferry to the island leaves at half past "
        "six.";
    const testbench::LetterPage c =
        testbench::ComposeLetterPage(dpi, 2, parts, std::vector<std::string>(40, prose));
    ASSERT_EQ(c.parts.size(), 4u) << "headline, table and two columns";
    testbench::PaddedPage page(c.page.width, c.page.rows);
    for (int32_t y = 0; y < page.rows; ++y)
      std::copy_n(c.page.bits.begin() + static_cast<std::ptrdiff_t>(y) * c.page.BytesPerRow(),
                  c.page.BytesPerRow(), page.Row(y));
    PrepPageImage image = page.FramedImage(dpi);
    PagePrepPageStart(image);
    ASSERT_EQ(ZoneMapCreate(), 0);
    ASSERT_EQ(ImageSetupRun(image, kPrepZoning), 0);
    const tvkpagegen::PartZone& table = c.parts[1];
    bool tableWhole = false;
    RegionIterReset(kRegionKindUserZone);
    for (int h = RegionIterNext(kRegionKindUserZone); h > 0; h = RegionIterNext(kRegionKindUserZone)) {
      PointList o{};
      ASSERT_EQ(RegionPropsGet(h, 0, nullptr, &o), h);
      EXPECT_EQ(
          std::count_if(c.parts.begin(), c.parts.end(), [&](const auto& p) { return Overlap(o.box, p); }), 1)
          << "a zone across parts: " << o.box.left << "," << o.box.top << " " << o.box.right << ","
          << o.box.bottom;
      tableWhole =
          tableWhole || (Overlap(o.box, table) && 2 * (o.box.right - o.box.left) > table.right - table.left);
    }
    EXPECT_TRUE(tableWhole) << "the table's rows are zoned whole";
    RegionDeleteKind(kRegionKindUserZone);
    RegionDeleteKind(kRegionKindPicture);
  }
}

}  // namespace
}  // namespace tvk
