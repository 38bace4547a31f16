// The search for column pieces in a run of lines: growing candidates line
// by line, scoring them, merging narrow columns and checking where a piece
// must be split.
#include "doc/column_models.h"

#include <algorithm>
#include <cstdlib>

#include "core/progress.h"
#include "core/state_vars.h"
#include "doc/column_align.h"
#include "doc/doc_helpers.h"
#include "doc/gap_flags.h"
#include "doc/para_classifiers.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

// Bounds the recursion of Split; a range nested deeper than this adds no pieces.
constexpr int kMaxDepth = 100;
constexpr int kGiveUp = 15;  // points a candidate may trail the best by
constexpr int kSplitWindow = 15;
constexpr int kLineBonus = 15;
// Grow needs more than 100, so without any bonus misfit and deviation together must stay below
// 100.
constexpr uint16_t kBaseScore = 200;

// Shared by the nested calls of Split, so each return from it must take back its own increment.
int g_depth = 0;

int Q(int v, const DocLine* l) { return QuarterWidths(v, LineFont(l)); }
int W(int n, const DocLine* l) { return StyleScale(n, LineFont(l)); }

DocLine* Next(const DocLine* l) { return ZoneNextVisibleLine(l); }
DocLine* Prev(const DocLine* l) { return ZonePrevVisibleLine(l); }
// A null line gives false, which ends a walk at the end of the zone as well as after last.
bool Upto(const DocLine* l, const DocLine* last) { return l && l->ordinal <= last->ordinal; }

template <typename F>
void ForLines(DocLine* first, const DocLine* last, F f) {
  for (DocLine* l = first; Upto(l, last); l = Next(l)) f(l);
}

bool Aborted() { return (StateWord() & kStOutputAbort) != 0; }

LineSpan SpanIn(const DocLine* l, const ColumnPiece& p, int k) {
  LineSpan s;
  ColumnSpanOfLine(&p.columns[k], l, &s);
  return s;
}

// An empty span has last before first; equal ends still count as words.
bool Words(const LineSpan& s) { return s.last >= s.first; }

// Must follow a change of last, or the extent would still include text of the removed lines.
void SetExtent(ColumnPiece* p) {
  p->textLeft = LineRangeTextLeft(p->first, p->last->ordinal);
  p->textRight = LineRangeTextRight(p->first, p->last->ordinal);
}

bool HasMarkedGaps(const DocLine* l) { return l->markedGaps != nullptr; }

// The part of a gap lying between the columns' text.
int CoveredPart(const WhiteMarkup* g, const ColumnPiece& p) {
  // A gap inside one column covers nothing. Otherwise only overlap with left- or right-aligned
  // columns is subtracted: a gap 90..160 between a left column ending at 100 and a decimal column
  // starting at 150 yields 60, not 50.
  int covered = g->right - g->left;
  for (int k = 0; k < p.columnCount; ++k) {
    const ColumnEntry& c = p.columns[k];
    if (g->left >= c.left && g->right <= c.right) return 0;
    const int overlap = std::min<int>(g->right, c.right) - std::max<int>(g->left, c.left);
    if (overlap > 0 && (c.mode == kColLeft || c.mode == kColRight)) covered -= overlap;
  }
  return std::max(covered, 0);
}

