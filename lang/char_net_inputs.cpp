// Accent cut, slant correction and density grid for the networks.
#include "lang/char_net_inputs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Prepares character label images for the networks in three independent ways. The accent path
// gathers ink extents per row, looks for a gap or a narrow neck in the upper half, and returns the
// rows above the cut as a new image cropped to its ink. Slant correction compares the side margins
// of the top and bottom quarters and shifts rows left in place. The density path reduces an image
// to grid cells scaled so that the fullest one reads 512.
struct AccentRow {
  int first = -1, last = -1, ink = 0;
  int Width() const { return first < 0 ? 0 : last - first + 1; }
};

// First and last ink column and ink count of rows 0..rows-1.
std::vector<AccentRow> AccentRowStats(const CharLabelImage* im, int rows) {
  std::vector<AccentRow> stats(rows);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = im->pixels + static_cast<size_t>(y) * im->width;
    for (int x = 0; x < im->width; ++x)
      if (row[x]) {
        if (stats[y].first < 0) stats[y].first = x;
        stats[y].last = x;
        ++stats[y].ink;
      }
  }
  return stats;
}

// Number of ink pixels counted from one side within half the width.
int FirstInkFrom(const uint8_t* row, int w, bool fromRight) {
  // The result is the distance from the chosen side to the first ink pixel, or -1 if that half has
  // none.
  for (int i = 0; i < w / 2; ++i)
    if (row[fromRight ? w - 1 - i : i]) return i;
  return -1;
}

}  // namespace

int AccentCutRow(const CharLabelImage* im) {
  const int H = im->height;
  const int start = H * 12 / 100, end = H / 2;
  if (start >= end) return 0;
  // One row beyond the search range is needed, because the ink comparison below reads row y + 1 up
  // to end.
  const std::vector<AccentRow> rows = AccentRowStats(im, end + 1);
  for (int y = start; y < end; ++y)
    if (rows[y].ink == 0) return y;
  int neck = start, lastTaken = -1;
  for (int y = start; y < end; ++y) {
    const int width = rows[y].Width();
    // A row qualifies if it is narrower than the one above or as wide as the last qualifying row,
    // which carries a neck across equal rows. Widths 10, 6, 6, 9 put the neck on the second 6,
    // where the next row widens. A later neck replaces an earlier one.
    const bool taken =
        lastTaken < 0 || (y > start && width < rows[y - 1].Width()) || width == rows[lastTaken].Width();
    if (!taken) continue;
    lastTaken = y;
    if (y + 1 < end && rows[y + 1].Width() > width) neck = y;
  }
  if (neck == start) return 0;
  const int width = rows[neck].Width();
  const int lo = std::max(neck - 3, start), hi = std::min(neck + 3, end);
  int change = 0;
  for (int y = lo; y < hi; ++y) change = std::max(change, std::abs(rows[y + 1].ink - rows[y].ink));
  // Rows without ink have already returned, so width is at least 1. With width 12, an ink change
  // of 2 gives 16 and no cut, while 3 gives 25 and passes.
  if (change * 100 / width < 20) return 0;
  // The result counts the rows kept above the cut: neck + 1 includes the neck row, and neck leaves
  // it to the lower part, which happens when the neck is solid but the row above has gaps.
  if (rows[neck].ink != width) return neck + 1;
  return rows[neck - 1].ink != rows[neck - 1].Width() ? neck : neck + 1;
}

CharLabelImage* CharImgAccentPart(const CharLabelImage* image) {
  const int cut = AccentCutRow(image);
  if (cut <= 0) return nullptr;
  CharLabelImage* part = nullptr;
  if (CharImgNew(&part, image->width, cut) != 0) return nullptr;
  CharImgCopyRows(image, part, cut);
  int top, left;
  // Freeing also clears part, so a part without ink is returned as null.
  if (!CharImgInkBox(part, &top, &left)) CharImgFree(&part);
  return part;
}

int CharImgDeslant(CharLabelImage* image) {
  const int W = image->width, H = image->height, q = H / 4;
  if (H < 4) return 0;
  int topLeft = 0, bottomLeft = 0, topRight = 0, bottomRight = 0;
  for (int r = 0; r < q; ++r) {
    const uint8_t* top = image->pixels + static_cast<size_t>(r) * W;
    const uint8_t* bottom = image->pixels + static_cast<size_t>(H - q + r) * W;
    topLeft += std::max(FirstInkFrom(top, W, false), 0);
    bottomLeft += std::max(FirstInkFrom(bottom, W, false), 0);
    topRight += std::max(FirstInkFrom(top, W, true), 0);
    bottomRight += std::max(FirstInkFrom(bottom, W, true), 0);
  }
  if (!(topLeft > bottomLeft && topRight < bottomRight)) return 0;
  // The quarters' centres lie about three quarters of the height apart, so 4/3 extends the mean
  // margin difference to the full height. With q = 10 and sums 90 and 15, sL is 75 * 4 / 30 = 10.
  const int sL = (topLeft - bottomLeft) * 4 / (3 * q), sR = (bottomRight - topRight) * 4 / (3 * q);
  if (sL < 3 || sR < 3 || std::abs(sL - sR) > std::max(1, (W + 4) / 8)) return 0;
  auto* work = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(W)));
  if (!work) return kErrNoMemory;
  const int period = std::max(H / sL, 1);
  int s = sL;
  for (int y = 0; y < H; ++y) {
    // The shift shrinks by one per period: for H = 40 and sL = 10, rows 0..3 move by 10 and rows
    // 36..39 by 1.
    if (y > 0 && y % period == 0) s = std::max(s - 1, 0);
    uint8_t* row = image->pixels + static_cast<size_t>(y) * W;
    std::memset(work, 0, W);
    if (s < W) std::memcpy(work, row + s, W - s);
    std::memcpy(row, work, W);
  }
  MemFree(work);
  int top, left;
  CharImgInkBox(image, &top, &left);
  return 0;
}

void NetAccentInputs(const CharLabelImage* image, int32_t* inputs) {
  const int W = image->width, H = image->height;
  int32_t pixels[kAccentInputs] = {}, ink[kAccentInputs] = {};
  std::fill(inputs, inputs + kAccentInputs, 0);
  if (W == 0 || H == 0) return;
  // Scales are 14-bit fixed point and rounded down, so the last column or row still maps below
  // kAccentGridSide.
  const int64_t sx = (kAccentGridSide * 16384) / W, sy = (kAccentGridSide * 16384) / H;
  for (int y = 0; y < H; ++y) {
    const int rowCell = static_cast<int>((y * sy) >> 14) * kAccentGridSide;
    const uint8_t* row = image->pixels + static_cast<size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      const int cell = rowCell + static_cast<int>((x * sx) >> 14);
      ++pixels[cell];
      ink[cell] += row[x] != 0;
    }
  }
  int32_t m = 0;
  for (int c = 0; c < kAccentInputs; ++c) {
    // Images smaller than the grid leave cells without pixels; testing the ink avoids dividing by
    // zero there.
    if (ink[c]) inputs[c] = ink[c] * 512 / pixels[c];
    m = std::max(m, inputs[c]);
  }
  // Stretches the densities to the maximum: with m = 384, a cell of 128 becomes 170.
  if (m > 0)
    for (int c = 0; c < kAccentInputs; ++c)
      if (inputs[c]) inputs[c] = inputs[c] * 512 / m;
}

}  // namespace tvk
