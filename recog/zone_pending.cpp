// What the zones still have coming, read from the look-ahead buffer and the
// set-aside list as far as the questions need.
#include "recog/zone_pending.h"

#include <algorithm>

#include "recog/line_assembly.h"
#include "recog/word_exchange.h"
#include "recog/word_pipeline.h"
#include "recog/words.h"
#include "records/chunk.h"

namespace tvk {

// Answers whether a zone has something waiting above a row from a table of smallest tops and two
// cursors that only move forward, first through the buffered words, then through the set-aside
// fragments. Above tries the table first, then reads on and notes what it passes, so later
// questions about other zones reuse that reading.
ZonePendingTops::ZonePendingTops() : word_(WordBufferFirst()), fragment_(SetAsideFirst()) {
  if (const WordChunk* held = WordAlignPending()) Note(held->zoneId, held->box.top);
}

bool ZonePendingTops::ReadNext(int* zone, int* top) {
  if (word_) {
    *zone = word_->zoneId;
    *top = word_->box.top;
    word_ = WordBufferAfter(word_);
    return true;
  }
  if (fragment_) {
    *zone = fragment_->zoneId;
    *top = fragment_->box.top;
    fragment_ = fragment_->next;
    return true;
  }
  return false;
}

void ZonePendingTops::Note(int zone, int top) {
  if (zone < 0) return;
  // Zones not read yet get INT32_MAX, which is below no row, so they answer false.
  if (static_cast<size_t>(zone) >= tops_.size()) tops_.resize(static_cast<size_t>(zone) + 1, INT32_MAX);
  tops_[static_cast<size_t>(zone)] = std::min(tops_[static_cast<size_t>(zone)], top);
}

bool ZonePendingTops::Above(int zone, int row) {
  if (zone < 0) return false;
  if (static_cast<size_t>(zone) < tops_.size() && tops_[static_cast<size_t>(zone)] < row) return true;
  for (int z = 0, top = 0; ReadNext(&z, &top);) {
    // Noted before the test, because the cursor has already passed this item and will not return
    // to it.
    Note(z, top);
    if (z == zone && top < row) return true;
  }
  return false;
}

bool ZonePendingIn(ZonePendingTops& tops, int zone, int row) {
  return WordZonePending(static_cast<uint16_t>(zone), row) || tops.Above(zone, row);
}

}  // namespace tvk
