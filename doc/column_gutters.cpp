// The gutters a column model is built from: each narrowed to the band
// clear of text, overlapping ones merged, weak or conflicting ones dropped,
// and the survivors turned into columns.
#include <algorithm>
#include <cstdlib>

#include "doc/column_align.h"
#include "doc/column_models.h"
#include "doc/doc_helpers.h"
#include "doc/gap_flags.h"
#include "doc/para_classifiers.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

// Q yields quarter character widths of the line's font, so a limit of 3 is three quarters of a
// character. W's result is compared directly with positions and widths.
int Q(int v, const DocLine* l) { return QuarterWidths(v, LineFont(l)); }
int W(int n, const DocLine* l) { return StyleScale(n, LineFont(l)); }

template <typename F>
void ForLines(DocLine* first, DocLine* last, F f) {
  // The bound is the ordinal of last, not its pointer, and a return inside f skips one line
  // without ending the walk.
  for (DocLine* l = first; l && l->ordinal <= last->ordinal; l = ZoneNextVisibleLine(l)) f(l);
}

// A zero workRight is the mark of a dropped gutter. The left and right fields stay untouched, so
// ColumnModelBuild can revive the gutter for the next candidate.
bool Live(const Gutter* g) { return g->workRight != 0; }
void Drop(Gutter* g) { g->workRight = 0; }
int WorkWidth(const Gutter* g) { return g->workRight - g->workLeft; }
// Both comparisons are strict: bands 10..20 and 20..30 touch but don't overlap.
bool WorkOverlap(const Gutter* a, const Gutter* b) {
  return a->workLeft < b->workRight && b->workLeft < a->workRight;
}

// A null gutter is accepted because CountGap passes in neighbours that may not exist.
WhiteMarkup* GapIn(const Gutter* g, const DocLine* l) {
  int passed = 0;
  return g ? LineGapInGutter(g, l, &passed) : nullptr;
}

bool BesideText(const Gutter* g, const DocLine* l) {
  return l->left >= g->workRight || l->right <= g->workLeft;
}

// leftMark and rightMark start true and are cleared by the first counted gap lacking a number or
// label on that side. Counting of marks stops once isStrong is set.
struct Counts {
  int strong = 0, meeting = 0, gapLines = 0, bothIndent = 0, nearGaps = 0, passedIndent = 0, numL = 0,
      numR = 0;
  bool isStrong = false, leftMark = true, rightMark = true;
};

void CountGap(Gutter* g, DocLine* l, WhiteMarkup* gap, int lines, Counts& c, int* keep) {
  const int w = WorkWidth(g);
  ++c.meeting;
  ++c.gapLines;
  if ((g->flags & kGfIndent) && (gap->gapFlags & kGfIndent)) ++c.bothIndent;
  Gutter* next = GutterNextLive(g);
  Gutter* prev = GutterPrevLive(g);
  // A gap that a neighbouring live gutter also claims is weaker evidence: it is near only if one
  // of its edges lies within W(12) of this gutter's edge.
  const bool shared = GapIn(next, l) == gap || GapIn(prev, l) == gap;
  const bool isNear = std::abs(gap->left - g->workLeft) <= W(12, l) ||
                      std::abs(gap->right - g->workRight) <= W(12, l) || !shared;
  c.nearGaps += isNear;
  // Once the gutter is strong, keep has no further say: GutterValidateAll reads it only after a
  // false answer, and the one false path left to a strong gutter clears it as well.
  if (c.isStrong) {
    *keep = 0;
    return;
  }
  const uint16_t f = gap->gapFlags;
  if (!f) *keep = 0;
  else if (lines == 1 && !(f & (kGfIndent | kGfWide))) *keep = 0;
  // One very wide gap is enough by itself. The tests below need repeated evidence: two wide gaps,
  // or three with a number or label on the same side. Lines beside a wide gutter also feed
  // c.strong, so one of those plus one wide gap will do.
  if (gap->right - gap->left >= W(24, l) && w > W(12, l)) c.isStrong = true;
  if ((f & kGfLongGutter) && !shared) c.isStrong = true;
  if ((f & kGfWide) && (isNear || w > W(16, l)) && ++c.strong >= 2) c.isStrong = true;
  if (f & (kGfNumericAfter | kGfLabelAfter)) {
    if ((isNear || w > W(12, l)) && ++c.numL >= 3) c.isStrong = true;
  } else {
    c.leftMark = false;
  }
  if (f & (kGfNumericBefore | kGfLabelBefore)) {
    if ((isNear || w > W(12, l)) && ++c.numR >= 3) c.isStrong = true;
  } else {
    c.rightMark = false;
  }
}

}  // namespace

