// The PLYX writer of formats 1 (dialect 'E') and 4 (dialect 'P'): the
// formatted page as PLYX text, zone by zone and paragraph by paragraph,
// through the output buffer.
#pragma once

#include <cstdint>

#include "doc/doc_model.h"

namespace tvk {

// One entry of a zone selection: a zone (kind 1) or picture area (kind 2).
struct ZoneSelectionEntry {
  int32_t id;
  int32_t kind;
};

// Writes the page in the stored output format (1 or 4); with a selection
// only the named zones and areas, in the selection's order.
void WritePlyxB(DocPage& page, int selectionCount, const ZoneSelectionEntry* selection);

}  // namespace tvk
