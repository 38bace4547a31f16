// Fuzzy-average descriptors: add, mean, acceptance and interning of single
// values, the part of the descriptor rules that the writers and the
// paragraph records use.
#include "doc/fuzzy_average.h"

#include <algorithm>
#include <cstdlib>

#include "core/errors.h"
#include "doc/doc_model.h"
#include "doc/fa_pools.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

// Groups measured lengths into descriptors that hold a range, a count and a sum, so that nearly
// equal values share one record. Differences are measured in quarters of a line height or
// character width, which makes the tolerance follow the font. Listed descriptors have
// permanentUsers of 0 or more and unlisted ones -1, and interning and freeing rely on that. Types
// 1, 2 and 3 share list 2, so a search for one may return another. FzResetTolerances must run
// before values outside a descriptor's own range can be accepted.
constexpr int kListOfType[kFzTypes] = {0, 2, 2, 2, 4, 5, 6, 7};
constexpr int kInitialTolerance[kFzTypes] = {1, 3, 3, 3, 4, 16, 1, 3};
constexpr bool kUsesLineHeight[kFzTypes] = {true, false, false, false, false, false, true, false};
constexpr int kTypeTabStop = 7;

int g_tolerance[kFzTypes];
FzDesc* g_lists[kFzTypes];
// Each typed list's last descriptor and length, so that the layout reader
// appends and counts in constant time.
FzDesc* g_tails[kFzTypes];
int g_lengths[kFzTypes];

int TypeIndex(const FzDesc* d) { return d->fztype < kFzTypes ? d->fztype : 0; }

// A length in the descriptor's font units: quarter line heights or quarter
// character widths.
int Scaled(int length, const FzDesc* d) {
  const DocFont* font = d->font <= kMaxFontIndex ? &DocFontTable()[d->font] : nullptr;
  if (kUsesLineHeight[TypeIndex(d)]) {
    const int h = font ? font->lineHeight : 0;
    // Without a line height every length scales to 4, which fails the starting tolerance of types
    // 0 and 6, so only values already in range are accepted.
    if (h < 1) return 4;
    return (4 * length + h / 2) / h;
  }
  int p = font ? font->pitch : kFreePitch;
  // Pitch is in 1/25400 inch and length in 1/254, hence the factor of 100 times 4 quarters; a free
  // pitch counts as 2540, a tenth of an inch.
  if (p == kFreePitch) return (400 * length + 1270) / 2540;
  if (p < 1) p = 2540;
  return (400 * length + p / 2) / p;
}

}  // namespace

void FzResetTolerances() { std::copy(kInitialTolerance, kInitialTolerance + kFzTypes, g_tolerance); }

void FzListsForget() {
  std::fill(g_lists, g_lists + kFzTypes, nullptr);
  std::fill(g_tails, g_tails + kFzTypes, nullptr);
  std::fill(g_lengths, g_lengths + kFzTypes, 0);
}

void FzInit(FzDesc* d, int type) {
  *d = FzDesc{};
  d->permanentUsers = -1;
  d->fztype = static_cast<uint16_t>(type);
  d->font = kUnsetU16;
  d->mn = d->mx = d->u = kUnsetI16;
}

// The first value sets both bounds. Type 7 keeps that value as its range while the count and sum
// still grow; xavg is the running sum, not the average.
FzDesc* FzAdd(int value, FzDesc* d) {
  if (d->mn == kUnsetI16) {
    d->mn = d->mx = static_cast<int16_t>(value);
  } else if (d->fztype != kTypeTabStop) {
    d->mn = static_cast<int16_t>(std::min<int>(d->mn, value));
    d->mx = static_cast<int16_t>(std::max<int>(d->mx, value));
  }
  ++d->count;
  d->xavg += static_cast<uint32_t>(value);
  return d;
}

// Rounds to the nearest: a sum of 7 over 2 values gives (7 + 1) / 2 = 4. An empty descriptor
// yields -2.
int FzMean(const FzDesc* d) {
  if (d->count < 1) return -2;
  return static_cast<int>((d->xavg + d->count / 2) / d->count);
}

int FzAccepts(int value, const FzDesc* d) {
  if (d->mn <= value && value <= d->mx) return 1;
  const int lo = std::min<int>(d->mn, value), hi = std::max<int>(d->mx, value);
  // For type 1 at pitch 2540 with range 100 to 110, the value 125 spans 25, scales to 4 and is
  // below the limit of 6; 140 spans 40, scales to 6 and is refused.
  return Scaled(hi - lo, d) < 2 * g_tolerance[TypeIndex(d)] ? 1 : 0;
}

