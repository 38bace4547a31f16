// Header and footer zones in the side margins on rendered letter pages run
// through the page pipeline with zoning: labels printed against the page's
// left or right edge beside a column of text become a header or footer
// zone telling their side, the column stays a text zone, and with the
// setting off nothing changes. The sorting and row coverage are checked
// on small cases.
#include "pageprep/header_footer_zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "tests/pageprep/letter_page.h"
#include "tests/pageprep/padded_page.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int kDpi = 300;
constexpr int32_t kGap = 6;  // pixels between a label's ink and the page's edge

std::vector<std::string> Prose() {
  return std::vector<std::string>(
      14,
      "The survey boat leaves the quay each morning with two divers, a winch and a crate of sample jars, "
      "and comes back before the wind turns in the afternoon.");
}

enum Side { kLeft = 1, kRight = 2, kBoth = 3, kAcross = 4, kSpaced = 8 };

// A one-column letter page with a stack of eight labels (file numbers)
// printed kGap pixels from the edge of the side (or sides), or a line of
// words from edge to edge.
struct MarginPage : testbench::PaddedPage {
  explicit MarginPage(int side) : PaddedPage(kDpi * 17 / 2, kDpi * 11) {
    tvkpagegen::Bitmap page = testbench::ComposeLetterPage(kDpi, 1, {}, Prose()).page;
    std::vector<std::string> labels;
    for (int i = 0; i < 8; ++i) labels.push_back("F-" + std::to_string(4120 + i));
    const tvkpagegen::Bitmap strip = testbench::RenderStrip(kDpi, 12, labels, 1, 5);
    int32_t first = 0, last = 0;
    testbench::InkColumns(strip, &first, &last);
    if (side & kLeft) testbench::PasteInk(page, strip, kGap - first, 3 * kDpi / 2);
    if (side & kSpaced) {
      // One label every few lines beside the column's left edge: zoning
      // joins each to the line it stands level with.
      const tvkpagegen::Bitmap one = testbench::RenderStrip(kDpi, 12, {"F-4120"}, 1, 0.3);
      testbench::InkColumns(one, &first, &last);
      for (int32_t i = 0; i < 6; ++i)
        testbench::PasteInk(page, one, kGap - first, 3 * kDpi / 2 + i * kDpi / 2);
    }
    if (side & kRight) testbench::PasteInk(page, strip, width - 1 - kGap - last, 3 * kDpi / 2);
    if (side & kAcross) {
      // A line of words from edge to edge above the column, a third of an
      // inch of paper above it: a fax line.
      const tvkpagegen::Bitmap word = testbench::RenderStrip(kDpi, 12, {"HARBOUR"}, 1, 0.5);
      testbench::InkColumns(word, &first, &last);
      const int32_t wide = last - first + 1, space = kDpi / 10;
      const int32_t n = (width - 2 * kGap + space) / (wide + space);
      const int32_t pitch = n > 1 ? (width - 2 * kGap - wide) / (n - 1) : 0;
      for (int32_t i = 0; i < n; ++i) testbench::PasteInk(page, word, kGap + i * pitch - first, kDpi / 3);
    }
    for (int32_t y = 0; y < rows; ++y)
      std::copy_n(page.bits.begin() + static_cast<std::ptrdiff_t>(y) * page.BytesPerRow(), page.BytesPerRow(),
                  Row(y));
  }
};

struct Found {
  int headerFooter = 0, sides = 0, text = 0;  // sides: the header or footer zones' sides ORed
};

// The page through the pipeline with zoning, the margin test on or off.
Found Prepare(MarginPage& page, int32_t on) {
  SettingSet(kSettingMarginZones, on);
  PrepPageImage image = page.FramedImage(kDpi);
  PagePrepPageStart(image);
  EXPECT_EQ(ZoneMapCreate(), 0);
  EXPECT_EQ(ImageSetupRun(image, kPrepZoning), 0);
  Found f;
  for (int h = RegionIterReset(kRegionAll) >= 0 ? RegionIterNext(kRegionAll) : -1; h > 0;
       h = RegionIterNext(kRegionAll)) {
    const int32_t kind = RegionPropGet(h, kRpKind);
    if (kind == kRegionKindHeaderFooter) ++f.headerFooter, f.sides |= RegionPropGet(h, kRpHeaderFooter);
    if (kind == kRegionKindUserZone) ++f.text;
  }
  SettingSet(kSettingMarginZones, 0);
  return f;
}

using HeaderFooterZones = testbench::StartedEngineTest;

