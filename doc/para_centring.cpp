// Centred paragraphs and cell alignment.
#include "doc/para_centring.h"

#include <algorithm>
#include <cstdlib>

#include "doc/doc_helpers.h"
#include "doc/gap_flags.h"
#include "doc/para_classifiers.h"
#include "doc/para_list.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

bool HeaderFooterOrCell(const DocZone* z) {
  return (z->layoutKind >= 5 && z->layoutKind <= 10) || (z->flags & kZfTableMember);
}

int PitchOf(const DocLine* l) {
  const int f = LineFont(l);
  return FontUsable(f) ? DocFontTable()[f].pitch : 2540;
}

bool Marked(const DocLine* l) { return l && l->centredMark; }
DocLine* LastOf(const ParaNode* n) { return n->cands->current; }
bool LeftAligned(const ParaNode* n) { return n->cands && n->cands->ppd->type == kPpdLeftAligned; }

void ParaClearCentred(const ParaNode* n) {
  for (DocLine* l = n->first; l; l = ZoneNextVisibleLine(l)) l->centredMark = 0;
}

int CountIf(const DocLine* l, bool (*test)(int)) {
  const DocZone* z = l->zone;
  int n = 0;
  for (int32_t i = std::max(l->firstChar, 0); i <= l->lastChar && i < z->charCount && z->chars; ++i)
    n += test(z->chars[i].code);
  return n;
}
bool UpperCode(int c) { return c >= 'A' && c <= 'Z'; }

// A heading: every line of the run at least ten characters wide, without a
// label, large or near the top, and mostly upper case.
bool HeadingRun(const ParaNode* a) {
  for (const DocLine* l = a->first; l; l = ZoneNextVisibleLine(l)) {
    const int chars = l->lastChar - l->firstChar + 1;
    const int w10 = ((PitchOf(l) + 5) * 10) / 100;
    if (chars < 1 || l->right - l->left < w10) return true;  // too thin to judge: stays
    const int f = LineFont(l);
    const bool large = (FontUsable(f) && DocFontTable()[f].pointSize > 14) || l->ordinal < 3;
    const bool upper = CountIf(l, UpperCode) * 100 >= chars * 80;
    if (l->labelGap || !large || !upper) return false;
    const DocLine* next = ZoneNextVisibleLine(l);
    if (l == LastOf(a) || !Marked(next)) return true;
  }
  return true;
}

// The run starting at a is ordinary text aligned with its neighbours.
bool CentredRunRejected(const ParaNode* a) {
  const DocLine* L = a->first;
  if (L->firstChar > L->lastChar || HeadingRun(a)) return false;
  const DocLine* D = ZoneNextVisibleLine(L);
  DocLine* U = ZonePrevVisibleLine(L);
  const bool multi = LastOf(a) != L;
  const int q1 = StyleScale(1, LineFont(L)), q3 = StyleScale(3, LineFont(L));
  if (D && !Marked(D)) {
    if (multi) return true;
    for (DocLine* X : {U, const_cast<DocLine*>(D)}) {
      if (!X) continue;
      const int dl = X->left - L->left;
      const int s = static_cast<int16_t>(dl + (X->right - L->right));
      if (X == U) X->centredMark = 0;
      if (std::abs(dl) < q1 || (std::abs(dl) <= q3 && std::abs(s) > q1)) return true;
    }
  } else {
    const DocLine* E = LastOf(a);
    if (multi && !Marked(E) && !Marked(ZonePrevLine(E))) return true;
    const DocLine* afterD = D ? ZoneNextLine(D) : nullptr;
    if (D && D->ordinal < E->ordinal && afterD && afterD->ordinal <= E->ordinal && Marked(afterD))
      return true;
  }
  const Ppd* p = a->cands->ppd;
  if (!ParaNodeCentred(a)) {
    if (multi)
      return FzCompare(p->slot[kSlotFirstLeft], p->slot[kSlotNextLeft]) ||
             FzMean(p->slot[kSlotFirstLeft]) > FzMean(p->slot[kSlotNextLeft]);
    return (L->flags & kLfKeepBreak) ||
           (D && p->slot[kSlotFirstLeft] && FzAccepts(D->left, p->slot[kSlotFirstLeft]));
  }
  return false;
}