int FzMeanScaled(const FzDesc* d) { return Scaled(FzMean(d), d); }
int FzScale(int length, const FzDesc* d) { return Scaled(length, d); }

namespace {

const DocFont* FontOf(const FzDesc* d) {
  return d->font <= kMaxFontIndex ? &DocFontTable()[d->font] : nullptr;
}

// The size a descriptor's tolerance is measured in: the line height for
// the vertical types, else the character width in 1/254 inch.
int FontMetric(const FzDesc* d, bool lineHeight) {
  const DocFont* f = FontOf(d);
  if (!f) return 0;
  return lineHeight ? f->lineHeight : (f->pitch + 50) / 100;
}

// The gap between the ranges [mx, u] of two ragged-edge descriptors.
int CompanionGap(const FzDesc* l, const FzDesc* s) {
  const int lo = std::min<int>(l->mx, l->u), hi = std::max<int>(l->mx, l->u);
  const int lo2 = std::min<int>(s->mx, s->u), hi2 = std::max<int>(s->mx, s->u);
  if (hi < lo2) return lo2 - hi;
  if (hi2 < lo) return lo - hi2;
  return 0;
}

void Push(FzDesc* d) {
  const int list = kListOfType[TypeIndex(d)];
  d->permanentUsers = 0;
  d->next = g_lists[list];
  g_lists[list] = d;
  if (!g_tails[list]) g_tails[list] = d;
  ++g_lengths[list];
}

}  // namespace

int FzCompare(const FzDesc* a, const FzDesc* b) {
  constexpr int kTypeJustified = 4, kTypeRagged = 5;
  if (!a || !b || a->fztype == kTypeJustified || a->fztype == kTypeRagged) return 1;
  const bool lineHeight = kUsesLineHeight[TypeIndex(a)];
  // Metrics of 20 and 24 go on to the later tests, since 4 is below 20 / 4; 20 and 25 differ.
  const int ma = FontMetric(a, lineHeight), mb = FontMetric(b, lineHeight);
  // Equal metrics (also two unknown fonts) never differ.
  if (ma != mb && std::abs(ma - mb) >= std::min(ma, mb) / 4) return 0;
  const FzDesc* l = mb > ma ? b : a;
  const FzDesc* s = l == a ? b : a;
  if (l->fztype == kTypeRagged) return CompanionGap(l, s) < StyleScale(16, s->font) ? 1 : 0;
  if (a->fztype == kTypeTabStop && a->u != b->u) return 0;
  // An empty descriptor has a mean of -2 and skips the range test, so it counts as equal.
  if (FzMean(a) >= 0 && FzMean(b) >= 0 && !(FzAccepts(l->mn, s) && FzAccepts(l->mx, s))) return 0;
  return 1;
}

// A range that encloses d wins over one that is merely close. For types 4 and 5 the second pass
// takes the first entry of the same font, because FzCompare returns 1 for them at once.
FzDesc* FzFindEqual(const FzDesc* d) {
  FzDesc* const head = g_lists[kListOfType[TypeIndex(d)]];
  for (FzDesc* x = head; x; x = x->next) {
    if (x == d || x->font != d->font) continue;
    if (d->fztype == kTypeTabStop && x->fztype == kTypeTabStop && x->u != d->u) continue;
    if (x->mn <= d->mn && d->mx <= x->mx) return x;
  }
  for (FzDesc* x = head; x; x = x->next)
    if (x != d && x->font == d->font && FzCompare(d, x)) return x;
  return nullptr;
}

// Consumes src, so holders of that pointer must move to dst. Private users are added up, but
// permanent users are not carried over.
void FzMerge(FzDesc* src, FzDesc* dst) {
  dst->privateUsers = static_cast<int16_t>(dst->privateUsers + src->privateUsers);
  dst->count += src->count;
  dst->xavg += src->xavg;
  if (src->mx >= 0 && src->mx != kUnsetI16)
    dst->mx = dst->mx == kUnsetI16 ? src->mx : std::max(dst->mx, src->mx);
  if (src->mn >= 0 && src->mn != kUnsetI16)
    dst->mn = dst->mn == kUnsetI16 ? src->mn : std::min(dst->mn, src->mn);
  if (dst->fztype == 5 && src->u != kUnsetI16)
    dst->u = dst->u == kUnsetI16 ? src->u : std::min(dst->u, src->u);
  FzFree(src);
}

