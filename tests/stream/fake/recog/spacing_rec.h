// Test-only stand-in for the spacing record.
#pragma once

#include <cstdint>

namespace tvk {
struct SpacingRec {
  int16_t gap, space, spaceHigh, spaceLow, width, height, pitchKind, density, widthRaised;
};
}  // namespace tvk
