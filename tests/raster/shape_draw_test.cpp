// Shape drawing against naive references: polygons against a scan-line
// evaluation of the edge rule and an exact inside test, run and rectangle
// lists against a per-unit mapping, label maps written with the label only.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/memory.h"
#include "raster/shape_draw.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using ShapeDrawTest = rtest::RasterTest;

// Both parts of these tests shift first and subtract the offset afterwards, but the shift works in
// opposite directions. For polygons, a shift of 1 halves coordinates; for runs and boxes, it
// doubles them and a negative shift divides.
struct Scale {
  int32_t xShift, yShift, xOffset, yOffset;
};

// The fill rule evaluated row by row: each edge's x at a scan row from its
// top vertex by exact integer arithmetic, spans between sorted crossings.
Grid NaivePolygon(const std::vector<PointI16>& pts, const Scale& s, int32_t w, int32_t h) {
  Grid g(w, h);
  // With the scale {2, 1, 5, -3}, x = 40 becomes 10 - 5 = 5, and y = 10 becomes 5 + 3 = 8. X takes
  // 64 bits because the crossings are computed in 64 bits.
  auto X = [&](int64_t x) { return static_cast<int32_t>((x >> s.xShift) - s.xOffset); };
  auto Y = [&](int32_t y) { return (y >> s.yShift) - s.yOffset; };
  // Both ends are inclusive and clipped to the columns of the grid. The row is not checked, so
  // callers must pass one that lies inside.
  auto span = [&](int32_t a, int32_t b, int32_t row) {
    for (int32_t x = std::max(a, 0); x <= std::min(b, w - 1); ++x) g.at(x, row) = 1;
  };
  int32_t largest = -1;
  bool anyEdge = false;
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    // Each point is paired with its predecessor. At i = 0 that is the last point, which closes the
    // outline.
    const PointI16 p = pts[(i + n - 1) % n], q = pts[i];
    largest = std::max({largest, Y(p.y), Y(q.y)});
    if (p.y == q.y) {
      // Horizontal edges are marked here because the crossing loop skips them. The comparison uses
      // source units, so a sloping edge whose ends fall on the same bitmap row is not treated as
      // horizontal.
      if (Y(p.y) >= 0 && Y(p.y) < h) span(X(std::min(p.x, q.x)), X(std::max(p.x, q.x)), Y(p.y));
    } else {
      anyEdge = true;
    }
  }
  // A polygon made only of horizontal edges still returns the rows marked above.
  if (!anyEdge || largest < 0) return g;
  largest = std::min(largest, h - 1);
  // Row 0 and the last row, after clamping to h - 1, are never scanned, so only horizontal edges
  // can mark them.
  for (int32_t row = 1; row < largest; ++row) {
    std::vector<int64_t> xs;
    for (size_t i = 0; i < n; ++i) {
      PointI16 p = pts[(i + n - 1) % n], q = pts[i];
      if (p.y == q.y) continue;
      if (p.y > q.y) std::swap(p, q);
      // An edge covers its top row but not its bottom row. Where one edge ends and the next
      // continues downwards, the shared vertex therefore counts once, and the number of crossings
      // in a row stays even for the pairing below.
      if (Y(p.y) > row || Y(q.y) <= row) continue;
      // One bitmap row is 1 << yShift source units, so the x difference is scaled to match. For an
      // edge from (0, 0) to (20, 10) with yShift 1, row 3 gives 3 * 40 / 10 = 12, the x at source
      // y = 6.
      const int64_t delta = int64_t{q.x - p.x} << s.yShift;
      // The division truncates toward zero, so a crossing is rounded toward the x of the top
      // vertex on either slope. From (5, 0) to (0, 8), row 4 gives 5 + (-20 / 8) = 3.
      xs.push_back(p.x + (row - Y(p.y)) * delta / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    // A span that ends at column 0 is dropped whole, while one from -3 to 1 marks columns 0 and 1.
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      if (X(xs[i + 1]) >= 1 && X(xs[i]) <= w - 1) span(X(xs[i]), X(xs[i + 1]), row);
  }
  return g;
}

// A random star-shaped polygon around (cx, cy), possibly reaching outside the target.
std::vector<PointI16> RandomStar(std::mt19937& rng, int32_t cx, int32_t cy, int32_t radius, int n) {
  std::vector<PointI16> pts;
  for (int i = 0; i < n; ++i) {
    // Each vertex stays within the first 0.8 of its own sector, so the angles strictly increase
    // and the points go round the centre in order.
    const double angle = 2 * M_PI * (i + std::uniform_real_distribution<>(0, 0.8)(rng)) / n;
    const double r = std::uniform_real_distribution<>(0.3, 1.0)(rng) * radius;
    pts.push_back(
        {static_cast<int16_t>(cx + r * std::cos(angle)), static_cast<int16_t>(cy + r * std::sin(angle))});
  }
  return pts;
}

Grid Fill(const std::vector<PointI16>& pts, const Scale& s, int32_t w, int32_t h) {
  RastImage* bitmap = RastCreate(w, h, {32, 32, 32, 32});
  // The list borrows the caller's points, so they must outlive the call. Its second member stays
  // zeroed, and the fill is still expected to succeed.
  PointList list{static_cast<int32_t>(pts.size()), {}, const_cast<PointI16*>(pts.data())};
  EXPECT_EQ(RastFillPolygon(&list, bitmap, s.xShift, s.yShift, s.xOffset, s.yOffset), 0);
  Grid g = rtest::FromRast(bitmap);
  RastFillMargins(bitmap, 0);
  EXPECT_TRUE(rtest::FromRast(bitmap) == g);  // nothing outside the image
  RastFree(&bitmap);
  return g;
}

TEST_F(ShapeDrawTest, StatedPolygons) {
  Grid rect(12, 8);
  for (int32_t y = 0; y <= 4; ++y)
    for (int32_t x = 0; x <= 9; ++x) rect.at(x, y) = 1;
  // The right and bottom edges belong to the shape: corners at 9 and 4 give 10 columns by 5 rows.
  EXPECT_EQ(Fill({{0, 0}, {9, 0}, {9, 4}, {0, 4}}, {0, 0, 0, 0}, 12, 8), rect);
  // The apex lies on row 0 and has no horizontal edge, so that row stays clear. On row 4 the edges
  // cross at 3 and 7, which puts pixel 5 inside.
  const Grid triangle = Fill({{5, 0}, {10, 8}, {0, 8}}, {0, 0, 0, 0}, 12, 10);
  for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(triangle.at(x, 0), 0);
  EXPECT_EQ(triangle.at(5, 4), 1);
  PointList empty{0, {}, nullptr};
  RastImage* bitmap = RastCreate(8, 8, {0, 0, 0, 0});
  EXPECT_EQ(RastFillPolygon(nullptr, bitmap, 0, 0, 0, 0), -1);
  EXPECT_EQ(RastFillPolygon(&empty, bitmap, 0, 0, 0, 0), -1);
  EXPECT_EQ(RastIsBlank(bitmap), 1);
  RastFree(&bitmap);
}

TEST_F(ShapeDrawTest, PolygonsAgreeWithScanlineReference) {
  std::mt19937 rng(1);
  const Scale scales[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 5, -3}, {0, 2, -7, 4}};
  for (int trial = 0; trial < 120; ++trial) {
    const Scale& s = scales[trial % 4];
    const int32_t w = 40 + trial % 50, h = 30 + trial % 40;
    // This inverts the polygon mapping so that the star is centred on the bitmap. For w = 42 with
    // shift 2 and offset 5, cx = (21 + 5) << 2 = 104, which maps back to 26 - 5 = 21.
    const int32_t cx = (w / 2 + s.xOffset) << s.xShift, cy = (h / 2 + s.yOffset) << s.yShift;
    // Every third trial uses a radius of twice the width, so that clipping is exercised. Since
    // there are four scales, each one meets both the large and the small radius.
    const int32_t radius = (trial % 3 == 0 ? 2 * w : w / 2) << std::max(s.xShift, s.yShift);
    const auto pts = RandomStar(rng, cx, cy, radius, 3 + trial % 9);
    SCOPED_TRACE(trial);
    ASSERT_TRUE(Fill(pts, s, w, h) == NaivePolygon(pts, s, w, h));
  }
}

