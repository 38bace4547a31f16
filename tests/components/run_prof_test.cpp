// Run profiles held against pixel-by-pixel references: row and byte-column
// decoding, gap-joined run histograms and longest runs in a box.
#include "raster/run_prof.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using RunProfTest = rtest::RasterTest;

// Element 0 of a run array is the number of lengths and the lengths follow it: {3, 4, 4, 8}
// becomes {4, 4, 8}.
std::vector<uint16_t> Lengths(const uint16_t* runs) { return {runs + 1, runs + 1 + runs[0]}; }

// Alternating run lengths (white first) of a pixel line.
std::vector<uint16_t> NaiveRuns(const std::vector<uint8_t>& line) {
  // Starts with a white run of length 0, so even positions are always white. A line that begins
  // black keeps that zero: 1, 1, 0 gives {0, 2, 1}.
  std::vector<uint16_t> out{0};
  int colour = 0;
  for (uint8_t p : line) {
    if (p != colour) out.push_back(0), colour = p;
    ++out.back();
  }
  // Only an empty line still has a single zero here; it yields no runs at all.
  if (out.size() == 1 && out[0] == 0) out.clear();
  return out;
}

// Joined black runs of a line for a gap limit, counted into hist.
void NaiveJoin(const std::vector<uint8_t>& line, int32_t limit, std::vector<uint32_t>& hist) {
  // A gap is judged only when the next black pixel arrives, so white before the first run or after
  // the last never counts. Gaps of at least limit pixels split; shorter ones join, and their
  // pixels add to the length. hist needs one entry more than the line has pixels.
  int32_t running = 0, gap = 0;
  bool open = false;
  for (uint8_t p : line) {
    if (p) {
      if (open && gap > 0) {
        if (gap >= limit) ++hist[running], running = 0;
        else running += gap;
      }
      gap = 0, open = true, ++running;
    } else if (open) {
      ++gap;
    }
  }
  // The last run has no black pixel after it to close it, so it is counted here. A line without
  // black adds nothing.
  if (running) ++hist[running];
}

TEST_F(RunProfTest, StatedDecodingCases) {
  uint16_t runs[20];
  const uint8_t row[2] = {0x0F, 0x00};
  RunProfRowRuns(row, 2, runs);
  EXPECT_EQ(Lengths(runs), (std::vector<uint16_t>{4, 4, 8}));
  const uint8_t black[2] = {0xC0, 0xFF};
  RunProfRowRuns(black, 2, runs);
  EXPECT_EQ(Lengths(runs), (std::vector<uint16_t>{0, 2, 6, 8}));

  // Four lengths: white 0, black 3, white 2, black 3. The preset 99 shows that start is really
  // written, as the expected value is 0.
  const uint16_t longest[] = {4, 0, 3, 2, 3};
  uint32_t start = 99;
  EXPECT_EQ(RunLongest(longest, 1, &start), 3u);
  EXPECT_EQ(start, 0u) << "the first of equally long runs";
  const uint16_t white[] = {1, 7};
  EXPECT_EQ(RunLongest(white, 1, &start), 0u);
  EXPECT_EQ(start, 0u);

  // Sums bin times count over an inclusive range: 1 * 2 + 2 * 1 = 4. A range whose start exceeds
  // its end sums to 0.
  const uint32_t hist[] = {0, 2, 1};
  EXPECT_EQ(HistWeightedSum(hist, 3, 1, 2), 4u);
  EXPECT_EQ(HistWeightedSum(hist, 3, 2, 1), 0u);
  EXPECT_EQ(HistWeightedSum(hist, 3, 0, 50), 4u) << "cut to the bins";

  // Black 2, gap 2, black 3: counted apart for limit 1, joined to 7 for limit 3.
  const uint16_t line[] = {5, 1, 2, 2, 3, 4};
  std::vector<uint32_t> a(16), b(16);
  uint32_t* hists[] = {a.data(), b.data()};
  const int32_t limits[] = {1, 3};
  RunProfAccumulate(line, limits, hists, 2, 16);
  EXPECT_EQ(a[2], 1u);
  EXPECT_EQ(a[3], 1u);
  EXPECT_EQ(b[7], 1u);
  EXPECT_EQ(b[2] + b[3], 0u);
}

