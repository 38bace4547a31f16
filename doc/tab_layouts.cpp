// Tab layouts: filling, comparing, interning and merging.
#include "doc/tab_layouts.h"

#include "core/memory.h"
#include "doc/doc_model.h"
#include "doc/fa_pools.h"

namespace tvk {

namespace {

// The id carries the state: TpdNewLocal takes ids by counting down, and TpdIntern replaces them
// with a permanent one. The result also tells FzRelease which kind of user is leaving.
bool Permanent(const Tpd* t) { return t->compid > 0; }

FzDesc* NewDesc(int value, int type, int font) {
  FzDesc* d = FzAlloc();
  if (!d) return nullptr;
  FzInit(d, type);
  d->font = static_cast<uint16_t>(font);
  d->privateUsers = 1;
  return FzAdd(value, d);
}

// The record counts as one permanent user of the interned descriptor.
FzDesc* Interned(FzDesc* d) {
  // A negative permanentUsers marks a descriptor that is still private; one already interned is
  // returned with its counts unchanged.
  if (!d || d->permanentUsers >= 0) return d;
  // Interning can hand back a different descriptor, so the user is moved from the private to the
  // permanent count on the result, and callers must store the returned pointer.
  d = FzIntern(d);
  --d->privateUsers;
  ++d->permanentUsers;
  return d;
}

// One more permanent user of src's descriptor, interned first when private.
FzDesc* Shared(FzDesc* d) {
  // Interned turns the existing private user into the permanent one, so no second user is added on
  // this path.
  if (d->permanentUsers < 0) return Interned(d);
  ++d->permanentUsers;
  return d;
}

}  // namespace

Tpd* TpdNewLocal() {
  auto* tpd = static_cast<Tpd*>(TpdAlloc());
  if (!tpd) return nullptr;
  TpdInit(tpd);
  tpd->compid = --DocCurrentPage().privateIds;
  return tpd;
}

TpdCol* TpdColNew() {
  auto* col = static_cast<TpdCol*>(TpdColAlloc());
  if (col) TpdColInit(col);
  return col;
}

void TpdAddSpacing(int value, Tpd* tpd, int type) {
  // Runs at most once: either the value is added, or the release clears ivspfz and the loop ends.
  // A nonzero type skips the FzAccepts check.
  while (FzDesc* d = tpd->ivspfz) {
    if (type != 0 || FzAccepts(value, d)) {
      FzAdd(value, d);
      return;
    }
    TpdReleaseSpacing(tpd);
  }
  // A permanent layout must hold an interned descriptor and count as its permanent user; a private
  // one gets its own.
  if (Permanent(tpd)) {
    tpd->ivspfz = FzInternValue(value, type, tpd->primfont);
    if (tpd->ivspfz) ++tpd->ivspfz->permanentUsers;
  } else {
    tpd->ivspfz = NewDesc(value, type, tpd->primfont);
  }
}

void TpdNewTabDesc(int value, Tpd* tpd, int i, int key) {
  TpdCol* col = tpd->stops[i];
  if (!col) return;
  TpdReleaseTab(tpd, i);
  col->ts = NewDesc(value, kTabStopType, tpd->primfont);
  if (col->ts) col->ts->u = static_cast<int16_t>(key);
}

void TpdReleaseSpacing(Tpd* tpd) {
  FzRelease(tpd->ivspfz, Permanent(tpd));
  tpd->ivspfz = nullptr;
}

void TpdReleaseTab(Tpd* tpd, int i) {
  if (!tpd->stops[i]) return;
  FzRelease(tpd->stops[i]->ts, Permanent(tpd));
  tpd->stops[i]->ts = nullptr;
}

// Column edges and the font are not compared. An unset stop type matches any other, so similarity
// does not carry over: unset matches both 2 and 3, but 2 and 3 differ. A missing stop within count
// fails even when both sides lack it.
int TpdSimilar(const Tpd* a, const Tpd* b) {
  if (!FzCompare(a->ivspfz, b->ivspfz) || a->count != b->count) return 0;
  for (int i = 0; i < a->count; ++i) {
    const TpdCol* x = a->stops[i];
    const TpdCol* y = b->stops[i];
    if (!x || !y) return 0;
    if (x->tstype != kUnsetU16 && y->tstype != kUnsetU16 && x->tstype != y->tstype) return 0;
    if (x->leader[0] != y->leader[0] || x->leader[1] != y->leader[1]) return 0;
    if (!FzCompare(x->ts, y->ts)) return 0;
  }
  return 1;
}

int TpdSameFontSimilar(const Tpd* a, const Tpd* b) { return a->primfont == b->primfont && TpdSimilar(a, b); }

Tpd* TpdFindEqual(const Tpd* tpd) {
  for (Tpd* t = TpdPermanentHead(); t; t = t->next)
    if (t != tpd && TpdSameFontSimilar(tpd, t)) return t;
  return nullptr;
}

void TpdIntern(Tpd* tpd) {
  // Returning early keeps the descriptor users from being counted twice.
  if (Permanent(tpd)) return;
  tpd->ivspfz = Interned(tpd->ivspfz);
  for (TpdCol* col : tpd->stops)
    if (col) col->ts = Interned(col->ts);
  tpd->compid = static_cast<int16_t>(DescriptorIdNext());
  TpdPushPermanent(tpd);
}

void TpdMerge(Tpd* src, Tpd* dst) {
  const bool srcPermanent = Permanent(src);
  if (FzDesc* d = src->ivspfz) {
    src->ivspfz = nullptr;
    if (!dst->ivspfz) {
      dst->ivspfz = Shared(d);
      // Shared added a user for dst, so a permanent src keeps its own hold. For a private src the
      // hold has passed to dst and the pointer stays null.
      if (srcPermanent) src->ivspfz = d;
    } else if (d->permanentUsers < 0 && d != dst->ivspfz) {
      FzMerge(d, dst->ivspfz);
      // src no longer holds a descriptor of its own, so its user comes off the merged one.
      --dst->ivspfz->privateUsers;
    } else {
      FzRelease(d, srcPermanent);
    }
  }
  for (int i = 0; i < kTpdStops; ++i) {
    TpdCol* s = src->stops[i];
    if (!s || !s->ts) continue;
    FzDesc* d = s->ts;
    s->ts = nullptr;
    TpdCol* t = dst->stops[i];
    if (t && t->ts) {
      if (d->permanentUsers < 0 && d != t->ts) {
        FzMerge(d, t->ts);
        --t->ts->privateUsers;
      } else {
        FzRelease(d, srcPermanent);
      }
      if (s->lfcol < t->lfcol) t->lfcol = s->lfcol;
      continue;
    }
    // A stop without a position descriptor is replaced whole by a copy of src's stop.
    MemFree(t);
    t = dst->stops[i] = TpdColNew();
    if (!t) {
      FzRelease(d, srcPermanent);
      continue;
    }
    t->tstype = s->tstype;
    t->leader[0] = s->leader[0];
    t->leader[1] = s->leader[1];
    t->lfcol = s->lfcol;
    t->rtcol = s->rtcol;
    t->ts = Shared(d);
    if (srcPermanent) s->ts = d;
    // Filling stop 3 of a layout with count 2 raises the count to 4.
    if (i >= dst->count) dst->count = static_cast<uint16_t>(i + 1);
  }
  // Taking over smaller left edges can make neighbours overlap, so the right edge gives way: a
  // stop ending at 60 before one now starting at 50 is cut to 50.
  for (int i = 0; i + 1 < dst->count; ++i)
    if (dst->stops[i] && dst->stops[i + 1] && dst->stops[i]->rtcol > dst->stops[i + 1]->lfcol)
      dst->stops[i]->rtcol = dst->stops[i + 1]->lfcol;
  dst->inst = static_cast<uint16_t>(dst->inst + src->inst);
  if (!Permanent(dst)) return;
  // Unlinking and pushing again moves dst to the front, where TpdFindEqual meets it first.
  TpdUnlinkPermanent(dst);
  TpdPushPermanent(dst);
}

void TpdMergeInto(Tpd* src, Tpd* dst) {
  TpdMerge(src, dst);
  // Has to come before the free, or the permanent list would keep a dangling entry. Relations that
  // name src are not updated here.
  if (Permanent(src)) TpdUnlinkPermanent(src);
  TpdFree(src);
}

void TpdUnlinkFree(Tpd* tpd) {
  if (Permanent(tpd)) TpdUnlinkPermanent(tpd);
  TpdFree(tpd);
}

}  // namespace tvk