TEST_F(ShapeDrawTest, PolygonInteriorIsFilledAndExteriorClear) {
  // Exact crossings at each row: pixels more than 1.5 from every crossing are
  // inside exactly when an odd number of crossings lies left of them.
  std::mt19937 rng(2);
  for (int trial = 0; trial < 40; ++trial) {
    const auto pts = RandomStar(rng, 60, 50, 70, 5 + trial % 7);
    const Grid g = Fill(pts, {0, 0, 0, 0}, 120, 100);
    for (int32_t row = 1; row < 99; ++row) {
      std::vector<double> xs;
      for (size_t i = 0; i < pts.size(); ++i) {
        PointI16 p = pts[(i + pts.size() - 1) % pts.size()], q = pts[i];
        if (p.y > q.y) std::swap(p, q);
        if (p.y == q.y || p.y > row || q.y <= row) continue;
        xs.push_back(p.x + double(row - p.y) * (q.x - p.x) / (q.y - p.y));
      }
      for (int32_t x = 1; x < 119; ++x) {
        int left = 0;
        bool near = false;
        for (double c : xs) {
          left += c < x;
          near |= std::abs(c - x) <= 1.5;
        }
        // Rows next to a vertex carry the half-open rule's end effects.
        const bool vertexRow =
            std::any_of(pts.begin(), pts.end(), [&](PointI16 p) { return std::abs(p.y - row) <= 1; });
        if (!near && !vertexRow) {
          // With crossings at 20 and 40, pixel 30 has one to its left and must be set, while pixel
          // 50 has two and must be clear. Skipping pixels near a crossing keeps the rounding of
          // the fill out of the comparison.
          ASSERT_EQ(g.at(x, row), left % 2) << trial << ": " << x << "," << row;
        }
      }
    }
  }
}

