// Zone files of the command line: one zone a line, "left top right bottom
// [group]" in pixels, inclusive. Blank lines and lines starting with '#' are
// skipped.
#pragma once

#include <string>
#include <vector>

#include "host/host_control.h"

namespace tvkcli {

// Reads the zones of path. A zone without a group gets a group of its own.
// On failure answers false with "path:line: reason" (or "path: reason").
bool ReadZoneFile(const std::string& path, std::vector<tvkhost::ZoneSpec>& zones, std::string& error);

}  // namespace tvkcli
