// Services of region block decomposition that the page steps call.
#pragma once

#include "pageprep/pageprep_services.h"

namespace tvk {

void RegionObjectsClearAll();
void RegionObjectsClear(int region);
void PageSpanAllocatorCreate();
void PageSpanAllocatorDestroy();
void BlockDecompParamsInit();
void BlockCursorSuppressOn();
void BlockCursorSuppressOff();

// The single cursor through which recognition pulls text-line blocks.
class BlockCursor {
 public:
  // Takes its regions from the iterator and fetches the first one.
  static void SetSource(const StripIter& iterator);
};

}  // namespace tvk
