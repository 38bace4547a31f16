// Building the paragraph list of a zone and the break vote.
#include "doc/para_list.h"

#include <algorithm>

#include "core/memory.h"
#include "doc/doc_helpers.h"
#include "doc/para_classifiers.h"
#include "doc/para_tests.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

// Grows the paragraph candidates of a zone line by line and decides after each line whether the
// paragraph ends there. ParaListBuild starts a node at the first visible line and steps each
// candidate until it is done; ParaCandStep guesses the justification rule, takes the weighted vote
// and then closes, forks or leaves the candidate to be extended. Closing inserts a node for the
// following line and forking inserts a copy behind the candidate, so the running loops pick up
// both. Votes are kept separately for the two rules until the descriptor has one.
constexpr int kVoteUncertainFrom = 200;
constexpr int kVoteBreakFrom = 500;
constexpr int kSpacingProportionalCode = -4;

int Width(const Ppd* p, int k) { return StyleScale(k, p->primfont == kUnsetU16 ? 0 : p->primfont); }

bool Decided(const Ppd* p) { return p->jrule != kUnsetU16; }

// The spread of right edges from the node's first line to the candidate's
// current line, and how many lines after the first it covers.
void RightSpread(const ParaCand* c, int* counted, int* spread) {
  *counted = 0;
  int lo = 0, hi = 0;
  const DocLine* first = c->node->first;
  for (const DocLine* l = first; l; l = ZoneNextVisibleLine(l)) {
    // A current line shorter than the one before may be the paragraph's short end, so it is left
    // out. Right edges 500, 498, 503 and a current 300 give two counted lines and a spread of 5,
    // as the first line is not counted either.
    if (l == c->current) {
      const DocLine* before = ZonePrevVisibleLine(l);
      if (before && l->right < before->right) break;
    }
    if (l != first) {
      lo = *counted ? std::min<int>(lo, l->right) : l->right;
      hi = *counted ? std::max<int>(hi, l->right) : l->right;
      ++*counted;
    }
    if (l == c->current) break;
  }
  *spread = hi - lo;
}

bool ProportionalFont(int font) {
  return FontUsable(font) && static_cast<int16_t>(DocFontTable()[font].spacing) == kSpacingProportionalCode;
}

}  // namespace

// Decided classes are negative and uncertain sums stay positive, so callers can tell them apart by
// sign.
int ParaVoteClass(int sum) {
  if (sum < kVoteUncertainFrom) return kVoteNoBreak;
  if (sum < kVoteBreakFrom) return sum;
  return kVoteBreak;
}

int ParaGuessJrule(const ParaCand* c) {
  const Ppd* p = c->ppd;
  const FzDesc* j = p->slot[kSlotJustified];
  // Evidence for ragged is tested first and needs little text. Justified needs three or five
  // counted lines, a narrow spread and a zone mode that does not contradict it; spreads in between
  // stay undecided.
  if (j && j->mx - j->mn > Width(p, 16)) return kJruleRagged;
  int counted = 0, spread = 0;
  RightSpread(c, &counted, &spread);
  if (counted >= 1 && spread > Width(p, 6)) return kJruleRagged;
  const uint16_t mode = c->node->first->zone->justifyMode;
  const int needed = ProportionalFont(p->primfont) ? 3 : 5;
  if ((mode != kUnsetU16 && mode != 1) || counted < needed || spread > Width(p, 3)) return kUnsetU16;
  return kJruleJustified;
}

void ParaEvidenceVote(ParaCand* c) {
  const uint16_t jrule = c->ppd->jrule;
  int s1 = 0, s2 = 0;
  const ParaTestRow* table = ParaTestTable();
  for (int i = 0; i < kParaTestCount; ++i) {
    const ParaTestRow& row = table[i];
    const bool runs = jrule == kUnsetU16 || (jrule == kJruleJustified && row.jrule1) ||
                      (jrule == kJruleRagged && row.jrule2);
    if (!runs) continue;
    const int r = row.test(c);
    if (r == kTestVeto) {
      // A veto ends the vote only while both sums are zero, which leaves both votes at no break;
      // later it is skipped.
      if (s1 == 0 && s2 == 0) break;
    } else if (r != 0) {
      // Adding 50 rounds a positive share to the nearest whole: weight 150 and result 75 give
      // 11300 / 100 = 113.
      const int v = (row.weight * r + 50) / 100;
      if (row.jrule1) s1 += v;
      if (row.jrule2) s2 += v;
    }
    if (jrule == kUnsetU16 && s1 >= kVoteBreakFrom && s2 >= kVoteBreakFrom) break;
    if (jrule == kJruleJustified && s1 >= kVoteBreakFrom) break;
    if (jrule == kJruleRagged && s2 >= kVoteBreakFrom) break;
  }
  c->vote1 = static_cast<int16_t>(ParaVoteClass(s1));
  c->vote2 = static_cast<int16_t>(ParaVoteClass(s2));
}