TEST_F(ShapeDrawTest, LabelWriterRefusesByteMaps) {
  std::vector<uint8_t> cells(64, 9);
  Pixmap bytes{6, 6, 1, 8, 1, 0, cells.data()};
  RowWriter writer;
  EXPECT_EQ(RowWriterPixmap(&writer, &bytes, 300), -1);
  const std::vector<PointI16> square = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  // A refused writer can still be passed to the fill, which reports success and leaves the cells
  // alone.
  EXPECT_EQ(PolygonFillRows(square.data(), 4, &writer, 0, 0, 0, 0, 6, 6), 0);
  for (uint8_t v : cells) EXPECT_EQ(v, 9);
}

TEST_F(ShapeDrawTest, LabelMapGetsTheLabelAndNothingElse) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 10; ++trial) {
    const int32_t w = 50, h = 40;
    const uint16_t margin = 2, stride = 56;
    // Rows are 56 cells long but the image and its margins take only 54, so each row ends in two
    // padding cells that must also keep their 7.
    std::vector<uint16_t> cells(size_t(h + 2 * margin) * stride, 7);
    Pixmap map{w, h, margin, stride, 3, 0, cells.data()};
    const auto pts = RandomStar(rng, 25, 20, trial % 2 ? 60 : 20, 6);
    RowWriter writer;
    ASSERT_EQ(RowWriterPixmap(&writer, &map, 300), 0);
    ASSERT_EQ(PolygonFillRows(pts.data(), static_cast<int32_t>(pts.size()), &writer, 0, 0, 0, 0, w, h), 0);
    RowWriterFree(&writer);
    const Grid expect = NaivePolygon(pts, {0, 0, 0, 0}, w, h);
    for (int32_t y = 0; y < h + 2 * margin; ++y)
      for (int32_t x = 0; x < stride; ++x) {
        const bool image = y >= margin && y < h + margin && x >= margin && x < w + margin;
        // The image test has to come first, because margin cells would index the reference grid
        // out of range.
        const bool inside = image && expect.at(x - margin, y - margin);
        ASSERT_EQ(cells[size_t(y) * stride + x], inside ? 300 : 7) << x << "," << y;
      }
  }
}

