// The span pool's blocks, free list and chain operations.
#include "records/span_pool.h"

#include "core/memory.h"
#include "core/prop_tables.h"

namespace tvk {
namespace {

// Keeps a page's row-span records in a first block plus smaller extra blocks, with the unused ones
// on one free list chained by XOR links. SpanPoolCreate has to run before SpanPoolAlloc, because
// BlockAlloc returns null without a pool. Spans leave at the head and come back at the tail,
// singly or as whole chains. Everything works on the one record g without locking, so the free
// head, the tail and the count have to change together.
constexpr uint32_t kSpanPoolClass = kPoolVariable | kPoolPage;

struct PoolModule {
  int pool = 0;
  SpanPoolControl control{};
  RowSpan* extra[kSpanPoolExtraBlocks] = {};
  // Index of the newest extra block: -1 means none, and lastExtra + 1 is the next slot to fill.
  int32_t lastExtra = -1;
  RowSpan* freeHead = nullptr;
  RowSpan* freeTail = nullptr;
};
PoolModule g;

RowSpan* BlockAlloc(int32_t n) {
  if (n < 1 || g.pool == 0) return nullptr;
  return static_cast<RowSpan*>(PoolAlloc(g.pool, sizeof(RowSpan) * static_cast<size_t>(n)));
}

// Links a chain of n spans (n >= 1) and appends it at the free tail.
void ReleaseBlock(RowSpan* block, int32_t n) {
  if (n == 1) {
    block->link = 0;
    RowSpanRelease(block);
    return;
  }
  RowSpan *head, *tail;
  RowSpanXorLinkBlock(block, n, &head, &tail);
  RowSpanReleaseChain(head, tail);
}

}  // namespace

// Engine start: the pools of an earlier start are gone with it.
void SpanPoolCreate() {
  g = PoolModule{};
  g.pool = PoolCreate("spanpool", kSpanPoolClass, -1, -1, -1, NoOpHook);
}

SpanPoolControl* SpanPoolAlloc() {
  SpanPoolFree();
  const int32_t n = InitParamGet(kInitSpanBlock);
  RowSpan* block = BlockAlloc(n);
  if (!block) return nullptr;
  g.control.firstBlock = block;
  g.control.spanCount = n;
  g.control.byteSize = static_cast<int64_t>(sizeof(RowSpan)) * n;
  g.control.freeFloor = InitParamGet(kInitSpanFloor);
  // The control record must be filled first, since both release paths do nothing while firstBlock
  // is null; they also raise freeCount from 0 to n.
  ReleaseBlock(block, n);
  return &g.control;
}

uint16_t SpanPoolGrow() {
  if (!g.control.firstBlock || g.lastExtra + 1 >= kSpanPoolExtraBlocks) return 0;
  // A block setting below 4 gives 0 here; BlockAlloc then returns null and the growth reports 0.
  const int32_t m = InitParamGet(kInitSpanBlock) / 4;
  RowSpan* block = BlockAlloc(m);
  if (!block) return 0;
  g.extra[++g.lastExtra] = block;
  g.control.spanCount += m;
  g.control.byteSize += static_cast<int64_t>(sizeof(RowSpan)) * m;
  ReleaseBlock(block, m);
  return 1;
}

int64_t SpanPoolCapacityMax() {
  const int64_t n = InitParamGet(kInitSpanBlock);
  return n + kSpanPoolExtraBlocks * (n / 4);
}

void SpanPoolFree() {
  if (g.control.firstBlock) {
    PoolFree(g.pool, g.control.firstBlock);
    for (int32_t i = g.lastExtra; i >= 0; --i) PoolFree(g.pool, g.extra[i]);
  }
  g.control = SpanPoolControl{};
  for (RowSpan*& e : g.extra) e = nullptr;
  g.lastExtra = -1;
  g.freeHead = g.freeTail = nullptr;
}

const SpanPoolControl& SpanPoolState() { return g.control; }

void RowSpanXorLinkBlock(RowSpan* block, int32_t n, RowSpan** head, RowSpan** tail) {
  for (int32_t i = 0; i < n; ++i) {
    const uintptr_t prev = i > 0 ? RowSpanAddr(&block[i - 1]) : 0;
    const uintptr_t next = i + 1 < n ? RowSpanAddr(&block[i + 1]) : 0;
    // Three spans at A, B and C get the links B, A ^ C and B.
    block[i].link = prev ^ next;
  }
  *head = block;
  *tail = block + n - 1;
}

void RowSpanRelease(RowSpan* span) {
  if (!g.control.firstBlock || !span) return;
  span->link = 0;
  if (!g.freeHead) {
    g.freeHead = g.freeTail = span;
  } else {
    // The old tail's link named only its predecessor; XORing in the new address adds the successor
    // without disturbing it.
    g.freeTail->link ^= RowSpanAddr(span);
    span->link = RowSpanAddr(g.freeTail);
    g.freeTail = span;
  }
  ++g.control.freeCount;
}

void RowSpanReleaseChain(RowSpan* head, RowSpan* tail) {
  if (!head || !g.control.firstBlock) return;
  RowSpan* counted = nullptr;
  // Walked even when the caller names the tail, because the free count needs the length; head must
  // be a true end of its chain.
  const int32_t n = RowSpanChainCount(head, &counted);
  if (!tail) tail = counted;
  g.control.freeCount += n;
  if (!g.freeHead) {
    g.freeHead = head;
    g.freeTail = tail;
    return;
  }
  g.freeTail->link ^= RowSpanAddr(head);
  head->link ^= RowSpanAddr(g.freeTail);
  g.freeTail = tail;
}

int32_t RowSpanChainCount(RowSpan* head, RowSpan** tail) {
  int32_t n = 0;
  RowSpan *prev = nullptr, *at = head, *last = nullptr;
  while (at) {
    ++n;
    last = at;
    RowSpan* next = RowSpanStep(at, prev);
    prev = at;
    at = next;
  }
  if (tail) *tail = last;
  return n;
}

RowSpan* RowSpanFreeHead() { return g.freeHead; }

void RowSpanSetFreeHead(RowSpan* span) {
  g.freeHead = span;
  // For a non-null span the tail stays, so the new head must belong to the chain that still ends
  // there. The count is left to the caller.
  if (!span) g.freeTail = nullptr;
}

void RowSpanFreeCountSub(int32_t n) { g.control.freeCount -= n; }

int32_t RowSpanFreeCount() { return g.control.freeCount; }

RowSpan* RowSpanTake() {
  RowSpan* span = g.freeHead;
  if (!span) return nullptr;
  RowSpan* next = RowSpanStep(span, nullptr);
  // Cancels the taken span out of its successor's link, which then names only the next span, as a
  // head's link must.
  if (next) next->link ^= RowSpanAddr(span);
  RowSpanSetFreeHead(next);
  span->link = 0;
  --g.control.freeCount;
  return span;
}

}  // namespace tvk
