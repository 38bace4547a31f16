// Zone paragraph passes.
#include "doc/zone_para_passes.h"

#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "core/state_vars.h"
#include "doc/doc_helpers.h"
#include "doc/fuzzy_average.h"
#include "doc/gap_flags.h"
#include "doc/line_passes.h"
#include "doc/para_centring.h"
#include "doc/para_classifiers.h"
#include "doc/para_flow.h"
#include "doc/para_list.h"
#include "doc/para_list_items.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

// Upper limit on the lines JustifiedByClusters samples, counted from the top of the zone.
constexpr int kModeLines = 60;
// Widest distance of a right edge from the largest edge of its cluster.
constexpr int kClusterWidth = 8;

int LastOrdinal(const ParaCand* c) { return CandLast(c)->ordinal; }
bool Undecided(const ParaCand* c) { return c->ppd->jrule == kUnsetU16; }

// A rule already decided is never overwritten, so spreading can be repeated without harm.
void TakeRule(ParaCand* c, int rule) {
  if (Undecided(c)) PpdSetJrule(c->ppd, rule);
}

// One search of clean break candidates from start; the run's first and
// last candidates, null when none has a decided rule.
void FindRun(ParaNode* start, ParaCand** first, ParaCand** last) {
  *first = *last = nullptr;
  // Highest line ordinal covered by the candidates read so far. A node starting at or before it is
  // overlapped by an earlier candidate and is not clean; for the same reason only a node's first
  // candidate can be.
  int seen = -1;
  for (ParaNode* n = start; n; n = n->next) {
    for (ParaCand* c = n->cands; c; c = c->next) {
      const bool clean = ParaCandVote(c) == kVoteBreak && n->first->ordinal > seen;
      seen = std::max(seen, LastOrdinal(c));
      if (!clean || Undecided(c)) continue;
      if (!*first) {
        *first = *last = c;
      } else if (c->ppd->jrule == (*first)->ppd->jrule) {
        *last = c;
      } else {
        // A clean candidate with another rule ends the run; undecided or unclean ones in between
        // do not.
        return;
      }
    }
  }
}

int16_t GapWidth(const WhiteMarkup* g) { return static_cast<int16_t>(g->right - g->left); }

// Step 1 of the label search: a gap of the line's left half that lines up
// with the next line's left edge.
WhiteMarkup* AlignedGap(DocLine* L, const ParaCand* cand, int* best) {
  const DocLine* N = ZoneNextVisibleLine(L);
  if (L == CandLast(cand) || !N || LineDiffBeyondTol(N->left, L->left, 0, L) >= 0) return nullptr;
  WhiteMarkup* found = nullptr;
  const int half = (L->left + L->right) / 2;
  // Ends at the first gap whose right edge passes the middle of the line.
  for (WhiteMarkup* g = L->gapHead; g && g->right <= half; g = g->next) {
    if (LineDiffBeyondTol(g->right, N->left, 0, L) != 0) continue;
    // Favours a wide gap with much of the line after it. On a line ending at 1000, a gap 100..150
    // scores 50 * 850 = 42500 and beats one at 300..340 with 40 * 660 = 26400.
    const int score = GapWidth(g) * (L->right - g->right);
    if (score > *best) {
      *best = score;
      found = g;
    }
    if (N == CandLast(cand) && !(g->gapFlags & kGfColumn) && LinesCentredAlike(L, N)) break;
  }
  return found;
}

bool TextBeforeIsLabel(const DocLine* L, const WhiteMarkup* g) {
  const DocZone* z = L->zone;
  const int n = g->position - L->firstChar;
  // A gap at the very start has no text before it. A position equal to charCount is still valid,
  // since only characters before the gap are read.
  if (!z->chars || n < 1 || g->position > z->charCount) return false;
  return WordLabelKind(&z->chars[L->firstChar], n) != kLabelNone;
}

bool PreviousZoneContinues() {
  const auto* z = static_cast<const DocZone*>(FaPageStatics().currentZone);
  if (!z) return false;
  // Walks to the last paragraph, whose first candidate decides. No zone, no paragraph or no
  // candidate counts as not continuing.
  const ParaNode* last = z->paragraphs;
  while (last && last->next) last = last->next;
  return last && last->cands && last->cands->extended;
}

// Right edges (with ordinals) sorted from the largest down.
struct Edge {
  int16_t right;
  int16_t ordinal;
};

// Takes its own copy because it sorts. Ordinals 4, 7, 5 and 6 give true; fewer than three give
// false.
bool HasThreeConsecutive(std::vector<int16_t> ordinals) {
  std::sort(ordinals.begin(), ordinals.end());
  for (size_t i = 2; i < ordinals.size(); ++i)
    if (ordinals[i - 2] + 1 == ordinals[i - 1] && ordinals[i - 1] + 1 == ordinals[i]) return true;
  return false;
}