// A writer's state is the memory manager's until RowWriterFree gives it
// back; a freed writer, like one refused, writes nothing.
TEST_F(ShapeDrawTest, RowWriterFreeGivesTheStateBack) {
  std::vector<uint16_t> cells(36, 7);
  Pixmap map{6, 6, 0, 6, 3, 0, cells.data()};
  const std::vector<PointI16> square = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  RowWriter writer;
  ASSERT_EQ(RowWriterPixmap(&writer, &map, 300), 0);
  // The pointer is kept because RowWriterFree clears writer.state, and the manager is asked about
  // the old address afterwards.
  RowWriterState* state = writer.state;
  ASSERT_TRUE(MemValidate(state));
  RowWriterFree(&writer);
  EXPECT_FALSE(MemValidate(state));
  EXPECT_EQ(writer.state, nullptr);
  EXPECT_EQ(PolygonFillRows(square.data(), 4, &writer, 0, 0, 0, 0, 6, 6), 0);
  for (uint16_t v : cells) EXPECT_EQ(v, 7);

  // The bitmap writer of a polygon fill is given back too.
  RastImage* bitmap = RastCreate(16, 16, {0, 0, 0, 0});
  // This is measured after the bitmap is created, so any growth over the thousand fills comes from
  // the fills themselves.
  const int64_t held = MemBytesHeld();
  const PointList list{4, {0, 0, 5, 5}, const_cast<PointI16*>(square.data())};
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(RastFillPolygon(&list, bitmap, 0, 0, 0, 0), 0);
  EXPECT_EQ(MemBytesHeld(), held);
  RastFree(&bitmap);
}

// Every list unit (u, r) mapped to its bitmap pixels: the reference for runs and boxes.
void MarkUnit(Grid& g, int32_t u, int32_t r, const Scale& s) {
  // A shift of zero or more turns a unit into a block: v = 3 with shift 2 and origin -5 covers 17
  // to 20. A negative shift maps several units to one pixel: with shift -1, units 6 and 7 both
  // give 3 before the origin is subtracted.
  auto range = [](int32_t v, int32_t shift, int32_t origin) {
    return shift >= 0 ? std::pair{(v << shift) - origin, (v << shift) + (1 << shift) - 1 - origin}
                      : std::pair{(v >> -shift) - origin, (v >> -shift) - origin};
  };
  const auto [x0, x1] = range(u, s.xShift, s.xOffset);
  const auto [y0, y1] = range(r, s.yShift, s.yOffset);
  for (int32_t y = std::max(y0, 0); y <= std::min(y1, g.h - 1); ++y)
    for (int32_t x = std::max(x0, 0); x <= std::min(x1, g.w - 1); ++x) g.at(x, y) = 1;
}

// The list points into the two vectors beside it, so a copy of this struct would still refer to
// the arrays of the original. Row i owns the runs from starts[i] up to but not including starts[i
// + 1], which takes one more entry than there are rows.
struct OwnedRuns {
  std::vector<Run> runs;
  std::vector<uint16_t> starts{0};
  RunList list{};
  OwnedRuns(std::mt19937& rng, int32_t rows, int32_t firstRow, int32_t columns) {
    for (int32_t r = 0; r < rows; ++r) {
      int32_t x = static_cast<int32_t>(rng() % 6);
      while (x < columns) {
        const int32_t end = std::min<int32_t>(x + static_cast<int32_t>(rng() % 9), columns - 1);
        if (rng() % 3) runs.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(end)});
        // At least one free unit separates two runs, so runs in a row are sorted and never touch
        // or overlap in list units.
        x = end + 2 + static_cast<int32_t>(rng() % 7);
      }
      starts.push_back(static_cast<uint16_t>(runs.size()));
    }
    // The pointers are taken only once both vectors have stopped growing, since a reallocation
    // would leave them dangling.
    list = {static_cast<int32_t>(runs.size()), rows, firstRow, runs.data(), starts.data(), 0};
  }
};

