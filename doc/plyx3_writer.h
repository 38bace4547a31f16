// The PLYX writer of format 3 (dialect 'L'): the page as the receiver
// built it, before paragraphs are found: every zone in list order with its
// layout record, each line with its own start and end record.
#pragma once

#include "doc/doc_model.h"
#include "doc/plyx_writer.h"

namespace tvk {

// Writes the page; with a selection only the named zones, in its order.
void WritePlyxA(DocPage& page, int selectionCount, const ZoneSelectionEntry* selection);

}  // namespace tvk
