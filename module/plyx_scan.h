// First phase of the PLYX reader: one pass over the text that reads the
// page, zone, line, character, font and leader records into the zone list
// and counts the host records the output may produce.
#pragma once

#include <cstddef>
#include <cstdint>

#include "module/plyx_records.h"

namespace tvk {

// What the scan keeps beside the zone list.
struct PlyxDocument {
  PlyxRecord page{'p', kPageFields};
  FontList fonts;
  int64_t recordCount = 0;  // most host records the output can produce
};

// Reads length bytes of text (null when length is 0) into zones (empty on
// entry) and doc. Scanning ends at a 'Z' or 'g' record, at the end of the
// text, or at a record the text cuts short or spoils, which is dropped.
void PlyxScan(const uint8_t* text, size_t length, SortedRecordList& zones, PlyxDocument& doc);

// Spaces a leader stands for: its field 3 when positive, else its width
// over the pitch of font (the font of the last 'c' record), at least 1.
int64_t LeaderSpaceCount(const PlyxRecord& leader, const PlyxRecord* font);

}  // namespace tvk
