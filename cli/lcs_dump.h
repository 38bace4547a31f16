// LCS2 dump of character records: "LCS2", a little-endian u32 record count,
// the 36-byte records field by field in little-endian order, 16 zero bytes.
#pragma once

#include <string>
#include <vector>

#include "module/tarvisk.h"

namespace tvkcli {

// Writes the dump to path; false with a reason when it cannot be written.
bool WriteLcsDump(const std::string& path, const std::vector<HostCharRecord>& records,
                  std::string& error);

}  // namespace tvkcli
