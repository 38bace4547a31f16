// The slanted strip coverage of a box by components: per vertical strip
// two projections of the component extents onto bins (a steep one and a
// slanted one), the roughness of each, and the strongest difference over
// successive foldings of neighbouring strips.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pageprep/box_chains.h"

namespace tvk {
namespace {

using Bins = std::vector<uint16_t>;

// Roughness is the sum of steps between adjacent bins, so 0, 3, 1 gives 3 + 2 = 5 and a single bin
// gives 0.
int64_t SumAbsDiff(const Bins& b) {
  int64_t s = 0;
  for (size_t i = 1; i < b.size(); ++i) s += std::abs(int32_t{b[i]} - int32_t{b[i - 1]});
  return s;
}

int64_t SumAbsDiffAll(const std::vector<Bins>& strips, size_t m) {
  int64_t s = 0;
  for (size_t k = 0; k < m; ++k) s += SumAbsDiff(strips[k]);
  return s;
}

// from must have at least as many bins as to; sums wrap at 65536.
void U16ArrayAdd(Bins& to, const Bins& from) {
  for (size_t i = 0; i < to.size(); ++i) to[i] = static_cast<uint16_t>(to[i] + from[i]);
}

void RaiseBins(Bins& b, int32_t lo, int32_t hi) {
  // The first fifth of the range is left out: 10 to 20 raises bins 12 to 20. A reversed range
  // raises none.
  for (int32_t i = lo + (hi - lo) / 5; i <= hi; ++i)
    if (i >= 0 && i < static_cast<int32_t>(b.size())) ++b[i];
}

// Neighbouring strips added pairwise (all into one when two or three are left).
void Fold(std::vector<Bins>& s, size_t* m) {
  if (*m <= 3) {
    for (size_t k = 1; k < *m; ++k) U16ArrayAdd(s[0], s[k]);
    *m = 1;
    return;
  }
  const size_t half = *m / 2;
  for (size_t j = 0; j < half; ++j) {
    // Ascending j keeps this in-place move sound, as strip 2j has not yet been overwritten.
    if (j > 0) s[j] = s[2 * j];
    U16ArrayAdd(s[j], s[2 * j + 1]);
  }
  // An odd last strip joins the last pair: 7 strips become 0+1, 2+3 and 4+5+6.
  if (*m % 2) U16ArrayAdd(s[half - 1], s[*m - 1]);
  *m = half;
}

}  // namespace

// Returns -1 with value and total unwritten when there is no component or no width. Both results
// are scaled by 50 per component, and value is negative if the slanted projection stays rougher at
// every folding.
int CcrStripCoverage(CcrComponent* const* comp, int32_t n, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                     int32_t a, int32_t b, int32_t c, int32_t w, int32_t* value, int32_t* total) {
  w = std::min(w, x1 - x0 + 1);
  if (w <= 0 || n <= 0) return -1;
  // The last strip may be narrower: 100 pixels with w = 30 make 99 / 30 + 1 = 4 strips.
  size_t m = static_cast<size_t>((x1 - x0) / w + 1);
  // The factors are 15-bit fractions: a height difference of 100 with a = 16384 gives 50. The
  // 64-bit product avoids overflow.
  const int32_t len1 = std::max(0, static_cast<int32_t>((int64_t{y1 - y0} * a) >> 15));
  const int32_t len2 =
      std::max(0, static_cast<int32_t>(((int64_t{y1 - y0} * c) >> 15) + ((int64_t{x1 - x0} * b) >> 15)));
  std::vector<Bins> first(m, Bins(len1 + 1, 0)), second(m, Bins(len2 + 1, 0));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = comp[i]->x, y = comp[i]->y;
    const int32_t right = x + comp[i]->width - 1, bottom = y + comp[i]->height - 1;
    // A component counts wholly in the strip holding its horizontal centre.
    const size_t k =
        static_cast<size_t>(std::clamp(((right - x0) + (x - x0)) / 2 / w, 0, static_cast<int32_t>(m) - 1));
    const int32_t p0 = std::max(static_cast<int32_t>((int64_t{y - y0} * a) >> 15), 0);
    const int32_t p1 = std::min(static_cast<int32_t>((int64_t{bottom - y0} * a) >> 15), len1);
    RaiseBins(first[k], p0, p1);
    // The start takes the right edge and the end the left, so with positive b a wide, low
    // component may raise no slanted bin.
    const int32_t q0 =
        std::max(static_cast<int32_t>(((int64_t{y - y0} * c) >> 15) + ((int64_t{right - x0} * b) >> 15)), 0);
    const int32_t q1 = std::min(
        static_cast<int32_t>(((int64_t{bottom - y0} * c) >> 15) + ((int64_t{x - x0} * b) >> 15)), len2);
    RaiseBins(second[k], q0, q1);
  }
  int64_t s1 = SumAbsDiffAll(first, m), s2 = SumAbsDiffAll(second, m);
  int64_t keep1 = s1, keep2 = s2;
  while (m > 1) {
    // Fold changes the count it is given, so the second set needs its own copy.
    size_t m2 = m;
    Fold(first, &m);
    Fold(second, &m2);
    s1 = SumAbsDiffAll(first, m), s2 = SumAbsDiffAll(second, m);
    if (s1 - s2 > keep1 - keep2) keep1 = s1, keep2 = s2;
  }
  *value = static_cast<int32_t>((keep1 - keep2) * 50 / n);
  *total = static_cast<int32_t>(keep1 * 50 / n);
  return 0;
}

}  // namespace tvk
