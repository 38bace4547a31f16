// Cutting one zone of the current page in two: below a baseline (the lines
// below go to a new zone) or at a horizontal position (each line's part
// right of the cut goes to a new zone). The new zone follows the old one
// in the page's zone list, takes a fresh id and is kept out of merges.
// Lengths are 1/254 inch.
#pragma once

#include <cstdint>

namespace tvk {

inline constexpr int32_t kZoneSplitBelow = 1;

// The new zone's id; -1, with nothing changed, when no zone has the id,
// no id is free, one side of the cut would hold no line with characters,
// the zone's characters do not follow its lines, or memory fails. The
// new zone's characters keep their confidence and code; the character
// boxes of both zones read zero.
int ZoneSplitAt(int32_t id, int32_t direction, int32_t position);

}  // namespace tvk
