// LCS2 dump of character records (the format: module/lcs_dump.h): "LCS2",
// the record count, the 36-byte records, 16 zero bytes.
#pragma once

#include <string>
#include <vector>

#include "module/tarvisk.h"

namespace tvkcli {

// Writes the dump to path; false with a reason when it cannot be written.
bool WriteLcsDump(const std::string& path, const std::vector<HostCharRecord>& records, std::string& error);

}  // namespace tvkcli
