// Block decomposition is not built yet: regions carry no block objects.
#include "blocks/block_services.h"

namespace tvk {

void RegionObjectsClearAll() {}
void PageSpanAllocatorDestroy() {}

}  // namespace tvk
