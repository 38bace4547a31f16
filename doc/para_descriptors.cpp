// Paragraph descriptors and tab layouts: creation of private records,
// value slots, release, and the permanent lists' clean-up.
#include "doc/para_descriptors.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

#include "core/memory.h"
#include "doc/doc_helpers.h"
#include "doc/doc_model.h"
#include "doc/fa_pools.h"

namespace tvk {

namespace {

// Only permanent records are linked in these lists. Head and tail of a list are null together when
// it is empty.
Ppd* g_ppdHead = nullptr;
Ppd* g_ppdTail = nullptr;
Tpd* g_tpdHead = nullptr;
Tpd* g_tpdTail = nullptr;
int16_t g_lastId = 0;  // the shared counter of permanent ids

// The sign of the id decides which user count of a descriptor a record holds, so it must agree
// with how its slots were counted. Zero, the value after PpdInit, is private.
bool Permanent(int16_t compid) { return compid > 0; }

// A descriptor of slot s that takes value, or a fresh one.
FzDesc* NewSlotDesc(int value, Ppd* ppd, int s) {
  if (Permanent(ppd->compid)) {
    FzDesc* d = FzInternValue(value, s, ppd->primfont);
    if (d) ++d->permanentUsers;
    return d;
  }
  FzDesc* d = FzAlloc();
  if (!d) return nullptr;
  FzInit(d, s);
  // Font and user count are in place before the first value is handed to FzAdd.
  d->font = ppd->primfont;
  d->privateUsers = 1;
  return FzAdd(value, d);
}

// The record now counts as a permanent user of its slot's descriptor.
FzDesc* InternSlot(FzDesc* d) {
  // Moves one use from the private count to the permanent one. Callers must store the result, as
  // FzIntern's return value replaces the argument.
  d = FzIntern(d);
  --d->privateUsers;
  ++d->permanentUsers;
  return d;
}

// The two permanent lists are doubly linked with a head and a tail.
template <typename T>
void ListUnlink(T* x, T*& head, T*& tail) {
  (x->prev ? x->prev->next : head) = x->next;
  (x->next ? x->next->prev : tail) = x->prev;
  // Null links are also those of a sole member, so unlinking a record that is not listed would
  // clear head and tail and lose the list. Callers must know that it is linked.
  x->next = x->prev = nullptr;
}

template <typename T>
void ListPushHead(T* x, T*& head, T*& tail) {
  // On an empty list the new record becomes the tail as well.
  x->prev = nullptr;
  x->next = head;
  (head ? head->prev : tail) = x;
  head = x;
}

template <typename T>
void ListAppend(T* x, T*& head, T*& tail) {
  x->next = nullptr;
  x->prev = tail;
  (tail ? tail->next : head) = x;
  tail = x;
}

void PpdUnlink(Ppd* ppd) { ListUnlink(ppd, g_ppdHead, g_ppdTail); }
void PpdPushHead(Ppd* ppd) { ListPushHead(ppd, g_ppdHead, g_ppdTail); }

// Three rules on the first-line indent (quarter widths): an outdent, an
// indent and a flush paragraph only match their own kind.
bool IndentsMatch(int da, int db) {
  // Indents 8 and 0 do not match, nor do 3 and 8; 8 and 10 do.
  if (da < -6 && db >= 0) return false;
  if (da > 6 && db <= 0) return false;
  return !(std::abs(da) < 6 && std::abs(db) > 6);
}

// Both slots must be filled; PpdSimilar checks this before it calls.
int IndentOf(const Ppd* p, int s) { return FzMeanScaled(p->slot[s]) - FzMeanScaled(p->slot[kSlotNextLeft]); }

// b's space below, in a's spacing units plus one, reaches a's spacing.
bool SpaceBelowFits(const Ppd* a, const Ppd* b) {
  // A missing spacing or space below cannot contradict, so it fits.
  if (!a->slot[kSlotSpacing] || b->mnspbelow == kUnsetI16) return true;
  return FzScale(b->mnspbelow, a->slot[kSlotSpacing]) + 1 >= FzMeanScaled(a->slot[kSlotSpacing]);
}

}  // namespace

void PpdInit(Ppd* ppd, int type) {
  *ppd = Ppd{};
  ppd->type = static_cast<uint16_t>(type);
  // Zero is a usable font or rule, so "not known yet" has its own marks, which PpdMerge and
  // PpdShareUnset look for.
  ppd->primfont = ppd->jrule = kUnsetU16;
  ppd->mnspbelow = kUnsetI16;
}

void TpdInit(Tpd* tpd) {
  *tpd = Tpd{};
  tpd->primfont = kTpdFontUnset;
}

void TpdColInit(TpdCol* col) {
  *col = TpdCol{};
  col->tstype = kUnsetU16;
  std::fill(std::begin(col->maxbetweencur), std::end(col->maxbetweencur), int16_t{-1});
  std::fill(std::begin(col->maxbetweenncur), std::end(col->maxbetweenncur), int16_t{-1});
}

Ppd* PpdNewLocal(int type) {
  auto* ppd = static_cast<Ppd*>(PpdAlloc());
  if (!ppd) return nullptr;
  PpdInit(ppd, type);
  DocPage& page = DocCurrentPage();
  // Private ids count down per page, apart from the upward counter of permanent ids. The record is
  // in no list; the caller owns it until it is interned or freed.
  ppd->compid = --page.privateIds;
  return ppd;
}

void PpdAddValue(int value, Ppd* ppd, int s) {
  // A descriptor that refuses the value is given up by this paragraph and the loop ends on the
  // empty slot; a new descriptor then starts from this value alone. The slot stays null if none
  // can be had.
  while (FzDesc* d = ppd->slot[s]) {
    if (FzAccepts(value, d)) {
      FzAdd(value, d);
      return;
    }
    FzRelease(d, Permanent(ppd->compid));
    ppd->slot[s] = nullptr;
  }
  ppd->slot[s] = NewSlotDesc(value, ppd, s);
}

void PpdReleaseSlot(Ppd* ppd, int s) {
  FzRelease(ppd->slot[s], Permanent(ppd->compid));
  ppd->slot[s] = nullptr;
}

void PpdAddRagged(int right, int companion, Ppd* ppd) {
  FzDesc* d = ppd->slot[kSlotRagged];
  if (!d) {
    d = NewSlotDesc(right, ppd, kSlotRagged);
    if (!d) return;
    d->u = static_cast<int16_t>(companion);
    ppd->slot[kSlotRagged] = d;
    return;
  }
  // The range is widened in place without asking FzAccepts, so a ragged edge is never replaced for
  // lying too far off. Right edges 480 and 500 with companions 20 and 5 leave mn 480, mx 500 and u
  // 5.
  d->mn = static_cast<int16_t>(d->mn == kUnsetI16 ? right : std::min<int>(d->mn, right));
  d->mx = static_cast<int16_t>(d->mx == kUnsetI16 ? right : std::max<int>(d->mx, right));
  if (d->u == kUnsetI16 || companion < d->u) d->u = static_cast<int16_t>(companion);
  ++d->count;
  // A running sum, not a mean; count tells how many values went in.
  d->xavg += static_cast<uint32_t>(right);
}

void PpdSetJrule(Ppd* ppd, int rule) {
  // Releases the slot of the opposite rule first, so a paragraph never holds an edge that
  // contradicts its jrule.
  PpdReleaseSlot(ppd, rule == kJruleJustified ? kSlotRagged : kSlotJustified);
  ppd->jrule = static_cast<uint16_t>(rule);
}

Ppd* PpdCopy(const Ppd* ppd) {
  auto* copy = static_cast<Ppd*>(PpdAlloc());
  if (!copy) return nullptr;
  *copy = *ppd;
  copy->next = copy->prev = nullptr;
  // Has to precede the loop: if a copy fails, PpdFree goes by this id to give back the uses taken
  // so far, and those are private.
  copy->compid = --DocCurrentPage().privateIds;
  for (int s = 0; s < kPpdSlots; ++s) {
    FzDesc* d = copy->slot[s];
    if (!d) continue;
    // A count of zero or more marks an interned descriptor, which is shared by adding a user. A
    // negative one marks a private descriptor, which needs a copy so that later values do not
    // reach both paragraphs.
    if (d->permanentUsers >= 0) {
      ++d->privateUsers;
    } else if (!(copy->slot[s] = FzCopy(d))) {
      for (int rest = s + 1; rest < kPpdSlots; ++rest) copy->slot[rest] = nullptr;  // not yet counted
      PpdFree(copy);
      return nullptr;
    }
  }
  return copy;
}

int PpdSimilar(const Ppd* a, const Ppd* b) {
  if (a->type != b->type || (a->type != kPpdLeftAligned && a->type != kPpdCentred)) return 0;
  // For centred paragraphs this slot holds the axis, and nothing else is compared.
  if (a->type == kPpdCentred) return FzCompare(a->slot[kSlotFirstLeft], b->slot[kSlotFirstLeft]);
  // An unset rule is compatible with either rule; only two known, different rules exclude each
  // other.
  if (a->jrule != kUnsetU16 && b->jrule != kUnsetU16 && a->jrule != b->jrule) return 0;
  if (!a->slot[kSlotHanging] != !b->slot[kSlotHanging]) return 0;
  for (int s = 0; s < kPpdSlots; ++s)
    if (!FzCompare(a->slot[s], b->slot[s])) return 0;
  // The slots matched one by one above, but small shifts in opposite directions can still turn an
  // indent into a flush line, so the differences are compared too.
  if (a->slot[kSlotNextLeft] && b->slot[kSlotNextLeft]) {
    if (a->slot[kSlotFirstLeft] && b->slot[kSlotFirstLeft] &&
        !IndentsMatch(IndentOf(a, kSlotFirstLeft), IndentOf(b, kSlotFirstLeft)))
      return 0;
    if (a->slot[kSlotHanging] && !IndentsMatch(IndentOf(a, kSlotHanging), IndentOf(b, kSlotHanging)))
      return 0;
  }
  return SpaceBelowFits(a, b) && SpaceBelowFits(b, a) ? 1 : 0;
}

int PpdSameKind(const Ppd* a, const Ppd* b) {
  return a->type == b->type && a->primfont == b->primfont && PpdSimilar(a, b);
}

Ppd* PpdFindEqual(const Ppd* ppd) {
  // PpdIntern and PpdMerge put their record at the head, so recently used ones are met first.
  for (Ppd* q = g_ppdHead; q; q = q->next)
    if (q != ppd && q->primfont == ppd->primfont && PpdSimilar(ppd, q)) return q;
  return nullptr;
}

void PpdIntern(Ppd* ppd) {
  if (Permanent(ppd->compid)) return;
  // The slots change over to permanent uses before the id turns positive; from then on each
  // release lowers the permanent count. No equal record is looked for here, which is what
  // PpdFindEqual does.
  for (FzDesc*& d : ppd->slot)
    if (d) d = InternSlot(d);
  ppd->compid = ++g_lastId;
  PpdPushHead(ppd);
}

void PpdMerge(Ppd* src, Ppd* dst) {
  // dst must be permanent and listed. Its rule is settled before the slots, so that the opposite
  // slot is already gone when src's descriptors arrive.
  if (dst->jrule == kUnsetU16 && src->jrule != kUnsetU16) PpdSetJrule(dst, src->jrule);
  // The smaller known space below survives: 60 merged with 50 gives 50.
  if (dst->mnspbelow == kUnsetI16 || (src->mnspbelow != kUnsetI16 && src->mnspbelow < dst->mnspbelow))
    dst->mnspbelow = src->mnspbelow;
  const bool srcPermanent = Permanent(src->compid);
  for (int s = 0; s < kPpdSlots; ++s) {
    FzDesc* d = src->slot[s];
    if (!d) continue;
    // Cleared so that freeing src later does not release the same use twice; the shared case below
    // puts it back.
    src->slot[s] = nullptr;
    if (!dst->slot[s]) {
      if (srcPermanent) {
        ++d->permanentUsers;  // dst's use; src's stays counted until src goes
        src->slot[s] = d;
      } else {
        // A private src hands its use over to dst, so no count is added.
        d = InternSlot(d);
      }
      dst->slot[s] = d;
    } else if (d->permanentUsers < 0 && d != dst->slot[s]) {
      FzMerge(d, dst->slot[s]);
      --dst->slot[s]->privateUsers;
    } else {
      // Here d is interned or is dst's own descriptor, so there is nothing to merge and only src's
      // use is dropped.
      FzRelease(d, srcPermanent);
    }
  }
  dst->inst = static_cast<uint16_t>(dst->inst + src->inst);
  PpdUnlink(dst);
  PpdPushHead(dst);
}

void PpdMergeInto(Ppd* src, Ppd* dst) {
  PpdMerge(src, dst);
  // A private src was never listed and must not be unlinked. src is gone after this call.
  if (Permanent(src->compid)) PpdUnlink(src);
  PpdFree(src);
}

void PpdShareUnset(Ppd* a, Ppd* b) {
  if (a->primfont == kUnsetU16) a->primfont = b->primfont;
  if (b->primfont == kUnsetU16) b->primfont = a->primfont;
  if (a->mnspbelow == kUnsetI16) a->mnspbelow = b->mnspbelow;
  if (b->mnspbelow == kUnsetI16) b->mnspbelow = a->mnspbelow;
  // Goes through PpdSetJrule so that a slot contradicting the adopted rule is released. If both
  // sides are unset they stay so.
  if (a->jrule == kUnsetU16 && b->jrule != kUnsetU16) PpdSetJrule(a, b->jrule);
  if (b->jrule == kUnsetU16 && a->jrule != kUnsetU16) PpdSetJrule(b, a->jrule);
}

void PpdUnlinkFree(Ppd* ppd) {
  PpdUnlink(ppd);
  PpdFree(ppd);
}

void PpdDropUse(Ppd* ppd) {
  if (!ppd) return;
  // A count already at zero is not lowered further, and the record is freed all the same.
  if (ppd->inst > 0) --ppd->inst;
  if (ppd->inst > 0) return;
  if (ppd->compid >= 1) PpdUnlinkFree(ppd);
  else PpdFree(ppd);
}

Ppd* PpdPermanentHead() { return g_ppdHead; }

void PpdSetFont(Ppd* ppd, int font) {
  ppd->primfont = static_cast<uint16_t>(font);
  for (FzDesc* d : ppd->slot)
    if (d) d->font = static_cast<uint16_t>(font);
}

Ppd* PpdNewForLine(const DocLine* line, int type) {
  Ppd* ppd = PpdNewLocal(type);
  if (!ppd) return nullptr;
  ppd->inst = 1;
  // Set before any value is added, because new descriptors copy the font from primfont.
  PpdSetFont(ppd, line->dominantFont);
  if (type == kPpdLeftAligned) {
    PpdAddValue(line->left, ppd, kSlotFirstLeft);
    // The hanging position is where the text after the label begins.
    if (line->labelGap) PpdAddValue(line->labelGap->right, ppd, kSlotHanging);
  } else {
    // The axis goes into the first-left slot: edges 200 and 500 store 350.
    PpdAddValue((line->left + line->right) / 2, ppd, kSlotFirstLeft);
  }
  // The last line has no next baseline and leaves the space below unset.
  if (const DocLine* next = ZoneNextLine(line))
    ppd->mnspbelow = static_cast<int16_t>(next->baseline - line->baseline);
  return ppd;
}

// Does not unlink; a listed record goes through PpdUnlinkFree instead.
void PpdFree(Ppd* ppd) {
  if (!ppd) return;
  for (FzDesc*& d : ppd->slot) {
    FzRelease(d, Permanent(ppd->compid));
    d = nullptr;
  }
  MemFree(ppd);
}

void PpdFreeAll() {
  while (g_ppdHead) {
    // Read before the record is freed. The links of the remaining records are left stale, which is
    // harmless only because the whole list goes.
    Ppd* next = g_ppdHead->next;
    PpdFree(g_ppdHead);
    g_ppdHead = next;
  }
  g_ppdTail = nullptr;
}

void TpdFree(Tpd* tpd) {
  if (!tpd) return;
  // One flag serves the spacing and all stops, as they are counted under the layout's own id.
  const bool permanent = Permanent(tpd->compid);
  FzRelease(tpd->ivspfz, permanent);
  for (TpdCol*& col : tpd->stops) {
    if (!col) continue;
    FzRelease(col->ts, permanent);
    MemFree(col);
    col = nullptr;
  }
  MemFree(tpd);
}

void TpdFreeAll() {
  while (g_tpdHead) {
    Tpd* next = g_tpdHead->next;
    TpdFree(g_tpdHead);
    g_tpdHead = next;
  }
  g_tpdTail = nullptr;
}

Tpd* TpdPermanentHead() { return g_tpdHead; }

void TpdPushPermanent(Tpd* tpd) { ListPushHead(tpd, g_tpdHead, g_tpdTail); }
void TpdUnlinkPermanent(Tpd* tpd) { ListUnlink(tpd, g_tpdHead, g_tpdTail); }
void PpdAppendPermanent(Ppd* ppd) { ListAppend(ppd, g_ppdHead, g_ppdTail); }
void TpdAppendPermanent(Tpd* tpd) { ListAppend(tpd, g_tpdHead, g_tpdTail); }

Tpd* TpdFindByCompid(int id) {
  for (Tpd* t = g_tpdHead; t; t = t->next)
    if (t->compid == id) return t;
  return nullptr;
}

void DescriptorIdRaise(int id) {
  // Only ever raises the counter: at 12, an id of 40 makes the next one 41, while 7 changes
  // nothing. Larger ids are capped to the 16-bit range.
  if (id > g_lastId) g_lastId = static_cast<int16_t>(std::min<int>(id, INT16_MAX));
}

int DescriptorIdNext() {
  // Stops at INT16_MAX instead of wrapping to a negative id, which would read as private.
  if (g_lastId < INT16_MAX) ++g_lastId;
  return g_lastId;
}

void DescriptorListsForget() {
  // Frees nothing, unlike PpdFreeAll and TpdFreeAll; it only empties the lists and restarts the
  // ids at 1.
  g_lastId = 0;
  g_ppdHead = g_ppdTail = nullptr;
  g_tpdHead = g_tpdTail = nullptr;
}

}  // namespace tvk