int GutterClearRun(Gutter* g, DocLine* first, DocLine* last) {
  const DocZone* z = first->zone;
  int lo = 0, hi = z->textRight - z->textLeft;
  int count = 0, run = 0;
  // Only a line whose text crosses the gutter without a usable gap ends a run; lines lying beside
  // it neither lengthen nor break it. The maximum includes the old runLength, so the caller must
  // zero that first.
  auto close = [&] {
    g->runLength = std::max(g->runLength, run);
    run = 0;
  };
  ForLines(first, last, [&](DocLine* l) {
    int loP = lo, hiP = hi;
    if (g->workLeft < l->left) {
      if (Q(std::min<int>(g->workRight, l->left) - lo, l) >= 3 && l->left < hi) hiP = l->left;
    } else if (g->workRight > l->right) {
      if (Q(hi - std::max<int>(g->workLeft, l->right), l) >= 3 && l->right > lo) loP = l->right;
    } else {
      WhiteMarkup* gap = GapIn(g, l);
      const int a = gap ? std::max<int>(loP, gap->left) : 0, b = gap ? std::min<int>(hiP, gap->right) : 0;
      if (gap && Q(b - a, l) >= 3 && gap->gapFlags) {
        ++count;
        ++run;
        loP = a;
        hiP = b;
      } else {
        close();
      }
    }
    lo = loP;
    hi = hiP;
  });
  close();
  if (lo > hi) return 0;
  g->workLeft = static_cast<int16_t>(lo);
  g->workRight = static_cast<int16_t>(hi);
  return count;
}

namespace {

// Two gutters of one work span that touch end to end become one.
void JoinAdjacent(Gutter* gutters) {
  // The test allows one unit between the two and also takes a partial overlap: 40..60 and 61..80
  // become 40..80. The grown right edge can then reach a further gutter in the same walk.
  for (Gutter* a = GutterFirstLive(gutters); a; a = GutterNextLive(a))
    for (Gutter* b = GutterNextLive(a); b; b = GutterNextLive(b))
      if (a->workFirst == b->workFirst && a->workLast == b->workLast && b->workLeft > a->workLeft &&
          b->workLeft <= a->workRight + 1 && b->workRight > a->workRight) {
        a->workRight = b->workRight;
        Drop(b);
      }
}

// Overlapping gutters that share most of their width: the narrower takes
// the shared band and the wider span of lines.
void NarrowOverlap(Gutter* a, Gutter* b) {
  const int lo = std::max(a->workLeft, b->workLeft), hi = std::min(a->workRight, b->workRight);
  // The font for measuring comes from b's line nearest to a: its last line if b ends above a,
  // otherwise its first.
  const DocLine* fl = b->workLast->ordinal < a->workFirst->ordinal ? b->workLast : b->workFirst;
  const int q = Q(hi - lo, fl);
  // The shared band must be at least three quarter widths, and then either exceed seven or have
  // one pair of edges less than four apart.
  if (q <= 2 || !(q > 7 || Q(std::abs(a->workRight - b->workRight), fl) < 4 ||
                  Q(std::abs(a->workLeft - b->workLeft), fl) < 4))
    return;
  // Both gutters stay live here; dropping is left to the last pass of GutterMergeOverlaps.
  Gutter* narrow = WorkWidth(a) < WorkWidth(b) ? a : b;
  Gutter* other = narrow == a ? b : a;
  narrow->workLeft = static_cast<int16_t>(lo);
  narrow->workRight = static_cast<int16_t>(hi);
  narrow->runLength = std::max(a->runLength, b->runLength);
  if (other->workFirst->ordinal < narrow->workFirst->ordinal) narrow->workFirst = other->workFirst;
  if (other->workLast->ordinal > narrow->workLast->ordinal) narrow->workLast = other->workLast;
}

}  // namespace

// Narrowing runs over the pairs before anything is dropped, because a narrowed gutter may no
// longer overlap a third one. Whatever still overlaps then loses its wider member, and b goes on
// equal widths.
void GutterMergeOverlaps(Gutter* gutters) {
  JoinAdjacent(gutters);
  for (Gutter* a = GutterFirstLive(gutters); a; a = GutterNextLive(a))
    for (Gutter* b = GutterNextLive(a); b && Live(a); b = GutterNextLive(b))
      if (WorkOverlap(a, b)) NarrowOverlap(a, b);
  for (Gutter* a = GutterFirstLive(gutters); a; a = GutterNextLive(a))
    for (Gutter* b = GutterNextLive(a); b && Live(a); b = GutterNextLive(b))
      if (WorkOverlap(a, b)) Drop(WorkWidth(a) > WorkWidth(b) ? a : b);
}

// True accepts the gutter. False with *keep still 1 is a milder refusal, on which
// GutterValidateAll retains it; it drops the gutter only when both are negative.
bool GutterValidate(Gutter* g, DocLine* first, DocLine* last, int* keep) {
  *keep = 1;
  const int w = WorkWidth(g);
  int lines = 0;
  ForLines(first, last, [&](DocLine*) { ++lines; });
  Counts c;
  ForLines(first, last, [&](DocLine* l) {
    if (w > W(16, l) && BesideText(g, l)) ++c.strong;
    int passed = 0;
    if (WhiteMarkup* gap = LineGapInGutter(g, l, &passed)) CountGap(g, l, gap, lines, c, keep);
    else if (!BesideText(g, l)) ++c.meeting;
    c.passedIndent += passed;
  });
  if (w < W(12, last) || (lines >= 2 && c.meeting < 2)) *keep = 0;
  if ((g->flags & kGfIndent) && (c.bothIndent >= 2 || 2 * c.passedIndent >= c.meeting)) return true;
  const bool allGaps = c.meeting == c.gapLines;
  // Testing for no meeting lines first guards the division. Five gap lines out of nine give 55
  // percent, below 60, yet a gutter W(12) wide still passes this clause with an unbroken run of
  // five.
  if ((lines < 4 && !allGaps) || c.meeting == 0 ||
      (c.gapLines * 100 / c.meeting < 60 && g->runLength * w < 5 * W(12, first)) ||
      (!allGaps && w < W(12, first) && (c.gapLines == 0 || c.nearGaps * 100 / c.gapLines < 80))) {
    *keep = 0;
    return false;
  }
  if (c.isStrong || w >= W(24, last)) return true;
  if (w < W(12, last)) return false;
  // A middling gutter needs its counted gaps all marked on one common side.
  return c.leftMark || c.rightMark;
}

