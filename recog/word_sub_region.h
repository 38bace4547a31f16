// The sub-region of a word's zone: a zone whose contents are read can hold
// child regions (the cells of a table, the parts of a merged zone), and a
// word inside one keeps to it in the joins and the noise test.
#pragma once

#include "tvk/types.h"

namespace tvk {

// The child region of the zone whose box holds the rectangle, with that
// child's box in *childBox: 0 when the zone is not read, has no child or
// no child holds the rectangle.
int WordSubRegionOf(int zone, const Box& rect, Box* childBox);

}  // namespace tvk