// Rewards length with 15 points a line, so five counting lines of which one has words in column 0
// give 60. It walks the piece's lines, while Misfit walks the candidate's start to end, which can
// reach further.
int Bonus(const ColumnCandidate& cand, bool strict) {
  const ColumnPiece& p = cand.piece;
  int bonus = 0;
  bool firstInColumn0 = true;
  ForLines(p.first, p.last, [&](DocLine* l) {
    // A centred line earns points only if it has marked gaps and is wider than a quarter of the
    // piece, so that a short heading isn't taken for a row.
    const bool counts =
        !LineCentredInZone(l) || (HasMarkedGaps(l) && (l->right - l->left) * 4 > p.textRight - p.textLeft);
    if (counts) {
      // The first counting line with words in column 0 gives up its bonus; one row alone is no
      // evidence of a table.
      if (firstInColumn0 && Words(SpanIn(l, p, 0))) firstInColumn0 = false;
      else bonus += kLineBonus;
    }
    for (int k = 0; k < p.columnCount; ++k) {
      const ColumnEntry& c = p.columns[k];
      const LineSpan s = SpanIn(l, p, k);
      if (!Words(s)) continue;
      if (c.mode == kColDecimal) {
        int numeric = 0, has = 0;
        WordNumericInfo(s, &numeric, &has);
        // Running text of more than two words in a decimal column speaks against that alignment
        // and cancels one line's bonus.
        if (!numeric && LineWordsInRange(l, c.left - 1, c.right + 1) > 2) bonus -= kLineBonus;
      }
      if (strict && (c.mode == kColRight || c.mode == kColDecimal)) {
        int index = 0;
        if (!GapColumnHit(s.gapBefore, l, &p, &index)) bonus -= kLineBonus;
      }
    }
  });
  return std::max(bonus, 0);
}

// The percentage of blank space the columns don't explain: 40 uncovered out of 400 gives 10, and
// results under 3 count as 0. With no gap covered it returns -1, which ColumnPieceScore turns into
// a score of 0.
int Misfit(const ColumnCandidate& cand) {
  const ColumnPiece& p = cand.piece;
  int32_t total = 0, uncovered = 0;
  bool coveredGap = false;
  ForLines(cand.start, cand.end, [&](DocLine* l) {
    // Misplaced text edges enter both sums, so they raise the percentage as an uncovered gap
    // would.
    auto add = [&](int v) {
      total += v;
      uncovered += v;
    };
    const ColumnEntry& c0 = p.columns[0];
    const LineSpan s0 = SpanIn(l, p, 0);
    if (c0.mode == kColLeft && Words(s0)) add(std::max(0, s0.left - c0.left));
    const ColumnEntry& cl = p.columns[p.columnCount - 1];
    const LineSpan sl = SpanIn(l, p, p.columnCount - 1);
    if (cl.mode == kColRight && Words(sl)) add(std::max(0, cl.right - sl.right));
    for (int k = 0; k < p.columnCount; ++k) {
      const ColumnEntry& c = p.columns[k];
      if (c.mode != kColDecimal) continue;
      const LineSpan s = SpanIn(l, p, k);
      if (!Words(s)) continue;
      int numeric = 0, has = 0;
      const int at = WordNumericInfo(s, &numeric, &has);
      // A span that is neither numeric nor has a decimal character is measured by its right edge
      // instead.
      add(std::abs(c.decimalRef - (numeric || has ? at : s.right)));
    }
    for (const WhiteMarkup* g = l->markedGaps; g; g = g->markedNext) {
      if (!(g->gapFlags & (kGfWide | kGfLabelBefore | kGfLabelAfter))) continue;
      const int covered = CoveredPart(g, p);
      total += g->right - g->left;
      uncovered += g->right - g->left - covered;
      coveredGap |= covered > 0;
    }
    // Halving both sums keeps their ratio, apart from rounding, and keeps the later multiplication
    // by 100 small.
    while (total > 32000) {
      total /= 2;
      uncovered /= 2;
    }
  });
  if (!coveredGap) return -1;
  const int m = total > 0 ? static_cast<int>(uncovered * 100 / total) : 0;
  return m < 3 ? 0 : m;
}

void Rescore(ColumnCandidate* c, bool strict) { c->score = ColumnPieceScore(*c, strict); }

// The accepted gutters are shared by the candidates and their work fields are rewritten on each
// build. What a candidate retains is the columns in its own piece.
void Rebuild(const GutterScanState& range, ColumnCandidate* c) {
  ColumnModelBuild(range.accepted, &c->piece);
  Rescore(c, false);
}

