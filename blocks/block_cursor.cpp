// The block cursor: walks the regions of an iterator, decomposes each on
// first demand, and turns each block's components into a chain of
// recognition fragments whose row spans come off the span pool's free list.
#include <iterator>

#include "blocks/block_services.h"
#include "blocks/block_set.h"
#include "core/prep_hooks.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "records/frag_status_bits.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"
#include "records/span_pool.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

constexpr int32_t kTypeSeparated = 1;
constexpr int kKindMark10 = 10, kKindMark14 = 14;
constexpr int32_t kRetryDrop = 20, kRetryCountedAll = 10;
constexpr int kNoResplit = 1;
constexpr int32_t kShortResultsToAbort = 3;

struct Cursor {
  int region = 0;
  int (*fetch)(void*, int*) = nullptr;
  void* fetchArgument = nullptr;
  BlockSet* blockSet = nullptr;
  BlockSet::Blocks::iterator current, end;
  uint8_t exhausted = 1;
  int32_t lastFreeSpans = 0;
  int32_t retries = 0;
};
Cursor g;
BlockSet::Blocks g_none;  // the empty list of a region without set
uint16_t g_suppressRelease = 0;

int NoLineSink(Fragment* chain, int, const BlockStats*) {
  FragmentChainFree(chain);
  return kErrState;
}
BlockLineSink g_lineSink = NoLineSink;

struct PullBound {
  int32_t shortResults = 0;
  int32_t lastFree = 0;
};
PullBound g_pull;

int FetchRegion() {
  int handle = 0;
  if (g.fetch) g.fetch(g.fetchArgument, &handle);
  g.region = handle;
  g.blockSet = nullptr;
  g.current = g.end = g_none.end();
  if (handle < 1) {
    g.exhausted = 1;
    return 0;
  }
  g.blockSet = RegionGetBlockSet(handle);
  if (g.blockSet && RegionPropGet(handle, kRpType) == kTypeSeparated) BlockSetMarkSeparated(handle);
  if (g.blockSet) g.current = g.blockSet->blocks.begin(), g.end = g.blockSet->blocks.end();
  return 1;
}

Block* CurrentBlock() {
  if (g.exhausted) return nullptr;
  while (g.current == g.end)
    if (!FetchRegion()) return nullptr;
  return *g.current;
}

void Advance() {
  if (!g.exhausted && g.current != g.end) ++g.current;
}

void DropCurrent() {
  if (g.exhausted || g.current == g.end || !g.blockSet) return;
  BlockDestroy(*g.current);
  g.current = g.blockSet->blocks.erase(g.current);
}

// Moves free spans into the fragment's chain, one per run, row by row.
void FragmentRunsFromSpan(Fragment* f, const RunList* runs, int32_t topRow) {
  f->firstSpan = f->lastSpan = nullptr;
  if (!runs || runs->runCount < 1) return;
  RowSpan *prev = nullptr, *span = RowSpanFreeHead();
  int32_t taken = 0;
  for (int32_t r = 0; r < runs->rowCount; ++r) {
    const SpanRowRuns row = SpanRunsOfRow(runs, r);
    for (const Run* x = row.first; x != row.last && span; ++x) {
      span->row = static_cast<int16_t>(topRow + r);
      span->first = static_cast<int16_t>(x->start);
      span->last = static_cast<int16_t>(x->end);
      RowSpan* next = RowSpanStep(span, prev);
      prev = span, span = next;
      ++taken;
    }
  }
  if (taken == 0) return;
  // Cut the taken chain off the free list between prev and span.
  prev->link ^= RowSpanAddr(span);
  if (span) span->link ^= RowSpanAddr(prev);
  f->firstSpan = RowSpanFreeHead();
  f->lastSpan = prev;
  RowSpanSetFreeHead(span);
  RowSpanFreeCountSub(taken);
}

Fragment* SpanToFragment(SpanObject* c, int zoneId) {
  Fragment* f = FragmentAlloc();
  if (!f) return nullptr;
  const SpanRect& b = c->box;
  f->box = Box{static_cast<int16_t>(b.Top()), static_cast<int16_t>(b.Bottom()), b.left, b.right};
  f->next = nullptr;
  f->pixelCount = c->pixelCount;
  f->zoneId = static_cast<uint16_t>(zoneId);
  f->loops = static_cast<uint16_t>(c->GetClass());
  const RecogLimits& limits = RecogLimitsGet();
  uint16_t status = 0;
  if (b.Bottom() - b.Top() >= limits.largeHeight && b.right - b.left >= limits.largeWidth)
    status |= kFragLarge;
  if (c->Kind() == kKindMark10) status |= kFragBlockKind10;
  if (c->Kind() == kKindMark14) status |= kFragBlockKind14;
  if (c->flags & kSpanSeparated) status |= kFragSeparated;
  f->status = status;
  FragmentRunsFromSpan(f, c->GetRuns(), b.Top());
  FragLowestBottomRaise(b.Bottom());
  return f;
}

