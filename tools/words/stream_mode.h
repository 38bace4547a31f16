// tarvisk-words --stream: the page pulled through the page word source, as
// the document producer receives it: words zone by zone and line by line,
// with the statuses between lines and zones and at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/blocks/block_run.h"
#include "tvk/types.h"

namespace tvkwords {

// One answer of the page word source: a word (status 0) with its text
// ('~' for a chunk without a reading), box and word value, or a status
// (-3 line end, -5 a zone done, -6 the end) with its zone.
struct StreamItem {
  int status;
  int zone;
  std::string text;
  tvk::Box box;
  int value;
};

struct StreamResult {
  int status = 0;        // 0, or the first failing page step's code
  bool aborted = false;  // the abort bit ended the page
  std::vector<StreamItem> items;
  tvkblocks::RunResult blocks;  // span counts at the start and end
  // Right after the last answer, before the page closes: the span pool's
  // size and free count, and the live records of the page pools.
  int32_t spansAfter = 0, freeAfter = 0, pageRecordsAfter = 0;
};

// Runs the page (zones as for tarvisk-blocks) through the word stream and
// pulls every word from the page word source.
StreamResult StreamRun(tvkblocks::Engine& engine, const tvkblocks::Page& page,
                       const std::vector<tvkblocks::ZoneBox>& zones);
// Prints "zone Z" at each change of zone, "  line: WORD ..." per line,
// "zone Z done" for -5 and "end S" last.
void StreamPrint(const StreamResult& run);

}  // namespace tvkwords