bool JustifiedByClusters(const DocZone* zone) {
  std::vector<Edge> edges;
  for (const DocLine* l = ZoneFirstVisibleLine(zone); l && edges.size() < kModeLines;
       l = ZoneNextVisibleLine(l))
    edges.push_back({l->right, l->ordinal});
  if (edges.empty()) return false;
  std::stable_sort(edges.begin(), edges.end(),
                   [](const Edge& a, const Edge& b) { return a.right > b.right; });
  std::vector<std::vector<int16_t>> clusters;
  std::vector<int> means;
  for (size_t i = 0; i < edges.size();) {
    const int top = edges[i].right;
    std::vector<int16_t> ordinals;
    int sum = 0;
    // Distance is measured from the cluster's largest edge, not from the neighbour: of 500, 496,
    // 492 and 491 the first three form a cluster and 491 opens the next.
    for (; i < edges.size() && top - edges[i].right <= kClusterWidth; ++i) {
      ordinals.push_back(edges[i].ordinal);
      sum += edges[i].right;
    }
    const int mean = sum / static_cast<int>(ordinals.size());
    // Edges are sorted downwards, so once a cluster's mean falls below a fifth of the largest edge
    // the rest are short too and stay out of the totals.
    if (mean * 5 < edges[0].right) break;
    clusters.push_back(ordinals);
    means.push_back(mean);
  }
  if (clusters.empty()) return false;
  size_t t = 0, biggest = 0;
  for (size_t i = 0; i < clusters.size(); ++i) {
    t += clusters[i].size();
    // On equal sizes the cluster further right is kept.
    if (clusters[i].size() > clusters[biggest].size()) biggest = i;
  }
  const size_t firstSize = clusters[0].size(), bSize = clusters[biggest].size();
  // With 20 counted lines the rightmost cluster needs at least 5, or the biggest at least 11, and
  // in either case three lines in a row. From 5 to 14 lines only the biggest cluster's three in a
  // row matter; fewer never qualify.
  if (t >= 15)
    return (firstSize * 5 > t && HasThreeConsecutive(clusters[0])) ||
           (bSize * 2 > t && HasThreeConsecutive(clusters[biggest]));
  return t > 4 && t < 15 && HasThreeConsecutive(clusters[biggest]);
}

template <typename Pick>
FzDesc* OverFirstCandidates(const DocZone* zone, int slot, Pick better) {
  FzDesc* best = nullptr;
  for (const ParaNode* n = zone->paragraphs; n; n = n->next) {
    FzDesc* d = n->cands && n->cands->ppd ? n->cands->ppd->slot[slot] : nullptr;
    // On a tie the earlier paragraph's descriptor stays, provided the comparison passed in is
    // strict.
    if (d && (!best || better(d, best))) best = d;
  }
  return best;
}

bool Aborted() { return StateWord() & kStOutputAbort; }

}  // namespace

void ParaJruleSpread(DocZone* zone) {
  int runRule = -1;
  bool mixed = false;
  for (ParaNode* start = zone->paragraphs; start;) {
    ParaCand* first = nullptr;
    ParaCand* last = nullptr;
    FindRun(start, &first, &last);
    if (!first) break;
    const int rule = first->ppd->jrule;
    const int from = first->node->first->ordinal, to = LastOrdinal(last);
    // Fills the undecided candidates of all nodes between the run's two ends; relies on nodes
    // being in line order.
    for (ParaNode* n = first->node; n && n->first->ordinal <= to; n = n->next)
      if (n->first->ordinal >= from)
        for (ParaCand* c = n->cands; c; c = c->next) TakeRule(c, rule);
    if (runRule >= 0 && rule != runRule) mixed = true;
    runRule = rule;
    // Restarts just after the run's first node, not after its last, so the rest of the same run
    // may be found again with the same rule. Each turn still advances by a node.
    start = first->node->next;
  }
  // Candidates outside the runs get a rule only if all runs agreed on one.
  if (runRule < 0 || mixed) return;
  for (ParaNode* n = zone->paragraphs; n; n = n->next)
    for (ParaCand* c = n->cands; c; c = c->next) TakeRule(c, runRule);
}

WhiteMarkup* LineFindLabelGap(DocLine* L, const ParaCand* cand) {
  int best = 0;
  // The score reached here carries over into the loop below, so a labelled or column gap replaces
  // the aligned one only with a strictly higher score.
  WhiteMarkup* found = AlignedGap(L, cand, &best);
  const int font = LineFont(L);
  for (WhiteMarkup* g = L->gapHead; g; g = g->next) {
    // The first gap of a line may be much narrower than later ones and still set off a label; both
    // limits scale with the line's font.
    const int minWidth = StyleScale(g == L->gapHead ? 2 : 8, font);
    const bool label = TextBeforeIsLabel(L, g) && GapWidth(g) > minWidth;
    if (!label && !(g->gapFlags & kGfColumn)) continue;
    const int score = GapWidth(g) * (L->right - g->right);
    if (score > best) {
      best = score;
      found = g;
    }
  }
  return found;
}