TEST_F(RunProfTest, ByteColumnsDecodeEveryBitColumn) {
  std::mt19937 rng(5);
  const int32_t rows = 37, stride = 3;
  std::vector<uint8_t> bytes(rows * stride);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() & rng());
  uint16_t* out[8];
  uint16_t* arrays = RunProfColsAlloc(rows, out);
  ASSERT_NE(arrays, nullptr);
  // Begins at the middle of three byte columns, so the decoder has to step by stride and
  // neighbouring bytes would show up as wrong runs. out[0] belongs to the top bit, the leftmost
  // pixel.
  RunProfByteColumnRuns(bytes.data() + 1, rows, stride, out);
  for (int k = 0; k < 8; ++k) {
    std::vector<uint8_t> column;
    for (int32_t r = 0; r < rows; ++r) column.push_back((bytes[r * stride + 1] >> (7 - k)) & 1);
    EXPECT_EQ(Lengths(out[k]), NaiveRuns(column)) << "pixel " << k;
  }
  RunProfArraysFree(arrays);
  // A row of alternating pixels needs every length the row array holds.
  const std::vector<uint8_t> stripes(5, 0x55);
  uint16_t* row = RunProfRowAlloc(5);
  ASSERT_NE(row, nullptr);
  RunProfRowRuns(stripes.data(), 5, row);
  EXPECT_EQ(row[0], 40u);
  RunProfArraysFree(row);
}

TEST_F(RunProfTest, MergedHistogramsAgreeWithPixelScan) {
  // Paired with RunProfQuit at the end of the test.
  RunProfInit();  // as imaging-library start does
  EXPECT_EQ(RunProfByteTablesInit(), 0) << "compiled in, so already built";
  EXPECT_EQ(RunProfTransTablesInit(), 0);
  std::mt19937 rng(9);
  const int32_t limits[] = {1, 2, 3, 5, 9};
  for (int iter = 0; iter < 12; ++iter) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 90), h = 1 + static_cast<int32_t>(rng() % 50);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.2 + 0.1 * (iter % 6));
    RastImage* img = rtest::ToRast(g, {32, 32, 32, 32});
    RunProfHists* hh = nullptr;
    RunProfHists* hv = nullptr;
    ASSERT_EQ(RunProfMergedHistH(img, limits, 5, &hh), 0);
    ASSERT_EQ(RunProfMergedHistV(img, limits, 5, &hv), 0);
    // For w = 13 only 8 columns are profiled, and below 8 there are none, which leaves the
    // horizontal histogram with just bin 0.
    const int32_t cols = w / 8 * 8;  // trailing partial byte is not profiled
    // A run can be as long as the whole line, so the bins go from 0 to that length inclusive.
    ASSERT_EQ(hh->bins, static_cast<uint32_t>(cols + 1));
    ASSERT_EQ(hv->bins, static_cast<uint32_t>(h + 1));
    for (int i = 0; i < 5; ++i) {
      std::vector<uint32_t> wantH(cols + 1), wantV(h + 1);
      for (int32_t y = 0; y < h; ++y) {
        std::vector<uint8_t> line;
        for (int32_t x = 0; x < cols; ++x) line.push_back(g.at(x, y));
        NaiveJoin(line, limits[i], wantH);
      }
      for (int32_t x = 0; x < cols; ++x) {
        std::vector<uint8_t> line;
        for (int32_t y = 0; y < h; ++y) line.push_back(g.at(x, y));
        NaiveJoin(line, limits[i], wantV);
      }
      EXPECT_EQ(std::vector<uint32_t>(hh->hists[i], hh->hists[i] + hh->bins), wantH) << iter;
      EXPECT_EQ(std::vector<uint32_t>(hv->hists[i], hv->hists[i] + hv->bins), wantV) << iter;
    }
    RunProfFree(&hh), RunProfFree(&hv);
    EXPECT_EQ(hh, nullptr);
    RastFree(&img);
  }
  RastImage* img = RastCreate(16, 4, {32, 32, 32, 32});
  RunProfHists* r = nullptr;
  EXPECT_EQ(RunProfMergedHistH(img, limits, 0, &r), -1);
  // limits has only 5 entries, so a count of 11 has to be refused before the array is read. The
  // result pointer must stay null after each refusal.
  EXPECT_EQ(RunProfMergedHistH(img, limits, 11, &r), -1);
  EXPECT_EQ(RunProfMergedHistV(nullptr, limits, 1, &r), -1);
  EXPECT_EQ(r, nullptr);
  RastFree(&img);
  RunProfQuit();
}

