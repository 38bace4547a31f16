// Golden-section search of the sharpest sheared row projection.
#include "blocks/component_skew.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvk {
namespace {

// Estimates a skew angle by shearing the component boxes and looking for the angle at which they
// pile up on the fewest rows, and separately turns an angle into vertical shifts. The search
// narrows a bracket of 12 degrees either way, scoring angles into one profile buffer that is
// cleared for each score. The shifts are written into the components, while the tangent, offset
// and sheared row range go back to the caller.
constexpr double kPi = 3.14159265358979323846;
// The square of the upper fraction equals the lower, so when the bracket shrinks one inner point
// and its score carry over.
constexpr double kGoldLow = 0.38196601125010515, kGoldHigh = 0.6180339887498949;
constexpr double kSearchDegrees = 12.0, kSearchRadians = 0.20944;
constexpr double kLargestSkew = 7.0, kSmallSkew = 0.5, kPositiveLimit = 2.0;
constexpr size_t kMinComponents = 50, kPositiveMinComponents = 150;

}  // namespace

double ComponentSkewCriterion(double angle, const SpanVector& components, int32_t* profile, int32_t length,
                              int32_t offset, int32_t leftRef, int32_t topRef) {
  const double t = std::tan(angle * kPi / 180.0);
  std::fill(profile, profile + length, 0);
  for (const SpanRef& c : components.items) {
    const auto s = static_cast<int32_t>((c->box.left - leftRef) * t + 0.5);
    const int32_t base = s + offset - topRef;
    const int32_t from = std::clamp(base + c->box.Top(), 0, length),
                  to = std::clamp(base + c->box.Bottom() + 1, 0, length);
    for (int32_t i = from; i < to; ++i) ++profile[i];
  }
  double sum = 0;
  // Squares reward stacking: two boxes on the same 10 rows give 40, on separate rows 20.
  for (int32_t i = 0; i < length; ++i) sum += static_cast<double>(profile[i]) * profile[i];
  return sum;
}

double ComponentSkewEstimate(const SpanVector& components) {
  const size_t n = components.size();
  const SpanRect bounds = components.GetBounds();
  const int32_t width = bounds.right - bounds.left, height = bounds.Bottom() - bounds.Top();
  if (n < kMinComponents || width == 0 || height == 0) return 0;
  const auto maxShift = static_cast<int32_t>(std::tan(kSearchRadians) * width);
  const int32_t length = height + 2 * maxShift + 2;
  std::vector<int32_t> profile(static_cast<size_t>(length));
  auto crit = [&](double angle) {
    return ComponentSkewCriterion(angle, components, profile.data(), length, maxShift, bounds.left,
                                  bounds.Top());
  };
  // The angle that moves the far edge by two rows, about 0.11 degrees at width 1000.
  const double tolerance = std::atan(2.0 / width) * 180.0 / kPi;
  double a = -kSearchDegrees, b = kSearchDegrees;
  double x1 = a + kGoldLow * (b - a), x2 = a + kGoldHigh * (b - a);
  double f1 = crit(x1), f2 = crit(x2);
  while (b - a > tolerance) {
    if (f1 > f2) {
      b = x2, x2 = x1, f2 = f1;
      x1 = a + kGoldLow * (b - a), f1 = crit(x1);
    } else {
      a = x1, x1 = x2, f1 = f2;
      x2 = a + kGoldHigh * (b - a), f2 = crit(x2);
    }
  }
  double best = f1 > f2 ? x1 : x2, fmax = std::max(f1, f2);
  if (std::fabs(best) < tolerance || std::fabs(best) > kLargestSkew) best = 0;
  if (crit(0) >= fmax) best = 0;
  // A fit beyond half a degree may be a side peak, so small angles are tried and a higher score
  // replaces it.
  if (std::fabs(best) > kSmallSkew)
    for (double t = -0.5; t < 0.5; t += 0.1)
      if (const double f = crit(t); f > fmax) best = t, fmax = f;
  if (best > kPositiveLimit && n < kPositiveMinComponents) best = 0;
  return best;
}

int ComponentSkewApply(SpanList* list, double angle, int32_t* shearedTop, int32_t* shearedBottom, float* tan,
                       int32_t* offset) {
  const SpanRect bounds = list->GetBounds();
  // A negative slope needs the offset to keep shifts positive: tangent -0.1 and right edge 1000
  // give 101.
  const double t = std::tan(angle * kPi / 180.0);
  *offset = t >= 0 ? 1 : static_cast<int32_t>(std::fabs(t) * bounds.right + 0.5) + 1;
  *shearedTop = bounds.Top(), *shearedBottom = bounds.Bottom();
  for (SpanRef& c : list->items) {
    const int32_t centre = (c->box.left + c->box.right) / 2;
    c->shift = static_cast<int32_t>(centre * t + 0.5) + *offset;
    *shearedTop = std::min(*shearedTop, c->box.Top() + c->shift);
    *shearedBottom = std::max(*shearedBottom, c->box.Bottom() + c->shift);
  }
  *tan = static_cast<float>(t);
  return 0;
}

}  // namespace tvk
