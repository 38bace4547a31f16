// Centred paragraphs and cell alignment.
#include "doc/para_centring.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "doc/doc_helpers.h"
#include "doc/gap_flags.h"
#include "doc/line_passes.h"
#include "doc/para_classifiers.h"
#include "doc/para_list.h"
#include "doc/unit_scales.h"
#include "doc/zone_para_passes.h"

namespace tvk {

namespace {

// Finds the centred lines of a zone, gives each its own centred paragraph, and sets the alignment
// codes of table cells. The shared state is each line's centredMark: ZoneCentrePass clears it,
// sets it along runs of lines with a common axis, and takes it back where a run reads as ordinary
// text. ZoneCentredToParas then rebuilds the paragraph list from the marks, so it must run after
// marking is finished. Layout kinds 5 to 10 and table members stay out of this pass; CellAlignPass
// handles the table members and shares only the rebuilding.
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

// Clears from the paragraph's first line to the end of the zone, not just to the paragraph's end,
// so marks that CentredRunLength set further down go as well.
void ParaClearCentred(const ParaNode* n) {
  for (DocLine* l = n->first; l; l = ZoneNextVisibleLine(l)) l->centredMark = 0;
}

int PointSize(const DocLine* l) {
  const int f = LineFont(l);
  return FontUsable(f) ? DocFontTable()[f].pointSize : 0;
}

bool HasDesc(const Ppd* p, int s) { return p->slot[s] != nullptr; }
bool Accepts(int value, const FzDesc* d) { return d && FzAccepts(value, d); }
int CharWidths10(const DocLine* l) { return ((PitchOf(l) + 5) * 10) / 100; }

// The heading test: walks the marked run from L while every line has no
// label, is large or near the page's top and is mostly capitals (or has
// almost no word starting lower-case). The line where a trait fails goes
// to first (null when every line of the run holds them all); false when a
// line is empty or narrower than ten characters.
bool HeadingWalk(const ParaNode* a, const DocLine** first, int* w10) {
  const DocLine* E = LastOf(a);
  for (const DocLine* l = a->first; l; l = ZoneNextVisibleLine(l)) {
    const int chars = l->lastChar - l->firstChar + 1;
    const int words = LineWordsInRange(l, l->left - 1, l->right + 1);
    *w10 = CharWidths10(l);
    if (chars < 1 || words < 1 || l->right - l->left < *w10) return false;
    const bool large = PointSize(l) > 14 || l->ordinal < 3;
    const bool capitals = LineUpperCount(l) * 100 >= chars * 80 || LineLowerWordStarts(l) * 100 <= words * 5;
    if (l->labelGap || !large || !capitals) {
      *first = l;
      return true;
    }
    const DocLine* next = ZoneNextVisibleLine(l);
    if (l == E || !Marked(next)) break;
  }
  *first = nullptr;
  return true;
}

// A marked line from l up to E that ends hyphenated or holds a gap wider
// than ten characters: running text, not a centred block.
bool RunLooksLikeText(const DocLine* l, const DocLine* E, int w10) {
  for (; l && l->ordinal <= E->ordinal; l = ZoneNextVisibleLine(l)) {
    if (!Marked(l)) continue;
    if (LineEndsWithHyphen(l)) return true;
    for (const WhiteMarkup* g = l->gapHead; g; g = g->next)
      if (g->right - g->left > w10) return true;
  }
  return false;
}

// A one-line run whose left edge sits on a neighbour's (within a quarter
// character, or three quarters when the right edges differ): aligned, not
// centred. The line above loses its mark with it.
bool AlignedWithNeighbour(const DocLine* L, DocLine* U, const DocLine* D, int q1, int q3) {
  for (const DocLine* X : {static_cast<const DocLine*>(U), D}) {
    if (!X) continue;
    const int dl = X->left - L->left;
    const int s = static_cast<int16_t>(dl + (X->right - L->right));
    if (std::abs(dl) < q1 || (std::abs(dl) <= q3 && std::abs(s) > q1)) {
      if (X == U) U->centredMark = 0;
      return true;
    }
  }
  return false;
}

bool FoundSimilar(const FzDesc* d, std::initializer_list<int> slots, const DocZone* zone) {
  for (int s : slots)
    if (FzFindSimilarForSlot(d, s, zone)) return true;
  return false;
}

// Every node of the marked run from a has left edges that ordinary
// paragraphs of the zone or of the document share.
bool RunMatchesParagraphs(const ParaNode* a) {
  const DocZone* zone = a->first->zone;
  for (const ParaNode* M = a; M && Marked(M->first); M = M->next) {
    if (!M->cands) continue;
    const Ppd* m = M->cands->ppd;
    if (!FoundSimilar(m->slot[kSlotFirstLeft], {1, 2}, zone) &&
        !FoundSimilar(m->slot[kSlotHanging], {1, 2, 3}, zone))
      return false;
    const DocLine* second = ZoneNextVisibleLine(M->first);
    if (LastOf(M) != M->first && HasDesc(m, kSlotNextLeft) && Marked(second) &&
        !FoundSimilar(m->slot[kSlotNextLeft], {1, 2}, zone) &&
        (!HasDesc(m, kSlotHanging) || !FzCompare(m->slot[kSlotNextLeft], m->slot[kSlotHanging])))
      return false;
  }
  return true;
}

// The run that starts at node a is ordinary text aligned with its
// neighbours (b: the neighbouring left-aligned node, or null).
bool CentredRunRejected(const ParaNode* a, const ParaNode* b) {
  DocLine* L = a->first;
  if (L->firstChar > L->lastChar) return false;
  const DocLine* fails = nullptr;
  int w10 = 0;
  if (!HeadingWalk(a, &fails, &w10) || !fails) return false;
  const DocLine* E = LastOf(a);
  if (RunLooksLikeText(fails, E, w10)) return true;
  const Ppd* p = a->cands->ppd;
  if (L->labelGap && HasDesc(p, kSlotNextLeft) && HasDesc(p, kSlotHanging) &&
      FzAccepts(FzMean(p->slot[kSlotHanging]), p->slot[kSlotNextLeft]))
    return true;
  const DocLine* D = ZoneNextVisibleLine(L);
  DocLine* U = ZonePrevVisibleLine(L);
  const bool multi = E != L;
  const int q1 = StyleScale(1, LineFont(L)), q3 = StyleScale(3, LineFont(L));
  if (D && !Marked(D)) {
    if (multi || AlignedWithNeighbour(L, U, D, q1, q3)) return true;
  } else {
    if (multi && !Marked(E) && !Marked(ZonePrevLine(E))) return true;
    const DocLine* afterD = D ? ZoneNextLine(D) : nullptr;
    if (D && D->ordinal < E->ordinal && afterD && afterD->ordinal <= E->ordinal && Marked(afterD))
      return true;
  }
  if (b) {
    const WhiteMarkup* g = L->labelGap ? L->labelGap : LineFindLabelGap(b->first, a->cands);
    if (g && std::abs(g->right - L->left) <= q1) return true;
  }
  if (!ParaNodeCentred(a)) {
    const FzDesc* s1 = p->slot[kSlotFirstLeft];
    const FzDesc* s2 = p->slot[kSlotNextLeft];
    if (multi && (FzCompare(s1, s2) || (s1 && s2 && FzMean(s1) > FzMean(s2)))) return true;
    if (!multi && ((L->flags & kLfKeepBreak) || (D && Accepts(D->left, s1)))) return true;
  }
  return RunMatchesParagraphs(a);
}

// The node whose paragraph holds line l, from node n on.
const ParaNode* NodeOf(const ParaNode* n, const DocLine* l) {
  while (n && LastOf(n)->ordinal < l->ordinal) n = n->next;
  return n;
}

// Counts the further lines centred like l0 and marks them on the way; l0 itself is not counted.
// Each accepted line becomes the reference for the next, so the axis is compared between
// neighbours in the run. Paragraphs that are not left-aligned are passed over, as are single lines
// starting right of l0's centre.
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
    // Lines after the first need the zone's own margins to prove them centred, and the first one
    // that fails ends the marking.
    if (l->centredMark || !LineCentredInZone(l)) break;
    l->centredMark = 1;
  }
}

