// The paragraph flow search and the keeping of its best path.
#include "doc/para_flow.h"

#include <algorithm>

#include "core/memory.h"
#include "core/progress.h"
#include "core/state_vars.h"
#include "doc/doc_helpers.h"
#include "doc/fuzzy_average.h"
#include "doc/para_centring.h"
#include "doc/para_classifiers.h"
#include "doc/para_list.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

// Picks the chain of paragraph candidates that best agrees across a zone's lines. ZoneFlowSearch
// runs the depth-first search under mode 2 and then under mode 1; FlowPathScore rates a complete
// chain by taking penalties from 30000, and the better mode's chain is meant to end up in best.
// The static g_s carries the zone, the caller's two path arrays and the running best score through
// the recursion, so two searches cannot overlap. FlowKeepPath then cuts the paragraph list down to
// the chain, which must happen before ParaInternChosen, since that takes a node's first candidate
// as the chosen one.
constexpr int kStartScore = 30000;
constexpr int kTryLimitOwnMode = 1600;
constexpr int kTryLimitOtherMode = 240;
constexpr int kPenalty = 40;

struct Search {
  DocZone* zone;
  ParaCand** path;
  ParaCand** best;
  int bestScore;
  int tries;
  int tryLimit;
  // A candidate ending on this line is usable even when its vote is against a break, because no
  // line follows for it to continue on.
  const DocLine* lastLine;
};
Search g_s;

bool Aborted() { return StateWord() & kStOutputAbort; }

// The last multi-line left-aligned candidate of the path scored so far and
// a pending single line.
struct FlowState {
  // These pointers are borrowed from the previous candidate's slots and may be null where a slot
  // was empty.
  const FzDesc* r;
  const FzDesc* f;
  const FzDesc* o;
  const FzDesc* s;
  const DocLine* e;
};

const FzDesc* RightOf(const Ppd* p) {
  return p->slot[kSlotRagged] ? p->slot[kSlotRagged] : p->slot[kSlotJustified];
}
bool MultiLine(const ParaCand* c) { return CandLast(c) != c->node->first; }
bool Similar(const FzDesc* a, const FzDesc* b) { return FzCompare(a, b) == 1; }

// A one-value ragged descriptor of the line's right edge.
FzDesc LineRightDesc(const DocLine* line) {
  FzDesc t{};
  FzInit(&t, kSlotRagged);
  t.font = static_cast<uint16_t>(LineFont(line));
  t.mn = t.mx = t.u = line->right;
  t.count = 1;
  t.xavg = static_cast<uint32_t>(line->right);
  return t;
}

// Costs 40 only if both indents match the last multi-line paragraph while the right edges lie
// apart and the line spacing differs.
int FlowSpacingPenalty(const ParaCand* c, const FlowState& st) {
  const Ppd* p = c->ppd;
  if (!MultiLine(c) || !st.s) return 0;
  if (Similar(p->slot[kSlotNextLeft], st.o) && Similar(p->slot[kSlotFirstLeft], st.f) &&
      FzPositionOrder(RightOf(p), st.r) != 0 && !Similar(p->slot[kSlotSpacing], st.s))
    return kPenalty;
  return 0;
}

// 0 when F moved away from F' in the direction the right margin went.
int OrderPenalty(const FzDesc* fPrev, const FzDesc* f, bool rightMovedRight) {
  // For dissimilar F with means 100 before and 80 now, a right margin that moved right costs
  // nothing, since the text widened on both sides; 100 to 120 would cost 40.
  if (!Similar(fPrev, f) && (rightMovedRight ? FzMean(f) <= FzMean(fPrev) : FzMean(f) >= FzMean(fPrev)))
    return 0;
  return kPenalty;
}