// Lengthens working to line and rebuilds its columns, then updates best. Callers must go
// downwards, since the end and the text extent only grow.
void ExtendTo(const GutterScanState& range, DocLine* line, ColumnCandidate* working, ColumnCandidate* best) {
  if (working->end->ordinal < line->ordinal) working->end = line;
  working->piece.last = line;
  working->piece.textLeft =
      std::min(working->piece.textLeft, LineRangeTextLeft(working->piece.first, line->ordinal));
  working->piece.textRight =
      std::max(working->piece.textRight, LineRangeTextRight(working->piece.first, line->ordinal));
  Rebuild(range, working);
  if (best->score > working->score) return;
  // Before working may replace best, two mixtures are tried: best's lines with the new columns,
  // and then best's columns judged over the longer run of lines.
  if (best->end != working->end) {
    ColumnCandidate trial = *best;
    trial.piece.columnCount = working->piece.columnCount;
    std::copy(working->piece.columns, working->piece.columns + kPieceColumns, trial.piece.columns);
    Rescore(&trial, false);
    if (trial.score > best->score) *best = trial;
    trial = *best;
    trial.end = working->end;
    Rescore(&trial, false);
    if (trial.score > best->score) *best = trial;
  }
  // A tie goes to working, the longer candidate.
  if (best->score <= working->score) *best = *working;
}

bool Trails(const ColumnCandidate& best, const ColumnCandidate& working) {
  // Trailing by exactly 15 points goes on; 16 gives up.
  return best.score > working.score + kGiveUp;
}

// Starts a piece at L and lengthens it while its score stays close to the best seen. The early
// false returns leave *out unwritten; a low score also returns false but has written it.
bool Grow(const GutterScanState& range, DocLine* L, ColumnCandidate* out) {
  if (Aborted()) return false;
  ProgressEvent(kEvWorkTick);
  ColumnCandidate working{};
  working.start = working.end = L;
  working.piece.first = working.piece.last = L;
  // The extent comes from the whole range, so gutters outside L's own text still reach the first
  // build.
  working.piece.textLeft = LineRangeTextLeft(L, range.end->ordinal);
  working.piece.textRight = LineRangeTextRight(L, range.end->ordinal);
  if (L == range.end && L->lastChar < L->firstChar) return false;
  Rebuild(range, &working);
  ColumnCandidate best = working;
  // If L can't open a piece, the candidate stays at this single line and is judged on that.
  if (PieceStartOk(working.piece)) {
    DocLine* passed = nullptr;
    for (DocLine* M = Next(L); Upto(M, range.end) && !Aborted(); M = Next(M)) {
      // A line that fits the present columns needs no rebuild. It is only remembered, and taken in
      // later together with its neighbours.
      if (ColumnLineFits(M, working.piece)) {
        passed = M;
        continue;
      }
      // The fitting lines are added before M, so best can still be the piece that stops just above
      // the line that doesn't fit.
      DocLine* before = Prev(M);
      if (working.piece.last != before) ExtendTo(range, before, &working, &best);
      if (Trails(best, working)) break;
      ExtendTo(range, M, &working, &best);
      passed = nullptr;
      if (Trails(best, working)) break;
    }
    // Takes in fitting lines left over at the end of the range, where no misfit came to trigger
    // it.
    if (passed && !Trails(best, working)) ExtendTo(range, passed, &working, &best);
  }
  *out = best;
  return best.score > 100;
}

// Tries removing narrow gutters one at a time, keeping a merge only if it strictly improves the
// score.
void MergeNarrow(ColumnCandidate* best) {
  ColumnCandidate strict = *best;
  Rescore(&strict, true);
  // The trials are scored strictly, so best must first come down to its strict score or it would
  // be compared on easier terms.
  if (strict.score < best->score) best->score = strict.score;
  ColumnPiece& p = best->piece;
  for (int k = 1; k < p.columnCount;) {
    const ColumnEntry& c = p.columns[k];
    // Numbers or labels on both sides of a gutter are real neighbouring columns, however narrow
    // the space between them.
    const bool numbers =
        (c.flags & (kGfNumericBefore | kGfLabelBefore)) && (c.flags & (kGfNumericAfter | kGfLabelAfter));
    if (!(c.left - p.columns[k - 1].right < W(8, p.last) && !(c.flags & kGfIndent) && !numbers)) {
      ++k;
      continue;
    }
    ColumnCandidate trial = *best;
    ColumnPiece& t = trial.piece;
    t.columns[k - 1].right = t.columns[k].right;
    std::copy(t.columns + k + 1, t.columns + t.columnCount, t.columns + k);
    --t.columnCount;
    ColumnBestAlign(&t.columns[k - 1], t.first, t.last->ordinal);
    Rescore(&trial, true);
    // After a merge the next column has moved into position k, so k advances only when the merge
    // is refused.
    if (trial.score > best->score) *best = trial;
    else ++k;
  }
}