// The node whose paragraph holds line l, from node n on.
const ParaNode* NodeOf(const ParaNode* n, const DocLine* l) {
  while (n && LastOf(n)->ordinal < l->ordinal) n = n->next;
  return n;
}

int CentredRunLength(const ParaNode* n, DocLine* l0) {
  for (DocLine* l = ZoneNextVisibleLine(l0); l; l = ZoneNextVisibleLine(l)) {
    const ParaNode* m = NodeOf(n, l);
    if (!m) return 0;
    if (!LeftAligned(m)) continue;
    if (LastOf(m) == m->first && m->first->left > (l0->left + l0->right) / 2) continue;
    const Ppd* p = m->cands->ppd;
    if (LastOf(m) != m->first && FzCompare(p->slot[kSlotFirstLeft], p->slot[kSlotNextLeft])) return 0;
    if (!LinesCentredAlike(l0, l)) return 0;
    l->centredMark = 1;
    return 1 + CentredRunLength(m, l);
  }
  return 0;
}

void MarkParagraph(const ParaNode* n) {
  n->first->centredMark = 1;
  for (DocLine* l = ZoneNextVisibleLine(n->first); l && l->ordinal <= LastOf(n)->ordinal;
       l = ZoneNextVisibleLine(l)) {
    if (l->centredMark || !LineCentredInZone(l)) break;
    l->centredMark = 1;
  }
}

}  // namespace

int ParaNodeCentred(const ParaNode* node) {
  const DocLine* L = node->first;
  const DocZone* z = L->zone;
  if (HeaderFooterOrCell(z)) return 0;
  if (LineCentredInZone(L)) return 1;
  if (z->justifyMode == 4) return 0;
  for (const DocLine* l = ZoneFirstVisibleLine(z); l; l = ZoneNextVisibleLine(l))
    if (l != L && l->centredMark && LinesCentredAlike(L, l)) return 1;
  return 0;
}

void ZoneCentrePass(DocZone* zone) {
  if (HeaderFooterOrCell(zone)) return;
  int n = 0, shortLines = 0, h = 0;
  for (DocLine* l = ZoneFirstVisibleLine(zone); l; l = ZoneNextVisibleLine(l)) {
    l->centredMark = 0;
    ++n;
    shortLines += LineWordsInRange(l, l->left - 1, l->right + 1) < 6;
    h += zone->justifyMode == 2 ? LineEndsWithHyphen(l) : zone->justifyMode == 1 ? l->labelGap != nullptr : 0;
  }
  if (n == 0) return;
  const DocPage& page = DocCurrentPage();
  const uint16_t mode = zone->justifyMode;
  if (mode != kUnsetU16 && mode != 3 && shortLines * 10 > n * 7 && h * 20 > n &&
      (zone->textRight - zone->textLeft) * 3 < page.textRight - page.textLeft)
    return;
  for (ParaNode* N = zone->paragraphs; N; N = N->next) {
    if (!N->cands) continue;
    DocLine* L = N->first;
    const Ppd* p = N->cands->ppd;
    const bool longJustified =
        p->type == kPpdLeftAligned && p->jrule == kJruleJustified && LastOf(N)->ordinal - L->ordinal >= 2;
    bool rejected = L->centredMark || longJustified;
    int k = 0;
    if (!rejected) {
      k = CentredRunLength(N, L);
      rejected = !(k >= (mode == 4 ? 2 : 1) || ParaNodeCentred(N));
    }
    if (rejected) {
      if (p->type == kPpdLeftAligned && !L->centredMark) ParaClearCentred(N);
      continue;
    }
    MarkParagraph(N);
    if (mode == 3) continue;
    const bool weak =
        k < 2 || (L->labelGap && (L->labelGap->gapFlags & kGfWide)) || (L->flags & kLfKeepBreak);
    if ((weak || !Marked(LastOf(N))) && CentredRunRejected(N)) ParaClearCentred(N);
  }
  ZoneCentredToParas(zone);
}

