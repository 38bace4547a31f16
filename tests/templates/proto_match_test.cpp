// Glyph preparation: the shape check's limits, packing into 4 x 4 blocks
// against a naive cell-by-cell reference, ink lists, the slant measure,
// block distances, the big-endian readers and the two preparations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/streams.h"
#include "lang/glyph_reshape.h"
#include "templates_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

using ProtoMatchTest = TemplatesTest;

TEST_F(ProtoMatchTest, ShapeCheckRefusesExtremeProportions) {
  struct Case {
    const char* why;
    int w, h, xr, yr;
    int ok, small, aspect;
  };
  const Case cases[] = {
      {"5 x 90: 90 > 16 x 5", 5, 90, 300, 300, 0, 0, 0},
      {"6 x 90 passes", 6, 90, 300, 300, 1, 0, 8},
      {"91 x 5: 91 > 18 x 5", 91, 5, 300, 300, 0, 0, 0},
      {"90 x 5 passes, capped aspect", 90, 5, 300, 300, 1, 1, 255},
      {"11 rows are small", 10, 11, 300, 300, 1, 1, 116},
      {"12 rows are not", 10, 12, 300, 300, 1, 0, 106},
      {"fax: 10 rows at 100 dpi scale to 20", 10, 10, 200, 100, 1, 0, 64},
  };
  for (const Case& c : cases) {
    RecogPageValues().xResolution = c.xr;
    RecogPageValues().yResolution = c.yr;
    ProtoMatcher m;
    ASSERT_EQ(ProtoShapeCheck(&m, c.w, c.h), c.ok) << c.why;
    if (!c.ok) continue;
    EXPECT_EQ(m.small, c.small) << c.why;
    EXPECT_EQ(m.aspect, c.aspect) << c.why;
  }
}

// Cell (x, y) of a 12 x 12 glyph record by the block layout: block value
// = first byte * 256 + second byte, row 0 of the block in bits 15..12,
// column 0 in the row's top bit.
bool NaiveCell(const GlyphRecord& g, int x, int y) {
  const int k = (y / 4) * 3 + x / 4;
  const unsigned v = g.bits[2 * k] << 8 | g.bits[2 * k + 1];
  return (v >> (15 - 4 * (y % 4) - x % 4)) & 1;
}

// The ink list of n cells holds the inked cells in order.
void ExpectInkListOf(const uint8_t* cells, int n) {
  ProtoMatcher m;
  ProtoStoreCells(&m, cells, n);
  std::vector<uint8_t> inked;
  for (int i = 0; i < n; ++i)
    if (cells[i]) inked.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(std::vector<uint8_t>(m.inkList, m.inkList + m.inkListCount), inked);
  EXPECT_EQ(m.inkCells, inked.size());
}

TEST_F(ProtoMatchTest, PackingFollowsTheBlockLayout) {
  CharLabelImage* grid = NewImage(12, 12);
  std::mt19937 rng(7);
  for (int i = 0; i < 144; ++i) grid->pixels[i] = rng() % 3 == 0 ? 5 : 0;
  GlyphRecord g;
  ProtoPackGlyph(grid, &g);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      ASSERT_EQ(NaiveCell(g, x, y), grid->pixels[y * 12 + x] != 0) << x << "," << y;
  // Unshuffled bytes are the plain row order; unpacking gives the cells back.
  uint8_t plain[18];
  ProtoUnshuffle(&g, plain);
  for (int i = 0; i < 144; ++i) ASSERT_EQ((plain[i / 8] >> (7 - i % 8)) & 1, grid->pixels[i] != 0) << i;
  CharLabelImage* back = NewImage(12, 12);
  ProtoUnpackToImage(&g, back);
  for (int i = 0; i < 144; ++i) ASSERT_EQ(back->pixels[i], grid->pixels[i] != 0);
  ExpectInkListOf(grid->pixels, 144);
  // One cell: (5, 6) is block 4, row 2, column 1: second byte, high nibble.
  std::fill(grid->pixels, grid->pixels + 144, 0);
  grid->pixels[6 * 12 + 5] = 1;
  ProtoPackGlyph(grid, &g);
  EXPECT_EQ(g.bits[9], 0x40);
  EXPECT_EQ(std::count(g.bits, g.bits + 18, 0), 17);
}

