// Measurements behind the contextual character fixes (see char_fixes.h).
//
// Stem shapes: two lines of one slope are fitted to the left and right
// edges over the middle third of the stem (exactly vertical when both
// edges are straight to within a column, else least squares with the
// rows that lie two columns or more off the lines trimmed away, twice at
// most). The corners' bulges beyond the lines, quantised against half the
// largest, index the table of readings to demote: a plain bar is rather
// "l" than "1", a bar with feet on all corners rather "I".
#include "recog/char_fixes.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace tvk {

namespace {

constexpr int kRatioScale = 64;
constexpr int kRatioPeriodBelow = 90, kRatioCommaFrom = 121;
constexpr int kRatioSquare = 128;  // a mark twice as tall as wide
constexpr int kSmallMarkRows = 8, kTinyMarkRows = 4;
constexpr int kTenths = 10, kDotTenthsOfX = 3;  // a dot stands at most 3/10 of the x-height
constexpr int kDotDepthTwelfths = 12;  // a dot reaches less than 1/12 of the x-height below the baseline
constexpr int kTailHalfColumns = 3;    // how far a comma's tail pulls the right edge left at least
constexpr int kFracMaxDen = 16;
constexpr int64_t kFracHugeDen = int64_t{1} << 26;
constexpr int kMaxStemRows = 1024;
constexpr int kMinFitRows = 4;
constexpr int kTrimColumns = 2;
constexpr int kFitPasses = 2;
constexpr double kStemMinAspect = 2.5, kDotMaxAspect = 1.8;

const char* gCharAltTable[kStemShapeClasses];

int64_t Gcd(int64_t a, int64_t b) {
  a = std::llabs(a);
  b = std::llabs(b);
  while (b) a = std::exchange(b, a % b);
  return a;
}

Frac FracOf(int64_t num, int64_t den) { return FracReduce({num, den}); }

bool Present(int v) { return v >= 0; }

// Both edges over the band are straight to within a column, no row empty.
bool EdgeStraightTest(int from, int to, const int* left, const int* right) {
  for (const int* edge : {left, right}) {
    int lo = edge[from], hi = edge[from];
    for (int y = from; y < to; ++y) {
      if (!Present(left[y]) || !Present(right[y])) return false;
      lo = std::min(lo, edge[y]);
      hi = std::max(hi, edge[y]);
    }
    if (hi - lo > 1) return false;
  }
  return true;
}

bool StemLeastSquares(int from, int to, const int* left, const int* right, StemLines* lines) {
  int64_t n = 0, sy = 0, syy = 0, sl = 0, sr = 0, sx = 0;
  for (int y = from; y < to; ++y) {
    if (!Present(left[y]) || !Present(right[y])) continue;
    ++n;
    sy += y;
    syy += int64_t{y} * y;
    sl += left[y];
    sr += right[y];
    sx += int64_t{left[y] + right[y]} * y;
  }
  if (n < kMinFitRows) return false;
  const Frac slope = FracOf(n * sx - (sl + sr) * sy, 2 * (n * syy - sy * sy));
  // (S - slope * Sy) / n with slope = p / q: (S * q - p * Sy) / (n * q).
  auto intercept = [&](int64_t s) {
    return FracLimit(FracOf(s * slope.den - slope.num * sy, n * slope.den));
  };
  *lines = {slope, intercept(sl), intercept(sr)};
  return true;
}

// Rows of the band off the lines; answers the first and last row that is
// not, or from > to when all are.
bool StemTrim(int from, int to, const int* left, const int* right, const StemLines& l, int* first,
              int* last) {
  bool marked = false;
  *first = to;
  *last = from - 1;
  for (int y = from; y < to; ++y) {
    const bool off = !Present(left[y]) || !Present(right[y]) ||
                     std::abs(StemDeviation(l.slope, y, l.left, left[y])) >= kTrimColumns ||
                     std::abs(StemDeviation(l.slope, y, l.right, right[y])) >= kTrimColumns;
    if (off) {
      marked = true;
    } else {
      *first = std::min(*first, y);
      *last = y;
    }
  }
  return marked;
}

// The largest bulge of the left edge left of its line and of the right
// edge right of its line over rows [from, to).
void StemBulges(int from, int to, const int* left, const int* right, const StemLines& l, int* leftBulge,
                int* rightBulge) {
  *leftBulge = *rightBulge = 0;
  for (int y = from; y < to; ++y) {
    if (Present(left[y])) *leftBulge = std::max(*leftBulge, StemDeviation(l.slope, y, l.left, left[y]));
    if (Present(right[y])) *rightBulge = std::max(*rightBulge, -StemDeviation(l.slope, y, l.right, right[y]));
  }
}

void StemQuantise(int v[4]) {
  const int m = *std::max_element(v, v + 4);
  const int t = std::max(1, m / 2);
  for (int i = 0; i < 4; ++i) v[i] = m <= 1 ? 0 : v[i] > t ? 1 : v[i] < t ? 0 : 2;
}

}  // namespace

