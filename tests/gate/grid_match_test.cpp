// The coarse grid matcher: cell sizes by resolution, templates that keep
// large cell counts, templates from row spans against those from images,
// the big-glyph test on full products, part distances against a naive
// reference, and which candidates the search keeps.
#include <algorithm>

#include "gate_fixture.h"

namespace tvk::test {
namespace {

TEST(GridCells, FollowTheResolution) {
  const int cases[][2] = {{72, 1}, {200, 3}, {300, 5}, {400, 6}, {600, 9}, {900, 14}};
  for (const auto& c : cases) {
    const GridCellSize s = GridCellsForResolution(c[0], c[0]);
    EXPECT_EQ(s.width, c[1]) << c[0];
    EXPECT_EQ(s.height, c[1]) << c[0];
  }
}

using GridMatch = GateTest;

TEST_F(GridMatch, CellsAbove127PixelsKeepTheirCounts) {
  Select(900);  // 14 × 14 cells: 196 pixels each
  TestChunk solid({"####", "####", "####", "####"}, 14, "I", 800);
  GridTemplate* t = GridMatchReduce(solid.chunk, 0);
  ASSERT_NE(t, nullptr);
  for (const GridPart& p : t->parts)
    for (int i = 0; i < p.rows * p.columns; ++i) EXPECT_EQ(p.cells[i], 196);
  EXPECT_EQ(t->inkMeasure, 512);
  GridTemplateFree(t);
}

TEST_F(GridMatch, RepeatedGlyphAt900DpiMatchesAsAt300) {
  for (int dpi : {300, 900}) {
    Select(dpi);
    const int scale = GridMatchCells().width;
    TestChunk a(kGlyphA, scale, "a", 800), again(kGlyphA, scale, "a", 800, 500),
        l(kGlyphL, scale, "l", 800, 900);
    MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
    MpdMatchGlyph(&l.chunk, &l.guess, 1, 0);
    MpdMatchGlyph(&again.chunk, &again.guess, 1, 0);
    EXPECT_EQ(again.guess.entry, a.guess.entry) << dpi;
    EXPECT_EQ(again.guess.matchValue, 0) << dpi;
    EXPECT_EQ(MpdEntryTotal(), 2) << dpi;
  }
}

TEST_F(GridMatch, BigGlyphComparesFullProducts) {
  Select(900);                          // big-glyph unit 30 × 30
  EXPECT_TRUE(GridBigGlyph(256, 256));  // 65536: 0 in 16 bits
  EXPECT_TRUE(GridBigGlyph(30, 30));
  EXPECT_FALSE(GridBigGlyph(29, 30));
  EXPECT_FALSE(GridBigGlyph(1000, 14));  // too flat: under half a unit high
}

// Naive reference: the mode-1 distance over the union of both grids,
// surplus cells counted against 0 except the outermost surplus row and
// column.
int32_t NaiveDistance(const GridPart& a, const GridPart& b, int32_t* n) {
  const int rows = std::max(a.rows, b.rows), cols = std::max(a.columns, b.columns);
  const int cr = std::min(a.rows, b.rows), cc = std::min(a.columns, b.columns);
  int32_t s = 0;
  *n = 0;
  auto at = [](const GridPart& p, int r, int c) {
    return r < p.rows && c < p.columns ? p.cells[r * p.columns + c] : 0;
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const bool inCommon = r < cr && c < cc;
      if (!inCommon) {
        // surplus of one grid: skip its outermost row and column
        const GridPart& owner = (r < a.rows && c < a.columns) ? a : b;
        if (r == owner.rows - 1 && r >= cr) continue;
        if (c == owner.columns - 1 && c >= cc) continue;
        if (!(r < owner.rows && c < owner.columns)) continue;
      }
      const int d = at(a, r, c) - at(b, r, c);
      s += d * d;
      ++*n;
    }
  return s;
}

TEST(GridProfileDistance, MatchesTheNaiveSum) {
  int16_t ca[20], cb[20];
  for (int i = 0; i < 20; ++i) {
    ca[i] = int16_t((i * 37) % 23);
    cb[i] = int16_t((i * 11) % 17);
  }
  // Grids that differ in one direction (rows or columns) at a time.
  const int shapes[][4] = {{2, 2, 2, 2}, {2, 5, 2, 2}, {2, 2, 4, 2}, {3, 4, 3, 2}, {1, 5, 4, 5}};
  for (const auto& sh : shapes) {
    GridPart a{uint16_t(sh[0]), uint16_t(sh[1]), ca}, b{uint16_t(sh[2]), uint16_t(sh[3]), cb};
    int32_t n = 0, nn = 0;
    EXPECT_EQ(GridProfileDistance(a, b, 1, &n), NaiveDistance(a, b, &nn));
    EXPECT_EQ(n, nn);
  }
}

TEST_F(GridMatch, ScoreFallsWithDistanceAndIsCapped) {
  struct Case {
    int confidence, bestGuess, confirms, penalty, scale, floor, distance, expected;
  } cases[] = {
      {50, 900, 4, 0, 750, 100, 0, 1000},   // exact: the top
      {50, 900, 4, 0, 750, 100, 60, 550},   // half the 120 scale
      {50, 900, 4, 0, 100, 100, 60, 460},   // a demoted label's smaller scale
      {50, 900, 4, 0, 750, 100, 200, 100},  // beyond the scale: the floor
      {20, 200, 1, 0, 750, 300, 0, 300},    // weak label: top 400, cap 225, floor 300
      {20, 200, 1, 0, 750, 100, 0, 225},    // cap = best guess + 25 per net confirmation
      {70, 500, 20, 0, 750, 0, 0, 750},     // the cap's addition stops at 250
      {70, 500, 20, 30, 750, 0, 0, 500},    // penalties outweigh confirmations
  };
  for (const Case& c : cases) {
    MpdAlter a{};
    a.confidence = uint16_t(c.confidence);
    a.bestGuessConfidence = uint16_t(c.bestGuess);
    a.mode1Confirms = c.confirms;
    a.penalty = c.penalty;
    a.distanceScale = c.scale;
    EXPECT_EQ(GridMatchScore(c.distance, a, c.floor), c.expected)
        << c.confidence << " " << c.distance << " " << c.floor;
  }
}

// The pattern's black runs as fragments of one chunk: one fragment per
// run of a pattern row, its spans on the `scale` pixel rows of that row.
struct SpanChunk {
  std::vector<Fragment> fragments;
  std::vector<RowSpan> spans;
  std::vector<Comb> combs;
  Schunk chunk{};