int MultiLinePenalty(const ParaCand* c, FlowState& st) {
  const Ppd* p = c->ppd;
  const FzDesc* R = RightOf(p);
  const FzDesc* F = p->slot[kSlotFirstLeft];
  const FzDesc* O = p->slot[kSlotNextLeft];
  int result = 0;
  // A waiting single line takes the place of the previous paragraph here: it costs 40 if it
  // reached beyond this paragraph's right edge although it started no further left than the
  // first-line indent.
  if (st.e) {
    const FzDesc t = LineRightDesc(st.e);
    if (R && F && FzPositionOrder(&t, R) == 1 && (FzAccepts(st.e->left, F) || st.e->left > FzMean(F)))
      result = kPenalty;
  } else if (st.r && R) {
    const int o = FzPositionOrder(R, st.r);
    if (o != 0) {
      result = OrderPenalty(st.f, F, o == 1);
    } else if (LineSpacingEven(CandLast(c))) {
      // The right edges overlap, so the left side decides. With O unchanged, F may differ only if
      // the previous paragraph had F and O alike; with O moved, F must have moved the same way.
      if (Similar(O, st.o)) {
        result = Similar(F, st.f) || Similar(st.o, st.f) ? 0 : kPenalty;
      } else {
        const bool outdented = !Similar(F, st.f);
        if (FzMean(O) >= FzMean(st.o)) result = outdented && FzMean(F) >= FzMean(st.f) ? 0 : kPenalty;
        else result = outdented && FzMean(F) <= FzMean(st.f) ? 0 : kPenalty;
      }
    }
  }
  // This replaces the whole state and drops the waiting line, so everything that compares with the
  // previous paragraph has to run before it.
  st = FlowState{R, F, O, p->slot[kSlotSpacing], nullptr};
  return result;
}

// Before any multi-line paragraph, single lines cost nothing and the one reaching furthest right
// is kept. Afterwards only lines beyond that paragraph's right range matter: the first is free and
// becomes the waiting line, a later one costs 40 unless its indent moved left.
int OneLinePenalty(const ParaCand* c, FlowState& st) {
  const DocLine* L = CandLast(c);
  if (!st.r) {
    if (!st.e || L->right > st.e->right) st.e = L;
    return 0;
  }
  const FzDesc t = LineRightDesc(L);
  if (FzPositionOrder(&t, st.r) != 1) return 0;
  if (!st.e) {
    st.e = L;
    return 0;
  }
  const FzDesc* F = c->ppd->slot[kSlotFirstLeft];
  const int result = !Similar(st.f, F) && FzMean(F) <= FzMean(st.f) ? 0 : kPenalty;
  if (L->right > st.e->right) st.e = L;
  return result;
}

int FlowIndentPenalty(const ParaCand* c, FlowState& st) {
  return MultiLine(c) ? MultiLinePenalty(c, st) : OneLinePenalty(c, st);
}

bool EarlierSimilar(int index) {
  for (int i = 0; i < index; ++i)
    if (PpdSimilar(g_s.path[i]->ppd, g_s.path[index]->ppd)) return true;
  return false;
}

int LineHeightOfFont(int font) {
  const int h = FontUsable(font) ? DocFontTable()[font].lineHeight : 0;
  return h > 0 ? h : 4;
}

// What a candidate's paragraph description costs by itself: its
// instance's penalty when the description is known, else, beside
// permanent descriptions, 8 and 16 more when no earlier similar one (and
// it is not centred).
int DescriptionPenalty(const ParaCand* c, int i, bool centred, bool havePermanent) {
  if (const Ppd* q = PpdFindEqual(c->ppd)) return PpdInstPenalty(q);
  if (!havePermanent) return 0;
  return 8 + (!EarlierSimilar(i) && !centred ? 16 : 0);
}

// The penalties of a left-aligned candidate: a change of justification
// rule (*prevRule the last one), its spacing, a next line closer than its
// least space below, a justified line that reaches the right margin, and
// its indent.
int LeftAlignedPenalty(const ParaCand* c, int mode, int* prevRule, FlowState& st) {
  const Ppd* p = c->ppd;
  int penalty = 0;
  const int j = p->jrule == kUnsetU16 ? mode : p->jrule;
  if (*prevRule >= 0 && j != *prevRule) penalty += kPenalty;
  *prevRule = j;
  // Must come before FlowIndentPenalty, which overwrites the st that this comparison reads.
  if (p->slot[kSlotSpacing]) penalty += FlowSpacingPenalty(c, st);
  const DocLine* last = CandLast(c);
  const int h = LineHeightOfFont(p->primfont == kUnsetU16 ? 0 : p->primfont);
  // With a line height of 12 and a least space of 20, the first test passes (20 < 24) and a next
  // baseline 22 below costs 10, while one 23 below does not (12 / 4 + 20 = 23).
  if (p->mnspbelow != kUnsetI16 && p->mnspbelow < 2 * h) {
    const DocLine* next = ZoneNextVisibleLine(last);
    if (next && next->baseline - last->baseline < h / 4 + p->mnspbelow) penalty += 10;
  }
  const FzDesc* margin = g_s.zone->rightMarginDesc;
  if (j == kJruleJustified && margin && FzAccepts(last->right, margin)) penalty += 10;
  return penalty + FlowIndentPenalty(c, st);
}

