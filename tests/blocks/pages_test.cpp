// Rendered pages through the block cursor: one block per printed line, top
// to bottom in each column, each baseline within 2 rows of the rendered
// one, and every black pixel of the page (counted from the page bits) in
// exactly one fragment handed to recognition; read with no zone, two
// columns whose lines do not line up never share a block. Many pages in
// one process leave the span pool and the engine's memory where they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "core/memory.h"
#include "tests/blocks/page_fixture.h"

namespace tvk {
namespace {

using blocktest::PageSpec;
using blocktest::RenderedPage;

enum class Zones { kNone, kPageSize, kPerColumn };

struct PageCase {
  const char* why;
  PageSpec spec;
  Zones zones;
};

std::vector<tvkblocks::ZoneBox> ZonesFor(const RenderedPage& r, Zones zones) {
  if (zones == Zones::kPerColumn) return r.columns;
  if (zones == Zones::kPageSize) return {{0, 0, r.page.width - 1, r.page.rows - 1}};
  return {};
}

int64_t BlackPixels(const tvkblocks::Page& page) {
  int64_t n = 0;
  for (uint8_t b : page.bits) n += __builtin_popcount(b);
  return n;
}

bool Black(const tvkblocks::Page& page, int32_t x, int32_t y) {
  return (page.bits[static_cast<size_t>(y) * ((page.width + 7) / 8) + x / 8] >> (7 - (x & 7))) & 1;
}

struct Piece {
  int32_t left, top, right, bottom;
};

// The box of the 4-connected piece of black pixels holding (x, y), by a
// breadth-first walk over the page bits.
Piece PieceAt(const tvkblocks::Page& page, int32_t x, int32_t y) {
  Piece p{x, y, x, y};
  std::vector<std::pair<int32_t, int32_t>> todo{{x, y}};
  std::set<std::pair<int32_t, int32_t>> seen{{x, y}};
  while (!todo.empty()) {
    const auto [cx, cy] = todo.back();
    todo.pop_back();
    p.left = std::min(p.left, cx), p.right = std::max(p.right, cx);
    p.top = std::min(p.top, cy), p.bottom = std::max(p.bottom, cy);
    const std::pair<int32_t, int32_t> next[4] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
    for (const auto& [nx, ny] : next)
      if (nx >= 0 && ny >= 0 && nx < page.width && ny < page.rows && Black(page, nx, ny) &&
          seen.insert({nx, ny}).second)
        todo.push_back({nx, ny});
    if (seen.size() > 64) break;  // larger than any dust
  }
  return p;
}

// Every black pixel of the page in exactly one fragment handed to
// recognition, or in a piece of dust the line pass drops.
void ExpectEveryPixelOnce(const tvkblocks::Page& page, const tvkblocks::RunResult& run) {
  std::vector<uint8_t> covered(static_cast<size_t>(page.width) * page.rows, 0);
  int64_t pixels = 0;
  for (const auto& line : run.lines)
    for (const auto& f : line.fragments) {
      int64_t own = 0;
      for (const auto& s : f.spans)
        for (int32_t x = s.first; x <= s.last; ++x) {
          ASSERT_TRUE(Black(page, x, s.row)) << "a fragment pixel is white";
          ASSERT_EQ(covered[static_cast<size_t>(s.row) * page.width + x]++, 0) << "a pixel in two fragments";
          ++own;
        }
      EXPECT_EQ(own, f.pixels) << "the spans hold the fragment's pixel count";
      pixels += own;
    }
  // Every black pixel no fragment holds lies in a 4-connected piece that
  // the line pass drops as dust: at most dpi / 140 rows and columns.
  const int32_t dust = page.yDpi / 140;
  int64_t lost = 0;
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      if (!Black(page, x, y) || covered[static_cast<size_t>(y) * page.width + x]) continue;
      const Piece piece = PieceAt(page, x, y);
      ASSERT_LE(piece.bottom - piece.top + 1, dust) << "lost pixel at " << x << "," << y;
      ASSERT_LE(piece.right - piece.left + 1, dust) << "lost pixel at " << x << "," << y;
      ++lost;
    }
  EXPECT_EQ(pixels + lost, BlackPixels(page));
  EXPECT_LE(lost * 1000, BlackPixels(page)) << "dust stays below a thousandth of the ink";
}

// One block per printed line of each column, top to bottom, each baseline
// within 2 rows of the rendered one; a block is of the column holding its
// whole box (the first column for a box in none).
void ExpectOneBlockPerColumnLine(const RenderedPage& r, const tvkblocks::RunResult& run) {
  std::map<int, std::vector<const tvkblocks::LineRecord*>> byColumn;
  for (const auto& line : run.lines) {
    int column = 0;
    for (size_t k = 0; k < r.columns.size(); ++k)
      if (line.box.left >= r.columns[k].left && line.box.right <= r.columns[k].right)
        column = static_cast<int>(k);
    byColumn[column].push_back(&line);
  }
  ASSERT_EQ(byColumn.size(), r.columns.size());
  for (const auto& [column, lines] : byColumn) {
    const auto& want = r.baselines[static_cast<size_t>(column)];
    ASSERT_EQ(lines.size(), want.size()) << "column " << column;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(std::abs(lines[i]->baseline - want[i]), 2) << "column " << column << " line " << i;
      if (i > 0) {
        EXPECT_GT(lines[i]->box.top, lines[i - 1]->box.bottom) << "top to bottom";
      }
    }
  }
}

class RenderedPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(RenderedPages, OneBlockPerLineWithItsBaselineAndEveryPixelOnce) {
  const PageCase& c = GetParam();
  const RenderedPage r = blocktest::Render(c.spec);
  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  const tvkblocks::RunResult run = engine.Run(r.page, ZonesFor(r, c.zones));
  ASSERT_EQ(run.status, 0);

  ExpectOneBlockPerColumnLine(r, run);
  ExpectEveryPixelOnce(r.page, run);
  EXPECT_EQ(run.freeAtEnd, run.spansAtEnd) << "every span is back on the free list";
}

std::vector<PageCase> Cases() {
  std::vector<PageCase> cases;
  const char* fonts[] = {"DejaVuSerif.ttf", "DejaVuSans.ttf", "DejaVuSansMono.ttf"};
  const double sizes[] = {9, 10, 12};
  for (int f = 0; f < 3; ++f)
    for (double pt : sizes)
      for (int dpi : {300, 200}) {
        cases.push_back({"one column, no zone", {fonts[f], pt, dpi, 1}, Zones::kNone});
        cases.push_back({"one column, page-size zone", {fonts[f], pt, dpi, 1}, Zones::kPageSize});
      }
  cases.push_back({"two columns, a zone each", {"DejaVuSerif.ttf", 10, 300, 2}, Zones::kPerColumn});
  cases.push_back({"two columns, a zone each", {"DejaVuSans.ttf", 12, 200, 2}, Zones::kPerColumn});
  cases.push_back({"two columns, a zone each", {"DejaVuSansMono.ttf", 9, 300, 2}, Zones::kPerColumn});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<PageCase>& info) {
  const PageCase& c = info.param;
  std::string font = c.spec.font.substr(0, c.spec.font.find('.'));
  const char* zones = c.zones == Zones::kNone       ? "NoZone"
                      : c.zones == Zones::kPageSize ? "PageZone"
                                                    : "ColumnZones";
  return font + "_" + std::to_string(static_cast<int>(c.spec.points)) + "pt_" + std::to_string(c.spec.dpi) +
         "dpi_" + std::to_string(c.spec.columns) + "col_" + zones;
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderedPages, ::testing::ValuesIn(Cases()), CaseName);

TEST(RenderedPages, TwoColumnsOfDifferentSizesWithoutAZoneAreCutIntoLinesLosingNoPixel) {
  // 10-point lines beside 12-point ones do not line up: the region is split
  // into line pieces, and the cuts between lines keep every pixel once.
  const RenderedPage r = blocktest::Render({"DejaVuSerif.ttf", 10, 300, 2, 12});
  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  const tvkblocks::RunResult run = engine.Run(r.page, {});
  ASSERT_EQ(run.status, 0);
  EXPECT_GT(run.lines.size(), r.baselines[0].size()) << "more lines than one column has";
  ExpectEveryPixelOnce(r.page, run);
  EXPECT_EQ(run.freeAtEnd, run.spansAtEnd);
}