// The first later (after) or the last earlier (before) left-aligned node
// whose paragraph spans at least five lines.
bool LongLeftAligned(const ParaNode* n) {
  return LeftAligned(n) && LastOf(n)->ordinal >= n->first->ordinal + 4;
}

}  // namespace

const ParaNode* ParaNeighbourAfter(const ParaNode* node) {
  for (const ParaNode* n = node->next; n; n = n->next)
    if (LongLeftAligned(n)) return n;
  return nullptr;
}

const ParaNode* ParaNeighbourBefore(const ParaNode* node) {
  const ParaNode* found = nullptr;
  for (const ParaNode* n = node->first->zone->paragraphs; n && n != node; n = n->next)
    if (LongLeftAligned(n)) found = n;
  return found;
}

namespace {

// Every line of the zone is centred: each becomes a centred paragraph.
void MarkAllCentred(DocZone* zone) {
  for (DocLine* l = ZoneFirstVisibleLine(zone); l; l = ZoneNextVisibleLine(l)) l->centredMark = 1;
  ZoneCentredToParas(zone);
}

bool LeftEdgesApart(const DocLine* a, const DocLine* b) {
  return LineDiffBeyondTol(a->left, b->left, 0, b) != 0;
}

// Confirms the marked run from N and the marked nodes that follow it;
// P is the last left-aligned node left unmarked. Answers the node the walk
// goes on with (null at the end of the zone).
ParaNode* ConfirmRun(ParaNode* N, int k, const ParaNode** P) {
  for (;;) {
    const DocLine* L = N->first;
    const DocLine* E = LastOf(N);
    ParaNode* Q = N->next;
    while (Q && !LeftAligned(Q)) Q = Q->next;
    const bool weak =
        k < 2 || (L->labelGap && (L->labelGap->gapFlags & kGfWide)) || (L->flags & kLfKeepBreak);
    bool keep = false;
    if (!weak) {
      keep = (Q && Marked(Q->first) && !CentredRunRejected(Q, N)) ||
             (E->ordinal - L->ordinal < 2 && Marked(E) && (!Q || LeftEdgesApart(Q->first, L)));
    }
    if (!keep && CentredRunRejected(N, *P)) ParaClearCentred(N);
    if (LeftAligned(N) && !Marked(L)) *P = N;
    if (!Q || !Marked(Q->first)) return Q;
    N = Q;
  }
}

}  // namespace