// Finds the first line from F that yields a piece, then tries later starts within the best piece
// so far, since leaving out its upper lines may score better.
bool BestPiece(const GutterScanState& range, DocLine* F, ColumnPiece* out) {
  ColumnCandidate best{};
  DocLine* L = F;
  for (; Upto(L, range.end); L = Next(L))
    if (Grow(range, L, &best)) break;
  if (!Upto(L, range.end)) return false;
  for (DocLine* M = Next(L); Upto(M, range.end) && Upto(M, best.piece.last); M = Next(M)) {
    ColumnCandidate c{};
    if (!Grow(range, M, &c)) continue;
    if (c.score + kGiveUp < best.score) break;
    // More columns win even at a lower score, as the line above has limited the loss to 15 points.
    if (c.score > best.score || c.piece.columnCount > best.piece.columnCount) best = c;
  }
  if (best.score == 0) return false;
  MergeNarrow(&best);
  *out = best.piece;
  return true;
}

// The check's answer: split at a line, or keep the piece (possibly shorter).
struct SplitAnswer {
  DocLine* at;
};

// F's text lies wholly to one side of all text from M to E, so the two can't share columns.
bool WhollyApart(const DocLine* F, DocLine* M, const DocLine* E) {
  return F->right <= LineRangeTextLeft(M, E->ordinal) || F->left >= LineRangeTextRight(M, E->ordinal);
}

int LinesWithWords(DocLine* from, const DocLine* to, const ColumnPiece& p, int k) {
  int n = 0;
  ForLines(from, to, [&](DocLine* l) { n += LineHasWordsIn(l, p, k); });
  return n;
}

// Whether lines above M break the alignment M..E has in mode: the whole
// piece in that mode deviates more than M..E. Without this, a column that
// fits several alignments equally (a left column of words of one length
// also reads as centred) would cut the piece at every line.
bool UpperLinesBreak(const ColumnPiece& p, const ColumnEntry& col, int mode, int lowerDeviation) {
  ColumnEntry whole = col;
  ColumnModeDeviation(&whole, p.first, mode, p.last->ordinal);
  return whole.deviation > lowerDeviation;
}

// True asks for a split at M. False can also mean that the piece was shortened to end above M,
// which the caller detects by comparing last.
bool SplitAtM(ColumnPiece* p, DocLine* M) {
  const DocLine* E = p->last;
  for (int k = 0; k < p->columnCount && !(k > 0 && (p->columns[k].flags & kGfIndent)); ++k) {
    // Fewer than two lines with words tell nothing about alignment.
    if (LinesWithWords(M, E, *p, k) < 2) continue;
    const ColumnEntry& col = p->columns[k];
    ColumnEntry sub = col;
    ColumnBestAlign(&sub, M, E->ordinal);
    // A column that already aligns well isn't split. If it reads as centred while the lower lines
    // fit another mode at least as well, the piece just ends above M.
    if (col.deviation < 11) {
      if (sub.mode != kColCentred && col.mode == kColCentred && sub.deviation <= col.deviation &&
          UpperLinesBreak(*p, col, sub.mode, sub.deviation)) {
        p->last = Prev(M);
        SetExtent(p);
        return false;
      }
    } else if (sub.deviation + 10 <= col.deviation ||
               (sub.mode == kColDecimal && col.mode != kColDecimal && sub.deviation <= col.deviation)) {
      return true;
    }
  }
  const ColumnEntry& c0 = p->columns[0];
  if (c0.mode != kColLeft && LineRangeTextLeft(M, E->ordinal) < c0.right) {
    ColumnEntry left = c0;
    ColumnModeDeviation(&left, M, kColLeft, E->ordinal);
    if (left.deviation < c0.deviation && UpperLinesBreak(*p, c0, kColLeft, left.deviation)) return true;
  }
  return false;
}

