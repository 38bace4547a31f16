// Gathering what the zones still have coming, one pass over each holder.
#include "recog/zone_pending.h"

#include "recog/line_assembly.h"
#include "recog/word_pipeline.h"
#include "recog/words.h"

namespace tvk {

void ZonePendingTopsGather(ZonePendingTops* tops) {
  WordBufferNoteTops(tops);
  SetAsideNoteTops(tops);
}

bool ZonePendingIn(const ZonePendingTops& tops, int zone, int row) {
  return WordZonePending(static_cast<uint16_t>(zone), row) || tops.Above(zone, row);
}

}  // namespace tvk
