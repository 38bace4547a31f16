// Automatic zoning against the page generator's own parts: on composed
// pages every zone found lies inside one part (no zone crosses a gutter or
// joins a header to the text), every part is found, and the parts come in
// their reading order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "pageprep/auto_zone.h"
#include "tests/pageprep/letter_page.h"
#include "tools/pagegen/page_compose.h"

namespace tvk {
namespace {

std::vector<std::string> Prose() {
  const std::string p =
      "The harbour office opens at seven in the morning, but the ferry to the island leaves at half past "
      "six, "
      "so most travellers buy their tickets from the machine beside the gate. On windy days the crossing "
      "takes forty minutes instead of twenty-five, and the captain may wait for the tide.";
  return std::vector<std::string>(12, p);
}

using Composed = testbench::LetterPage;

Composed Compose(int dpi, int columns, const tvkpagegen::PageParts& parts, double points = 10) {
  return testbench::ComposeLetterPage(dpi, columns, parts, Prose(), points);
}

std::vector<ZoneBox> Zones(const tvkpagegen::Bitmap& page, int dpi) {
  return AutoZoneBoxes(page.bits.data(), page.width, page.rows, page.BytesPerRow(), dpi, dpi);
}

bool Overlap(const ZoneBox& z, const tvkpagegen::PartZone& p) {
  return z.left <= p.right && p.left <= z.right && z.top <= p.bottom && p.top <= z.bottom;
}

constexpr int kNoPart = -1, kAcrossParts = -2;

// The one part each zone overlaps, in the zones' order: kNoPart for a zone
// that overlaps none (dust), kAcrossParts for one that overlaps more (a zone
// across a gutter, or a header joined to its column).
std::vector<int> PartsOf(const std::vector<ZoneBox>& zones, const std::vector<tvkpagegen::PartZone>& parts) {
  std::vector<int> of;
  for (const ZoneBox& z : zones) {
    int found = -1, count = 0;
    for (size_t i = 0; i < parts.size(); ++i)
      if (Overlap(z, parts[i])) found = static_cast<int>(i), ++count;
    of.push_back(count == 1 ? found : count == 0 ? kNoPart : kAcrossParts);
  }
  return of;
}

TEST(AutoZone, ComposedPagesAreZonedByTheirPartsInReadingOrder) {
  tvkpagegen::PageParts aligned;
  aligned.header = "Notes from the Harbour";
  aligned.pageNumber = 12;
  aligned.footer = "Island Press";
  tvkpagegen::PageParts headline;
  headline.headline = "The Ferry Timetable Changes for the Winter";
  tvkpagegen::PageParts unequal;
  unequal.columnShares = {2, 1};
  unequal.pageNumber = 3;
  tvkpagegen::PageParts footnote;
  footnote.footnote = "1. Figures for the winter months are taken from the harbour master's log.";
  footnote.footer = "Island Press";
  footnote.pageNumber = 17;
  tvkpagegen::PageParts ruled;
  ruled.tableRows = 4, ruled.tableColumns = 3, ruled.tableRules = true;
  ruled.headline = "Sailings This Week";
  tvkpagegen::PageParts unruled = ruled;
  unruled.tableRules = false;
  const struct {
    const char* name;
    int dpi, columns;
    tvkpagegen::PageParts parts;
    double points;
    int table = -1;  // the table's part: its zones are whole rows
  } cases[] = {
      {"two columns, header and footer", 300, 2, aligned, 10},
      {"three columns under a headline", 300, 3, headline, 9},
      {"four columns at 200 dpi", 200, 4, aligned, 9},
      {"unequal columns", 200, 2, unequal, 10},
      // A line or a rule across the gutter is parted from the columns whole.
      {"footnote across the columns", 300, 2, footnote, 10},
      {"footnote across the columns at 200 dpi", 200, 2, footnote, 9},
      {"ruled table across the columns", 300, 2, ruled, 10, 1},
      {"ruled table across the columns at 200 dpi", 200, 2, ruled, 9, 1},
      {"unruled table across the columns", 300, 2, unruled, 9.5, 1},
      {"unruled table across the columns at 200 dpi", 200, 2, unruled, 10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Composed page = Compose(c.dpi, c.columns, c.parts, c.points);
    const std::vector<ZoneBox> zones = Zones(page.page, c.dpi);
    const std::vector<int> of = PartsOf(zones, page.parts);
    // A table's rows are read whole: its zones run across more than half of it.
    for (size_t i = 0; i < zones.size(); ++i)
      if (c.table >= 0 && of[i] == c.table) {
        const tvkpagegen::PartZone& t = page.parts[static_cast<size_t>(c.table)];
        EXPECT_GT((zones[i].right - zones[i].left) * 2, t.right - t.left) << "a table cut into columns";
      }
    // Every zone inside one part, the parts in order and none left out.
    std::vector<int> seen;
    for (int p : of) {
      ASSERT_GE(p, 0) << "a zone lies across parts or outside them";
      if (seen.empty() || seen.back() != p) seen.push_back(p);
    }
    // Zoning reads the page's parts top to bottom and left to right (the
    // layout pass later moves the running header and footer after the body).
    std::vector<int> expected(page.parts.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      const tvkpagegen::PartZone &x = page.parts[static_cast<size_t>(a)],
                                 &y = page.parts[static_cast<size_t>(b)];
      return x.top != y.top ? x.top < y.top : x.left < y.left;
    });
    EXPECT_EQ(seen, expected);
  }
}

// A tabbed list and a table under a paragraph: cells set at tab stops with
// gaps wider than the cells. Each is one zone, so its rows are read whole,
// at both resolutions and with rows at a tight or a wide pitch.
TEST(AutoZone, ATabbedListAndATableAreAZoneEach) {
  const std::vector<std::vector<std::string>> list = {
      {"That", "than", "3140"}, {"And", "and", "9693"}, {"Did", "miles", "5390"}, {"Tower", "and", "9742"}};
  const std::vector<std::vector<std::string>> table = {{"Sweet and", "388.68", "41461"},
                                                       {"Lines looks", "233.23", "30659"},
                                                       {"Need football", "47.24", "98200"},
                                                       {"She community", "996.68", "97033"}};
  for (const int dpi : {300, 200})
    for (const double pitch : {1.2, 1.6}) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi, pitch " + std::to_string(pitch));
      Composed page = testbench::ComposeLetterPage(dpi, 1, {}, std::vector<std::string>(2, Prose()[0]));
      const int32_t row = static_cast<int32_t>(pitch * 11 * dpi / 72);  // 11-point print
      struct Block {
        const std::vector<std::vector<std::string>>& rows;
        double stops[3];  // inches from the margin
        bool right[3];    // set flush right at the stop
        ZoneBox box{};
      } blocks[] = {{list, {0, 2.25, 4.5}, {false, false, false}},
                    {table, {0, 3.75, 5.75}, {false, true, true}}};
      int32_t top = page.page.rows - 1;  // half an inch under the paragraph's last inked row
      while (top > 0 &&
             std::none_of(
                 page.page.bits.begin() + static_cast<std::ptrdiff_t>(top) * page.page.BytesPerRow(),
                 page.page.bits.begin() + static_cast<std::ptrdiff_t>(top + 1) * page.page.BytesPerRow(),
                 [](uint8_t v) { return v != 0; }))
        --top;
      top += dpi / 2;
      for (Block& b : blocks) {
        b.box = {page.page.width, top, -1, top + static_cast<int32_t>(b.rows.size()) * row};
        for (size_t r = 0; r < b.rows.size(); ++r)
          for (int c = 0; c < 3; ++c) {
            const tvkpagegen::Bitmap cell =
                testbench::RenderStrip(dpi, 11, {b.rows[r][static_cast<size_t>(c)]}, 2, 0.4);
            int32_t first = 0, last = 0;
            testbench::InkColumns(cell, &first, &last);
            const int32_t stop = dpi + static_cast<int32_t>(b.stops[c] * dpi);
            const int32_t x = b.right[c] ? stop - last : stop - first;
            testbench::PasteInk(page.page, cell, x, top + static_cast<int32_t>(r) * row);
            b.box.left = std::min(b.box.left, x + first), b.box.right = std::max(b.box.right, x + last);
          }
        top = b.box.bottom + dpi / 2;
      }
      const std::vector<ZoneBox> zones = Zones(page.page, dpi);
      for (const Block& b : blocks) {
        int count = 0;
        for (const ZoneBox& z : zones)
          if (z.top < b.box.bottom && b.box.top < z.bottom) {
            ++count;
            EXPECT_LE(z.left, b.box.left + dpi / 10);
            EXPECT_GE(z.right, b.box.right - dpi / 10) << "the zone holds every column";
          }
        EXPECT_EQ(count, 1) << "one zone for the block";
      }
    }
}

// A page number of one thin digit at the right of the running header (and
// under the columns), in faces whose digit holds little ink: every part of
// the page has a zone.
TEST(AutoZone, AOneDigitPageNumberIsAZone) {
  const struct {
    const char* font;
    double points;
    int number;
  } cases[] = {{"/usr/share/fonts/truetype/inconsolata/Inconsolata.otf", 10, 1},
               {"/usr/share/fonts/truetype/gentium/Gentium-R.ttf", 9.5, 7},
               {"/usr/share/fonts/truetype/gentium/Gentium-R.ttf", 9, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.number));
    tvkpagegen::PageParts parts;
    parts.header = "Harbour Works";
    parts.pageNumber = c.number;
    const Composed page = testbench::ComposeLetterPage(300, 2, parts, Prose(), c.points, c.font);
    const std::vector<int> of = PartsOf(Zones(page.page, 300), page.parts);
    for (size_t p = 0; p < page.parts.size(); ++p)
      EXPECT_NE(std::find(of.begin(), of.end(), static_cast<int>(p)), of.end())
          << "no zone for the part at " << page.parts[p].left << "," << page.parts[p].top;
  }
}

