// The fragment stream: front elements are the open runs of the previous row
// (left of the position: already replaced by runs of the current row), each
// naming its open fragment; the elements of one open fragment form a ring.
#include "records/frag_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/state_vars.h"
#include "records/frag_status_bits.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

constexpr int16_t kNoRow = -32767, kOpenEnd = 32767, kNoSplit = 32767;
constexpr int16_t kSpanCountCap = 32767;
constexpr int32_t kDefaultHeightLimit = 199, kDefaultAttempts = 100;
// With no free span, open fragments of more spans than this are cut so
// that the consumer's release of the emitted part refills the free list.
constexpr int16_t kSpanCutCount = 999;
constexpr uint16_t kCutPiece = 1;
constexpr int kLoopSplitRows = 3;

int32_t SpanLength(const RowSpan* s) { return s->last - s->first + 1; }

int32_t HeightLimit() {
  const int32_t l = RecogLimitsGet().fragHeightLimit;
  return l > 0 ? l : kDefaultHeightLimit;
}

int32_t SupplierAttempts() {
  const int32_t n = RecogLimitsGet().supplierAttempts;
  return n > 0 ? n : kDefaultAttempts;
}

// Recognition stops when a record cannot be had; the stream then flushes
// with -6 before its next span.
void MemoryFailed() { StateVarSet(kStateWordVar, static_cast<int32_t>(kStAbort)); }

void Enqueue(FragStream* s, Fragment* f) {
  f->next = nullptr;
  if (s->readyTail) s->readyTail->next = f;
  else s->readyHead = f;
  s->readyTail = f;
}

// Appends span (link 0) at the tail end of the chain head..tail.
void ChainAppend(RowSpan** head, RowSpan** tail, RowSpan* span) {
  span->link = 0;
  if (!*tail) {
    *head = *tail = span;
    return;
  }
  (*tail)->link ^= RowSpanAddr(span);
  span->link = RowSpanAddr(*tail);
  *tail = span;
}

// The open fragment's record made into a queued fragment, or its spans
// given back when it is smaller than the stream's minimum size.
void IFragEmit(FragStream* s, IFrag* f) {
  const int32_t top = f->oldest->row, bottom = f->newest->row;
  if (std::abs(bottom - top) < s->minHeight && f->right - f->left < s->minWidth) {
    RowSpanReleaseChain(f->oldest, f->newest);
    s->pixelCount -= static_cast<int32_t>(f->pixelCount);
    return;
  }
  Fragment* out = FragmentAlloc();
  if (!out) {
    RowSpanReleaseChain(f->oldest, f->newest);
    s->pixelCount -= static_cast<int32_t>(f->pixelCount);
    MemoryFailed();
    return;
  }
  std::memset(out, 0, sizeof(*out));
  out->box = Box{static_cast<int16_t>(top), static_cast<int16_t>(bottom), f->left, f->right};
  out->firstSpan = f->oldest;
  out->lastSpan = f->newest;
  out->pixelCount = f->pixelCount;
  out->status = static_cast<uint16_t>(f->flags & kCutPiece);
  const RecogLimits& l = RecogLimitsGet();
  if (bottom - top >= l.largeHeight && f->right - f->left >= l.largeWidth) out->status |= kFragLarge;
  out->zoneId = f->zoneId;
  out->loops = f->loops;
  Enqueue(s, out);
}

// The open fragment starts again from span alone, as a cut piece.
void IFragStartFrom(IFrag* f, RowSpan* span, uint16_t zone, uint16_t flags) {
  span->link = 0;
  f->newest = f->oldest = span;
  f->pixelCount = static_cast<uint32_t>(SpanLength(span));
  f->left = span->first;
  f->right = span->last;
  f->zoneId = zone;
  f->loops = 0;
  f->spanCount = 1;
  f->flags = flags;
}

IFrag* IFragOpen(RowSpan* span, uint16_t zone, uint16_t flags) {
  IFrag* f = IFragAlloc();
  if (f) IFragStartFrom(f, span, zone, flags);
  return f;
}

void IFragAppend(IFrag* f, RowSpan* span) {
  ChainAppend(&f->oldest, &f->newest, span);
  if (f->spanCount < kSpanCountCap) ++f->spanCount;
  f->pixelCount += static_cast<uint32_t>(SpanLength(span));
  f->left = std::min(f->left, span->first);
  f->right = std::max(f->right, span->last);
}

void RingSolo(FragFront* e) { e->ring = e->ringBack = e; }

// Splices the rings of a and b into one.
void RingSplice(FragFront* a, FragFront* b) {
  FragFront* aNext = a->ring;
  FragFront* bNext = b->ring;
  a->ring = bNext;
  bNext->ringBack = a;
  b->ring = aNext;
  aNext->ringBack = b;
}

