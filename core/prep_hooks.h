// What block decomposition needs of page preparation, its neighbour on the
// same layer: a region's run list and the inverted-areas test of a
// fragment. Engine start installs page preparation's; until then no region
// has a run list and no fragment lies in an inverted area.
#pragma once

#include "core/run_list.h"
#include "tvk/row_span.h"

namespace tvk {

struct PrepHooks {
  // The region's run list, *owned telling whether the caller frees it and
  // *shift its map reduction; null when it has none.
  RunList* (*regionRunList)(int handle, bool* owned, int* shift);
  // 1 when fewer than a quarter of the fragment's pixels lie in the page's
  // inverted-areas mask.
  int (*invertedMaskBoxTest)(const Fragment* fragment);
};

// Installs the hooks; null entries fall back to the defaults.
void PrepHooksSet(const PrepHooks& hooks);
RunList* PrepRegionRunList(int handle, bool* owned, int* shift);
int PrepInvertedMaskBoxTest(const Fragment* fragment);

}  // namespace tvk
