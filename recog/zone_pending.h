// The highest top of what each zone still has waiting in the look-ahead
// buffer and among the set-aside fragments, gathered in one pass (a table by
// zone id, no sorting: the walk gathers once per word taken) so that a walk
// over the zones asks each zone in constant time instead of searching the
// buffer once per zone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvk {

class ZonePendingTops {
 public:
  // Notes a top of the zone, keeping the zone's smallest.
  void Note(int zone, int top) {
    if (zone < 0) return;
    if (static_cast<size_t>(zone) >= tops_.size()) tops_.resize(static_cast<size_t>(zone) + 1, INT32_MAX);
    tops_[static_cast<size_t>(zone)] = std::min(tops_[static_cast<size_t>(zone)], top);
  }
  // True when something of the zone starts above the row.
  bool Above(int zone, int row) const {
    return zone >= 0 && static_cast<size_t>(zone) < tops_.size() && tops_[static_cast<size_t>(zone)] < row;
  }

 private:
  std::vector<int> tops_;  // by zone id, the smallest top noted
};

// Notes the buffered words and set-aside fragments.
void ZonePendingTopsGather(ZonePendingTops* tops);
// ZoneHasPending against a gathered snapshot.
bool ZonePendingIn(const ZonePendingTops& tops, int zone, int row);

}  // namespace tvk