void ParaLabelPass(DocZone* zone) {
  for (ParaNode* n = zone->paragraphs; n; n = n->next) {
    ParaCand* c = n->cands;
    if (!c || !c->ppd || c->ppd->type != kPpdLeftAligned) continue;
    DocLine* L = n->first;
    // A one-line paragraph ending in an underscore gets no label gap.
    if (CandLast(c) == L && L->zone->chars && L->lastChar >= 0 && L->lastChar < L->zone->charCount &&
        L->zone->chars[L->lastChar].code == '_')
      continue;
    // A gap found earlier is kept on the line and reused by later passes; a failed search is tried
    // again.
    if (!L->labelGap) {
      if (n == zone->paragraphs && PreviousZoneContinues()) continue;
      L->labelGap = LineFindLabelGap(L, c);
      if (!L->labelGap) continue;
    }
    PpdAddValue(L->labelGap->right, c->ppd, kSlotHanging);
  }
}

int ZoneJustifyMode(const DocZone* zone) {
  if (JustifiedByClusters(zone)) return 1;
  int lines = 0, centred = 0, kept = 0;
  for (const DocLine* l = ZoneFirstVisibleLine(zone); l; l = ZoneNextVisibleLine(l)) {
    ++lines;
    centred += (l->flags & kLfCentred) != 0;
    bool oneLine = false;
    // Marks a line that alone makes up a paragraph, judged by the node's first candidate.
    for (const ParaNode* n = zone->paragraphs; n; n = n->next)
      if (n->first == l && n->cands && CandLast(n->cands) == l) oneLine = true;
    kept += (l->flags & kLfKeepBreak) || oneLine;
  }
  if (lines < 10) return 2;
  // More than three quarters is needed: of 12 lines, 10 pass and 9 do not. Centring is tested
  // first and wins when both shares are high enough.
  if (centred * 4 > lines * 3) return 3;
  if (kept * 4 > lines * 3) return 4;
  return 2;
}

FzDesc* ZoneFirstLeftDesc(const DocZone* zone) {
  if (zone->justifyMode != 1 && zone->justifyMode != 2) return nullptr;
  const auto more = [](const FzDesc* a, const FzDesc* b) { return a->count > b->count; };
  FzDesc* next = OverFirstCandidates(zone, kSlotNextLeft, more);
  FzDesc* first = OverFirstCandidates(zone, kSlotFirstLeft, more);
  // Each slot offers its most used descriptor, and of the two the one further left is returned;
  // equal means give the first-line one.
  if (next && first) return FzMean(next) < FzMean(first) ? next : first;
  return next ? next : first;
}

FzDesc* ZoneRightMarginDesc(const DocZone* zone) {
  if (zone->justifyMode != 1) return nullptr;
  return OverFirstCandidates(zone, kSlotJustified,
                             [](const FzDesc* a, const FzDesc* b) { return FzMean(a) > FzMean(b); });
}

FzDesc* ZoneSpacingDesc(const DocZone* zone) {
  std::vector<std::pair<FzDesc*, int>> uses;
  for (const ParaNode* n = zone->paragraphs; n; n = n->next) {
    FzDesc* d = n->cands && n->cands->ppd ? n->cands->ppd->slot[kSlotSpacing] : nullptr;
    if (!d) continue;
    // Uses are counted by descriptor identity, so paragraphs add up only when they share the same
    // descriptor object.
    auto it = std::find_if(uses.begin(), uses.end(), [d](const auto& u) { return u.first == d; });
    if (it == uses.end()) uses.push_back({d, 1});
    else ++it->second;
  }
  FzDesc* best = nullptr;
  int bestUses = 0;
  for (const auto& [d, n] : uses) {
    // With equal use the smaller mean wins. best is not read while null, because the first entry
    // has at least one use and passes the left test.
    if (n > bestUses || (n == bestUses && FzMean(d) < FzMean(best))) {
      best = d;
      bestUses = n;
    }
  }
  return best;
}

bool ParaZonePasses(DocZone* zone) {
  ParaJruleSpread(zone);
  const DocLine* last = ZoneLastLine(zone);
  // One entry per line ordinal from 0 and one past the last: a last ordinal of 9 gives 11.
  const size_t entries = static_cast<size_t>((last ? last->ordinal : 0) + 2);
  auto* path = static_cast<ParaCand**>(FaAllocZero(sizeof(ParaCand*) * entries));
  auto* best = static_cast<ParaCand**>(FaAllocZero(sizeof(ParaCand*) * entries));
  if (!path || !best) {
    MemFree(path);
    MemFree(best);
    return true;  // the list stays as built; the writer reads each node's first candidate
  }
  const bool searched = ZoneFlowSearch(zone, path, best);
  // With no path from the first line the candidate lists are left as they are.
  if (searched && best[0]) FlowKeepPath(zone, best);
  MemFree(path);
  MemFree(best);
  // Tested only after both arrays are freed, so a failed search or an abort leaves no memory
  // behind.
  if (!searched || Aborted()) return false;
  for (int i = 0; i < 3; ++i) {
    ParaLabelPass(zone);
    ZoneCentrePass(zone);
  }
  CellAlignPass(zone);
  // Runs once more after the cell alignment, and before the chosen descriptors are interned, so
  // that its hanging values are in them by then.
  ParaLabelPass(zone);
  ParaInternChosen(zone);
  ParaListItemPass(zone);
  return true;
}

}  // namespace tvk
