// The plain-text writer (formats 0, 102, 105 and 106): each zone's lines
// with their words at character columns shared by the zone's lines, blank
// lines for wide line spacing and a blank line between zones.
#pragma once

#include "doc/doc_model.h"
#include "doc/plyx_writer.h"

namespace tvk {

// Writes the page in the stored output format; with a selection only the
// named zones (a table zone with the zones of its table), in its order.
// Format 106 writes 16-bit units after a byte-order mark, format 0 16-bit
// units throughout (line ends too) without one; 102 and 105 write bytes.
void WriteText(DocPage& page, int selectionCount, const ZoneSelectionEntry* selection);

}  // namespace tvk
