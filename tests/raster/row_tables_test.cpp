// Bit tables, row scanners and span setting against per-pixel definitions;
// halving and doubling of bitmaps against naive resampling.
#include <gtest/gtest.h>

#include <random>

#include "raster/resample.h"
#include "raster/row_tables.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using RowTablesTest = rtest::RasterTest;

// The lookup tables, row scanners and span setters are checked first on fixed bytes with known
// answers, then on random rows against walks over single pixels. The tests that use table-driven
// resampling need the fixture, because the reduce tables depend on the raster code path held in
// the state variables. Their order of calls is fixed: select the tables for the path, build them,
// use them, then free them. Pixel 0 is the top bit of the first byte throughout.
TEST(RowTables, BitTableEntries) {
  BitTablesInit();
  EXPECT_EQ(BitFirstSetTable[0], 8);
  EXPECT_EQ(BitFirstSetTable[0x01], 7);
  EXPECT_EQ(BitFirstSetTable[0x80], 0);
  EXPECT_EQ(BitLeadOnesTable[0x7F], -1);
  EXPECT_EQ(BitLeadOnesTable[0xC0], 1);
  EXPECT_EQ(BitLeadOnesTable[0xFF], 7);
  EXPECT_EQ(BitCountTable[0xB5], 5);
}

// For x = 9 this takes byte 1 and shifts by 6, the second bit from the left.
int Pixel(const std::vector<uint8_t>& row, int32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

TEST(RowTables, ScannersAgreeWithPixelWalks) {
  const std::vector<uint8_t> stated = {0xF0, 0x80};
  int32_t cursor = 4;
  // Pixels 0 to 3 and pixel 8 are black, so the search from 4 finds 8. The limit is exclusive:
  // with 8 in place of 16 the same search gives -1.
  EXPECT_EQ(RowRunStart(stated.data(), &cursor, 16), 8);
  cursor = 4;
  EXPECT_EQ(RowRunStart(stated.data(), &cursor, 8), -1);
  const std::vector<uint8_t> white(4, 0), black(4, 0xFF);
  cursor = 0;
  EXPECT_EQ(RowRunStart(white.data(), &cursor, 32), -1);
  cursor = 3;
  // The returned end is the last pixel of the run, not the one after it. A run still going at the
  // limit is cut to limit - 1, here 20.
  EXPECT_EQ(RowRunEnd(black.data(), &cursor, 21), 20);
  cursor = 40;
  EXPECT_EQ(RowRunStart(black.data(), &cursor, 32), -1);
  // A cursor already beyond the limit must be left where it is.
  EXPECT_EQ(cursor, 40);

  std::mt19937 rng(1);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> row(12);
    const int density = trial % 3;  // sparse, mixed, dense rows
    for (auto& b : row) {
      b = static_cast<uint8_t>(rng());
      // Combining two random bytes with AND leaves about a quarter of the pixels black, and OR
      // below gives about three quarters, so long runs of both colours occur.
      if (density == 0) b &= static_cast<uint8_t>(rng());
      if (density == 2) b |= static_cast<uint8_t>(rng());
    }
    // The limit runs from 1 to 96, the full 12 bytes, and mostly falls inside a byte, where bits
    // past it must be ignored.
    const int32_t limit = 1 + static_cast<int32_t>(rng() % 96);
    for (bool whiteRuns : {false, true}) {
      const int want = whiteRuns ? 0 : 1;
      int32_t c = static_cast<int32_t>(rng() % limit);
      int32_t x = c;
      while (x < limit && Pixel(row, x) != want) ++x;
      // One cursor serves both calls: the start scan leaves it so that the end scan can carry on
      // from there.
      const int32_t start =
          whiteRuns ? RowWhiteStart(row.data(), &c, limit) : RowRunStart(row.data(), &c, limit);
      ASSERT_EQ(start, x < limit ? x : -1);
      if (start < 0) continue;
      int32_t e = start;
      while (e + 1 < limit && Pixel(row, e + 1) == want) ++e;
      const int32_t end = whiteRuns ? RowWhiteEnd(row.data(), &c, limit) : RowRunEnd(row.data(), &c, limit);
      ASSERT_EQ(end, e);
      // The cursor must end up beyond the run. Without that, a loop alternating the two scans
      // would find the same run again.
      ASSERT_GT(c, e);
      EXPECT_EQ(RowGetBit(row.data(), start), want);
    }
  }
}