// First longest run of the colour in a line: {length, start}.
std::pair<uint32_t, uint32_t> NaiveLongest(const std::vector<uint8_t>& line, int colour) {
  // Only a strictly longer run replaces the best, so the first of equal runs wins. If the colour
  // does not occur, the result is {0, 0}.
  uint32_t best = 0, bestStart = 0;
  for (size_t i = 0; i < line.size();) {
    size_t e = i;
    while (e < line.size() && line[e] == line[i]) ++e;
    if (line[i] == colour && e - i > best)
      best = static_cast<uint32_t>(e - i), bestStart = static_cast<uint32_t>(i);
    i = e;
  }
  return {best, bestStart};
}

TEST_F(RunProfTest, LongestRunsInBoxAgreeWithPixelScan) {
  std::mt19937 rng(21);
  for (int iter = 0; iter < 40; ++iter) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 70), h = 1 + static_cast<int32_t>(rng() % 40);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.6);
    RastImage* img = rtest::ToRast(g, {32, 32, 32, 32});
    // Both corners are inclusive and lie within the image, so the box holds at least one pixel and
    // has x1 - x0 + 1 columns.
    const int32_t x0 = static_cast<int32_t>(rng() % w), x1 = x0 + static_cast<int32_t>(rng() % (w - x0));
    const int32_t y0 = static_cast<int32_t>(rng() % h), y1 = y0 + static_cast<int32_t>(rng() % (h - y0));
    const RectI16 box{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                      static_cast<int16_t>(y1)};
    const int colour = iter % 2;
    RunProfRows* rows = RunProfLongestInBox(img, colour, true, box);
    RunProfRows* cols = RunProfLongestInBox(img, colour, false, box);
    ASSERT_TRUE(rows && cols);
    ASSERT_EQ(rows->count, static_cast<uint32_t>(y1 - y0 + 1));
    ASSERT_EQ(cols->count, static_cast<uint32_t>(x1 - x0 + 1));
    for (int32_t y = y0; y <= y1; ++y) {
      std::vector<uint8_t> line;
      for (int32_t x = x0; x <= x1; ++x) line.push_back(g.at(x, y));
      // The line begins at the box edge, so the expected start counts from x0, not from the
      // image's left edge. The columns below count from y0 in the same way.
      const auto [length, start] = NaiveLongest(line, colour);
      EXPECT_EQ(rows->lengths[y - y0], length) << iter << " row " << y;
      EXPECT_EQ(rows->starts[y - y0], start) << iter << " row " << y;
    }
    for (int32_t x = x0; x <= x1; ++x) {
      std::vector<uint8_t> line;
      for (int32_t y = y0; y <= y1; ++y) line.push_back(g.at(x, y));
      const auto [length, start] = NaiveLongest(line, colour);
      EXPECT_EQ(cols->lengths[x - x0], length) << iter << " column " << x;
      EXPECT_EQ(cols->starts[x - x0], start) << iter << " column " << x;
    }
    RunProfFreeRows(&rows), RunProfFreeRows(&cols);
    EXPECT_EQ(rows, nullptr);
    // The last column is w - 1, so a right edge of w is one too far. The box is refused rather
    // than cut.
    EXPECT_EQ(RunProfLongestInBox(img, 1, true, {0, 0, static_cast<int16_t>(w), 0}), nullptr)
        << "box leaves the image";
    RastFree(&img);
  }
}

}  // namespace
}  // namespace tvk
