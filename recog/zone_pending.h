// The highest top of what each zone still has waiting in the look-ahead
// buffer and among the set-aside fragments, gathered in one pass so that a
// walk over the zones asks each zone in constant time instead of searching
// the buffer once per zone.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tvk {

class ZonePendingTops {
 public:
  // Notes a top of the zone; Seal keeps the smallest.
  void Note(int zone, int top) { notes_.emplace_back(zone, top); }
  // Orders the notes for lookup; call once after the last Note.
  void Seal();
  // True when something of the zone starts above the row.
  bool Above(int zone, int row) const;

 private:
  std::vector<std::pair<int, int>> notes_;  // (zone, smallest top) after Seal
};

// Notes the buffered words and set-aside fragments.
void ZonePendingTopsGather(ZonePendingTops* tops);
// ZoneHasPending against a gathered snapshot.
bool ZonePendingIn(const ZonePendingTops& tops, int zone, int row);

}  // namespace tvk
