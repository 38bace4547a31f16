#include "pageprep/turn_direction.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "pageprep/prep_flags.h"

namespace tvk {
namespace {

// Ink to the left and to the right of the lines' middle bands.
struct SideInk {
  int64_t left = 0, right = 0;
};

// The ink of every column of rows [top, bottom).
void ColumnInk(const PrepPageImage& page, int32_t top, int32_t bottom, std::vector<int32_t>& ink) {
  std::fill(ink.begin(), ink.end(), 0);
  const int32_t bytes = (page.width + 7) / 8;
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* row = page.bits + static_cast<size_t>(y) * page.bytesPerRow;
    for (int32_t b = 0; b < bytes; ++b)
      for (uint32_t v = row[b]; v; v &= v - 1) {
        const int32_t x = b * 8 + 7 - std::countr_zero(v);
        if (x < page.width) ++ink[x];
      }
  }
}

// Adds the side ink of every line (band of inked columns) of one strip.
void LineSides(const std::vector<int32_t>& ink, SideInk& sides) {
  const int32_t n = static_cast<int32_t>(ink.size());
  for (int32_t a = 0; a < n;) {
    if (ink[a] == 0) {
      ++a;
      continue;
    }
    int32_t b = a;
    while (b < n && ink[b] > 0) ++b;
    const int32_t peak = *std::max_element(ink.begin() + a, ink.begin() + b);
    int32_t coreLeft = a, coreRight = b - 1;
    while (2 * ink[coreLeft] < peak) ++coreLeft;
    while (2 * ink[coreRight] < peak) --coreRight;
    for (int32_t x = a; x < coreLeft; ++x) sides.left += ink[x];
    for (int32_t x = coreRight + 1; x < b; ++x) sides.right += ink[x];
    a = b;
  }
}

}  // namespace

uint32_t QuarterTurnToUpright(const PrepPageImage& page) {
  if (!page.bits || page.width <= 0 || page.rows <= 0) return kPrepTurnQuarterA;
  const int32_t strip = std::max<int32_t>(1, page.yResolution);
  std::vector<int32_t> ink(static_cast<size_t>(page.width));
  SideInk sides;
  for (int32_t top = 0; top < page.rows; top += strip) {
    ColumnInk(page, top, std::min(page.rows, top + strip), ink);
    LineSides(ink, sides);
  }
  return 10 * sides.right > 11 * sides.left ? kPrepTurnQuarterB : kPrepTurnQuarterA;
}

}  // namespace tvk