// Two copies of a one-column page side by side, half an inch apart, the
// second moved down by drop line pitches: columns of the same text whose
// lines do not line up.
RenderedPage MisalignedColumns(const PageSpec& spec, double drop) {
  const RenderedPage one = blocktest::Render(spec);
  int32_t inkLeft = one.page.width, inkRight = 0;
  for (int32_t y = 0; y < one.page.rows; ++y)
    for (int32_t x = 0; x < one.page.width; ++x)
      if (Black(one.page, x, y)) inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
  const int32_t gap = spec.dpi / 2, dx = inkRight + 1 + gap - inkLeft;
  const auto& baselines = one.baselines[0];
  const auto dy = static_cast<int32_t>(std::lround(drop * (baselines[1] - baselines[0])));
  RenderedPage r;
  r.page.width = one.page.width + dx;
  r.page.rows = one.page.rows + dy;
  r.page.xDpi = r.page.yDpi = spec.dpi;
  const int32_t rowBytes = (r.page.width + 7) / 8;
  r.page.bits.assign(static_cast<size_t>(rowBytes) * r.page.rows, 0);
  for (int32_t y = 0; y < one.page.rows; ++y)
    for (int32_t x = 0; x < one.page.width; ++x)
      if (Black(one.page, x, y))
        for (const auto& [px, py] : {std::pair{x, y}, std::pair{x + dx, y + dy}})
          r.page.bits[static_cast<size_t>(py) * rowBytes + px / 8] |= static_cast<uint8_t>(0x80 >> (px & 7));
  for (int c = 0; c < 2; ++c) {
    r.columns.push_back({inkLeft + c * dx - gap / 2, 0, inkRight + c * dx + gap / 2, r.page.rows - 1});
    r.baselines.push_back(baselines);
    for (int32_t& b : r.baselines.back()) b += c * dy;
  }
  return r;
}

struct MisalignedCase {
  PageSpec spec;
  double drop;
};

class MisalignedPages : public ::testing::TestWithParam<MisalignedCase> {};

TEST_P(MisalignedPages, LinesOfTheTwoColumnsNeverShareABlock) {
  const RenderedPage r = MisalignedColumns(GetParam().spec, GetParam().drop);
  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  const tvkblocks::RunResult run = engine.Run(r.page, {});
  ASSERT_EQ(run.status, 0);
  for (const auto& line : run.lines)
    EXPECT_TRUE(line.box.right < r.columns[1].left || line.box.left > r.columns[0].right)
        << "a block spans both columns: " << line.box.left << ".." << line.box.right << " rows "
        << line.box.top << ".." << line.box.bottom;
  ExpectOneBlockPerColumnLine(r, run);
  ExpectEveryPixelOnce(r.page, run);
}

INSTANTIATE_TEST_SUITE_P(Pages, MisalignedPages,
                         ::testing::Values(MisalignedCase{{"DejaVuSerif.ttf", 10, 300, 1}, 0.3},
                                           MisalignedCase{{"DejaVuSerif.ttf", 10, 300, 1}, 0.5},
                                           MisalignedCase{{"DejaVuSans.ttf", 12, 200, 1}, 0.3},
                                           MisalignedCase{{"DejaVuSans.ttf", 12, 200, 1}, 0.5}),
                         [](const ::testing::TestParamInfo<MisalignedCase>& info) {
                           const MisalignedCase& c = info.param;
                           return c.spec.font.substr(0, c.spec.font.find('.')) + "_" +
                                  std::to_string(c.spec.dpi) + "dpi_drop" +
                                  std::to_string(std::lround(10 * c.drop));
                         });

TEST(RenderedPagesInOneProcess, FiftyPagesLeaveTheSpanPoolAndMemoryWhereTheyWere) {
  const RenderedPage r = blocktest::Render({"DejaVuSerif.ttf", 10, 300, 1});
  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  int64_t heldAfterFirst = 0;
  for (int page = 0; page < 50; ++page) {
    const tvkblocks::RunResult run =
        engine.Run(r.page, page % 2 ? ZonesFor(r, Zones::kPageSize) : ZonesFor(r, Zones::kNone));
    ASSERT_EQ(run.status, 0) << page;
    ASSERT_EQ(run.lines.size(), r.baselines[0].size()) << page;
    ASSERT_EQ(run.freeAtStart, run.spansAtStart) << page;
    ASSERT_EQ(run.freeAtEnd, run.spansAtEnd) << page;
    if (page == 1) heldAfterFirst = MemBytesHeld();
  }
  EXPECT_LE(MemBytesHeld(), heldAfterFirst) << "no growth over 50 pages";
}

}  // namespace
}  // namespace tvk
