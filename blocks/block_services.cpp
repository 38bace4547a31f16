// Block decomposition is not built yet: regions carry no block objects.
#include "blocks/block_services.h"

namespace tvk {

void RegionObjectsClearAll() {}
void RegionObjectsClear(int) {}
void PageSpanAllocatorCreate() {}
void PageSpanAllocatorDestroy() {}
void BlockDecompParamsInit() {}
void BlockCursorSuppressOn() {}
void BlockCursorSuppressOff() {}
void BlockCursor::SetSource(const StripIter&) {}

}  // namespace tvk