TEST(RowTables, SetAndClearSpans) {
  std::vector<uint8_t> row(4, 0);
  RowSetBits(row.data(), 3, 3);
  EXPECT_EQ(row[0], 0x10);
  row.assign(4, 0);
  // Both ends are inclusive. Pixels 6 and 7 give 0x03 in the first byte, the second is full, and
  // pixels 16 and 17 give 0xC0 in the third.
  RowSetBits(row.data(), 6, 17);
  EXPECT_EQ(row[0], 0x03);
  EXPECT_EQ(row[1], 0xFF);
  EXPECT_EQ(row[2], 0xC0);
  std::mt19937 rng(2);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> bits(8);
    for (auto& b : bits) b = static_cast<uint8_t>(rng());
    int32_t x0 = rng() % 64, x1 = rng() % 64;
    // The span functions are given an ordered pair; equal ends are kept and mean one pixel.
    if (x1 < x0) std::swap(x0, x1);
    std::vector<uint8_t> set = bits, clear = bits;
    RowSetBits(set.data(), x0, x1);
    RowClearBits(clear.data(), x0, x1);
    for (int32_t x = 0; x < 64; ++x) {
      const bool in = x >= x0 && x <= x1;
      ASSERT_EQ(Pixel(set, x), in ? 1 : Pixel(bits, x));
      ASSERT_EQ(Pixel(clear, x), in ? 0 : Pixel(bits, x));
    }
  }
}

TEST_F(RowTablesTest, TablesFollowTheCodePath) {
  StateVarSet(kStateRasterCodePath, 3);
  // Path 3 has no tables, so both steps give -8 and nothing is marked ready.
  EXPECT_EQ(RowReduceTablesSelect(), -8);
  EXPECT_EQ(RowReduceTablesBuild(), -8);
  EXPECT_FALSE(RowReduceTablesReady());
  StateVarSet(kStateRasterCodePath, 0);
  ASSERT_EQ(RowReduceTablesSelect(), 0);
  ASSERT_EQ(RowReduceTablesBuild(), 0);
  EXPECT_TRUE(RowReduceTablesReady());
  // Plain keys: the first byte in the high half.
  EXPECT_EQ(RowHalveOrTable[0x8001], 0x81);
  EXPECT_EQ(RowHalveAndTable[0xC001], 0x80);
  // Each bit becomes two: 1000 0001 turns into 11 00 00 00 00 00 00 11, which is 0xC003.
  EXPECT_EQ(RowDoubleTable[0x81], 0xC003);
  StateVarSet(kStateRasterCodePath, 1);
  ASSERT_EQ(RowReduceTablesSelect(), 0);
  ASSERT_EQ(RowReduceTablesBuild(), 0);
  // On path 1 keys and doubled values have their two bytes swapped, so 0x0180 here stands for the
  // plain key 0x8001. Tables built for one path give wrong pixels on the other and must be rebuilt
  // after a change.
  EXPECT_EQ(RowHalveOrTable[0x0180], 0x81);
  EXPECT_EQ(RowDoubleTable[0x81], 0x03C0);
  RowReduceTablesFree();
  EXPECT_FALSE(RowReduceTablesReady());
  EXPECT_EQ(RowHalveOrTable, nullptr);
}

