// Which quarter turn sets a sideways page upright. Latin print has more ink
// above its lines' middle band (ascenders, capitals) than below it
// (descenders): on a page whose lines run down it, that side of each line
// shows where the top of the text went.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"

namespace tvk {

// kPrepTurnQuarterB (counter-clockwise) when the lines' ascender side faces
// right (the page was turned clockwise), else kPrepTurnQuarterA. The page is
// read in strips an inch high; in each strip, every band of inked columns
// is a line, its middle band the columns holding at least half the line's
// heaviest column, and the ink on either side of it is summed. A page that
// shows no side (blank, or sides within a tenth of each other) gets
// kPrepTurnQuarterA.
uint32_t QuarterTurnToUpright(const PrepPageImage& page);

}  // namespace tvk