FzDesc* FzFindSimilarForSlot(const FzDesc* d, int s, const DocZone* zone) {
  if (!d) return nullptr;
  for (const ParaNode* n = zone->paragraphs; n; n = n->next)
    for (const ParaCand* c = n->cands; c; c = c->next)
      if (c->ppd->type != kPpdCentred && !Marked(n->first) && c->ppd->slot[s] &&
          FzCompare(d, c->ppd->slot[s]))
        return c->ppd->slot[s];
  for (Ppd* q = PpdPermanentHead(); q; q = q->next)
    if (q->type == kPpdLeftAligned && q->slot[s] && FzCompare(d, q->slot[s])) return q->slot[s];
  return nullptr;
}

int LineCentredBetween(const DocLine* line, const FzDesc* l, const FzDesc* r) {
  if (!l || !r) return 0;
  const int a = FzMean(l);
  constexpr int kTypeRagged = 5;
  if (r->fztype == kTypeRagged) {
    const int x = std::min<int>(r->mx, r->u), y = std::max<int>(r->mx, r->u);
    const int b = (x + y) / 2;
    return a < b && LineMarginBalance(line, a, b, 5) == 1 ? 1 : 0;
  }
  return LineMarginBalance(line, a, FzMean(r), 5) == 1 ? 1 : 0;
}

int ParaNodeCentred(const ParaNode* node) {
  const DocLine* L = node->first;
  const DocZone* z = L->zone;
  if (HeaderFooterOrCell(z)) return 0;
  if (LineCentredInZone(L)) return 1;
  for (const ParaNode* nb : {ParaNeighbourAfter(node), ParaNeighbourBefore(node)}) {
    if (!nb) continue;
    const Ppd* q = nb->cands->ppd;
    const FzDesc* r = q->slot[q->jrule == kJruleJustified ? kSlotJustified : kSlotRagged];
    if (LineCentredBetween(L, q->slot[kSlotNextLeft], r)) return 1;
  }
  if (z->justifyMode == 4) return 0;
  for (const DocLine* l = ZoneFirstVisibleLine(z); l; l = ZoneNextVisibleLine(l))
    if (l != L && l->centredMark && LinesCentredAlike(L, l)) return 1;
  const FzDesc* F = z->firstLeftDesc;
  const bool offFirstLeft = F && !FzAccepts(L->left, F) && FzMean(F) < L->left;
  for (const Ppd* q = PpdPermanentHead(); q; q = q->next)
    if (q->type == kPpdCentred && Accepts((L->left + L->right) / 2, q->slot[kSlotFirstLeft]) &&
        (q->inst > 1 || offFirstLeft))
      return 1;
  return 0;
}

void ZoneCentrePass(DocZone* zone) {
  if (zone->layoutKind == kLayoutHeaderCentre || zone->layoutKind == kLayoutFooterCentre) {
    MarkAllCentred(zone);
    return;
  }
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
  const ParaNode* P = nullptr;
  for (ParaNode* N = zone->paragraphs; N;) {
    if (!N->cands) {
      N = N->next;
      continue;
    }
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
      if (p->type == kPpdLeftAligned && !L->centredMark) {
        ParaClearCentred(N);
        P = N;
      }
      N = N->next;
      continue;
    }
    MarkParagraph(N);
    if (mode == 3) {
      N = N->next;
      continue;
    }
    N = ConfirmRun(N, k, &P);
  }
  ZoneCentredToParas(zone);
}

void ZoneCentredToParas(DocZone* zone) {
  for (ParaNode** link = &zone->paragraphs; *link;) {
    // Only a node whose first line is marked is rebuilt. The new nodes are stepped over at the end
    // of the round; otherwise the centred ones would be rebuilt again and again.
    ParaNode* node = *link;
    if (!node->first->centredMark || !node->cands) {
      link = &node->next;
      continue;
    }
    // Votes, rule and line range are saved before the node is freed, since the new nodes are built
    // from them.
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
      // The first unmarked line takes the whole remainder with it: marks 1, 1, 0, 1 give two
      // centred paragraphs and one left-aligned paragraph of two lines.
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
    MarkAllCentred(zone);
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
  // The centre must lie in the middle half of the text: for a width of 1000, between 250 and 750.
  return 2 * centre >= axis && 2 * centre <= 3 * axis ? 1 : 0;
}

}  // namespace tvk
