// The highest top of what each zone still has waiting in the look-ahead
// buffer, among the set-aside fragments and in the host exchange's pending
// slot, for one walk over the zones.
// The two lists are read only as far as the questions need: a table by zone
// id holds the smallest top of each zone read so far, and a question the
// table cannot answer reads on until a waiting item of the zone above the
// row turns up or the lists end. A walk asks each zone in constant time
// instead of searching the buffer once per zone, and a zone blocked by the
// buffer's first words costs no pass over the thousands waiting behind them.
// The buffer and the list must not change while the snapshot is in use.
#pragma once

#include <cstdint>
#include <vector>

namespace tvk {

struct Fragment;
struct WordChunk;

class ZonePendingTops {
 public:
  ZonePendingTops();
  // True when something of the zone waiting starts above the row.
  bool Above(int zone, int row);

 private:
  // The next waiting item's zone and top, false after the last.
  bool ReadNext(int* zone, int* top);
  void Note(int zone, int top);

  const WordChunk* word_;      // next buffered word to read
  const Fragment* fragment_;   // next set-aside fragment to read
  std::vector<int32_t> tops_;  // by zone id, the smallest top read
};

// ZoneHasPending against the snapshot.
bool ZonePendingIn(ZonePendingTops& tops, int zone, int row);

}  // namespace tvk
