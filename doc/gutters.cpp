// The gutter scan and gutter lists.
#include "doc/gutters.h"

#include <algorithm>

#include "core/memory.h"
#include "doc/column_align.h"
#include "doc/doc_helpers.h"
#include "doc/gap_flags.h"
#include "doc/para_classifiers.h"

namespace tvk {

namespace {

// Finds vertical strips of white space that run through successive lines of a zone. GutterScan
// walks down from a start line, seeding candidates from each line's margins and marked gaps and
// trimming them to what the next line leaves open. A candidate that cannot go on moves to the
// accepted list unless another gutter covers it, and the accepted ones then grow upward. Both
// lists own their gutters and are kept in order of left edge. The seeds come from markedGaps, so
// the gap flags must be set before a scan.
constexpr int kMinWidthQ = 5;  // quarter widths a gutter keeps through a line
// Scratch bits of a line: its left or right margin used by an indentation
// gutter or by another gutter.
constexpr uint16_t kLeftByIndent = 1, kLeftByOther = 2, kRightByIndent = 4, kRightByOther = 8;

// The -2 for a missing neighbour is below any downward distance, so the tests for closer spacing
// fail against it.
int Spacing(const DocLine* a, const DocLine* b) { return a && b ? b->baseline - a->baseline : -2; }

// Measured in the line's own font: a strip that passes through small type may be too narrow for a
// line of larger type.
bool WideEnough(int left, int right, const DocLine* l) {
  return QuarterWidths(right - left, LineFont(l)) >= kMinWidthQ;
}

bool Indent(const Gutter& g) { return (g.flags & kGfIndent) != 0; }

bool LinesAgree(const Gutter& g) { return ((g.first->flags ^ g.last->flags) & kLfSecondExtent) == 0; }

// Edges that only touch do not overlap: 10 to 20 and 20 to 30 are separate.
bool Overlap(const Gutter& a, const Gutter& b) { return a.left < b.right && b.left < a.right; }

// a lies within b: overlapping it, with its lines inside b's.
bool Within(const Gutter& a, const Gutter& b) {
  // Only the lines must be contained; the left and right edges need no more than an overlap.
  return Overlap(a, b) && a.first->ordinal >= b.first->ordinal && a.last->ordinal <= b.last->ordinal;
}

bool WithinAny(const Gutter& g, const Gutter* list) {
  for (const Gutter* o = list; o; o = o->next)
    if (o != &g && Within(g, *o)) return true;
  return false;
}

// Keeps the list ascending by left edge; a gutter with an equal edge goes in front of those
// already there. The old links of g are overwritten.
void Insert(Gutter* g, Gutter** list) {
  Gutter* prev = nullptr;
  Gutter* at = *list;
  while (at && at->left < g->left) {
    prev = at;
    at = at->next;
  }
  g->prev = prev;
  g->next = at;
  if (at) at->prev = g;
  (prev ? prev->next : *list) = g;
}

// Detaches without freeing; the caller then owns the gutter.
void Unlink(Gutter* g, Gutter** list) {
  (g->prev ? g->prev->next : *list) = g->next;
  if (g->next) g->next->prev = g->prev;
  g->next = g->prev = nullptr;
}

bool RomanLabelOnly(const DocLine* l) {
  if (l->gapHead) return false;
  int n = 0;
  const DocChar* w = LineFirstWord(l, &n);
  return w && WordLabelKind(w, n) == kLabelEnumeration && WordIsRoman(w, n);
}

struct MinMax {
  int16_t left, right;
};

MinMax ZoneTextSpan(const DocZone* z) {
  // Starting from reversed extremes lets the first visible line set both edges.
  MinMax m{32767, -32768};
  for (const DocLine* l = ZoneFirstVisibleLine(z); l; l = ZoneNextVisibleLine(l)) {
    m.left = std::min(m.left, l->left);
    m.right = std::max(m.right, l->right);
  }
  return m;
}

// The ways c runs through line L (its left margin, its right margin, its
// gaps); each is a copy with lines from..to added to out. Returns the
// number of copies.
int Extend(const Gutter& c, DocLine* L, DocLine* from, DocLine* to, Gutter** out) {
  int made = 0;
  auto add = [&](Gutter copy) {
    copy.first = from;
    copy.last = to;
    if (GutterAddCopy(copy, out)) ++made;
  };
  const bool agree = LinesAgree(c);
  // The strip passes left of the line and is cut at the line's start: 100 to 200 with a line
  // starting at 160 becomes 100 to 160. The scratch bits let one line's margin serve indentation
  // gutters or other gutters, whichever takes it first, but not both.
  if (!c.margin && agree && L->left > c.left && !(L->scanBits & (Indent(c) ? kLeftByOther : kLeftByIndent))) {
    Gutter copy = c;
    copy.right = std::min(c.right, L->left);
    if (WideEnough(copy.left, copy.right, L)) {
      L->scanBits |= Indent(c) ? kLeftByIndent : kLeftByOther;
      add(copy);
    }
  }
  // The mirror case right of a short line: 300 to 400 with a line ending at 340 becomes 340 to
  // 400. An indentation gutter may do this only past a line that is nothing but a Roman label.
  if (!c.margin && agree && L->right < c.right &&
      !(L->scanBits & (Indent(c) ? kRightByOther : kRightByIndent)) && (!Indent(c) || RomanLabelOnly(L))) {
    Gutter copy = c;
    copy.left = std::max(c.left, L->right);
    if (WideEnough(copy.left, copy.right, L)) {
      L->scanBits |= Indent(c) ? kRightByIndent : kRightByOther;
      add(copy);
    }
  }
  for (const WhiteMarkup* g = L->gapHead; g && g->left <= c.right; g = g->next) {
    if (g->right < c.left) continue;
    // Indentation gaps continue only indentation gutters and other gaps only other gutters; a
    // margin candidate also needs a flagged gap.
    if ((c.flags & kGfIndent) != (g->gapFlags & kGfIndent) || (c.margin && !g->gapFlags) || !agree) continue;
    // A gutter without a leader takes over the first one it meets and from then on accepts only
    // gaps with the same leader.
    if (c.leader[0] && (c.leader[0] != g->leader[0] || c.leader[1] != g->leader[1])) continue;
    Gutter copy = c;
    if (!c.leader[0]) {
      copy.leader[0] = g->leader[0];
      copy.leader[1] = g->leader[1];
    }
    copy.left = std::max(c.left, g->left);
    copy.right = std::max(copy.left, std::min(c.right, g->right));
    if (!WideEnough(copy.left, copy.right, L)) continue;
    // Passing through a real gap turns a margin candidate into a proper gutter, which may then be
    // accepted.
    copy.margin = 0;
    copy.flags = static_cast<uint16_t>(c.flags | g->gapFlags);
    add(copy);
  }
  return made;
}

// Takes ownership of a detached gutter: it is freed when another gutter covers it and otherwise
// joins the accepted list.
void Retire(Gutter* g, GutterScanState* s) {
  if (WithinAny(*g, s->candidates) || WithinAny(*g, s->accepted)) {
    MemFree(g);
    return;
  }
  Insert(g, &s->accepted);
}

// Step 3: every candidate through L; false when none went through.
bool ExtendCandidates(DocLine* L, GutterScanState* s) {
  // The old list is detached first because Extend adds the surviving copies to s->candidates. One
  // candidate may leave several copies, one for each way through the line.
  Gutter* old = s->candidates;
  s->candidates = nullptr;
  bool any = false;
  while (old) {
    Gutter* c = old;
    old = old->next;
    c->next = c->prev = nullptr;
    const int made = Extend(*c, L, c->first, L, &s->candidates);
    any |= made > 0;
    // A margin candidate that ends without having met a gap is dropped and never accepted.
    if (made == 0 && !c->margin) Retire(c, s);
    else MemFree(c);
  }
  return any;
}

void NewCandidate(Gutter g, DocLine* L, GutterScanState* s) {
  g.first = g.last = L;
  // A gap or margin that a running gutter already passes through on this line starts no second
  // candidate, so seeding must follow the extension of the old candidates.
  if (WithinAny(g, s->candidates)) return;
  GutterAddCopy(g, &s->candidates);
}

Gutter Margin(int16_t left, int16_t right) {
  Gutter g{};
  g.left = left;
  g.right = right;
  g.margin = 1;
  return g;
}

void AddCandidates(DocLine* L, const MinMax& zone, GutterScanState* s) {
  if (zone.left < L->left) NewCandidate(Margin(zone.left, L->left), L, s);
  for (const WhiteMarkup* g = L->markedGaps; g; g = g->markedNext) {
    if (g->position <= L->firstChar || g->position > L->lastChar) continue;
    Gutter c{};
    c.left = g->left;
    c.right = g->right;
    c.flags = g->gapFlags;
    c.leader[0] = g->leader[0];
    c.leader[1] = g->leader[1];
    NewCandidate(c, L, s);
  }
  if (zone.right > L->right) NewCandidate(Margin(L->right, zone.right), L, s);
}

struct Span {
  DocLine* first;
  DocLine* last;
};

// The topmost first line and the lowest last line over both lists; both are null when the lists
// are empty.
Span ListSpan(const Gutter* a, const Gutter* b) {
  Span sp{nullptr, nullptr};
  for (const Gutter* list : {a, b})
    for (const Gutter* g = list; g; g = g->next) {
      if (!sp.first || g->first->ordinal < sp.first->ordinal) sp.first = g->first;
      if (!sp.last || g->last->ordinal > sp.last->ordinal) sp.last = g->last;
    }
  return sp;
}

int Spanning(const Gutter* list, const Span& sp) {
  int n = 0;
  for (const Gutter* g = list; g; g = g->next)
    n += g->first->ordinal <= sp.first->ordinal && g->last->ordinal >= sp.last->ordinal;
  return n;
}

// Step 4: whether the run may go on into L.
bool SpacingPasses(DocLine* L, const Span& current, GutterScanState* s, bool nested) {
  DocLine* P = ZonePrevVisibleLine(L);
  DocLine* N = ZoneNextVisibleLine(L);
  // True once a spacing has been recorded, which happens when the run first goes on into another
  // line.
  const bool seen = s->spacingMark >= 0;
  if (seen && P && !LineSpacingEven(P)) return false;
  if (N && !LineSpacingEven(L)) {
    const int below = Spacing(L, N), above = Spacing(P, L);
    // The line belongs to the text below when it stands closer to it. With baselines 100, 160 and
    // 200 the spacing is 60 above and 40 below, so the run stops before the middle line if the
    // line at 200 is evenly spaced.
    if (below < above && (LineSpacingEven(N) || below < Spacing(N, ZoneNextVisibleLine(N)))) return false;
    if (nested) {
      // A trial scan asks whether a better run begins at this line. It is called with nested
      // false, so trials do not start further trials.
      GutterScanState inner{L, nullptr, nullptr, nullptr, kSpacingUnseen, nullptr};
      // The trial scan resets and uses this line's scratch bits, which the outer scan still needs
      // for its own extension.
      const uint16_t bits = L->scanBits;
      bool fails = false;
      if (GutterScan(L, &inner, false) && inner.start == L) {
        const int length = inner.end->ordinal - inner.start->ordinal;
        const int ours = current.last->ordinal - current.first->ordinal;
        // Once a spacing is recorded, a rival run must be at least as long as ours: if ours covers
        // ordinals 5 to 8, its ordinals must differ by 3 or more. It also needs more gutters that
        // span its full length.
        const bool longer = seen ? length > 1 && length >= ours : length > 0;
        fails = longer &&
                Spanning(inner.accepted, Span{inner.start, inner.end}) > Spanning(s->candidates, current);
      }
      GutterFreeAccepted(&inner);
      L->scanBits = bits;
      if (fails) return false;
    }
  }
  // Clamped at 0 because a negative mark would read as no spacing recorded.
  if (!seen && P) s->spacingMark = static_cast<int16_t>(std::max(0, Spacing(P, L)));
  return true;
}

void ResetScratch(DocLine* L) {
  L->scanBits = 0;
  // A line that opens with an indentation gap has its left margin closed to indentation gutters,
  // which must pass through that gap instead.
  if (L->gapHead && (L->gapHead->gapFlags & kGfIndent)) L->scanBits |= kLeftByOther;
}

// Step 7: the accepted gutters grow upward through the lines before them.
void ExtendBackward(DocLine* backLimit, GutterScanState* s, bool checked) {
  for (DocLine* L = ZonePrevVisibleLine(s->end); L && L->ordinal >= backLimit->ordinal;
       L = ZonePrevVisibleLine(L)) {
    const bool before = L->ordinal < s->start->ordinal;
    // Lines above the run have not been visited by this pass, so their bits are stale; lines
    // inside it keep the margin use from the way down.
    if (before) ResetScratch(L);
    DocLine* after = ZoneNextVisibleLine(L);
    // In a checked scan a line joins only if it is no further from the line below than from the
    // one above, or is evenly spaced itself.
    const bool qualifies =
        !checked || ((after == s->end || LineSpacingEven(after)) &&
                     (Spacing(L, after) <= Spacing(ZonePrevVisibleLine(L), L) || LineSpacingEven(L)));
    int extended = 0;
    if (qualifies) {
      for (Gutter* g = s->accepted; g;) {
        Gutter* next = g->next;
        // Only gutters that begin directly below can grow into this line. Their replacements begin
        // at the line itself, so they are not extended twice in one round.
        if (g->first == after) {
          Gutter copy = *g;
          Gutter* made = nullptr;
          if (Extend(copy, L, L, g->last, &made) > 0) {
            ++extended;
            Unlink(g, &s->accepted);
            MemFree(g);
            while (made) {
              Gutter* m = made;
              made = made->next;
              m->next = m->prev = nullptr;
              Insert(m, &s->accepted);
            }
          }
        }
        g = next;
      }
    }
    if (before) {
      // Inside the run the walk goes on, since gutters begin at different lines; above it, the
      // first line that extends nothing ends the growth.
      if (!extended) break;
      s->start = L;
    }
  }
}

}  // namespace

// Returns null and leaves the list unchanged when memory fails. The links copied from the template
// are replaced on insertion.
Gutter* GutterAddCopy(const Gutter& tmpl, Gutter** list) {
  auto* g = static_cast<Gutter*>(FaAllocZero(sizeof(Gutter)));
  if (!g) return nullptr;
  *g = tmpl;
  Insert(g, list);
  return g;
}

void GutterFreeList(Gutter** list) {
  for (Gutter* g = *list; g;) {
    Gutter* next = g->next;
    MemFree(g);
    g = next;
  }
  *list = nullptr;
}

void GutterFreeAccepted(GutterScanState* state) { GutterFreeList(&state->accepted); }

// A workRight of 0 marks a gutter as out of use while it stays linked; the three walkers pass over
// it.
Gutter* GutterFirstLive(Gutter* list) {
  while (list && list->workRight == 0) list = list->next;
  return list;
}
Gutter* GutterNextLive(Gutter* g) { return g ? GutterFirstLive(g->next) : nullptr; }
Gutter* GutterPrevLive(Gutter* g) {
  for (g = g ? g->prev : nullptr; g && g->workRight == 0; g = g->prev) {
  }
  return g;
}

// The gap must cover the whole working strip: for a strip from 100 to 140, a gap from 90 to 150 is
// returned but one from 90 to 120 is not. passedIndent is only ever set to 1, so the caller clears
// it first.
WhiteMarkup* LineGapInGutter(const Gutter* gutter, const DocLine* line, int* passedIndent) {
  if (line->right <= gutter->workLeft || line->left >= gutter->workRight) return nullptr;
  for (WhiteMarkup* g = line->gapHead; g && g->left <= gutter->workLeft; g = g->next) {
    if (g->right >= gutter->workRight) return g;
    if (g->gapFlags & kGfIndent) *passedIndent = 1;
  }
  return nullptr;
}

namespace {

bool PastLimit(const DocLine* L, const GutterScanState* state) {
  return state->limit && L->ordinal > state->limit->ordinal;
}

}  // namespace

// Returns 1 with the accepted gutters and the run's first and last line in state, or 0 with both
// lists empty. After a 1 the caller must free the accepted list.
int GutterScan(DocLine* backLimit, GutterScanState* state, bool nested) {
  const bool checked = state->spacingMark != kSpacingUnchecked;
  const MinMax zone = state->start ? ZoneTextSpan(state->start->zone) : MinMax{0, 0};
  DocLine* from = state->start;
  while (from) {
    GutterFreeList(&state->candidates);
    GutterFreeList(&state->accepted);
    state->start = state->end = nullptr;
    if (checked) state->spacingMark = kSpacingUnseen;
    DocLine* L = from;
    for (; L && !PastLimit(L, state); L = ZoneNextVisibleLine(L)) {
      ResetScratch(L);
      if (state->candidates) {
        // Taken before the extension, while the candidates still end at the previous line.
        const Span current = ListSpan(state->candidates, state->accepted);
        if (checked && !SpacingPasses(L, current, state, nested)) break;
        if (!ExtendCandidates(L, state)) break;
      }
      AddCandidates(L, zone, state);
    }
    while (Gutter* c = state->candidates) {
      // Detached before the cover test, so of two gutters that cover each other the first is freed
      // and the second is kept.
      Unlink(c, &state->candidates);
      if (c->margin) MemFree(c);
      else Retire(c, state);
    }
    if (state->accepted) {
      const Span sp = ListSpan(state->accepted, nullptr);
      state->start = sp.first;
      state->end = sp.last;
      ExtendBackward(backLimit, state, checked);
      return 1;
    }
    // With nothing accepted, the scan starts again at the line that stopped it. That line is
    // always below the old start, because the first line has no candidates that could fail, so the
    // loop ends.
    from = L && !PastLimit(L, state) ? L : nullptr;
  }
  return 0;
}

}  // namespace tvk
