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

// The zones as they fit a page of width x rows pixels: a zone that reaches
// past the page is clipped to it, one wholly outside is dropped; each gets
// a line in warnings ("zone N (l t r b) ...").
std::vector<tvkhost::ZoneSpec> ZonesOnPage(const std::vector<tvkhost::ZoneSpec>& zones, int32_t width,
                                           int32_t rows, std::vector<std::string>& warnings);

}  // namespace tvkcli