// Step 3: whether the last line is to be dropped.
bool DropLast(ColumnPiece* p) {
  DocLine* E = p->last;
  bool anyWords = false, earlierCentredNotDecimal = false;
  // False from the start for a single column, since the loop then never runs and would leave it
  // true.
  bool allDecimalFar = p->columnCount > 1, someDecimalVeryFar = false;
  for (int k = 1; k < p->columnCount; ++k) {
    const ColumnEntry& c = p->columns[k];
    ColumnEntry alone = c;
    // Aligns the last line by itself, to compare the alignment it would choose with the one the
    // whole piece gave it.
    ColumnBestAlign(&alone, E, E->ordinal);
    anyWords |= LineHasWordsIn(E, *p, k);
    if (c.mode == kColCentred) {
      if (alone.mode == kColDecimal && k == p->columnCount - 1 && earlierCentredNotDecimal) return true;
      if (alone.mode != kColDecimal) earlierCentredNotDecimal = true;
    }
    const bool decimal = c.mode == kColDecimal && alone.mode == kColDecimal;
    const int apart = decimal ? std::abs(Q(alone.decimalRef - c.decimalRef, E)) : 0;
    // Four quarter widths are one character. Each later column must be off by that much, whereas
    // more than three characters in a single column is enough.
    allDecimalFar &= decimal && apart >= 4;
    someDecimalVeryFar |= decimal && apart > 12;
  }
  if (!anyWords) {
    // With nothing beyond column 0, the line goes if it could itself open a new piece.
    ColumnPiece at = *p;
    at.first = E;
    if (PieceStartOk(at)) return true;
  }
  return allDecimalFar || someDecimalVeryFar;
}

// Examines lines from the top down and answers at the first break. When no split is found it may
// still shorten the piece through the pointer.
SplitAnswer SplitCheck(ColumnPiece* p) {
  DocLine* F = p->first;
  if (F == p->last) return {nullptr};
  bool later = false;
  for (int k = 1; k < p->columnCount; ++k) later |= LineHasWordsIn(F, *p, k);
  // A first line with words in column 0 alone is cut off as a heading.
  if (!later) return {Next(F)};
  const int window = std::min((F->ordinal + p->last->ordinal) / 2 + 1, F->ordinal + kSplitWindow);
  for (DocLine* M = Next(F); Upto(M, p->last); M = Next(M)) {
    if (WhollyApart(F, M, p->last)) return {M};
    // Continues rather than stops, because the test for text lying wholly apart still applies
    // below the window.
    if (M->ordinal > window) continue;
    const DocLine* lastBefore = p->last;
    if (SplitAtM(p, M)) return {M};
    if (p->last != lastBefore) return {nullptr};
  }
  if (DropLast(p)) {
    p->last = Prev(p->last);
    SetExtent(p);
  }
  return {nullptr};
}

GutterScanState Part(const GutterScanState& range, DocLine* from, DocLine* to) {
  GutterScanState r = range;
  r.start = from;
  r.end = to;
  return r;
}

void Split(const GutterScanState& range, PieceList* list);

// A piece that must be split isn't stored; both parts are searched afresh. The split line always
// lies below the first, so each part is shorter than the piece and the recursion makes progress.
void Commit(const GutterScanState& range, ColumnPiece piece, PieceList* list) {
  if (piece.columnCount < 2) return;
  DocLine* const first = piece.first;
  DocLine* const last = piece.last;
  const SplitAnswer a = SplitCheck(&piece);
  if (a.at) {
    if (DocLine* before = Prev(a.at); before && before->ordinal >= first->ordinal)
      Split(Part(range, first, before), list);
    Split(Part(range, a.at, last), list);
    return;
  }
  PieceListAdd(piece, list);
}