TEST_F(ShapeDrawTest, RunListsAgreeWithUnitMapping) {
  std::mt19937 rng(4);
  const Scale scales[] = {{0, 0, 0, 0}, {1, 1, 3, 2}, {-1, -1, 0, 0}, {2, -2, -5, 1}, {-2, 1, 4, -3}};
  for (const Scale& s : scales)
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(std::to_string(s.xShift) + "," + std::to_string(s.yShift) +
                   (swapped ? " word order" : ""));
      OwnedRuns runs(rng, 40, 3, 90);
      Grid expect(70, 50);
      for (int32_t i = 0; i < runs.list.rowCount; ++i)
        for (int32_t k = runs.starts[i]; k < runs.starts[i + 1]; ++k)
          for (int32_t u = runs.runs[k].start; u <= runs.runs[k].end; ++u)
            MarkUnit(expect, u, runs.list.firstRow + i, s);
      RastImage* bitmap = RastCreate(70, 50, {32, 32, 32, 32});
      if (swapped) RastToAsmOrder(bitmap);
      ASSERT_EQ(RastDrawRuns(&runs.list, bitmap, s.xOffset, s.yOffset, s.xShift, s.yShift), 0);
      // Each covered pixel counts once, even if several units land on it. With yShift -1, list
      // rows 4 and 5 both fall on bitmap row 2 before the offset.
      int64_t covered = 0;
      for (uint8_t v : expect.p) covered += v;
      EXPECT_EQ(RastCountRunPixels(&runs.list, bitmap, s.xOffset, s.yOffset, s.xShift, s.yShift), covered);
      RastToCOrder(bitmap);
      EXPECT_TRUE(rtest::FromRast(bitmap) == expect);
      // Counting over a random bitmap counts only the black pixels under the runs.
      const Grid noise = rtest::RandomGrid(70, 50, rng, 0.5);
      RastImage* other = rtest::ToRast(noise, {32, 32, 32, 32});
      int64_t under = 0;
      for (size_t i = 0; i < noise.p.size(); ++i) under += noise.p[i] & expect.p[i];
      EXPECT_EQ(RastCountRunPixels(&runs.list, other, s.xOffset, s.yOffset, s.xShift, s.yShift), under);
      RastFree(&bitmap);
      RastFree(&other);
    }
  RastImage* bitmap = RastCreate(8, 8, {0, 0, 0, 0});
  EXPECT_EQ(RastDrawRuns(nullptr, bitmap, 0, 0, 0, 0), -1);
  EXPECT_EQ(RastCountRunPixels(nullptr, bitmap, 0, 0, 0, 0), 0);
  RastFree(&bitmap);
}

TEST_F(ShapeDrawTest, RectanglesAndComponentBoxesAgreeWithUnitMapping) {
  std::mt19937 rng(5);
  for (const Scale& s : {Scale{0, 0, 0, 0}, Scale{1, 2, 10, -4}, Scale{-1, -2, -3, 2}}) {
    std::vector<RectI16> rects;
    // Records are passed as untyped pointers, so the order and width of these members matter: the
    // box follows a four-byte head.
    struct Record {
      uint32_t head;
      uint16_t x, y, w, h;
    };
    std::vector<Record> records;
    for (int i = 0; i < 25; ++i) {
      const int16_t l = static_cast<int16_t>(rng() % 120) - 20, t = static_cast<int16_t>(rng() % 90) - 15;
      const int16_t r = l + static_cast<int16_t>(rng() % 15), b = t + static_cast<int16_t>(rng() % 12);
      rects.push_back({l, t, r, b});
      // Record positions are unsigned, so rectangles with a negative left or top are tested only
      // through the rectangle list.
      if (l >= 0 && t >= 0)
        records.push_back({7, uint16_t(l), uint16_t(t), uint16_t(r - l + 1), uint16_t(b - t + 1)});
    }
    Grid expectRects(80, 60), expectBoxes(80, 60);
    for (const RectI16& r : rects)
      for (int32_t y = r.top; y <= r.bottom; ++y)
        for (int32_t x = r.left; x <= r.right; ++x) MarkUnit(expectRects, x, y, s);
    for (const Record& r : records)
      for (int32_t y = r.y; y < r.y + r.h; ++y)
        for (int32_t x = r.x; x < r.x + r.w; ++x) MarkUnit(expectBoxes, x, y, s);
    RectList list{0, static_cast<int32_t>(rects.size()), static_cast<int32_t>(rects.size()), rects.data()};
    RastImage* bitmap = RastCreate(80, 60, {32, 32, 32, 32});
    EXPECT_EQ(RastDrawBoxes(&list, bitmap, s.xOffset, s.yOffset, s.xShift, s.yShift), 0);
    EXPECT_TRUE(rtest::FromRast(bitmap) == expectRects);
    RastClear(bitmap);
    std::vector<const void*> pointers;
    for (const Record& r : records) {
      pointers.push_back(&r);
      // Null entries are interleaved and included in the count, so the call must step over them
      // and still draw the records after them.
      pointers.push_back(nullptr);
    }
    EXPECT_EQ(RastDrawBoxPtrs(pointers.data(), static_cast<int32_t>(pointers.size()), bitmap, s.xOffset,
                              s.yOffset, s.xShift, s.yShift),
              0);
    EXPECT_TRUE(rtest::FromRast(bitmap) == expectBoxes);
    RastFillMargins(bitmap, 0);
    EXPECT_TRUE(rtest::FromRast(bitmap) == expectBoxes);
    // A null rectangle list returns 0, whereas RastDrawRuns returns -1 for a null run list.
    EXPECT_EQ(RastDrawBoxes(nullptr, bitmap, 0, 0, 0, 0), 0);
    RastFree(&bitmap);
  }
}