// The caller must go on with the returned pointer, since d is freed when a match is found. No user
// is counted here.
FzDesc* FzIntern(FzDesc* d) {
  if (!d || d->permanentUsers >= 0) return d;
  if (FzDesc* found = FzFindEqual(d)) {
    FzMerge(d, found);
    return found;
  }
  Push(d);
  return d;
}

FzDesc* FzCopy(const FzDesc* d) {
  FzDesc* copy = FzAlloc();
  if (!copy) return nullptr;
  *copy = *d;
  // The copy is unlisted even when its source was listed, so neither the link nor the list mark
  // may be inherited.
  copy->next = nullptr;
  copy->permanentUsers = -1;
  copy->privateUsers = 1;
  return copy;
}

FzDesc* FzFindPermanent(int value, int type, int font) {
  FzDesc* const head = g_lists[kListOfType[type]];
  for (FzDesc* d = head; d; d = d->next)
    if (d->font == font && d->mn <= value && value <= d->mx) return d;
  for (FzDesc* d = head; d; d = d->next)
    if (d->font == font && FzAccepts(value, d)) return d;
  return nullptr;
}

FzDesc* FzInternValue(int value, int type, int font) {
  if (type < 0 || type >= kFzTypes) return nullptr;
  FzDesc* d = FzFindPermanent(value, type, font);
  if (!d) {
    d = FzAlloc();
    if (!d) return nullptr;
    FzInit(d, type);
    d->font = static_cast<uint16_t>(font);
    Push(d);
  }
  return FzAdd(value, d);
}

void FzFree(FzDesc* d) {
  if (!d) return;
  if (d->permanentUsers >= 0) {
    const int list = kListOfType[TypeIndex(d)];
    FzDesc* before = nullptr;
    for (FzDesc** link = &g_lists[list]; *link; before = *link, link = &(*link)->next) {
      if (*link == d) {
        *link = d->next;
        if (g_tails[list] == d) g_tails[list] = before;
        --g_lengths[list];
        break;
      }
    }
  }
  FzPoolFree(d);
}

void FzFreeAll() {
  for (FzDesc*& head : g_lists) {
    while (head) {
      FzDesc* next = head->next;
      FzPoolFree(head);
      head = next;
    }
  }
  std::fill(g_tails, g_tails + kFzTypes, nullptr);
  std::fill(g_lengths, g_lengths + kFzTypes, 0);
  FaStatics& s = FaPageStatics();
  s.cfzBpvsp = s.biLmarg = s.biRmarg = s.mrnpnbiLmarg = s.mrnpnbiRmarg = nullptr;
}

// A permanent owner must have been counted beforehand: going from 0 to -1 would make FzFree take a
// listed descriptor for an unlisted one and leave it linked.
void FzRelease(FzDesc* d, bool permanentOwner) {
  if (!d) return;
  if (permanentOwner) --d->permanentUsers;
  else --d->privateUsers;
  if (d->privateUsers <= 0 && d->permanentUsers < 1) FzFree(d);
}

// The index counts from 1, and 0 gives null without an error. In a list of 3, index 4 raises the
// fatal error.
FzDesc* FzGet(int type, int index) {
  if (type < 0 || type >= kFzTypes || index < 0 || index > g_lengths[kListOfType[type]]) {
    RaiseError(kSevFatal, kFaFormatError);
    return nullptr;
  }
  FzDesc* d = index ? g_lists[kListOfType[type]] : nullptr;
  for (int i = 1; i < index; ++i) d = d->next;
  return d;
}

bool FzSharesList(int a, int b) { return kListOfType[a] == kListOfType[b]; }

int FzListLength(int type) { return type >= 0 && type < kFzTypes ? g_lengths[kListOfType[type]] : 0; }

FzDesc* FzAppendPermanent(int type) {
  if (type < 0 || type >= kFzTypes) return nullptr;
  FzDesc* d = FzAlloc();
  if (!d) return nullptr;
  // The zeroed element has permanentUsers 0 and so already counts as listed. Its bounds are 0
  // rather than unset, because FzInit is not used.
  d->fztype = static_cast<uint16_t>(type);
  const int list = kListOfType[type];
  (g_tails[list] ? g_tails[list]->next : g_lists[list]) = d;
  g_tails[list] = d;
  ++g_lengths[list];
  return d;
}

}  // namespace tvk