TEST_F(ProtoMatchTest, OtherGridsKeepPlainRowOrder) {
  ASSERT_EQ(ProtoGridSet(10, 10), 0);
  EXPECT_EQ(ProtoGridGet().packedSize, 13);
  EXPECT_EQ(ProtoGridGet().blockWords, 6);
  CharLabelImage* grid = NewImage(10, 10);
  grid->pixels[0] = grid->pixels[99] = 1;
  GlyphRecord g;
  ProtoPackGlyph(grid, &g);
  EXPECT_EQ(g.bits[0], 0x80);
  EXPECT_EQ(g.bits[12], 0x10);  // cell 99 = byte 12, bit 3 from the top
  EXPECT_EQ(ProtoGridSet(16, 16), kErrSectionT) << "256 cells do not fit the byte counts";
  EXPECT_EQ(ProtoGridGet().width, 10);
  // The largest grid, 15 x 17 = 255 cells: plain bits and the ink list
  // against the cells one by one.
  ASSERT_EQ(ProtoGridSet(15, 17), 0);
  CharLabelImage* big = NewImage(15, 17);
  std::mt19937 rng(11);
  for (int i = 0; i < 255; ++i) big->pixels[i] = rng() % 2 ? static_cast<uint8_t>(1 + rng() % 255) : 0;
  big->pixels[254] = 7;
  ProtoPackGlyph(big, &g);
  for (int i = 0; i < 255; ++i) ASSERT_EQ((g.bits[i / 8] >> (7 - i % 8)) & 1, big->pixels[i] != 0) << i;
  EXPECT_EQ(g.bits[31] & 1, 0) << "the bit past the last cell stays clear";
  ExpectInkListOf(big->pixels, 255);
}

TEST_F(ProtoMatchTest, AllInkGridPacksToOnesAndListsEveryCell) {
  ProtoMatcher m;
  CharLabelImage* grid = Solid(12, 12);
  GlyphRecord g;
  ProtoPackGlyph(grid, &g);
  EXPECT_TRUE(std::all_of(g.bits, g.bits + 18, [](uint8_t b) { return b == 0xFF; }));
  ProtoStoreCells(&m, grid->pixels, 144);
  EXPECT_EQ(m.inkListCount, 144);
  EXPECT_EQ(m.inkCells, 144u);
  EXPECT_EQ(m.inkCells127, 127u * 144);
  EXPECT_EQ(m.cellListValid, 1u);
  EXPECT_EQ(m.inkList[143], 143);
}

TEST_F(ProtoMatchTest, SlantMeasureOfAnUprightGlyphIsWidthPlusHeightMinusTwo) {
  EXPECT_EQ(ProtoSlantMeasure(Solid(12, 12)), 22);
  // Leaning right: the top rows sit 3 columns right of the bottom rows.
  std::vector<std::string> rows;
  for (int y = 0; y < 12; ++y) {
    std::string r(12, '.');
    const int x0 = 6 - y / 2 + (y >= 6 ? 0 : 0);
    for (int x = x0; x < x0 + 4; ++x) r[x] = '#';
    rows.push_back(r);
  }
  // Top 2 rows start at 6, bottom 2 at 1: (6 - 1) + (9 - 4) + 22.
  EXPECT_EQ(ProtoSlantMeasure(Draw(rows)), 32);
  // Rows without ink count first and last column 0.
  EXPECT_EQ(ProtoSlantMeasure(NewImage(12, 12)), 22);
  EXPECT_EQ(ProtoSlantMeasure(Solid(12, 5)), 15);  // k = 0
}

TEST_F(ProtoMatchTest, BlockDistanceSumsPatternScoresOfTheXor) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 50; ++trial) {
    GlyphRecord a{}, b{};
    for (int i = 0; i < 18; ++i) {
      a.bits[i] = static_cast<uint8_t>(rng());
      b.bits[i] = static_cast<uint8_t>(rng());
    }
    int want = 0;
    for (int k = 0; k < 9; ++k)
      want += PatternScoreOf(static_cast<uint16_t>((a.bits[2 * k] ^ b.bits[2 * k]) << 8 |
                                                   (a.bits[2 * k + 1] ^ b.bits[2 * k + 1])));
    ASSERT_EQ(ProtoBlockDistance(&a, &b), want);
  }
  GlyphRecord a{};
  EXPECT_EQ(ProtoBlockDistance(&a, &a), 0);
}

TEST_F(ProtoMatchTest, BigEndianReadersStopAtAShortRead) {
  uint8_t bytes[] = {0x12, 0x34, 0xAB, 0xCD, 0x01, 0x02, 0x03};
  MemoryStream s;
  s.Setup(bytes, sizeof bytes, sizeof bytes, 0);
  uint16_t v16[3] = {};
  EXPECT_EQ(ReadBeU16s(v16, 0, &s.Callbacks()), 0);
  EXPECT_EQ(ReadBeU16s(v16, 3, &s.Callbacks()), 1);
  EXPECT_EQ(v16[0], 0x1234);
  EXPECT_EQ(v16[1], 0xABCD);
  EXPECT_EQ(v16[2], 0x0102);
  uint32_t v32 = 0;
  EXPECT_EQ(ReadBeU32s(&v32, 1, &s.Callbacks()), 0) << "one byte left";

  uint8_t node[20] = {0x01, 0x41};
  for (int i = 2; i < 20; ++i) node[i] = static_cast<uint8_t>(i);
  MemoryStream full, shortOne;
  full.Setup(node, 20, 20, 0);
  shortOne.Setup(node, 19, 19, 0);
  GlyphRecord g{};
  EXPECT_EQ(TemplateBitsRead(&g, &full.Callbacks()), 20);
  EXPECT_EQ(g.code, 0x0141);
  EXPECT_EQ(g.bits[17], 19);
  EXPECT_EQ(TemplateBitsRead(&g, &shortOne.Callbacks()), kErrShortIo);
}