int ParaCandVote(const ParaCand* c) {
  const uint16_t jrule = c->ppd->jrule;
  if (jrule == kJruleJustified) return c->vote1;
  if (jrule == kJruleRagged) return c->vote2;
  // Undecided and differing, with vote1 not positive: votes -3 and 300 give 300, while -3 and -4
  // give -2.
  if (c->vote1 != c->vote2 && c->vote1 < 1) return c->vote2 > 0 ? c->vote2 : -2;
  return c->vote1;
}

int ParaCandVoteForMode(const ParaCand* c, int mode) {
  const uint16_t jrule = c->ppd->jrule;
  return (jrule == kUnsetU16 ? mode : jrule) == kJruleJustified ? c->vote1 : c->vote2;
}

void ParaCandClose(ParaCand* c) {
  c->done = 1;
  if (DocLine* next = ZoneNextVisibleLine(c->current)) ParaListInsert(next, kPpdLeftAligned);
}

void ParaCandExtend(ParaCand* c) {
  DocLine* L = c->current;
  DocLine* N = ZoneNextVisibleLine(L);
  if (!N) return;
  Ppd* p = c->ppd;
  c->extended = 1;
  c->current = N;
  if (!(L->flags & kLfBeforeInterruption) && !(N->flags & kLfAfterInterruption))
    PpdAddValue(N->baseline - L->baseline, p, kSlotSpacing);
  if (p->type != kPpdLeftAligned) return;
  PpdAddValue(N->left, p, kSlotNextLeft);
  // The right edge of L is recorded only now, because a following line shows that L is not the
  // paragraph's last. While the rule is undecided both right-edge slots are fed.
  if (p->jrule != kJruleJustified) PpdAddRagged(L->right, LineEndWithNextWord(L), p);
  if (p->jrule != kJruleRagged) PpdAddValue(L->right, p, kSlotJustified);
  const DocLine* after = ZoneNextVisibleLine(N);
  p->mnspbelow = after ? static_cast<int16_t>(after->baseline - N->baseline) : kUnsetI16;
}

ParaCand* ParaCandFork(ParaCand* c) {
  auto* copy = static_cast<ParaCand*>(FaAllocZero(sizeof(ParaCand)));
  if (!copy) return nullptr;
  // The copy needs its own descriptor, since extending it must not change the candidate that stops
  // here.
  copy->ppd = PpdCopy(c->ppd);
  if (!copy->ppd) {
    MemFree(copy);
    return nullptr;
  }
  copy->node = c->node;
  copy->current = c->current;
  copy->extended = c->extended;
  copy->next = c->next;
  c->next = copy;
  if (ZoneNextVisibleLine(copy->current)) ParaCandExtend(copy);
  copy->done = 0;
  copy->vote1 = copy->vote2 = kVoteNoBreak;
  return copy;
}

void ParaCandStep(ParaCand* c) {
  Ppd* p = c->ppd;
  DocLine* L = c->current;
  if (!Decided(p)) {
    const int guess = ParaGuessJrule(c);
    if (guess != kUnsetU16) PpdSetJrule(p, guess);
  }
  ParaEvidenceVote(c);
  const bool split = !Decided(p) && c->vote1 != c->vote2;
  // Differing votes under an undecided rule count as uncertain; any value from 0 up leads to the
  // fork below.
  const int v = Decided(p) ? (p->jrule == kJruleJustified ? c->vote1 : c->vote2) : split ? 1 : c->vote1;
  if (v == kVoteBreak && !split) {
    c->extended = 0;
  } else {
    const DocLine* N = ZoneNextVisibleLine(L);
    // With no line to go on to, or a label gap on the next one, the paragraph has to end here
    // whatever the vote.
    if (!N || N->labelGap) {
      c->vote1 = c->vote2 = kVoteBreak;
    } else {
      if (v >= 0) ParaCandFork(c);
      if (v == kVoteNoBreak) return;
    }
  }
  ParaCandClose(c);
  // The last line counts only if it reaches past the range's lower end: with mn 480, a right edge
  // of 510 is added but 300 is not, so a short last line does not widen the range.
  if (const FzDesc* r = p->slot[kSlotRagged]; r && L->right > r->mn) PpdAddRagged(L->right, L->right, p);
  if (const FzDesc* j = p->slot[kSlotJustified]; j && L->right > j->mn)
    PpdAddValue(L->right, p, kSlotJustified);
}

void ParaListBuild(DocZone* zone) {
  DocLine* first = ZoneFirstVisibleLine(zone);
  if (!first || !ParaListInsert(first, kPpdLeftAligned)) return;
  for (ParaNode* node = zone->paragraphs; node; node = node->next) {
    for (ParaCand* c = node->cands; c; c = c->next) {
      while (!c->done) {
        ParaCandStep(c);
        if (c->done) break;
        if (ZoneNextVisibleLine(c->current)) ParaCandExtend(c);
        else c->done = 1;
      }
    }
  }
}

}  // namespace tvk
