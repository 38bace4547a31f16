// Services of page preparation not built yet (the page's auxiliary record,
// the strip buffer, the region statistics refresh), and
// the current-pool callbacks of the component extractor.
#include "pageprep/pageprep_services.h"

#include "core/lifetime_pools.h"
#include "core/progress.h"
#include "tvk/row_span.h"

namespace tvk {

int PageAuxRecordClear() { return 0; }
void PageAuxRecordFree() {}
void PageSplitReset() {}

void* CurrentPoolAllocCb(IpsContext*, size_t bytes, int) { return PPAlloc(bytes); }
void CurrentPoolFreeCb(IpsContext*, void* block, size_t) { PPFree(block); }

}  // namespace tvk
