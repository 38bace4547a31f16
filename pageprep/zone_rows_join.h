// Row joining of traced text zones: zones that stand side by side on one
// text row, between the same horizontal rules (or none), become one zone.
#pragma once

#include <cstdint>
#include <vector>

#include "tvk/types.h"

namespace tvk {

// Working record of the row join.
struct ZoneRowRecord {
  int handle;
  int32_t height;
  int32_t meanWidth;  // outline area / box height (box width when flat); 32767 once absorbed
  int32_t top;
  int ruleAbove, ruleBelow;  // horizontal-rule zones, 0 none
  PointList outline;
};

// Fills order with the records by outline left, smallest first, by a heap
// sort (ties as its swaps leave them).
void ZoneRecordsSortByLeft(std::vector<ZoneRowRecord>& records, std::vector<ZoneRowRecord*>& order);
// Joins, from left to right, each text zone no taller than a third of an
// inch with the zones that continue its row close by on the right. 0 or the
// code of a failed join or store.
int ZoneRowsJoin();

}  // namespace tvk