void ZoneCentredToParas(DocZone* zone) {
  for (ParaNode** link = &zone->paragraphs; *link;) {
    ParaNode* node = *link;
    if (!node->first->centredMark || !node->cands) {
      link = &node->next;
      continue;
    }
    const ParaCand old = *node->cands;
    const uint16_t rule = old.ppd->jrule;
    DocLine* first = node->first;
    DocLine* last = old.current;
    *link = node->next;
    ParaNodeFree(node);
    for (DocLine* l = first; l && l->ordinal <= last->ordinal; l = ZoneNextVisibleLine(l)) {
      if (l->centredMark) {
        l->flags |= kLfCentred;
        if (ParaNode* c = ParaListInsert(l, kPpdCentred)) {
          c->cands->done = 1;
          c->cands->vote1 = c->cands->vote2 = kVoteBreak;
        }
        continue;
      }
      ParaNode* rest = ParaListInsert(l, kPpdLeftAligned);
      if (!rest) break;
      ParaCand* c = rest->cands;
      while (c->current != last && ZoneNextVisibleLine(c->current)) ParaCandExtend(c);
      c->done = old.done;
      c->extended = old.extended;
      c->vote1 = old.vote1;
      c->vote2 = old.vote2;
      if (c->ppd->jrule == kUnsetU16 && rule != kUnsetU16) PpdSetJrule(c->ppd, rule);
      break;
    }
    while (*link && (*link)->first->ordinal <= last->ordinal) link = &(*link)->next;
  }
}

void CellAlignPass(DocZone* zone) {
  if (!(zone->flags & kZfTableMember)) return;
  const int x0 = zone->textLeft;
  bool centred = true, right = true;
  const DocLine* first = ZoneFirstVisibleLine(zone);
  const DocLine* lastLine = ZoneLastVisibleLine(zone);
  for (const DocLine* l = first; l; l = ZoneNextVisibleLine(l)) {
    const int lm = l->savedLeft + (x0 - zone->boxLeft);
    const int rm = (zone->boxRight - x0) - l->right;
    const int rmSaved = (zone->boxRight - x0) - l->savedRight;
    if (!((lm > 90 && rm > 90) || std::abs(lm - rm) < 20)) centred = false;
    if (!(lm > rmSaved + 60 && rmSaved < 60)) right = false;
  }
  zone->cellHAlign = 0;
  zone->cellVAlign = 0;
  if (!first) return;
  if (centred) {
    for (DocLine* l = ZoneFirstVisibleLine(zone); l; l = ZoneNextVisibleLine(l)) l->centredMark = 1;
    ZoneCentredToParas(zone);
    zone->cellHAlign = 2;
  } else if (right) {
    zone->cellHAlign = 3;
  }
  const int tg = first->boxTop - zone->boxTop;
  const int bg = zone->boxBottom - lastLine->boxFoot;
  if (tg >= 21 && bg >= 21 && centred && std::abs(tg - bg) < 20) zone->cellVAlign = 2;
}

int LinesCentredAlike(const DocLine* a, const DocLine* b) {
  const DocZone* z = a->zone;
  if (HeaderFooterOrCell(z)) return 0;
  const int dl = a->left - b->left, dr = a->right - b->right;
  const int t = StyleScale(3, PitchOf(a) < PitchOf(b) ? LineFont(a) : LineFont(b));
  if (std::abs(dl) < t / 2 || std::abs(dr) < t / 2 || std::abs((dl + dr) / 2) > t) return 0;
  const int centre = (a->left + a->right) / 2;
  const int axis = (z->textRight - z->textLeft) / 2;
  return 2 * centre >= axis && 2 * centre <= 3 * axis ? 1 : 0;
}

}  // namespace tvk