TEST_F(HeaderFooterZones, LabelsAtASideEdgeBecomeAZoneOfThatSide) {
  const struct {
    int side, zones, sides;
  } cases[] = {{kLeft, 1, kLeft}, {kRight, 1, kRight}, {kBoth, 2, kBoth}, {kAcross, 1, kBoth}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    MarginPage page(c.side);
    const Found f = Prepare(page, 1);
    EXPECT_EQ(f.headerFooter, c.zones);
    EXPECT_EQ(f.sides, c.sides) << "the zones' sides";
    EXPECT_GE(f.text, 1) << "the column stays a text zone";
    RegionDeleteKind(kRegionKindUserZone);
    RegionDeleteKind(kRegionKindHeaderFooter);
  }
}

// A column whose zone took in labels at the page's edge is still read: its
// band is covered in a few of its many lines.
TEST_F(HeaderFooterZones, AColumnWithAFewLabelsAtTheEdgeStaysText) {
  MarginPage page(kSpaced);
  const Found f = Prepare(page, 1);
  EXPECT_EQ(f.headerFooter, 0);
  EXPECT_GE(f.text, 1);
}

TEST_F(HeaderFooterZones, SettingOffOrNothingAtTheEdgeChangesNoZone) {
  MarginPage labelled(kRight);
  const Found off = Prepare(labelled, 0);
  EXPECT_EQ(off.headerFooter, 0);
  EXPECT_GE(off.text, 2) << "the labels are a zone of their own";
  RegionDeleteKind(kRegionKindUserZone);
  MarginPage plain(0);
  const Found on = Prepare(plain, 1);
  EXPECT_EQ(on.headerFooter, 0) << "a column an inch from the edges is no margin zone";
  EXPECT_GE(on.text, 1);
}

// On the right side of a 300-dpi letter page: the margin line 2531, the
// inner line 2481; a tilt moves a component's edge by its height above the
// page's centre.
TEST(MarginComponents, SortedByTheLinesTheirEdgeReachesPast) {
  MarginBandParams p{2531, 2481, 600, 2, 2, 12, 12, 1275, 1650, 1, 1.0, 0.0};
  const struct {
    const char* why;
    MarginBox box;
    double sine;
    bool margin, inner, large;
  } cases[] = {
      {"a letter against the edge", {2511, 900, 30, 30}, 0, true, true, true},
      {"a letter inside the margin line", {2471, 900, 30, 30}, 0, false, true, true},
      {"a speck against the edge is not large", {2535, 900, 5, 5}, 0, true, false, false},
      {"too narrow", {2540, 900, 1, 30}, 0, false, false, false},
      {"too tall", {2511, 900, 30, 700}, 0, false, false, false},
      {"a letter in the column", {1400, 900, 30, 30}, 0, false, false, true},
      {"tilted past the margin line", {2496, 650, 30, 30}, 0.01, true, true, true},
      {"a tilt never pulls an edge back inside", {2506, 2650, 30, 30}, 0.01, true, true, true},
  };
  for (const auto& c : cases) {
    p.sinTerm = c.sine;
    MarginLists lists;
    MarginComponentSort(c.box, lists, p);
    EXPECT_EQ(lists.margin.size(), c.margin ? 1u : 0u) << c.why;
    EXPECT_EQ(lists.inner.size(), c.inner ? 1u : 0u) << c.why;
    EXPECT_EQ(lists.large.size(), c.large ? 1u : 0u) << c.why;
  }
  p.side = 0, p.marginLine = 18, p.innerLine = 68, p.sinTerm = 0;
  MarginLists left;
  MarginComponentSort({10, 900, 30, 30}, left, p);
  EXPECT_EQ(left.margin.size() + left.inner.size(), 2u) << "the left edge on the left side";
}

TEST(MarginComponents, BoxesInRowsCoveredByOthers) {
  const std::vector<MarginBox> covering = {{0, 100, 5, 20}, {0, 300, 5, 1}};
  const std::vector<MarginBox> tested = {
      {0, 110, 9, 5},   // inside the covered rows
      {0, 119, 9, 2},   // its first row is the last covered one
      {0, 120, 9, 10},  // just below
      {0, 300, 9, 1},   // one row tall: no row of its own to test
      {0, 90, 9, 12},   // reaches down into them
  };
  const std::vector<MarginBox> in = BoxesInCoveredRows(covering, tested, 0, 400);
  std::vector<int32_t> tops;
  for (const MarginBox& b : in) tops.push_back(b.y);
  EXPECT_EQ(tops, (std::vector<int32_t>{110, 119, 90}));
  EXPECT_TRUE(BoxesInCoveredRows(covering, tested, 200, 250).empty()) << "rows outside the band";
  std::vector<uint8_t> flags(50);
  RowCoverageFill(covering, flags, 95);
  EXPECT_EQ(CoveredRowCount(flags), 20);
}

}  // namespace
}  // namespace tvk
