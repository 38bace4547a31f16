// Services of page preparation not built yet (the page's auxiliary record,
// the ruling segments and boxes, the rule thresholds and line test), and
// the current-pool callbacks of the component extractor.
#include "pageprep/pageprep_services.h"

#include <deque>

#include "core/lifetime_pools.h"
#include "core/progress.h"
#include "tvk/row_span.h"

namespace tvk {

namespace {

// The rule segments the page's line building records (until page
// preparation measures rules itself); a deque keeps the records in place.
struct RuleSegments {
  std::deque<RuleSegment> horizontal;
  int vertical = 0;
} g_rules;

}  // namespace

int PageAuxRecordClear() { return 0; }
void PageAuxRecordFree() {}
void RuleSegmentsFree() {
  g_rules.horizontal.clear();
  g_rules.vertical = 0;
}
void RuleBoxesFree() {}
void PageSplitReset() {}
void StripBufferAlloc(int) {}
void RulesSetThresholds() {}
int RuleSegmentCountV() { return g_rules.vertical; }
int RuleSegmentCountH() { return static_cast<int>(g_rules.horizontal.size()); }
RuleSegment* RuleSegmentFirstH() {
  return g_rules.horizontal.empty() ? nullptr : &g_rules.horizontal.front();
}

void RuleSegmentAdd(const Fragment* f, int orientation) {
  if (!f) return;
  if (orientation != 0) {
    ++g_rules.vertical;
    return;
  }
  const int16_t row = static_cast<int16_t>((f->box.top + f->box.bottom) / 2);
  g_rules.horizontal.push_back(
      RuleSegment{nullptr, f->box.left, row, f->box.right, row, static_cast<int16_t>(f->box.Height()), 0});
  if (g_rules.horizontal.size() > 1)
    g_rules.horizontal[g_rules.horizontal.size() - 2].next = &g_rules.horizontal.back();
}
void RegionImageStatsRefresh() {}
int RuleLineTest(Fragment*, int, Fragment**) { return 0; }

void* CurrentPoolAllocCb(IpsContext*, size_t bytes, int) { return PPAlloc(bytes); }
void CurrentPoolFreeCb(IpsContext*, void* block, size_t) { PPFree(block); }

}  // namespace tvk