TEST(ShapeSpans, FillAndCountInBothOrders) {
  std::vector<uint8_t> row(8, 0);
  // Spans are inclusive and the leftmost pixel is the top bit of a byte, so pixel 7 is 0x01 in
  // byte 0 and pixel 8 is 0x80 in byte 1.
  RowFillSpan(7, 8, row.data());
  EXPECT_EQ(row[0], 0x01);
  EXPECT_EQ(row[1], 0x80);
  std::mt19937 rng(6);
  for (int trial = 0; trial < 200; ++trial) {
    int32_t x0 = rng() % 64, x1 = rng() % 64;
    if (x1 < x0) std::swap(x0, x1);
    std::vector<uint8_t> bytes(8), words(8);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    // XOR with 3 mirrors the index within its group of four: byte 0 trades places with 3, and 1
    // with 2.
    for (int i = 0; i < 8; ++i) words[i] = bytes[i ^ 3];  // the same row in word order
    int64_t n = 0, m = 0, expect = 0;
    for (int32_t x = x0; x <= x1; ++x) expect += (bytes[x / 8] >> (7 - x % 8)) & 1;
    RowCountSpan(x0, x1, bytes.data(), &n);
    RowCountSpanSwapped(x0, x1, words.data(), &m);
    ASSERT_EQ(n, expect);
    ASSERT_EQ(m, expect);
    RowFillSpan(x0, x1, bytes.data());
    RowFillSpanSwapped(x0, x1, words.data());
    for (int i = 0; i < 8; ++i) ASSERT_EQ(words[i], bytes[i ^ 3]);
  }
}

TEST(ShapeSpans, SwappingTurnsOnlyTheEndWordsOfASpan) {
  const std::vector<uint8_t> start = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    int32_t x0, x1;
    std::vector<uint8_t> expected;
  };
  // Pixels 0 to 31 share one word, which must be turned once rather than once for each end. Pixels
  // 3 and 70 lie in words 0 and 2, so word 1 between them stays as it was.
  const Case cases[] = {{0, 31, {4, 3, 2, 1, 5, 6, 7, 8, 9, 10, 11, 12}},
                        {3, 70, {4, 3, 2, 1, 5, 6, 7, 8, 12, 11, 10, 9}},
                        {40, 63, {1, 2, 3, 4, 8, 7, 6, 5, 9, 10, 11, 12}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> row = start;
    SwapWordsAround(row.data(), c.x0, c.x1);
    EXPECT_EQ(row, c.expected) << c.x0 << ".." << c.x1;
    // A second call with the same span restores the row, so the calls can be used as a pair around
    // an operation.
    SwapWordsAround(row.data(), c.x0, c.x1);
    EXPECT_EQ(row, start);
  }
}

}  // namespace
}  // namespace tvk