void RingLeave(FragFront* e) {
  e->ringBack->ring = e->ring;
  e->ring->ringBack = e->ringBack;
  RingSolo(e);
}

// Finishes the open fragment with what it holds and restarts it from span;
// the other elements of its ring lose it.
void IFragRestart(FragStream* s, FragFront* e, RowSpan* span) {
  IFrag* f = e->open;
  f->flags |= kCutPiece;
  IFragEmit(s, f);
  IFragStartFrom(f, span, s->zoneId, kCutPiece);
  while (e->ring != e) {
    FragFront* other = e->ring;
    other->open = nullptr;
    RingLeave(other);
  }
}

// Merges the open fragment of b into that of a; when they are one already,
// a loop closes between the two elements (a left of b).
void IFragMerge(FragFront* a, FragFront* b, int16_t row) {
  IFrag* first = a->open;
  IFrag* second = b->open;
  if (!first || !second) return;
  if (first == second) {
    const int split = std::min(a->rightSplitRow, b->leftSplitRow);
    if (std::abs(row - split) >= kLoopSplitRows) ++first->loops;
    return;
  }
  SpanChainMerge(first->oldest, first->newest, second->oldest, second->newest, &first->oldest,
                 &first->newest);
  first->left = std::min(first->left, second->left);
  first->right = std::max(first->right, second->right);
  first->loops = static_cast<uint16_t>(first->loops + second->loops);
  first->pixelCount += second->pixelCount;
  first->spanCount =
      static_cast<int16_t>(std::min<int32_t>(first->spanCount + second->spanCount, kSpanCountCap));
  first->zoneId = std::max(first->zoneId, second->zoneId);
  first->flags |= second->flags;
  FragFront* e = b;
  do {
    e->open = first;
    e = e->ring;
  } while (e != b);
  RingSplice(a, b);
  IFragFree(second);
}

// Inserts a new element for span's columns before the element at.
FragFront* FrontInsertBefore(FragStream* s, FragFront* at, const RowSpan* span) {
  FragFront* e = FragFrontAlloc();
  if (!e) return nullptr;
  e->left = span->first;
  e->right = span->last;
  e->leftSplitRow = e->rightSplitRow = kNoSplit;
  e->open = nullptr;
  RingSolo(e);
  e->next = at;
  e->previous = at->previous;
  if (at->previous) at->previous->next = e;
  else s->frontHead = e;
  at->previous = e;
  return e;
}

// Closes the element: it leaves its ring, or finishes its fragment when it
// was the ring's last; then it leaves the front. Answers its successor.
FragFront* FrontClose(FragStream* s, FragFront* e) {
  if (e->ring != e) {
    RingLeave(e);
  } else if (e->open) {
    IFragEmit(s, e->open);
    IFragFree(e->open);
  }
  FragFront* next = e->next;
  next->previous = e->previous;
  if (e->previous) e->previous->next = next;
  else s->frontHead = next;
  FragFrontFree(e);
  return next;
}

void FrontCloseFrom(FragStream* s, FragFront* e) {
  while (e != &s->sentinel) e = FrontClose(s, e);
}

// The span has no free span to go back to the stream with: dropped.
void SpanDrop(FragStream* s, RowSpan* span) {
  s->pixelCount -= SpanLength(span);
  RowSpanRelease(span);
}

// The left end of the chain without its newest span; the span is unlinked.
RowSpan* ChainPopNewest(IFrag* f) {
  RowSpan* newest = f->newest;
  RowSpan* before = RowSpanStep(newest, nullptr);
  before->link ^= RowSpanAddr(newest);
  f->newest = before;
  newest->link = 0;
  return newest;
}

// With no free span: open fragments of more than kSpanCutCount spans emit
// all but their newest span and go on from it (the other elements of a cut
// fragment lose it, so each fragment is cut once).
void CutLongFragments(FragStream* s) {
  for (FragFront* e = s->frontHead; e != &s->sentinel; e = e->next) {
    IFrag* f = e->open;
    if (!f || f->spanCount <= kSpanCutCount) continue;
    RowSpan* newest = ChainPopNewest(f);
    f->pixelCount -= static_cast<uint32_t>(SpanLength(newest));
    int16_t left = kOpenEnd, right = -kOpenEnd;
    for (RowSpan *prev = nullptr, *at = f->oldest; at;) {
      left = std::min(left, at->first);
      right = std::max(right, at->last);
      RowSpan* next = RowSpanStep(at, prev);
      prev = at, at = next;
    }
    f->left = left;
    f->right = right;
    const uint16_t zone = f->zoneId;
    IFragRestart(s, e, newest);
    f->zoneId = zone;
  }
}