int FlowPathScore(int mode) {
  int s = kStartScore, k = 0, prevRule = -1;
  FlowState st{};
  const bool havePermanent = PpdPermanentHead() != nullptr;
  for (int i = 0; g_s.path[i]; ++i) {
    const ParaCand* c = g_s.path[i];
    const bool centred = CandIsCentred(c);
    if (!centred) ++k;
    s -= DescriptionPenalty(c, i, centred, havePermanent);
    if (c->ppd->type == kPpdLeftAligned) s -= LeftAlignedPenalty(c, mode, &prevRule, st);
    // Penalties only lower the score, so a chain already below the best cannot win and the rest of
    // it need not be scored.
    if (s < g_s.bestScore) return s;
  }
  // Each paragraph that is not centred costs 4 more, which favours chains with fewer paragraphs
  // when the rest is equal.
  return s < g_s.bestScore ? s : s - 4 * k;
}

bool VoteCounts(const ParaCand* c, int mode) {
  return ParaCandVoteForMode(c, mode) != kVoteNoBreak || CandLast(c) == g_s.lastLine;
}

// The node after path[d - 1]'s last line that has a usable candidate.
ParaNode* NextNode(int d, int mode) {
  ParaNode* n = g_s.zone->paragraphs;
  if (d > 0) {
    const ParaCand* prev = g_s.path[d - 1];
    n = prev->node->next;
    while (n && n->first->ordinal <= CandLast(prev)->ordinal) n = n->next;
  }
  // Null means no node is left and the chain is complete. If nodes remain but none has a usable
  // candidate, the last one is returned, so the caller's loop finds nothing and the chain ends
  // unscored.
  ParaNode* looked = nullptr;
  for (; n; n = n->next) {
    looked = n;
    for (const ParaCand* c = n->cands; c; c = c->next)
      if (VoteCounts(c, mode)) return n;
  }
  return looked;
}

void FlowSearchStep(int d, int mode) {
  // Once the limit is passed, every further call returns here without trying a candidate, which
  // unwinds the recursion.
  if (g_s.tries > g_s.tryLimit) {
    if (mode == 2 && g_s.zone->justifyMode != 1) g_s.bestScore = std::min(g_s.bestScore + 100, kStartScore);
    return;
  }
  ParaNode* node = NextNode(d, mode);
  if (!node) {
    ++g_s.tries;
    const int score = FlowPathScore(mode);
    if (score > g_s.bestScore) {
      g_s.bestScore = score;
      // Copying up to and including d also brings over the closing null that PathLength and the
      // later loops stop at.
      for (int i = 0; i <= d; ++i) g_s.best[i] = g_s.path[i];
    }
    return;
  }
  // The earliest line at which some candidate votes for a clear break; candidates running on past
  // it are left out.
  int limit = -1;
  for (const ParaCand* c = node->cands; c; c = c->next)
    if (ParaCandVoteForMode(c, mode) == kVoteBreak && (limit < 0 || CandLast(c)->ordinal < limit))
      limit = CandLast(c)->ordinal;
  for (ParaCand* c = node->cands; c; c = c->next) {
    if (limit >= 0 && CandLast(c)->ordinal > limit) continue;
    if (ParaCandVoteForMode(c, mode) == kVoteNoBreak && CandLast(c) != g_s.lastLine) continue;
    g_s.path[d] = c;
    g_s.path[d + 1] = nullptr;
    FlowSearchStep(d + 1, mode);
  }
}

int PathLength(ParaCand* const* path) {
  int n = 0;
  while (path[n]) ++n;
  return n;
}

// One mode's search; answers its best score.
int SearchMode(int mode) {
  g_s.bestScore = 0;
  g_s.tries = 0;
  // The mode that matches the zone's own rule gets the larger share of tries.
  g_s.tryLimit = g_s.zone->justifyMode == mode ? kTryLimitOwnMode : kTryLimitOtherMode;
  g_s.path[0] = g_s.best[0] = nullptr;
  FlowSearchStep(0, mode);
  return g_s.bestScore;
}

}  // namespace