TEST_F(RowTablesTest, HalvingAndDoublingAgreeWithNaiveResampling) {
  ASSERT_EQ(RowReduceTablesSelect(), 0);
  ASSERT_EQ(RowReduceTablesBuild(), 0);
  std::mt19937 rng(3);
  for (int32_t width : {16, 50, 64, 100}) {
    SCOPED_TRACE(width);
    // Rows are halved by whole 32-bit words: a width of 50 is padded to 64 and gives 32 pixels,
    // not 25.
    const int32_t padded = (width + 31) / 32 * 32;
    Grid g = rtest::RandomGrid(width, 10, rng, 0.4);
    RastImage* source = rtest::ToRast(g, {32, 32, 32, 32});
    const int32_t half = padded / 2;
    for (int mode : {2, 3}) {
      RastImage* halved = RastCreate(half, 10, {0, 0, 0, 0});
      ASSERT_EQ(RastHalveWidthByTable(source, halved, mode), 0);
      for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < half; ++x) {
          // Columns past the width count as white. The bounds test also keeps g.at from running on
          // into the next row of the grid.
          const int a = 2 * x < width && g.at(2 * x, y), b = 2 * x + 1 < width && g.at(2 * x + 1, y);
          ASSERT_EQ(RastGetImagePixel(halved, x, y), mode == 2 ? (a | b) : (a & b));
        }
      RastFree(&halved);
    }
    for (int op : {2, 3}) {
      // The margins differ from those of the source, so the rows must be matched by image origin
      // and not by buffer position.
      RastImage* rowsHalved = RastCreate(width, 5, {1, 0, 32, 0});
      ASSERT_EQ(RastReduceRowPairs(source, rowsHalved, op), 0);
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const int a = g.at(x, 2 * y), b = g.at(x, 2 * y + 1);
          ASSERT_EQ(RastGetImagePixel(rowsHalved, x, y), op == 2 ? (a | b) : (a & b));
        }
      RastFree(&rowsHalved);
    }
    // The left margin differs from the source here as well, and the destination is exactly twice
    // as wide.
    RastImage* doubled = RastCreate(2 * width, 10, {0, 0, 64, 0});
    ASSERT_EQ(RastDoubleWidthByTable(source, doubled), 0);
    RastImage* tall = RastCreate(width, 20, {0, 0, 0, 0});
    ASSERT_EQ(RastDoubleRows(source, tall), 0);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 2 * width; ++x) ASSERT_EQ(RastGetImagePixel(doubled, x, y), g.at(x / 2, y));
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < width; ++x) ASSERT_EQ(RastGetImagePixel(tall, x, y), g.at(x, y / 2));
    RastFree(&doubled);
    RastFree(&tall);
    RastFree(&source);
  }
  // Pairs 10 10 10 ...: AND gives white, OR black.
  Grid stripes(64, 1);
  for (int32_t x = 0; x < 64; x += 2) stripes.at(x, 0) = 1;
  RastImage* s = rtest::ToRast(stripes, {0, 0, 0, 0});
  RastImage* d = RastCreate(32, 1, {0, 0, 0, 0});
  RastHalveWidthByTable(s, d, 3);
  EXPECT_EQ(rtest::FromRast(d), Grid(32, 1));
  // The same destination is used again, so the second call must replace the white result of the
  // first.
  RastHalveWidthByTable(s, d, 2);
  for (uint8_t v : rtest::FromRast(d).p) EXPECT_EQ(v, 1);
  // Mismatched sizes and modes.
  RastImage* shortRows = RastCreate(32, 2, {0, 0, 0, 0});
  EXPECT_EQ(RastHalveWidthByTable(s, d, 4), -8);
  EXPECT_EQ(RastHalveWidthByTable(s, shortRows, 2), -3);
  // One source row holds no full pair, so it cannot supply two reduced rows.
  EXPECT_EQ(RastReduceRowPairs(s, shortRows, 2), -3);
  EXPECT_EQ(RastDoubleRows(shortRows, s), -3);
  // The width would fit, 2 * 32 = 64, but two rows do not go into one.
  EXPECT_EQ(RastDoubleWidthByTable(shortRows, s), -3);
  RastImage* narrow = RastCreateEx(16, 1, {0, 0, 0, 0}, false);  // 4 bytes a row
  // A row of 96 pixels is 12 bytes and one source byte yields two of them, so 6 source bytes would
  // be needed where the row has 4.
  RastImage* wide = RastCreate(96, 1, {0, 0, 0, 0});             // would read 6
  EXPECT_EQ(RastDoubleWidthByTable(narrow, wide), -3);
  for (RastImage* r : {s, d, shortRows, narrow, wide}) RastFree(&r);
  // The tables are freed after the last call that looks anything up in them.
  RowReduceTablesFree();
}

}  // namespace
}  // namespace tvk
