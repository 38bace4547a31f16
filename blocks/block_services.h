// Services of region block decomposition that the page steps call.
#pragma once

namespace tvk {

void RegionObjectsClearAll();
void PageSpanAllocatorDestroy();

}  // namespace tvk