bool IsPageStream(const FragStream* s) { return s == LineSegPageStream(); }

bool KnownFlushCode(int code) {
  return code == kSpanInputEnd || code == kFragStreamZoneChange || code == kSpanTryAgain ||
         code == kFragStreamStopped || code == kSpanFreeEmpty || code == kSpanPartEnd;
}

// Emits what the status ends and queues its status record.
void FragStreamFlush(FragStream* s, int code, int retries) {
  Fragment* before = s->readyTail;
  if (!KnownFlushCode(code)) {
    RaiseError(kSevFatal, kErrFragStreamStatus);
    code = kSpanInputEnd;
  }
  if (code == kSpanFreeEmpty) {
    CutLongFragments(s);
  } else if (code != kSpanPartEnd) {
    s->currentRow = static_cast<int16_t>(s->currentRow + retries);
    FrontCloseFrom(s, s->frontHead);
    s->position = s->frontHead;
  }
  s->lastOldRight = kNoRow;
  if (IsPageStream(s))
    for (Fragment* f = before ? before->next : s->readyHead; f; f = f->next) f->status |= kFragFlushed;
  Fragment* record = FragmentAlloc();
  if (!record) {
    MemoryFailed();
    return;
  }
  std::memset(record, 0, sizeof(*record));
  record->status = static_cast<uint16_t>(static_cast<int16_t>(code));
  Enqueue(s, record);
}

// The span starts a run of the current row that touches no open run at the
// position (step 7 of the build).
void SpanStartsRun(FragStream* s, RowSpan* span, int tol) {
  FragFront* at = s->position;
  FragFront* previous = at->previous;
  if (previous && span->first <= s->lastOldRight + tol) {
    FragFront* e = FrontInsertBefore(s, at, span);
    if (!e) return SpanDrop(s, span), MemoryFailed();
    if (IFrag* f = previous->open) {
      IFragAppend(f, span);
      e->open = f;
      RingSplice(previous, e);
      e->leftSplitRow = span->row;
      e->rightSplitRow = previous->rightSplitRow;
      previous->rightSplitRow = span->row;
    } else if (!(e->open = IFragOpen(span, s->zoneId, kCutPiece))) {
      SpanDrop(s, span), MemoryFailed();
    }
    return;
  }
  if (SpanLength(span) <= s->minLength) return SpanDrop(s, span);
  FragFront* e = FrontInsertBefore(s, at, span);
  if (!e) return SpanDrop(s, span), MemoryFailed();
  if (!(e->open = IFragOpen(span, s->zoneId, 0))) SpanDrop(s, span), MemoryFailed();
}

// The span continues the run at the position (step 8 of the build).
void SpanContinuesRun(FragStream* s, RowSpan* span, int tol) {
  FragFront* at = s->position;
  const int16_t oldLastOldRight = s->lastOldRight;
  if (IFrag* f = at->open) {
    if (span->row - f->oldest->row > HeightLimit()) {
      IFragRestart(s, at, span);
      s->lastOldRight = kNoRow;
    } else {
      IFragAppend(f, span);
      s->lastOldRight = at->right;
    }
  } else {
    if (!(at->open = IFragOpen(span, s->zoneId, kCutPiece))) SpanDrop(s, span), MemoryFailed();
    s->lastOldRight = kNoRow;
  }
  at->left = span->first;
  at->right = span->last;
  if (FragFront* previous = at->previous;
      previous && span->first <= oldLastOldRight + tol && previous->open && at->open) {
    IFragMerge(previous, at, span->row);
    previous->rightSplitRow = at->leftSplitRow = span->row;
  }
  FragFront* next = at->next;
  while (next != &s->sentinel && next->left <= span->last + tol) {
    IFragMerge(at, next, span->row);
    if (next->rightSplitRow != kNoSplit) at->rightSplitRow = next->rightSplitRow;
    s->lastOldRight = next->right;
    next = FrontClose(s, next);
  }
  s->position = next;
}

