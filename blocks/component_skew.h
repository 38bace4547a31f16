// Component skew: the residual skew of a region's text lines estimated
// from its components alone (the angle whose sheared row projection is
// sharpest), and the vertical shift that straightens every component.
#pragma once

#include <cstdint>

#include "blocks/span_objects.h"

namespace tvk {

// Angle in degrees, 0 when no reliable skew is found (fewer than 50
// components, a flat region, or an angle beyond 7 degrees).
double ComponentSkewEstimate(const SpanVector& components);
// Sum of squares of the row projection of the components sheared by angle
// (each component shifted by its left edge), over length entries of profile.
double ComponentSkewCriterion(double angle, const SpanVector& components, int32_t* profile, int32_t length,
                              int32_t offset, int32_t leftRef, int32_t topRef);
// Writes every component's shift for angle (never negative) and the sheared
// row range, the tangent and the offset. 0.
int ComponentSkewApply(SpanList* list, double angle, int32_t* shearedTop, int32_t* shearedBottom, float* tan,
                       int32_t* offset);

}  // namespace tvk
