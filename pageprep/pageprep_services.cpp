// Services of page preparation not built yet (the page's auxiliary record,
// the ruling segments and boxes, the rule thresholds and line test), and
// the current-pool callbacks of the component extractor.
#include "pageprep/pageprep_services.h"

#include "core/lifetime_pools.h"
#include "core/progress.h"
#include "tvk/row_span.h"

namespace tvk {

int PageAuxRecordClear() { return 0; }
void PageAuxRecordFree() {}
void PageSplitReset() {}
int RuleLineTest(Fragment*, int, Fragment**) { return 0; }

void* CurrentPoolAllocCb(IpsContext*, size_t bytes, int) { return PPAlloc(bytes); }
void CurrentPoolFreeCb(IpsContext*, void* block, size_t) { PPFree(block); }

}  // namespace tvk
