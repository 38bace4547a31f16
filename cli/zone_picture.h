// The zones a page was read in, drawn over the page for a person to look
// at: each zone is the box of the characters the engine read in it, framed
// in a colour of its own, the colours following the reading order round a
// fixed palette.
#pragma once

#include <string>
#include <vector>

#include "cli/page_readers.h"
#include "module/tarvisk.h"

namespace tvkcli {

struct ZoneFrame {
  int left, top, right, bottom;  // inclusive page pixels
  int zone;                      // the records' zone value
};

// The boxes of the records' zones, in the order the zones were first read.
std::vector<ZoneFrame> ZoneFrames(const std::vector<HostCharRecord>& records);

// Writes the page (grey ink) with the frames over it as an RGB PNG; false
// with a reason when the file cannot be written.
bool WriteZonePicture(const std::string& path, const Page& page, const std::vector<ZoneFrame>& frames,
                      std::string& error);

}  // namespace tvkcli