TEST(AutoZone, OneColumnIsOneZoneAndABlankPageHasNone) {
  const Composed page = Compose(300, 1, tvkpagegen::PageParts{});
  EXPECT_EQ(Zones(page.page, 300).size(), 1u);
  std::vector<uint8_t> blank(static_cast<size_t>(320) * 3300, 0);
  EXPECT_TRUE(AutoZoneBoxes(blank.data(), 2550, 3300, 320, 300, 300).empty());
  EXPECT_TRUE(AutoZoneBoxes(nullptr, 2550, 3300, 320, 300, 300).empty());
  EXPECT_TRUE(AutoZoneBoxes(blank.data(), 2550, 3300, 320, 0, 300).empty());
}

// Thousands of specks over a two-column page: no speck closes the gutter or
// joins a column, and what dust becomes a zone of its own stays small.
TEST(AutoZone, SpecksNeitherCloseTheGutterNorBecomeZones) {
  Composed page = Compose(300, 2, tvkpagegen::PageParts{});
  const std::vector<ZoneBox> clean = Zones(page.page, 300);
  ASSERT_EQ(clean.size(), 2u);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(0, page.page.width - 4), y(0, page.page.rows - 4), size(1, 3);
  for (int i = 0; i < 5000; ++i) {
    const int x0 = x(random), y0 = y(random), s = size(random);
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx) {
        const int px = x0 + dx, py = y0 + dy;
        page.page.bits[static_cast<size_t>(py) * page.page.BytesPerRow() + px / 8] |=
            static_cast<uint8_t>(0x80 >> (px % 8));
      }
  }
  const std::vector<ZoneBox> specked = Zones(page.page, 300);
  const std::vector<int> of = PartsOf(specked, page.parts);
  std::vector<int> columns;
  for (size_t i = 0; i < of.size(); ++i) {
    ASSERT_NE(of[i], kAcrossParts);
    if (of[i] >= 0) columns.push_back(of[i]);
    else EXPECT_LT((specked[i].right - specked[i].left) * (specked[i].bottom - specked[i].top), 150 * 150);
  }
  EXPECT_EQ(columns, (std::vector<int>{0, 1}));
}

TEST(AutoZone, AStackOfLinesStopsAtTheZoneLimit) {
  // Lines far apart, each its own block: more blocks than the limit keeps.
  const int width = 2400, rows = 30000, bytes = width / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(bytes) * rows, 0);
  for (int line = 0; line * 25 + 10 < rows; ++line)
    for (int y = line * 25; y < line * 25 + 8; ++y)
      for (int b = 10; b < 200; ++b) bits[static_cast<size_t>(y) * bytes + b] = 0xFF;
  const std::vector<ZoneBox> zones = AutoZoneBoxes(bits.data(), width, rows, bytes, 100, 100);
  EXPECT_GE(zones.size(), 1u);
  EXPECT_LE(zones.size(), static_cast<size_t>(kAutoZoneMax));
}

}  // namespace
}  // namespace tvk
