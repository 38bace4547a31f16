// The pipeline's zoning, with the rule and picture masks taking part, on
// rendered two-column pages with a ruled table under a headline: every
// zone lies inside one of the page's parts (none across the gutter or
// joining the table to a column), and the table's rows are zoned whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// The boxes of the zones the image set-up's zoning makes of the page; the
// zones and areas are gone again afterwards.
std::vector<RectI16> Zoned(const tvkpagegen::Bitmap& bitmap, int32_t dpi) {
  testbench::PaddedPage page(bitmap.width, bitmap.rows);
  for (int32_t y = 0; y < page.rows; ++y)
    std::copy_n(bitmap.bits.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.BytesPerRow(),
                bitmap.BytesPerRow(), page.Row(y));
  PrepPageImage image = page.FramedImage(dpi);
  PagePrepPageStart(image);
  std::vector<RectI16> boxes;
  EXPECT_EQ(ZoneMapCreate(), 0);
  EXPECT_EQ(ImageSetupRun(image, kPrepZoning), 0);
  RegionIterReset(kRegionKindUserZone);
  for (int h = RegionIterNext(kRegionKindUserZone); h > 0; h = RegionIterNext(kRegionKindUserZone)) {
    PointList o{};
    EXPECT_EQ(RegionPropsGet(h, 0, nullptr, &o), h);
    boxes.push_back(o.box);
  }
  RegionDeleteKind(kRegionKindUserZone);
  RegionDeleteKind(kRegionKindPicture);
  return boxes;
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
    const tvkpagegen::PartZone& table = c.parts[1];
    bool tableWhole = false;
    for (const RectI16& z : Zoned(c.page, dpi)) {
      EXPECT_EQ(std::count_if(c.parts.begin(), c.parts.end(), [&](const auto& p) { return Overlap(z, p); }),
                1)
          << "a zone across parts: " << z.left << "," << z.top << " " << z.right << "," << z.bottom;
      tableWhole = tableWhole || (Overlap(z, table) && 2 * (z.right - z.left) > table.right - table.left);
    }
    EXPECT_TRUE(tableWhole) << "the table's rows are zoned whole";
  }
}

// Specks a degraded scan leaves in a gutter, beside both columns: each
// column stays a zone of its own (dust that carried both zones into the
// gutter made them meet on the label map, and the page read as one zone
// with its lines joined across the gutter).
TEST_F(PrepZoning, SpecksInTheGutterDoNotJoinTheColumns) {
  constexpr int kDpi = 300;
  std::string prose;
  for (int i = 0; i < 90; ++i)
    prose += "The harbour office opens at seven in the morning, but the ferry leaves at half past six. ";
  testbench::LetterPage c = testbench::ComposeLetterPage(kDpi, 2, {}, {prose}, 9.5,
                                                         "/usr/share/fonts/truetype/gentium/Gentium-R.ttf");
  ASSERT_EQ(c.parts.size(), 2u);
  const tvkpagegen::PartZone &left = c.parts[0], &right = c.parts[1];
  // The white columns between the two columns' ink.
  int32_t inkRight = 0, inkLeft = c.page.width;
  for (int32_t y = left.top; y <= left.bottom; ++y)
    for (int32_t x = left.left; x <= right.right; ++x)
      if (testbench::Ink(c.page, x, y)) {
        if (x < (left.right + right.left) / 2) inkRight = std::max(inkRight, x);
        else inkLeft = std::min(inkLeft, x);
      }
  ASSERT_GT(inkLeft - inkRight, kDpi / 6);
  // Two blobs of 12 by 20 pixels, too big for the speck filter, one close
  // to either column and apart from each other.
  auto blob = [&](int32_t x0, int32_t y0) {
    for (int32_t y = y0; y < y0 + 20; ++y)
      for (int32_t x = x0; x < x0 + 12; ++x)
        c.page.bits[static_cast<size_t>(y) * c.page.BytesPerRow() + static_cast<size_t>(x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
  };
  const int32_t at = (3 * left.top + left.bottom) / 4;  // where both columns hold text
  blob(inkRight + 8, at);
  blob(inkLeft - 20, at);
  bool seen[2] = {false, false};
  for (const RectI16& z : Zoned(c.page, kDpi)) {
    EXPECT_FALSE(Overlap(z, left) && Overlap(z, right))
        << "a zone across the gutter: " << z.left << "," << z.top << " " << z.right << "," << z.bottom;
    seen[0] = seen[0] || Overlap(z, left), seen[1] = seen[1] || Overlap(z, right);
  }
  EXPECT_TRUE(seen[0] && seen[1]) << "both columns are zoned";
}

}  // namespace
}  // namespace tvk
