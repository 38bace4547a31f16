// The page drawn with what the layout analysis found over it: each zone's
// box in its kind's colour and the reading order as a line through the
// zones' centres, written as an RGB PNG.
#pragma once

#include <string>
#include <vector>

#include "cli/page_readers.h"
#include "tools/layout/page_zones.h"

namespace tvklayout {

struct DrawnZone {
  PixelBox box;
  int32_t layoutKind;
  int32_t order;  // 0: none
};

// False with the reason when the file cannot be written.
bool WriteOverlayPng(const std::string& path, const tvkcli::Page& page, const std::vector<DrawnZone>& zones,
                     std::string& error);

}  // namespace tvklayout
