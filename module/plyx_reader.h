// Reader of the PLYX text that the document writer produces: turns its
// records into the host character records handed to the host. Sits on the
// per-call road between the document write and the lexicon pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "module/plyx_records.h"
#include "module/tarvisk.h"

namespace tvk {

// Parses length bytes of PLYX text (text may be null when length is 0)
// into out (replaced), reading leader dots from image's bitmap (locked
// meanwhile; null: none found). zones: an empty list that receives the
// zones; the caller owns it. With a dump name, also writes dumpName + ".lcs".
// Answers 1, or 0 when the dump cannot be written (out is then empty).
int PlyxReadResults(const uint8_t* text, size_t length, SortedRecordList& zones,
                    std::vector<HostCharRecord>& out, CImage* image, const char* dumpName);

}  // namespace tvk