TEST_F(ProtoMatchTest, PrepareScalesPacksAndMeasures) {
  ProtoMatcher m;
  ASSERT_EQ(ProtoPrepare(&m, Solid(20, 30), true), 1);
  ASSERT_NE(m.packed, nullptr);
  EXPECT_TRUE(std::all_of(m.packed->bits, m.packed->bits + 18, [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(m.packed->code, 0);
  EXPECT_EQ(m.aspect, 20 * 128 / 30);
  EXPECT_EQ(m.slant, 22);
  EXPECT_EQ(m.inkCells, 144u);
  EXPECT_EQ(m.small, 0);
  EXPECT_EQ(ProtoPrepare(&m, Solid(5, 90), true), 0);
  EXPECT_EQ(m.packed, nullptr);
}

TEST_F(ProtoMatchTest, NarrowGlyphsAreNormalisedOnlyWithTheCheck) {
  ProtoMatcher m;
  CharLabelImage* bar = Solid(4, 40);
  ASSERT_EQ(ProtoPrepare(&m, bar, false), 1);
  EXPECT_EQ(m.aspect, 4 * 128 / 40);
  ASSERT_EQ(ProtoPrepare(&m, bar, true), 1);
  // About 40 % of the rows remain: the aspect grows accordingly.
  EXPECT_EQ(m.aspect, 4 * 128 / 16);
  EXPECT_EQ(bar->height, 40) << "the caller's image is not changed";
}

TEST_F(ProtoMatchTest, NarrowNormalisationKeepsBarRows) {
  // A 'T'-like narrow glyph: bar rows survive the row dropping.
  std::vector<std::string> rows(30, "..##..");
  rows[0] = rows[1] = "######";
  CharLabelImage* im = Draw(rows);
  CharImgNarrowNormalize(im);
  const std::vector<std::string> out = Rows(im);
  const auto bars = std::count(out.begin(), out.end(), "######");
  EXPECT_EQ(bars, 2);
  const double rest = static_cast<double>(out.size() - bars) / 28;
  EXPECT_GT(rest, 0.3);
  EXPECT_LT(rest, 0.45);
}

TEST_F(ProtoMatchTest, CoreCropKeepsTheInsideOfDenseGlyphs) {
  CharLabelImage* solid = Solid(30, 30);
  EXPECT_EQ(CharImgMiddleDensity(solid), 30 * (30 - 8));
  EXPECT_DOUBLE_EQ(CharImgLastMiddleDensity(), 1.0);
  ASSERT_EQ(CharImgCoreCrop(solid), 1);
  // rx = ry = 3 + 2 (density above 0.8), reach 2 on every side.
  EXPECT_EQ(solid->width, 26);
  EXPECT_EQ(solid->height, 26);
  // A ring is not dense enough in its middle rows.
  std::vector<std::string> ring(30, "###" + std::string(24, '.') + "###");
  for (int y : {0, 1, 2, 27, 28, 29}) ring[y] = std::string(30, '#');
  CharLabelImage* o = Draw(ring);
  EXPECT_EQ(CharImgCoreCrop(o), 0);
  EXPECT_EQ(o->width, 30);
  EXPECT_EQ(CharImgCoreCrop(Solid(11, 30)), 0) << "below 12 columns";

  ProtoMatcher m;
  EXPECT_EQ(ProtoPrepareCore(&m, Solid(30, 30), 1), 1);
  EXPECT_EQ(m.aspect, 128) << "aspect of the uncropped glyph";
  EXPECT_EQ(ProtoPrepareCore(&m, Solid(30, 30), 0), 0);
}

TEST_F(ProtoMatchTest, PrepareChunkRendersATemporaryImage) {
  RowSpan spans[20];
  for (int i = 0; i < 20; ++i) spans[i] = RowSpan{0, static_cast<int16_t>(100 + i), 50, 59};
  for (int i = 0; i < 20; ++i)
    spans[i].link = (i ? reinterpret_cast<uintptr_t>(&spans[i - 1]) : 0) ^
                    (i + 1 < 20 ? reinterpret_cast<uintptr_t>(&spans[i + 1]) : 0);
  Fragment f{};
  f.firstSpan = &spans[0];
  f.lastSpan = &spans[19];
  Comb comb{nullptr, &f};
  Schunk chunk{};
  chunk.box = Box{100, 119, 50, 59};
  chunk.firstComb = &comb;
  ProtoMatcher m;
  ASSERT_EQ(ProtoPrepareChunk(&m, &chunk, false), 1);
  EXPECT_EQ(chunk.image, nullptr);
  EXPECT_EQ(m.inkCells, 144u);
  EXPECT_EQ(m.aspect, 10 * 128 / 20);
}

}  // namespace
}  // namespace tvk