  SpanChunk(const TestChunk& drawn, const std::vector<std::string>& rows, int scale) {
    chunk.box = drawn.chunk.box;
    size_t runs = 0;
    for (const std::string& r : rows)
      for (size_t x = 0; x < r.size(); ++x) runs += r[x] == '#' && (x == 0 || r[x - 1] != '#');
    fragments.resize(runs);
    spans.resize(runs * scale);
    combs.resize(runs);
    size_t k = 0;
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x) {
        if (rows[y][x] != '#' || (x > 0 && rows[y][x - 1] == '#')) continue;
        size_t end = x;
        while (end + 1 < rows[y].size() && rows[y][end + 1] == '#') ++end;
        RowSpan* first = &spans[k * scale];
        for (int i = 0; i < scale; ++i) {
          first[i].row = int16_t(chunk.box.top + y * scale + i);
          first[i].first = int16_t(chunk.box.left + x * scale);
          first[i].last = int16_t(chunk.box.left + (end + 1) * scale - 1);
          const uintptr_t prev = i ? reinterpret_cast<uintptr_t>(&first[i - 1]) : 0;
          const uintptr_t next = i + 1 < scale ? reinterpret_cast<uintptr_t>(&first[i + 1]) : 0;
          first[i].link = prev ^ next;
        }
        Fragment& f = fragments[k];
        f.box = {first[0].row, first[scale - 1].row, first[0].first, first[0].last};
        f.firstSpan = first;
        f.lastSpan = first + scale - 1;
        combs[k] = {k + 1 < runs ? &combs[k + 1] : nullptr, &f};
        ++k;
      }
    chunk.firstComb = combs.data();
    chunk.memberCount = int16_t(runs);
  }
};

TEST_F(GridMatch, RowSpansCountAsTheLabelImage) {
  for (const auto* rows : {&kGlyphA, &kGlyphL}) {
    for (int scale : {3, 5, 7}) {
      TestChunk drawn(*rows, scale, "a", 800);
      SpanChunk spans(drawn, *rows, scale);
      GridTemplate* fromImage = GridMatchReduce(drawn.chunk, 0);
      GridTemplate* fromSpans = GridMatchReduce(spans.chunk, 0);
      ASSERT_NE(fromImage, nullptr);
      ASSERT_NE(fromSpans, nullptr);
      EXPECT_EQ(fromSpans->inkMeasure, fromImage->inkMeasure) << scale;
      for (int i = 0; i < kGridParts; ++i) {
        const GridPart &a = fromImage->parts[i], &b = fromSpans->parts[i];
        ASSERT_EQ(a.rows * a.columns, b.rows * b.columns);
        EXPECT_TRUE(std::equal(a.cells, a.cells + a.rows * a.columns, b.cells))
            << "part " << i << " scale " << scale;
      }
      GridTemplateFree(fromImage);
      GridTemplateFree(fromSpans);
    }
  }
}

TEST_F(GridMatch, SearchKeepsOneEntryPerReading) {
  struct Case {
    const char* name;
    bool exactFirst;  // which "a" entry the search meets first
    uint16_t exactHits, nearHits;
    bool exactKept;
  } cases[] = {
      {"neither matched before: the nearer stands", false, 0, 0, true},
      {"an unmatched entry must be 80 nearer than a matched one", true, 1, 0, true},
      {"a matched entry within 80 beats a nearer unmatched one", true, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(300);
    // The near shape lacks three pixels of the crossbar; another reading
    // of the exact shape has a key of its own.
    TestChunk nearA(kGlyphA, 5, "a", 800), exactA(kGlyphA, 5, "a", 800), o(kGlyphA, 5, "e", 800);
    for (int x : {6, 12, 18}) nearA.pixels[size_t(16) * 30 + x] = 0;
    TestChunk& first = c.exactFirst ? exactA : nearA;
    TestChunk& second = c.exactFirst ? nearA : exactA;
    MpdLearn(&first.chunk, &first.guess, 1, 0);
    MpdLearn(&second.chunk, &second.guess, 1, 0);
    MpdEntry* other = MpdLearn(&o.chunk, &o.guess, 1, 0);
    auto* e = static_cast<MpdEntry*>(exactA.guess.entry);
    auto* n = static_cast<MpdEntry*>(nearA.guess.entry);
    ASSERT_TRUE(n && e && other);
    e->hits = c.exactHits;
    n->hits = c.nearHits;
    TestChunk query(kGlyphA, 5, "a", 700, 400);
    MpdEntry* found[3];
    int32_t d[3];
    const int k = GridMatchCompare(&query.chunk, 300, 3, GridMatchScaleGet(), found, d);
    std::vector<MpdEntry*> kept(found, found + k);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), e) + std::count(kept.begin(), kept.end(), n), 1)
        << "one entry of the reading a";
    EXPECT_EQ(std::count(kept.begin(), kept.end(), c.exactKept ? e : n), 1);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), other), 1) << "another reading keeps its own slot";
    if (!c.exactKept) {
      const int32_t dn = d[std::find(kept.begin(), kept.end(), n) - kept.begin()];
      EXPECT_GT(dn, 0) << "kept although farther";
      EXPECT_LT(dn, 80);
    }
  }
}

TEST_F(GridMatch, ChunkDoesNotFindTheEntryItTaught) {
  TestChunk a(kGlyphA, 5, "a", 800);
  MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
  TestChunk same(kGlyphA, 5, "a", 800);
  same.guess.entry = a.guess.entry;
  MpdEntry* found[3];
  int32_t d[3];
  EXPECT_EQ(GridMatchCompare(&same.chunk, 300, 3, GridMatchScaleGet(), found, d), 1) << "a link alone";
  same.guess.kind = 8;  // this reading taught the entry
  EXPECT_EQ(GridMatchCompare(&same.chunk, 300, 3, GridMatchScaleGet(), found, d), 0);
}

}  // namespace
}  // namespace tvk::test