// Finds the best piece, then handles the lines above it, the piece itself and the lines below.
// That order adds pieces to the list from top to bottom.
void Split(const GutterScanState& range, PieceList* list) {
  if (++g_depth > kMaxDepth) {
    --g_depth;
    return;
  }
  ProgressEvent(kEvWorkTick);
  DocLine* S = range.start;
  DocLine* E = range.end;
  DocLine* F = S;
  // In a short range or one that isn't a block, leading centred lines without a wide gap are
  // passed over as headings. They are still searched later, as part of the range above the piece.
  if (E->ordinal - S->ordinal < 5 || !LineRangeIsBlock(S, E)) {
    auto skippable = [](const DocLine* l) {
      if (!LineCentredInZone(l)) return false;
      for (const WhiteMarkup* g = l->gapHead; g; g = g->next)
        if (g->gapFlags & kGfWide) return false;
      return true;
    };
    while (Upto(F, E) && skippable(F)) F = Next(F);
  }
  ColumnPiece piece{};
  if (Upto(F, E) && BestPiece(Part(range, F, E), F, &piece)) {
    DocLine* const found = piece.last;
    if (piece.first->ordinal > S->ordinal) Split(Part(range, S, Prev(piece.first)), list);
    Commit(range, piece, list);
    if (DocLine* after = Next(found); Upto(after, E)) Split(Part(range, after, E), list);
  }
  --g_depth;
}

}  // namespace

bool LineHasWordsIn(const DocLine* line, const ColumnPiece& piece, int k) {
  return Words(SpanIn(line, piece, k));
}

// When a gap stands at the line's first character, its text starts at the gap's right edge, not at
// the line's left. The starting line must not be null.
int16_t LineRangeTextLeft(const DocLine* line, int lastOrdinal) {
  int16_t v = line->right;
  for (const DocLine* l = line; l && l->ordinal <= lastOrdinal; l = Next(l)) {
    const bool leading = l->gapHead && l->gapHead->position == l->firstChar;
    v = std::min(v, leading ? l->gapHead->right : l->left);
  }
  return v;
}

int16_t LineRangeTextRight(const DocLine* line, int lastOrdinal) {
  int16_t v = line->left;
  for (const DocLine* l = line; l && l->ordinal <= lastOrdinal; l = Next(l)) {
    // A gap positioned after the last character is trailing blank, so the text ends where that gap
    // begins.
    const bool trailing = l->gapTail && l->gapTail->position > l->lastChar;
    v = std::max(v, trailing ? l->gapTail->left : l->right);
  }
  return v;
}

// The last line's own flag isn't examined, so a range of one line is a block.
bool LineRangeIsBlock(const DocLine* first, const DocLine* last) {
  for (const DocLine* l = first; l && l != last; l = Next(l))
    if (!(l->flags & kLfBlockContinues)) return false;
  return true;
}

bool PieceStartOk(const ColumnPiece& p) {
  const DocLine* F = p.first;
  const DocLine* N = Next(F);
  const DocLine* P = Prev(F);
  if (p.columnCount == 0 || !N) return false;
  if (!P) return true;
  const int f = LineFont(F);
  const int h = FontUsable(f) ? DocFontTable()[f].lineHeight : 0;
  // More room above than below, within half a line height, marks a start: with height 12, spacing
  // of 10 above and 14 below passes, as 10 >= 14 - 6. An unusable font allows no such margin.
  if (F->baseline - P->baseline >= N->baseline - F->baseline - h / 2) return true;
  for (int k = 1; k < p.columnCount; ++k)
    if (LineHasWordsIn(F, p, k) && LineHasWordsIn(P, p, k)) return true;
  // A line indented under column 0 text reads as its continuation, not as a start.
  if (LineHasWordsIn(P, p, 0) && F->left > P->left + W(4, F)) return false;
  return F->left <= N->left + W(4, F);
}