int MedianSelect(int* v, int n) {
  const int k = n / 2;
  int lo = 0, hi = n - 1;
  while (lo < hi) {
    const int pivot = v[(lo + hi) / 2];
    int i = lo, j = hi;
    while (i <= j) {
      while (v[i] < pivot) ++i;
      while (v[j] > pivot) --j;
      if (i <= j) std::swap(v[i++], v[j--]);
    }
    if (k <= j) hi = j;
    else if (k >= i) lo = i;
    else break;
  }
  return v[k];
}

int PeriodCommaRatio(int heightRows, int xDpi, int yDpi, int* spanLengths, int spans, bool endsAlike) {
  if (spans <= 0 || yDpi <= 0) return 0;
  const int hx = (heightRows * xDpi + yDpi / 2) / yDpi;
  const int m = std::max(1, MedianSelect(spanLengths, spans));
  int r = kRatioScale * hx / m;
  if (r >= kRatioPeriodBelow && r < kRatioCommaFrom && heightRows < kSmallMarkRows) r = kRatioPeriodBelow - 1;
  if (r == kRatioSquare && heightRows <= kTinyMarkRows && endsAlike) r = kRatioPeriodBelow - 1;
  return r;
}

PeriodCommaPick PeriodCommaChoice(int ratio) {
  if (ratio >= kRatioCommaFrom) return PeriodCommaPick::kComma;
  if (ratio < kRatioPeriodBelow) return PeriodCommaPick::kPeriod;
  return PeriodCommaPick::kNone;
}

bool MarkIsUprightDot(const int* right, int rows, int xHeight, int belowBaseline) {
  if (rows <= 0 || xHeight <= 0 || kDotTenthsOfX * xHeight < kTenths * rows) return false;
  if (kDotDepthTwelfths * belowBaseline >= xHeight) return false;
  const int k = std::max(1, rows / 3);
  int drop = 0;  // how far the right edge moves left, summed over k row pairs
  for (int i = 0; i < k; ++i) drop += right[i] - right[rows - k + i];
  return 2 * drop < kTailHalfColumns * k;
}

Frac FracReduce(Frac f) {
  if (f.den < 0) f = {-f.num, -f.den};
  const int64_t g = Gcd(f.num, f.den);
  if (g > 1) f = {f.num / g, f.den / g};
  return f;
}

Frac FracLimit(Frac f) {
  const bool negative = (f.num < 0) != (f.den < 0);
  f = FracReduce({std::llabs(f.num), std::llabs(f.den)});
  while (f.den >= kFracHugeDen) f = {f.num / 2, f.den / 2};
  if (f.den > kFracMaxDen) f = {f.num * kFracMaxDen / f.den, kFracMaxDen};
  return negative ? Frac{-f.num, f.den} : f;
}

int StemDeviation(const Frac& slope, int y, const Frac& intercept, int x) {
  const int64_t den = slope.den * intercept.den;
  const int64_t num = slope.num * y * intercept.den + intercept.num * slope.den - int64_t{x} * den;
  const int64_t rounded = (2 * std::llabs(num) + den) / (2 * den);
  return static_cast<int>(num < 0 ? -rounded : rounded);
}

bool StemFit(int h, const int* left, const int* right, StemLines* lines) {
  const int minRows = std::max(kMinFitRows, h / 4);
  int from = h / 3, to = 2 * h / 3;
  for (int pass = 0; pass < kFitPasses; ++pass) {
    if (EdgeStraightTest(from, to, left, right)) {
      *lines = {{0, 1},
                {*std::min_element(left + from, left + to), 1},
                {*std::max_element(right + from, right + to), 1}};
      return true;
    }
    if (!StemLeastSquares(from, to, left, right, lines)) return false;
    int first, last;
    if (!StemTrim(from, to, left, right, *lines, &first, &last)) return true;
    if (first > last || (first == from && last == to - 1)) return false;
    if (last + 1 - first < minRows) return false;
    from = first;
    to = last + 1;
  }
  return false;
}