int FzPositionOrder(const FzDesc* a, const FzDesc* b) {
  if (!a || !b) return 0;
  const int ma = FzMean(a), mb = FzMean(b);
  if (ma < 0 || mb < 0) return 0;
  bool overlap;
  // The type and font of a decide how overlap is tested, so swapping the arguments can change the
  // answer. Justified ranges must accept each other's mean; otherwise a is widened: with widen 5,
  // 400..420 overlaps a range starting at 424 but not one starting at 426.
  if (a->fztype == kSlotJustified) {
    overlap = FzAccepts(mb, a) && FzAccepts(ma, b);
  } else {
    const int widen = StyleScale(16, a->font) / 2;
    overlap = a->mn - widen <= b->mx && b->mn <= a->mx + widen;
  }
  if (overlap) return 0;
  return ma > mb ? 1 : -1;
}

// For use counts 9, 7, 3 and 1, a q with 3 has two larger and one smaller, giving 2. Equal counts,
// q's own included, are ignored.
int PpdInstPenalty(const Ppd* q) {
  int larger = 0, smaller = 0;
  for (const Ppd* x = PpdPermanentHead(); x; x = x->next) {
    if (x->inst > q->inst) ++larger;
    else if (x->inst < q->inst) ++smaller;
  }
  return larger > smaller ? 2 : 0;
}

// A line not flagged as centred can still count if it is a paragraph of its own and is centred
// like some flagged line of the zone.
int CandIsCentred(const ParaCand* c) {
  const DocLine* L = CandLast(c);
  if (L->flags & kLfCentred) return 1;
  if (L != c->node->first) return 0;
  for (const DocLine* l = ZoneFirstVisibleLine(L->zone); l; l = ZoneNextVisibleLine(l))
    if (l != L && (l->flags & kLfCentred) && LinesCentredAlike(L, l)) return 1;
  return 0;
}

bool ZoneFlowSearch(DocZone* zone, ParaCand** path, ParaCand** best) {
  g_s = Search{zone, path, best, 0, 0, 0, ZoneLastVisibleLine(zone)};
  ProgressEvent(kEvWorkTick);
  if (Aborted()) return false;
  const int s2 = SearchMode(2);
  const int n2 = PathLength(best);
  // The search for mode 1 reuses best, so the result for mode 2 is set aside first, closing null
  // included.
  auto* saved = static_cast<ParaCand**>(FaAllocZero(sizeof(ParaCand*) * (n2 + 1)));
  if (saved) std::copy(best, best + n2 + 1, saved);
  ProgressEvent(kEvWorkTick);
  if (Aborted()) {
    MemFree(saved);
    return false;
  }
  const int s1 = SearchMode(1);
  // On a tie mode 2 wins.
  const int mode = s1 > s2 ? 1 : 2;
  if (mode == 2 && saved) std::copy(saved, saved + n2 + 1, best);
  MemFree(saved);
  for (int i = 0; best[i]; ++i)
    if (best[i]->ppd->jrule == kUnsetU16) PpdSetJrule(best[i]->ppd, mode);
  return true;
}

void FlowKeepPath(DocZone* zone, ParaCand* const* best) {
  int i = 0;
  // The chain follows list order, so one index can move along with the nodes; once the chain ends,
  // all remaining nodes are removed.
  for (ParaNode** link = &zone->paragraphs; *link;) {
    ParaNode* node = *link;
    const ParaCand* chosen = best[i] && best[i]->node == node ? best[i] : nullptr;
    if (!chosen) {
      node->first->labelGap = nullptr;
      *link = node->next;
      ParaNodeFree(node);
      continue;
    }
    ++i;
    for (ParaCand** c = &node->cands; *c;) {
      ParaCand* cand = *c;
      if (cand == chosen) {
        c = &cand->next;
        continue;
      }
      *c = cand->next;
      ParaCandFree(cand);
    }
    link = &node->next;
  }
}

void ParaInternChosen(DocZone* zone) {
  for (ParaNode* n = zone->paragraphs; n; n = n->next) {
    ParaCand* c = n->cands;
    if (!c || !c->ppd) continue;
    // An id below 1 marks a private descriptor. Merging frees it, so the candidate must be pointed
    // at the permanent one straight away.
    if (c->ppd->compid < 1) {
      if (Ppd* q = PpdFindEqual(c->ppd)) {
        PpdMergeInto(c->ppd, q);
        c->ppd = q;
      } else {
        PpdIntern(c->ppd);
      }
    }
    // Starts after the first line, so only that line keeps its label gap.
    for (DocLine* l = ZoneNextVisibleLine(n->first); l && l->ordinal <= CandLast(c)->ordinal;
         l = ZoneNextVisibleLine(l))
      l->labelGap = nullptr;
  }
}

}  // namespace tvk