// Whether the component's runs fit the free list, growing the pool for a
// component larger than the free count: the supply check grows it only
// below its floor, so a large component would otherwise never fit.
bool SpansFit(int64_t runs) {
  while (runs >= RowSpanFreeCount())
    if (!SpanPoolGrow()) return false;
  return true;
}

// The block's chain of fragments in component order; null with *abort set
// when a component needs at least as many spans as the pool can free now
// (or a record cannot be had), the chain built so far being freed. A
// component that the fully grown pool cannot hold beside the chain built so
// far, even with no other span in use, is left out: no retry would help.
Fragment* BlockToFragments(Block* block, int region, int* abort) {
  *abort = 0;
  Fragment *head = nullptr, *tail = nullptr;
  const bool inverted = RegionPropGet(region, kRpInversion) == 1;
  int64_t chainSpans = 0;
  for (SpanRef& c : block->components.items) {
    const int64_t runs = c->runCount;
    if (runs >= SpanPoolCapacityMax() - chainSpans) continue;
    Fragment* f = SpansFit(runs) ? SpanToFragment(c.get(), region) : nullptr;
    if (!f) {
      FragmentChainFree(head);
      *abort = 1;
      return nullptr;
    }
    if (inverted && PrepInvertedMaskBoxTest(f) == 1) {
      FragmentFree(f);
      continue;
    }
    (tail ? tail->next : head) = f;
    tail = f;
    chainSpans += runs;
  }
  return head;
}

int RetryOrDrop() {
  if (g.retries > kRetryDrop) {
    DropCurrent();
    g.retries = 0;
    return kCursorShort;
  }
  const int32_t free = RowSpanFreeCount();
  if (!(g.retries > kRetryCountedAll && g.lastFreeSpans > free)) ++g.retries;
  g.lastFreeSpans = free;
  int32_t status = 0;
  return FragSupplyCheck(&status) ? kCursorShort : status;
}

}  // namespace

void BlockCursorForgetSet(const BlockSet* set) {
  if (set != g.blockSet || !set) return;
  g.blockSet = nullptr;
  g.current = g.end = g_none.end();
  g.exhausted = 1;
}

void BlockLineSinkSet(BlockLineSink sink) { g_lineSink = sink ? sink : NoLineSink; }

void BlockCursorSuppressOn() { g_suppressRelease = 1; }
void BlockCursorSuppressOff() { g_suppressRelease = 0; }

int BlockCursor::SetSource(const StripIter& iterator) {
  g.fetch = iterator.fetch;
  g.fetchArgument = iterator.argument;
  g.exhausted = 0;
  g_pull = PullBound{};
  const int result = FetchRegion();
  g.retries = 0;
  return result;
}

int BlockCursor::Next() {
  int32_t status = 0;
  if (FragSupplyCheck(&status) == 0) return status;
  if (status == -1) return kCursorShort;
  if (g.exhausted) {
    g.retries = 0;
    return kCursorDone;
  }
  if (g.current == g.end) {
    const int old = g.region;
    FetchRegion();
    if (!g_suppressRelease && old != 0) {
      RegionPropSetPtr(old, kRpSpanSource, nullptr);
      RegionPropSetPtr(old, kRpBlockSet, nullptr);
    }
    if (old != 0) LineSegCompleteRowSet(old, kRowComplete);
    g.retries = 0;
    return kCursorRegionEnd;
  }
  Block* block = CurrentBlock();
  if (!block) {
    g.retries = 0;
    return kCursorDone;
  }
  int abort = 0;
  Fragment* chain = BlockToFragments(block, g.region, &abort);
  if (!abort && chain && g_lineSink(chain, kNoResplit, &block->stats) < 0) abort = 1;
  if (abort) return RetryOrDrop();
  LineSegCompleteRowSet(g.region, block->stats.Bottom());
  if (!g_suppressRelease && g.region != 0) DropCurrent();
  else Advance();
  g.retries = 0;
  return kCursorLine;
}

int BlockCursorPull() {
  const int r = BlockCursor::Next();
  if (r != kCursorShort) {
    g_pull.shortResults = 0;
    return r;
  }
  const int32_t free = RowSpanFreeCount();
  g_pull.shortResults = g_pull.shortResults > 0 && free <= g_pull.lastFree ? g_pull.shortResults + 1 : 1;
  g_pull.lastFree = free;
  if (g_pull.shortResults >= kShortResultsToAbort) StateVarSet(kStateWordVar, static_cast<int32_t>(kStAbort));
  return r;
}

}  // namespace tvk