void GutterResolveConflicts(Gutter* gutters, DocLine* first, DocLine* last) {
  for (Gutter* a = GutterFirstLive(gutters); a; a = GutterNextLive(a)) {
    for (Gutter* b = GutterFirstLive(gutters); b && Live(a); b = GutterNextLive(b)) {
      if (a == b) continue;
      // Only lines where the two gutters find different gaps count. A gutter is supported there by
      // text lying beside it or by a flagged gap; two gutters supported on each such line coexist,
      // and otherwise one goes.
      int differ = 0, aSup = 0, bSup = 0, aBare = 0, bBare = 0;
      ForLines(first, last, [&](DocLine* l) {
        WhiteMarkup* ga = GapIn(a, l);
        WhiteMarkup* gb = GapIn(b, l);
        aBare += ga && !ga->gapFlags;
        bBare += gb && !gb->gapFlags;
        if (ga == gb) return;
        ++differ;
        aSup += BesideText(a, l) || (ga && ga->gapFlags);
        bSup += BesideText(b, l) || (gb && gb->gapFlags);
      });
      // Requiring differ above zero stops gutters with identical gaps from both passing on no
      // evidence; such a pair falls through to the last rule, which drops the left one.
      const bool as = differ > 0 && aSup == differ, bs = differ > 0 && bSup == differ;
      if (as && bs) continue;
      if (as) Drop(b);
      else if (bs) Drop(a);
      else if (aBare != bBare) Drop(aBare > bBare ? a : b);
      else Drop(a->workLeft < b->workLeft ? a : b);
    }
  }
}

void GutterValidateAll(Gutter* gutters, DocLine* first, DocLine* last) {
  for (Gutter* g = GutterFirstLive(gutters); g; g = GutterNextLive(g)) {
    int keep = 0;
    // Validation goes gutter by gutter, and one dropped here no longer counts as a neighbour that
    // shares gaps with the later ones.
    if (QuarterWidths(WorkWidth(g), LineFont(g->workFirst)) < 3 ||
        (!GutterValidate(g, first, last, &keep) && !keep))
      Drop(g);
  }
  GutterResolveConflicts(gutters, first, last);
  // At least one survivor must span the whole range. Otherwise the gutters are all dropped, which
  // leaves a single column and therefore a score of 0.
  for (Gutter* g = GutterFirstLive(gutters); g; g = GutterNextLive(g))
    if (g->workFirst->ordinal <= first->ordinal && g->workLast->ordinal >= last->ordinal) return;
  for (Gutter* g = gutters; g; g = g->next) Drop(g);
}

// Each accepted gutter closes the current column at its left edge and opens the next at its right
// edge. Flags and leader go to the column on its right, so a later column's flags describe the
// gutter before it.
void ColumnModelFromGutters(Gutter* gutters, ColumnPiece* piece) {
  const DocLine* fl = piece->first;
  piece->columnCount = 1;
  ColumnEntry* cur = &piece->columns[0];
  *cur = ColumnEntry{};
  cur->left = piece->textLeft;
  cur->decimalRef = cur->centreRef = kUnsetReference;
  for (Gutter* g = GutterFirstLive(gutters); g && piece->columnCount < kMaxColumns; g = GutterNextLive(g)) {
    if (!(g->left < piece->textRight && g->right > piece->textLeft) || g->workLeft < cur->left) continue;
    // A gutter is passed over when the column before it is at most one character wide and the
    // gutter itself at most one and a half; its space then stays inside the column.
    if (!(Q(g->workLeft - cur->left, fl) > 4 || Q(WorkWidth(g), fl) > 6)) continue;
    cur->right = g->workLeft;
    cur = &piece->columns[piece->columnCount++];
    *cur = ColumnEntry{};
    cur->left = g->workRight;
    cur->flags = g->flags;
    cur->leader[0] = g->leader[0];
    cur->leader[1] = g->leader[1];
    cur->decimalRef = cur->centreRef = kUnsetReference;
  }
  cur->right = piece->textRight;
  // A last column under a quarter width is discarded. If it is the only one the count becomes 0,
  // which PieceStartOk checks for.
  if (Q(cur->right - cur->left, fl) < 1) --piece->columnCount;
}

}  // namespace tvk
