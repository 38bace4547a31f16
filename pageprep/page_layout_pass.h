// The page layout pass of automatic zoning: the layout analysis runs over
// the zones through the zone access table over the region registry, and
// writes back their kinds, columns and reading order.
#pragma once

#include <cstdint>

namespace tvk {

// The options from settings 21, 23 and 24, then the pass; the StateWord
// notes the layout as done.
void PageFlagsInit();
// The basic run, the scored run and, when the column score asks for it,
// the full run; nothing without a table.
void PageLayoutPass(int16_t keepKind8Apart);

}  // namespace tvk
