// Paragraph descriptors and tab layouts: creation of private records,
// value slots, release, and the permanent lists' clean-up.
#include "doc/para_descriptors.h"

#include "core/memory.h"
#include "doc/doc_helpers.h"
#include "doc/doc_model.h"
#include "doc/fa_pools.h"

namespace tvk {

namespace {

constexpr int kSlotFirstLeft = 1;
constexpr int kSlotHanging = 3;

Ppd* g_ppdHead = nullptr;
Tpd* g_tpdHead = nullptr;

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
  d->font = ppd->primfont;
  d->privateUsers = 1;
  return FzAdd(value, d);
}

}  // namespace

Ppd* PpdNewLocal(int type) {
  auto* ppd = static_cast<Ppd*>(PpdAlloc());
  if (!ppd) return nullptr;
  ppd->type = static_cast<uint16_t>(type);
  ppd->primfont = ppd->jrule = kUnsetU16;
  ppd->mnspbelow = kUnsetI16;
  DocPage& page = DocCurrentPage();
  ppd->compid = --page.privateIds;
  return ppd;
}

void PpdAddValue(int value, Ppd* ppd, int s) {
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

void PpdSetFont(Ppd* ppd, int font) {
  ppd->primfont = static_cast<uint16_t>(font);
  for (FzDesc* d : ppd->slot)
    if (d) d->font = static_cast<uint16_t>(font);
}

Ppd* PpdNewForLine(const DocLine* line, int type) {
  Ppd* ppd = PpdNewLocal(type);
  if (!ppd) return nullptr;
  ppd->inst = 1;
  PpdSetFont(ppd, line->dominantFont);
  if (type == kPpdLeftAligned) {
    PpdAddValue(line->left, ppd, kSlotFirstLeft);
    if (line->labelGap) PpdAddValue(line->labelGap->right, ppd, kSlotHanging);
  } else {
    PpdAddValue((line->left + line->right) / 2, ppd, kSlotFirstLeft);
  }
  if (const DocLine* next = ZoneNextLine(line))
    ppd->mnspbelow = static_cast<int16_t>(next->baseline - line->baseline);
  return ppd;
}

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
    Ppd* next = g_ppdHead->next;
    PpdFree(g_ppdHead);
    g_ppdHead = next;
  }
}

void TpdFree(Tpd* tpd) {
  if (!tpd) return;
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
}

void DescriptorListsForget() {
  g_ppdHead = nullptr;
  g_tpdHead = nullptr;
}

}  // namespace tvk
