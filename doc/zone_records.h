// Zone records of the document model that the zone operations of the
// layout side make and remove: the new-zone constructor, the deletion by
// id and the search for a free zone id. Lengths are 1/254 inch.
#pragma once

#include <cstdint>

#include "doc/doc_model.h"

namespace tvk {

// A new zone with the defaults of a zone not yet described: code page 1252,
// no strings, lines, characters or lists, boxes and counters 65534, zone
// box -2, layout kind 1, no table. Not linked anywhere; null when memory
// fails. DocZoneFree releases it.
DocZone* ZoneRecordNew();
// Unlinks the zone from the current page's zone list and frees it; nothing
// for an unknown id.
void ZoneDeleteById(int id);
// The smallest id 1..2500 used by no zone and no area of the current page
// and not marked in extra (2501 entries, entry i non-zero marks id i; may
// be null); -1 when none is free or the flavour is not 1.
int ZoneNewId(int flavour, const uint16_t* extra);
// Pixels to 1/254 inch at res dots per inch, rounding half away from zero;
// 0 for a resolution below 1.
int32_t PixelsToDecimmSigned(int32_t v, int32_t res);

}  // namespace tvk
