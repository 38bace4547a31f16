// One-pass connected-component labelling from row runs. Two row lists hold
// the previous and the current row; for every row a joining pass gives each
// previous run a component and merges components bridged by a current run,
// and a carrying pass hands the components down to the current runs and
// reports those that no current run continues. Reference counts on the
// records tell when a component is complete. The run-chain variants keep a
// component's runs row by row while it grows: a list of row marks, bottom
// row first, each holding its row's runs as a ring whose tail is the
// leftmost run. Rows of merging components are spliced mark by mark, so a
// merge costs the rows of the shorter list, and the rings of a row join in
// constant time: in order when one side lies wholly right of the other,
// else as they come, the row then marked mixed. On completion each mixed
// row is sorted once and the rows are strung into one chain (bottom row
// first, each row right to left) that goes to the callback. A wide
// component absorbing many small ones row by row thus costs n log n, not
// the square of its runs per row.
#include <algorithm>
#include <new>
#include <utility>

#include "tvk/ipsruns.h"

namespace tvk {
namespace {

constexpr int32_t kCompsPerBlock = 128;
constexpr int32_t kRunsPerBlock = 256;

int32_t Length(const IpsLabelRun* run) { return run->last - run->first + 1; }
bool IsEnd(const IpsLabelRun* run) { return run->first >= kIpsRunEnd; }

IpsLabelComp* Root(IpsLabelComp* rec) {
  while (rec && rec->merged) rec = rec->merged;
  return rec;
}

struct Labelling {
  IpsContext* ctx;
  IpsBlockPool* compPool;
  IpsBlockPool* runPool;
  int32_t slack, minWidth, minHeight;
  void* user;
  IpsCompFn seedCallback;      // seed variants
  IpsCompRunsFn runsCallback;  // run-chain variants
  int* result;
};

// One row of a growing component, kept in a node of the run pool.
struct RowMark {
  RowMark* above;     // mark of the next higher row of the component, null at the top
  IpsLabelRun* tail;  // the row's leftmost run; tail->link is its rightmost (in a mixed row any two)
  int32_t row;
  int32_t mixed;  // the ring is out of order until BuildChain sorts it
};
static_assert(sizeof(RowMark) <= sizeof(IpsLabelRun) && alignof(RowMark) <= alignof(IpsLabelRun));

// While a component grows its record's newest field holds its bottom row
// mark; the chain replaces it on completion.
RowMark* BottomMark(const IpsLabelComp* rec) { return reinterpret_cast<RowMark*>(rec->newest); }
void SetBottomMark(IpsLabelComp* rec, RowMark* mark) { rec->newest = reinterpret_cast<IpsLabelRun*>(mark); }

void FreeNode(Labelling& l, void* node) { IpsBlockFree(l.ctx, l.runPool, &node); }

// Frees a component's row marks and their runs: it has grown past
// kIpsChainMaxRuns and goes to the callback without its chain.
void DropRows(Labelling& l, IpsLabelComp* rec) {
  for (RowMark* m = BottomMark(rec); m;) {
    IpsLabelRun* n = m->tail->link;
    m->tail->link = nullptr;
    while (n) {
      IpsLabelRun* next = n->link;
      FreeNode(l, n);
      n = next;
    }
    RowMark* up = m->above;
    FreeNode(l, m);
    m = up;
  }
  SetBottomMark(rec, nullptr);
}

bool KeepsChain(const IpsLabelComp* rec) { return rec->runs <= kIpsChainMaxRuns; }

// Adds run p of the given row, right of the component's runs already in that
// row; a component past the chain limit drops its rows and p instead.
IpsStatus AddRun(Labelling& l, IpsLabelComp* rec, IpsLabelRun* p, int32_t row) {
  if (!KeepsChain(rec)) {
    DropRows(l, rec);
    FreeNode(l, p);
    return kIpsOk;
  }
  RowMark* bottom = BottomMark(rec);
  if (bottom && bottom->row == row) {
    p->link = bottom->tail->link;
    bottom->tail->link = p;
    return kIpsOk;
  }
  void* element;
  if (const IpsStatus s = IpsBlockAlloc(l.ctx, l.runPool, &element); s != kIpsOk) return s;
  p->link = p;
  SetBottomMark(rec, new (element) RowMark{bottom, p, row, 0});
  return kIpsOk;
}

// Joins the ring of y's row into x's (runs by decreasing first column from
// the head): in order when neither is mixed and one lies wholly right of the
// other, else as they come with x marked mixed.
void MergeRow(RowMark* x, const RowMark* y) {
  IpsLabelRun* tx = x->tail;
  IpsLabelRun* ty = y->tail;
  IpsLabelRun* hx = tx->link;
  IpsLabelRun* hy = ty->link;
  const bool ordered = !x->mixed && !y->mixed;
  if (ordered && ty->first > hx->first) std::swap(tx, ty), std::swap(hx, hy);
  tx->link = hy;
  ty->link = hx;
  x->tail = ty;
  if (!ordered || tx->first <= hy->first) x->mixed = 1;
}

// Merges two lists ordered by decreasing first column.
IpsLabelRun* MergeDescending(IpsLabelRun* a, IpsLabelRun* b) {
  IpsLabelRun* head = nullptr;
  IpsLabelRun** link = &head;
  while (a && b) {
    IpsLabelRun*& pick = a->first > b->first ? a : b;
    *link = pick;
    link = &pick->link;
    pick = pick->link;
  }
  *link = a ? a : b;
  return head;
}

// Sorts a mixed row's ring by decreasing first column (a bottom-up merge
// sort of the list) and sets its tail.
void SortRow(RowMark* m) {
  IpsLabelRun* rest = m->tail->link;
  m->tail->link = nullptr;
  IpsLabelRun* bins[64] = {};
  while (rest) {
    IpsLabelRun* carry = rest;
    rest = rest->link;
    carry->link = nullptr;
    int i = 0;
    for (; i < 63 && bins[i]; ++i) {
      carry = MergeDescending(bins[i], carry);
      bins[i] = nullptr;
    }
    bins[i] = MergeDescending(bins[i], carry);
  }
  IpsLabelRun* head = nullptr;
  for (IpsLabelRun* bin : bins) head = MergeDescending(bin, head);
  IpsLabelRun* tail = head;
  while (tail->link) tail = tail->link;
  tail->link = head;
  m->tail = tail;
  m->mixed = 0;
}

// Moves the rows of a into s, bottom row first; rows both hold are joined.
// Past the chain limit both lose their rows.
void MergeRows(Labelling& l, IpsLabelComp* s, IpsLabelComp* a) {
  if (!KeepsChain(s)) {
    DropRows(l, s);
    DropRows(l, a);
    return;
  }
  RowMark* x = BottomMark(s);
  RowMark* y = BottomMark(a);
  RowMark* head = nullptr;
  RowMark** link = &head;
  while (x && y) {
    if (y->row > x->row) std::swap(x, y);
    if (x->row == y->row) {
      MergeRow(x, y);
      RowMark* up = y->above;
      FreeNode(l, y);
      y = up;
    }
    *link = x;
    link = &x->above;
    x = x->above;
  }
  *link = x ? x : y;
  SetBottomMark(s, head);
  SetBottomMark(a, nullptr);
}

// Strings the rows into the callback's chain and frees the marks: newest
// becomes the bottom row's rightmost run, oldest the top row's leftmost.
void BuildChain(Labelling& l, IpsLabelComp* rec) {
  IpsLabelRun* head = nullptr;
  IpsLabelRun** link = &head;
  IpsLabelRun* last = nullptr;
  for (RowMark* m = BottomMark(rec); m;) {
    if (m->mixed) SortRow(m);
    *link = m->tail->link;
    m->tail->link = nullptr;
    last = m->tail;
    link = &last->link;
    RowMark* up = m->above;
    FreeNode(l, m);
    m = up;
  }
  rec->newest = head;
  rec->oldest = last;
}

void FreeRecord(Labelling& l, IpsLabelComp* rec) {
  void* element = rec;
  IpsBlockFree(l.ctx, l.compPool, &element);
}

void Fold(IpsLabelComp* into, IpsLabelComp* other) {
  other->merged = into;
  into->left = std::min(into->left, other->left);
  into->top = std::min(into->top, other->top);
  into->right = std::max(into->right, other->right);
  into->references += other->references;
  into->runs += other->runs;
  into->pixels += other->pixels;
}

// Merges root r (reached from the previous run) into root q.
template <bool kRuns>
void Merge(Labelling& l, IpsLabelComp* r, IpsLabelComp* q) {
  Fold(q, r);
  if constexpr (kRuns) MergeRows(l, q, r);
}

IpsStatus NewRecord(Labelling& l, IpsLabelRun* p, int32_t row) {
  void* element;
  if (const IpsStatus s = IpsBlockAlloc(l.ctx, l.compPool, &element); s != kIpsOk) return s;
  auto* rec = static_cast<IpsLabelComp*>(element);
  *rec = {nullptr, p->first, row, p->last, 1, Length(p), 1, p->first, row, nullptr, nullptr};
  p->comp = rec;
  return kIpsOk;
}

// Gives every run of the previous row a component and merges the components
// of neighbouring previous runs that one current run touches.
template <bool kRuns>
IpsStatus Join(Labelling& l, IpsLabelRun* prev, IpsLabelRun* cur, int32_t row) {
  const int32_t s = l.slack;
  const IpsLabelRun* q = prev;
  IpsLabelComp* qRoot = nullptr;
  const IpsLabelRun* c = cur->link;
  for (IpsLabelRun* p = prev->link; !IsEnd(p); q = p, p = p->link) {
    while (!IsEnd(c) && c->last < p->first - s) c = c->link;
    IpsLabelComp* r = Root(p->comp);
    if (!IsEnd(c) && c->first <= q->last + s && c->last >= p->first - s && r != qRoot) {
      if (!r) {
        p->comp = qRoot;
        ++qRoot->references;
        ++qRoot->runs;
        qRoot->pixels += Length(p);
        qRoot->right = std::max<int32_t>(qRoot->right, p->last);
      } else {
        Merge<kRuns>(l, r, qRoot);
      }
    }
    if (!p->comp)
      if (const IpsStatus st = NewRecord(l, p, row - 1); st != kIpsOk) return st;
    qRoot = Root(p->comp);
  }
  return kIpsOk;
}

// Reports a complete component and returns its chain and record to the pools.
template <bool kRuns>
IpsStatus Complete(Labelling& l, IpsLabelComp* rec, int32_t row) {
  const int32_t width = rec->right - rec->left + 1, height = row - rec->top;
  int answer = 0;
  if constexpr (kRuns) BuildChain(l, rec);
  if (width >= l.minWidth && height >= l.minHeight) {
    if constexpr (kRuns)
      answer = l.runsCallback(l.ctx, l.user, rec->left, rec->top, width, height, rec->pixels, rec->runs,
                              rec->newest);
    else
      answer = l.seedCallback(l.ctx, l.user, rec->left, rec->top, width, height, rec->pixels, rec->runs,
                              rec->seedX, rec->seedY);
  }
  if constexpr (kRuns) {
    for (IpsLabelRun* n = rec->newest; n;) {
      IpsLabelRun* next = n->link;
      FreeNode(l, n);
      n = next;
    }
  }
  FreeRecord(l, rec);
  if (answer != 0) {
    if (l.result) *l.result = answer;
    return kIpsStopped;
  }
  return kIpsOk;
}

// The root of a previous run's component; each record passed on the way
// gives up the run's reference and is freed when no run refers to it.
IpsLabelComp* ReleaseToRoot(Labelling& l, IpsLabelComp* rec) {
  while (rec->merged) {
    IpsLabelComp* up = rec->merged;
    if (--rec->references < 1) FreeRecord(l, rec);
    rec = up;
  }
  return rec;
}

// Hands each previous run's component down to the current runs it touches and
// completes the components that no current run continues.
template <bool kRuns>
IpsStatus Carry(Labelling& l, IpsLabelRun* prev, IpsLabelRun* cur, int32_t row) {
  const int32_t s = l.slack;
  IpsLabelRun* before = prev;
  IpsLabelRun* c = cur->link;
  for (IpsLabelRun *p = prev->link, *next; !IsEnd(p); p = next) {
    next = p->link;
    while (!IsEnd(c) && c->last < p->first - s) c = c->link;
    IpsLabelComp* r = ReleaseToRoot(l, p->comp);
    const int32_t pLast = p->last;  // AddRun may free p
    if constexpr (kRuns) {
      before->link = next;
      if (const IpsStatus st = AddRun(l, r, p, row - 1); st != kIpsOk) return st;
    } else {
      before = p;
    }
    if (IsEnd(c) || c->first > pLast + s) {
      if (--r->references < 1)
        if (const IpsStatus st = Complete<kRuns>(l, r, row); st != kIpsOk) return st;
      continue;
    }
    if (!c->comp) {
      c->comp = r;
      r->left = std::min<int32_t>(r->left, c->first);
      r->pixels += Length(c);
      ++r->runs;
    } else {
      --r->references;
    }
    IpsLabelRun* t = c;
    while (!IsEnd(t->link) && t->link->first <= pLast + s) {
      t = t->link;
      t->comp = r;
      ++r->references;
      ++r->runs;
      r->pixels += Length(t);
    }
    r->right = std::max<int32_t>(r->right, t->last);
  }
  return kIpsOk;
}

// Rows firstRow .. firstRow + rowCount - 1 from readRow(first node, row),
// then one empty row. prevList and curList are updated on every way out.
template <bool kRuns, typename ReadRow>
IpsStatus LabelRows(Labelling& l, IpsLabelRun*& prevList, IpsLabelRun*& curList, int32_t firstRow,
                    int32_t rowCount, ReadRow readRow) {
  for (int32_t r = firstRow; r <= firstRow + rowCount; ++r) {
    std::swap(prevList, curList);
    IpsLabelRun* first = curList->link;
    if (r < firstRow + rowCount) {
      if (const IpsStatus st = readRow(first, r); st != kIpsOk) return st;
    } else {
      first->first = first->last = kIpsRunEnd;
    }
    if (const IpsStatus st = Join<kRuns>(l, prevList, curList, r); st != kIpsOk) return st;
    if (const IpsStatus st = Carry<kRuns>(l, prevList, curList, r); st != kIpsOk) return st;
  }
  return kIpsOk;
}

// A row list: head node, then an end node.
IpsStatus NewRowList(IpsContext* ctx, IpsBlockPool* runPool, IpsLabelRun** list) {
  void* head;
  void* end;
  if (IpsBlockAlloc(ctx, runPool, &head) != kIpsOk) return kIpsNoMemory;
  if (IpsBlockAlloc(ctx, runPool, &end) != kIpsOk) return kIpsNoMemory;
  *static_cast<IpsLabelRun*>(head) = {static_cast<IpsLabelRun*>(end), kIpsRunHead, kIpsRunHead, nullptr};
  *static_cast<IpsLabelRun*>(end) = {nullptr, kIpsRunEnd, kIpsRunEnd, nullptr};
  *list = static_cast<IpsLabelRun*>(head);
  return kIpsOk;
}

IpsStatus CreatePools(IpsContext* ctx, IpsBlockPool** compPool, IpsBlockPool** runPool, int relocatable,
                      IpsBlockAllocFn alloc, IpsBlockFreeFn free) {
  *compPool = *runPool = nullptr;
  IpsStatus s =
      IpsBlockPoolCreate(ctx, compPool, sizeof(IpsLabelComp), kCompsPerBlock, relocatable, alloc, free);
  if (s == kIpsOk)
    s = IpsBlockPoolCreate(ctx, runPool, sizeof(IpsLabelRun), kRunsPerBlock, relocatable, alloc, free);
  if (s != kIpsOk) {
    IpsBlockPoolDestroy(ctx, compPool);
    IpsBlockPoolDestroy(ctx, runPool);
  }
  return s;
}

template <bool kRuns>
IpsStatus LabelImage(IpsContext* ctx, const void* bits, int32_t stride, int32_t x0, int32_t y0, int32_t width,
                     int32_t height, int32_t minWidth, int32_t minHeight, int32_t slack, void* user,
                     IpsCompFn seedCallback, IpsCompRunsFn runsCallback, int* result) {
  if (slack < 0 || slack > 1) return kIpsBadArgument;
  if (!bits || (!seedCallback && !runsCallback) || x0 < 0 || y0 < 0) return kIpsBadArgument;
  if (width < 1 || height < 1) return kIpsOk;
  if (int64_t{x0} + width > kIpsRunEnd) return kIpsBadArgument;
  Labelling l{ctx, nullptr, nullptr, slack, minWidth, minHeight, user, seedCallback, runsCallback, result};
  IpsStatus s = CreatePools(ctx, &l.compPool, &l.runPool, 0, IpsBlockAllocDefault, IpsBlockFreeDefault);
  if (s != kIpsOk) return s;
  IpsLabelRun* prevList = nullptr;
  IpsLabelRun* curList = nullptr;
  s = NewRowList(ctx, l.runPool, &prevList);
  if (s == kIpsOk) s = NewRowList(ctx, l.runPool, &curList);
  if (s == kIpsOk) {
    const auto* base = static_cast<const uint8_t*>(bits);
    const int32_t limit = x0 + width - 1;
    s = LabelRows<kRuns>(l, prevList, curList, y0, height, [&](IpsLabelRun* first, int32_t r) {
      return IpsRowRunChain(ctx, base + static_cast<int64_t>(r) * stride, limit, x0, first, l.runPool);
    });
  }
  IpsBlockPoolDestroy(ctx, &l.compPool);
  IpsBlockPoolDestroy(ctx, &l.runPool);
  return s;
}

// Makes the pools and row lists of a labeller; on failure it is left
// without pools, which later feeds refuse.
IpsStatus MakeLabelerPools(IpsContext* ctx, IpsLabeler* labeler) {
  IpsStatus s = CreatePools(ctx, &labeler->compPool, &labeler->runPool, 1, labeler->alloc, labeler->free);
  if (s == kIpsOk) s = NewRowList(ctx, labeler->runPool, &labeler->rowA);
  if (s == kIpsOk) s = NewRowList(ctx, labeler->runPool, &labeler->rowB);
  if (s != kIpsOk) {
    IpsBlockPoolDestroy(ctx, &labeler->compPool);
    IpsBlockPoolDestroy(ctx, &labeler->runPool);
    labeler->rowA = labeler->rowB = nullptr;
  }
  return s;
}

// A labelling stopped midway leaves live runs in the row lists, their
// components' records and chains in the pools: the next labelling would
// join its first row to them. Fresh pools and lists drop all of it at once.
void ResetLabeler(IpsContext* ctx, IpsLabeler* labeler) {
  IpsBlockPoolDestroy(ctx, &labeler->compPool);
  IpsBlockPoolDestroy(ctx, &labeler->runPool);
  MakeLabelerPools(ctx, labeler);
}

template <bool kRuns>
IpsStatus FeedRows(IpsContext* ctx, IpsLabeler* labeler, int32_t firstRow, int32_t rowCount, int32_t minWidth,
                   int32_t minHeight, int32_t slack, void* rowArgument, IpsRowFn rowCallback, int* rowResult,
                   void* user, IpsCompFn seedCallback, IpsCompRunsFn runsCallback, int* compResult) {
  if (slack < 0 || slack > 1 || !labeler || !labeler->compPool || !labeler->runPool || !rowCallback ||
      (!seedCallback && !runsCallback))
    return kIpsBadArgument;
  if (rowCount < 0) return kIpsOk;
  Labelling l{ctx,  labeler->compPool, labeler->runPool, slack,     minWidth, minHeight,
              user, seedCallback,      runsCallback,     compResult};
  const IpsStatus s =
      LabelRows<kRuns>(l, labeler->rowA, labeler->rowB, firstRow, rowCount, [&](IpsLabelRun* first, int32_t) {
        const IpsStatus answer = rowCallback(ctx, rowArgument, first, labeler->runPool);
        if (answer == kIpsOk) return kIpsOk;
        if (rowResult) *rowResult = answer;
        return kIpsStopped;
      });
  if (s != kIpsOk) ResetLabeler(ctx, labeler);
  return s;
}

}  // namespace

IpsStatus IpsLabelComponents(IpsContext* ctx, const void* bits, int32_t stride, int32_t x0, int32_t y0,
                             int32_t width, int32_t height, int32_t minWidth, int32_t minHeight,
                             int32_t slack, void* user, IpsCompFn callback, int* result) {
  if (!callback) return kIpsBadArgument;
  return LabelImage<false>(ctx, bits, stride, x0, y0, width, height, minWidth, minHeight, slack, user,
                           callback, nullptr, result);
}

IpsStatus IpsLabelComponentsRuns(IpsContext* ctx, const void* bits, int32_t stride, int32_t x0, int32_t y0,
                                 int32_t width, int32_t height, int32_t minWidth, int32_t minHeight,
                                 int32_t slack, void* user, IpsCompRunsFn callback, int* result) {
  if (!callback) return kIpsBadArgument;
  return LabelImage<true>(ctx, bits, stride, x0, y0, width, height, minWidth, minHeight, slack, user, nullptr,
                          callback, result);
}

IpsStatus IpsLabelerCreate(IpsContext* ctx, IpsLabeler** labeler, IpsBlockAllocFn alloc,
                           IpsBlockFreeFn free) {
  if (!labeler || !alloc || !free) return kIpsBadArgument;
  auto* object = static_cast<IpsLabeler*>(alloc(ctx, sizeof(IpsLabeler), 1));
  if (!object) return kIpsNoMemory;
  *object = {nullptr, nullptr, nullptr, nullptr, alloc, free};
  if (const IpsStatus s = MakeLabelerPools(ctx, object); s != kIpsOk) {
    IpsLabelerDestroy(ctx, &object);
    return s;
  }
  *labeler = object;
  return kIpsOk;
}

IpsStatus IpsLabelerDestroy(IpsContext* ctx, IpsLabeler** labeler) {
  if (!labeler || !*labeler) return kIpsOk;
  IpsLabeler* object = *labeler;
  IpsBlockPoolDestroy(ctx, &object->runPool);
  IpsBlockPoolDestroy(ctx, &object->compPool);
  object->free(ctx, object, sizeof(IpsLabeler));
  *labeler = nullptr;
  return kIpsOk;
}

IpsStatus IpsLabelerFeedRows(IpsContext* ctx, IpsLabeler* labeler, int32_t firstRow, int32_t rowCount,
                             int32_t minWidth, int32_t minHeight, int32_t slack, void* rowArgument,
                             IpsRowFn rowCallback, int* rowResult, void* user, IpsCompFn callback,
                             int* compResult) {
  if (!callback) return kIpsBadArgument;
  return FeedRows<false>(ctx, labeler, firstRow, rowCount, minWidth, minHeight, slack, rowArgument,
                         rowCallback, rowResult, user, callback, nullptr, compResult);
}

IpsStatus IpsLabelerFeedRowsRuns(IpsContext* ctx, IpsLabeler* labeler, int32_t firstRow, int32_t rowCount,
                                 int32_t minWidth, int32_t minHeight, int32_t slack, void* rowArgument,
                                 IpsRowFn rowCallback, int* rowResult, void* user, IpsCompRunsFn callback,
                                 int* compResult) {
  if (!callback) return kIpsBadArgument;
  return FeedRows<true>(ctx, labeler, firstRow, rowCount, minWidth, minHeight, slack, rowArgument,
                        rowCallback, rowResult, user, nullptr, callback, compResult);
}

}  // namespace tvk
