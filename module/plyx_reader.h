// Reader of the PLYX text that the document writer produces: turns its
// records into host character records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "module/tarvisk.h"

namespace tvk {

// Parses length bytes of PLYX text (text may be null when length is 0)
// into records, appended to out. Answers 0 or a negative code.
int PlyxReadResults(const uint8_t* text, size_t length, std::vector<HostCharRecord>* out);

}  // namespace tvk
