// Least-squares fit, acceptance and thickness of a ruling-line candidate.
#include "pageprep/rule_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tvk {

namespace {

// The sums below are kept in 64 bits but tested against the 32-bit range, which decides when
// sampling stops and which form of the slope is used.
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int kThicknessBins = 100;

bool Fits32(int64_t v) { return v <= kMax32 && v >= -kMax32 - 1; }

int Value(const RuleExtreme& e, int pass) { return pass == 0 ? e.largest : e.smallest; }
// An empty position reads 0 on the largest side and 32767 on the smallest, so both mean no ink; a
// real coordinate of 0 is skipped as well.
bool Missing(int v) { return v == 0 || v == kRuleNoInk; }

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

RuleFit RuleSpanFit(const RuleExtreme* extremes, int pass, int n, int base) {
  RuleFit fit{256, base};
  // A sixteenth is left out at each end. For n = 200, positions 12 to 187 are sampled in steps of
  // 5, giving at most 36 samples.
  const int from = n / 16, to = n - n / 16;
  if (from >= to) return fit;
  const int step = n >= 40 ? std::max(1, (n + 20) / 40) : 1;
  int64_t sp = 0, spp = 0, se = 0, sep = 0, count = 0;
  for (int p = from; p < to; p += step) {
    const int v = Value(extremes[p], pass);
    if (Missing(v)) continue;
    const int64_t e = v - base;
    // Stops before a sum leaves the 32-bit range; the samples gathered so far still make the fit.
    if (!Fits32(spp + int64_t{p} * p) || !Fits32(sep + e * p)) break;
    sp += p;
    spp += int64_t{p} * p;
    se += e;
    sep += e * p;
    ++count;
  }
  if (count == 0) return fit;
  int64_t nsep = count * sep, nspp = count * spp, spUsed = sp;
  if (!Fits32(nsep) || !Fits32(nspp)) {
    nsep = sep;
    nspp = spp;
    // Both sums are left undivided by count here, so the mean position replaces the position sum
    // and the ratio stays the same up to rounding.
    spUsed = std::llround(static_cast<double>(sp) / static_cast<double>(count));
  }
  const int64_t numerator = nsep - spUsed * se, denominator = nspp - spUsed * sp;
  int64_t slope = 0;
  // A single sample gives a zero denominator and keeps slope 0, a level line through that sample.
  if (denominator != 0) {
    if (Fits32(numerator * 256)) slope = numerator * 256 / denominator;
    else if ((denominator + 128) / 256 != 0) slope = numerator / ((denominator + 128) / 256);
  }
  fit.slope = static_cast<int32_t>(slope);
  fit.intercept = static_cast<int32_t>(base + (se - (slope * sp + 128) / 256 + count / 2) / count);
  return fit;
}

int RuleThicknessMode(const RuleExtreme* extremes, int n) {
  int histogram[kThicknessBins + 1] = {};
  for (int p = 0; p < n; ++p) {
    // A difference of coordinates, one less than the pixels covered: rows 10 to 12 count as 2.
    // Empty positions come out negative and are not counted.
    const int t = extremes[p].largest - extremes[p].smallest;
    if (t >= 0 && t < kThicknessBins) ++histogram[t];
  }
  int thinner = 0;
  for (int t = 1; t <= kThicknessBins - 2; ++t) {
    const int before = histogram[t - 1], at = histogram[t], after = histogram[t + 1];
    // Bin 1 need not reach bin 0, which is never a candidate itself. With n = 160 and bins 1 to 3
    // holding 10, 120 and 20, bin 1 fails against bin 2, then 2 is returned since 150 >= 26.
    if ((t == 1 || at >= before) && at > after && before + at + after >= n / 6) return t;
    thinner += before;
    if (thinner > n / 8) return 0;
  }
  return 0;
}

int RuleFitAccept(const RuleFit& fit, const RuleExtreme* extremes, int n, int pass, int tolerance) {
  // 49/256 is about 11 degrees; this also rejects the slope of 256 left by a fit without samples.
  if (std::abs(fit.slope) >= 49) return 0;
  const int from = n / 16, to = n - n / 16;
  int off = 0;
  for (int p = from; p < to; ++p) {
    const int v = Value(extremes[p], pass);
    const int64_t line = fit.intercept + FloorDiv(int64_t{fit.slope} * p, 256);
    if (Missing(v) || std::abs(v - line) > tolerance) ++off;
  }
  // Positions without ink count as off. For n = 160, 140 positions are tested and up to 40 may be
  // off.
  if (off > n / 4) return 0;
  const int t = RuleThicknessMode(extremes, n);
  if (t == 0) return 0;
  int previous = -1;
  for (int p = from; p < to; ++p) {
    const int thickness = extremes[p].largest - extremes[p].smallest;
    // Positions of another thickness, such as where a stroke crosses, are passed over and do not
    // move the level the next one is compared with.
    if (thickness < t - 1 || thickness > t + 1) continue;
    if (previous >= 0 && extremes[p].largest < previous - (t + 1)) return 0;
    previous = extremes[p].largest;
  }
  return t;
}

}  // namespace tvk
