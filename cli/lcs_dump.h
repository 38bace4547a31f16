// LCS2 dump of character records (the format: module/lcs_dump.h): "LCS2",
// the record count, the 36-byte records, 16 zero bytes. A file of several
// pages holds one such dump per page, back to back in page order, so each
// page's records stay apart and a reader of one dump reads the first page.
#pragma once

#include <string>
#include <vector>

#include "module/tarvisk.h"

namespace tvkcli {

// Writes the pages' dumps to path; false with a reason when it cannot be written.
bool WriteLcsDump(const std::string& path, const std::vector<std::vector<HostCharRecord>>& pages,
                  std::string& error);

}  // namespace tvkcli