void CharAltInit() {
  std::fill(std::begin(gCharAltTable), std::end(gCharAltTable), "");
  gCharAltTable[0] = "1";
  gCharAltTable[27] = gCharAltTable[31] = "I";
  gCharAltTable[28] = "I1";
  gCharAltTable[40] = "l1i";
  gCharAltTable[58] = gCharAltTable[59] = gCharAltTable[61] = gCharAltTable[62] = "?";
}

const char* StemShapeClass(int h, const int* left, const int* right) {
  if (h > kMaxStemRows || h <= 0) return nullptr;
  StemLines lines;
  if (!StemFit(h, left, right, &lines)) return nullptr;
  int v[4];
  StemBulges(0, h / 4, left, right, lines, &v[0], &v[1]);
  StemBulges(h - h / 4, h, left, right, lines, &v[2], &v[3]);
  StemQuantise(v);
  const char* s = gCharAltTable[((v[0] * 3 + v[1]) * 3 + v[2]) * 3 + v[3]];
  return s && *s ? s : nullptr;
}

bool OpenBottomTest(const int* lowest, int w, int h, int s, int t) {
  int c1 = 0;
  while (c1 < w - 1 && lowest[c1] < (h - 1) - (h - 1) / 8) ++c1;
  int c2 = c1;
  while (c2 + 1 < w && lowest[c2 + 1] - lowest[c2] <= (h + 3) / 8) ++c2;
  // Half a stroke of leg must stand right of the arch; at low resolution
  // that is the last column alone.
  const int edge = w - 1 - std::max(s / 2, 1);
  if (c1 > edge || c2 > edge || c2 == 0) return false;
  const int shortOf = h - (t + 1) / 2 - 1, need = (s + 1) / 2;
  const int end = std::max(w - 1, c2 + 1);
  bool open = false;
  int run = 0;
  for (int c = std::max(c1 + 1, c2 - (s + 1) / 2); c < end; ++c) {
    if (lowest[c] > shortOf) {
      run = 0;
      if (c > c2) break;
      continue;
    }
    if (++run >= need) {
      open = true;
      if (c >= c2) break;
    }
  }
  return open;
}

bool RoundRightTest(const int* lowest, int w, int h, int s) {
  const int raised = (h - 1) - std::max(h / 16, 2);
  const int need = s - (s + 2) / 4;
  int count = 0;
  for (int c = std::max(0, w - s - 1); c < w; ++c)
    if (lowest[c] <= raised && ++count >= need) return true;
  return false;
}

bool DotGapHolds(int top, int bottom, int width, int strokeWidth, const uint16_t* rowInk,
                 const WordRefRecord& record) {
  const int h = bottom - top;
  if (width <= 0 || static_cast<double>(h + 1) / width < kStemMinAspect) return false;
  const RefBand& desc = record.band[kBandDescender];
  const int c = record.band[kBandCap].line, x = record.band[kBandX].line;
  if (desc.count && bottom > (desc.line + record.band[kBandBaseline].line) / 2) return false;
  const int e = x - c, m = x - e / 2;
  if (top >= m) return false;
  const int r1 = std::max(m - top, 0);
  int r2 = x + (e / 2) / 2 - top;
  if (r2 >= h + 1) {
    r2 = h;
    if (r1 >= h) return false;
  } else if (r1 >= r2) {
    return false;
  }
  int g = r1;
  while (g <= r2 && rowInk[g] > strokeWidth / 3) ++g;
  if (g > r2) return false;
  const int widest = g > 0 ? *std::max_element(rowInk, rowInk + g) : 0;
  return widest > 0 && static_cast<double>(g - 1) / widest <= kDotMaxAspect;
}

bool ClassRunHolds(const RunChar* chars, int n) {
  if (n <= 0 || chars[0] != RunChar::kLower) return false;
  bool sawI = false;
  for (int i = 1; i < n; ++i) {
    if (chars[i] == RunChar::kCapitalI) sawI = true;
    else if (chars[i] == RunChar::kLower && sawI) return true;
    else if (chars[i] == RunChar::kOther) return false;
  }
  return true;
}

}  // namespace tvk