// Finds the line's blank at each gutter and requires one of its edges to be close to the gutter's
// own. For a gutter 100..300 the allowance is 20, or W(8) if larger, so a blank starting at 115
// fits wherever it ends.
bool ColumnLineFits(const DocLine* line, const ColumnPiece& p) {
  const int leadLeft = std::min(p.textLeft, line->left);
  for (int k = 1; k < p.columnCount; ++k) {
    const ColumnEntry& a = p.columns[k - 1];
    const ColumnEntry& b = p.columns[k];
    int gl = 0, gr = 0;
    // A line starting beyond column a has its left margin as the blank.
    if (line->left >= a.right) {
      gl = leadLeft;
      gr = line->left;
    } else {
      const WhiteMarkup* g = line->gapHead;
      while (g && g->right < a.right) g = g->next;
      if (g) {
        gl = g->left;
        gr = g->right;
      } else {
        // Text ending before the gutter leaves blank up to the piece's right edge; text running
        // past that edge can't belong to the piece.
        if (line->right > p.textRight) return false;
        gl = line->right;
        gr = p.textRight;
      }
    }
    const int t = std::max((b.left - a.right) * 10 / 100, W(8, line));
    if (std::abs(gl - a.right) > t && std::abs(gr - b.left) > t) return false;
  }
  return true;
}

// With a bonus of 60, a misfit of 10 and deviations 4 and 7, the mean rounds to 6 and the score is
// 200 + 60 - 10 - 6 = 244. A mean under 3 is ignored.
uint16_t ColumnPieceScore(const ColumnCandidate& cand, bool strict) {
  const ColumnPiece& p = cand.piece;
  if (p.columnCount < 2) return 0;
  const int misfit = Misfit(cand);
  if (misfit < 0) return 0;
  int sum = 0;
  for (int k = 0; k < p.columnCount; ++k) sum += p.columns[k].deviation;
  int deviation = (sum + p.columnCount / 2) / p.columnCount;
  if (deviation < 3) deviation = 0;
  const int score = kBaseScore + Bonus(cand, strict) - misfit - deviation;
  return static_cast<uint16_t>(std::max(score, 0));
}

// Derives the columns from the gutters for one run of lines. The order matters: bands are narrowed
// before overlaps are judged, validation needs the merged bands, and alignment needs the final
// column edges.
void ColumnModelBuild(Gutter* gutters, ColumnPiece* piece) {
  DocLine* F = piece->first;
  DocLine* E = piece->last;
  for (Gutter* g = gutters; g; g = g->next) {
    g->workFirst = g->first;
    g->workLast = g->last;
    // Marked as dropped first, so a gutter outside the piece's lines or text stays out of the
    // later steps.
    g->workRight = 0;
    const bool lines = g->first->ordinal <= E->ordinal && g->last->ordinal >= F->ordinal;
    if (!lines || !(g->left < piece->textRight && g->right > piece->textLeft)) continue;
    g->workLeft = g->left;
    g->workRight = g->right;
    g->runLength = 0;
    if (GutterClearRun(g, F, E) == 0) {
      g->workRight = 0;
      continue;
    }
    // Limits the work span to the piece, so that a gutter reaching beyond it is compared on the
    // lines it has here.
    if (g->workFirst->ordinal < F->ordinal) g->workFirst = F;
    if (g->workLast->ordinal > E->ordinal) g->workLast = E;
  }
  GutterMergeOverlaps(gutters);
  GutterValidateAll(gutters, F, E);
  ColumnModelFromGutters(gutters, piece);
  for (int k = 0; k < piece->columnCount; ++k) ColumnBestAlign(&piece->columns[k], F, E->ordinal);
}

// A range lacking either end adds nothing to the list.
void ColumnSplitRange(const GutterScanState& range, PieceList* list) {
  if (range.start && range.end) Split(range, list);
}

}  // namespace tvk
