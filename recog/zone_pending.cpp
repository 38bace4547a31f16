// Gathering what the zones still have coming, one pass over each holder.
#include "recog/zone_pending.h"

#include <algorithm>

#include "recog/line_assembly.h"
#include "recog/word_pipeline.h"
#include "recog/words.h"

namespace tvk {

void ZonePendingTops::Seal() {
  std::sort(notes_.begin(), notes_.end());
  notes_.erase(std::unique(notes_.begin(), notes_.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               notes_.end());
}

bool ZonePendingTops::Above(int zone, int row) const {
  const auto it = std::lower_bound(notes_.begin(), notes_.end(), std::make_pair(zone, INT32_MIN));
  return it != notes_.end() && it->first == zone && it->second < row;
}

void ZonePendingTopsGather(ZonePendingTops* tops) {
  WordBufferNoteTops(tops);
  SetAsideNoteTops(tops);
  tops->Seal();
}

bool ZonePendingIn(const ZonePendingTops& tops, int zone, int row) {
  return WordZonePending(static_cast<uint16_t>(zone), row) || tops.Above(zone, row);
}

}  // namespace tvk
