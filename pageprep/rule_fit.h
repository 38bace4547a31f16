// The straight-line fit of a ruling-line test: a least-squares line through
// one side of a fragment's per-position ink extremes, its acceptance and the
// line's thickness.
#pragma once

#include <cstdint>

namespace tvk {

// The smallest and largest ink coordinate across the line at one position
// along it; {32767, 0} where the position holds no ink.
struct RuleExtreme {
  int16_t smallest, largest;
};
inline constexpr int16_t kRuleNoInk = 32767;

// slope in 1/256 pixel per position; intercept the line's value at
// position 0.
struct RuleFit {
  int32_t slope;
  int32_t intercept;
};

// Fits a line to the largest values (pass 0) or the smallest (pass 1) of
// the n extremes, measured from base. Without samples the slope is 256.
RuleFit RuleSpanFit(const RuleExtreme* extremes, int pass, int n, int base);
// The line's thickness: the mode of the per-position thickness that leaves
// few thinner positions; 0 when there is none.
int RuleThicknessMode(const RuleExtreme* extremes, int n);
// The thickness of an accepted line, 0 when the fit is rejected: too
// steep, too many positions off the line by more than tolerance, no clear
// thickness, or a step along the line.
int RuleFitAccept(const RuleFit& fit, const RuleExtreme* extremes, int n, int pass, int tolerance);

}  // namespace tvk