// One span into the stream; false when the stream stopped for a status.
bool FragStreamTake(FragStream* s, SpanSupplier supplier, SpanPart* part) {
  const int tol = s->mode ? 1 : 0;
  if (StateWord() & kStAbort) {
    FragStreamFlush(s, kSpanInputEnd, 0);
    return false;
  }
  RowSpan* span = nullptr;
  uint16_t zone = 0;
  int status = kSpanTryAgain, retries = 0;
  for (int32_t asked = 0, limit = SupplierAttempts(); asked < limit; ++asked) {
    status = supplier(&span, &zone, part);
    if (status != kSpanTryAgain) break;
    ++retries;
  }
  if (status != kSpanDelivered) {
    FragStreamFlush(s, status, retries);
    return false;
  }
  if (zone != s->zoneId) {
    if (s->zoneId != 0) {
      FragStreamFlush(s, kFragStreamZoneChange, 0);
      s->sentinel.left = s->sentinel.right = kOpenEnd;
      s->currentRow = s->lastOldRight = kNoRow;
    }
    s->zoneId = zone;
  }
  s->pixelCount += SpanLength(span);
  if (span->row != s->currentRow) {
    FrontCloseFrom(s, span->row > s->currentRow + 1 ? s->frontHead : s->position);
    s->position = s->frontHead;
    s->currentRow = span->row;
    s->lastOldRight = kNoRow;
  }
  if (span->first > s->lastOldRight + tol && span->first > s->position->right + tol) {
    FragFront* e = s->position;
    while (e != &s->sentinel && span->first > e->right + tol) e = FrontClose(s, e);
    s->position = e;
  }
  if (s->position->left > span->last + tol) SpanStartsRun(s, span, tol);
  else SpanContinuesRun(s, span, tol);
  return true;
}

}  // namespace

void SpanChainMerge(RowSpan* aHead, RowSpan* aTail, RowSpan* bHead, RowSpan* bTail, RowSpan** head,
                    RowSpan** tail) {
  if (!aHead || !bHead) {
    *head = aHead ? aHead : bHead;
    *tail = aHead ? aTail : bTail;
    return;
  }
  RowSpan *aPrev = nullptr, *bPrev = nullptr, *outHead = nullptr, *outTail = nullptr;
  RowSpan *a = aHead, *b = bHead;
  while (a || b) {
    const bool takeA = a && (!b || a->row < b->row || (a->row == b->row && a->last <= b->last));
    RowSpan*& from = takeA ? a : b;
    RowSpan*& fromPrev = takeA ? aPrev : bPrev;
    RowSpan* node = from;
    RowSpan* next = RowSpanStep(node, fromPrev);
    fromPrev = node;
    from = next;
    ChainAppend(&outHead, &outTail, node);
  }
  *head = outHead;
  *tail = outTail;
}

int16_t FragStreamNext(Fragment** fragment, FragStream* stream, SpanSupplier supplier, SpanPart* part) {
  while (!stream->readyHead) {
    if (!FragStreamTake(stream, supplier, part) && !stream->readyHead) {
      // Only when not even the status record could be had.
      *fragment = nullptr;
      return kSpanInputEnd;
    }
  }
  Fragment* f = stream->readyHead;
  stream->readyHead = f->next;
  if (!stream->readyHead) stream->readyTail = nullptr;
  f->next = nullptr;
  if (f->status & kFragStatusRecord) {
    const int16_t code = static_cast<int16_t>(f->status);
    FragmentFree(f);
    *fragment = nullptr;
    return code;
  }
  if (stream->mode == 0) f->status |= kFragFourConnected;
  if (!(f->status & kFragBlockKind14)) stream->pixelCount -= static_cast<int32_t>(f->pixelCount);
  *fragment = f;
  return 0;
}

void FragStreamSetMinSize(int32_t width, int32_t height, FragStream* stream) {
  stream->minWidth = static_cast<int16_t>(std::max(width, 0));
  stream->minHeight = static_cast<int16_t>(std::max(height, 0));
}

uint16_t FragStreamMinPendingTop(const FragStream* stream) {
  int32_t best = 0xFFFF;
  if (stream->readyHead) {
    const Fragment* first = nullptr;
    for (const Fragment* f = stream->readyHead; f; f = f->next) {
      if (f->status & kFragStatusRecord) continue;
      if (!first) first = f;
      if (f->zoneId == first->zoneId) best = std::min<int32_t>(best, f->box.top);
    }
    return static_cast<uint16_t>(best);
  }
  const IFrag* first = nullptr;
  for (const FragFront* e = stream->frontHead; e != &stream->sentinel; e = e->next) {
    if (!e->open) continue;
    if (!first) first = e->open;
    if (e->open->zoneId == first->zoneId) best = std::min<int32_t>(best, e->open->oldest->row);
  }
  return static_cast<uint16_t>(best);
}

void FragStreamFreeFront(FragStream* stream) {
  FragFront* e = stream->frontHead;
  while (e != &stream->sentinel) {
    FragFront* next = e->next;
    if (e->ring != e) {
      RingLeave(e);
    } else if (e->open) {
      RowSpanReleaseChain(e->open->oldest, e->open->newest);
      IFragFree(e->open);
    }
    FragFrontFree(e);
    e = next;
  }
  stream->frontHead = stream->position = &stream->sentinel;
  stream->sentinel.previous = nullptr;
  FragmentChainFree(stream->readyHead);
  stream->readyHead = stream->readyTail = nullptr;
}

}  // namespace tvk
