// Which column pieces are real column layouts: the strength of their
// gutters, two-column pieces that are a label before running text, and
// weak single-line pieces; the lines of the accepted ones get line flag 4.
#include <algorithm>
#include <cstdint>

#include "doc/column_align.h"
#include "doc/column_models.h"
#include "doc/doc_helpers.h"
#include "doc/fuzzy_average.h"
#include "doc/gap_flags.h"
#include "doc/gutters.h"
#include "doc/para_classifiers.h"
#include "doc/piece_groups.h"
#include "doc/tab_relations.h"

namespace tvk {

namespace {

// At or above this value covered * 100 could pass the 32-bit signed range: 21474836 * 100 is
// 2147483600, just under 2^31.
constexpr int64_t kHalveAt = 0x147AE14;

int Q(int v, const DocLine* l) { return QuarterWidths(v, LineFont(l)); }

// The piece's lines, flag 4 or not.
template <typename F>
void ForPieceLines(const ColumnPiece& p, F f) {
  // Walks by ordinal, so it ends after p.last or at the end of the zone, whichever comes first;
  // first and last must lie in the same zone, in that order.
  for (DocLine* l = p.first; l && l->ordinal <= p.last->ordinal; l = ZoneNextLine(l)) f(l);
}

int LineCount(const ColumnPiece& p) {
  int n = 0;
  ForPieceLines(p, [&](DocLine*) { ++n; });
  return n;
}

void SetLineFlag(const ColumnPiece& p, bool on) {
  ForPieceLines(p, [&](DocLine* l) {
    if (on) l->flags |= kLfSkipped;
    else l->flags &= ~kLfSkipped;
  });
}

// A line outside every marked piece. LineNearBlock counts mostly such lines as block text, so its
// answers change whenever flag 4 is set or cleared.
bool Free(const DocLine* l) { return !(l->flags & kLfSkipped); }

LineSpan SpanIn(const DocLine* l, const ColumnPiece& p, int k) {
  LineSpan s;
  ColumnSpanOfLine(&p.columns[k], l, &s);
  return s;
}
bool Words(const LineSpan& s) { return s.last >= s.first; }

// Counts signs of white at column edges: a line that ends before the last column, a line that
// starts right of the first, and a marked gap that starts inside a column and runs past its right
// edge. One line can add several, so the result may exceed the line count.
int PieceCrossings(const ColumnPiece& p) {
  int n = 0;
  ForPieceLines(p, [&](DocLine* l) {
    n += l->right < p.columns[p.columnCount - 1].left;
    n += l->left > p.columns[0].right;
    for (const WhiteMarkup* g = l->markedGaps; g; g = g->markedNext)
      for (int k = 0; k < p.columnCount; ++k)
        if (g->left >= p.columns[k].left && g->left < p.columns[k].right) {
          n += g->right > p.columns[k].right;
          break;
        }
  });
  return n;
}

// Compares the first gap ending right of x with the mean of the later gaps inside the text; it
// needs at least four of those. With later gaps 10, 10, 12 and 8 the mean is 10 and the limit 12,
// so a first gap of 12 looks like ordinary word spacing and 13 does not.
bool LineGapsUniform(const DocLine* l, int x) {
  int w = -1, count = 0, sum = 0;
  for (const WhiteMarkup* g = l->gapHead; g; g = g->next) {
    if (g->right <= x) continue;
    if (w < 0) w = g->right - g->left;
    else if (g->position <= l->lastChar) {
      ++count;
      sum += g->right - g->left;
    }
  }
  return count > 3 && w > 0 && w <= (sum / count) * 6 / 5;
}

int WordsIn(const DocLine* l, const ColumnEntry& c) { return LineWordsInRange(l, c.left - 1, c.right + 1); }

// The first word of the line inside the column is a label or a bullet.
bool LabelInColumn(const DocLine* l, const ColumnEntry& c) {
  const DocChar* w = nullptr;
  const WhiteMarkup* after = nullptr;
  LineWordWithin(l, c.left, c.right, &w, &after);
  if (!w) return false;
  const int32_t first = static_cast<int32_t>(w - l->zone->chars);
  // A gap's position is the index of the character after it, so a word starting at 40 with a gap
  // at 43 has three characters; without a gap the word runs to the line's last character.
  const int n = (after ? after->position : l->lastChar + 1) - first;
  return n > 0 && (WordLabelKind(w, n) || WordBulletKind(w, n));
}

// Turns a label piece back into running text: the second column's left edge is recorded as a text
// start, and lines from the first one with words in the label column on are flagged. Each labelled
// line gets its labelGap moved to the first gap ending right of the label. A labelled line without
// a labelGap ends the walk, though it has been flagged itself.
void PieceDemote(PieceList* list, int index, FzDesc* desc) {
  ColumnPiece& p = *list->pieces[index];
  const int left = p.columns[1].left;
  if (desc) FzAdd(left, desc);
  else FzInternValue(left, kSlotNextLeft, LineFont(p.last));
  DocLine* l = p.first;
  while (l && l->ordinal <= p.last->ordinal && !Words(SpanIn(l, p, 0))) l = ZoneNextLine(l);
  for (; l && l->ordinal <= p.last->ordinal; l = ZoneNextLine(l)) {
    l->flags = (l->flags & ~kLfBlockContinues) | kLfDemotedPiece;
    const LineSpan s = SpanIn(l, p, 0);
    if (!Words(s)) continue;
    if (!l->labelGap) break;
    for (WhiteMarkup* g = l->gapHead; g; g = g->next)
      if (g->right > s.right) {
        l->labelGap = g;
        g->gapFlags |= kGfColumn;
        break;
      }
  }
  // Comes last because p and index both refer to the entry being removed.
  PieceRemoveAt(list, index, true);
}

// Starts from the gutter percentage and shifts it by the evidence; only a result above 50 keeps
// the piece. An unrelated label piece scoring 30 on ordinals 5 to 7, without deductions, gains 20
// for its length and 40 if neither end is near a block, giving 90. Near a block, with its second
// column starting beyond the first quarter of the text width, it falls to 10.
bool PieceIsColumnLayout(const ColumnPiece& p) {
  const int n = LineCount(p);
  int m = 0;
  int s = PieceGutterScore(p, &m);
  const bool related = RelationForPiece(const_cast<ColumnPiece*>(&p)) != nullptr;
  if (related) s += p.columnCount > 2 ? 20 : 10;
  if (PieceCrossings(p) < n / 2) s -= 5;
  // The best supported boundary must hold on every line of a short piece, or on at least five
  // lines of a longer one.
  if (m < std::min(n, 5)) s -= 5;
  if (PieceTwoColumnCheck(p) == 2) {
    s += 10 * (p.last->ordinal - p.first->ordinal);
    if (!LineNearBlock(p.first) && !LineNearBlock(p.last)) s += 40;
    else if (p.columns[1].left > p.textLeft + (p.textRight - p.textLeft) / 4 ||
             !(p.columns[1].flags & kGfColumn))
      s -= 40;
    else s += 40;
  }
  if (n == 1) {
    if (p.columnCount > 8 && !related) s = 0;
    if (p.columnCount == 2 && LineNearBlock(p.first) &&
        Q(p.columns[1].left - p.columns[0].right, p.first) < 24)
      s = 0;
  }
  return s > 50;
}

bool PieceSingleLineWeak(const ColumnPiece& p) {
  int m = 0;
  int s = PieceGutterScore(p, &m);
  if (s > 80) return false;
  if (RelationForPiece(const_cast<ColumnPiece*>(&p))) {
    s += p.columnCount > 3 ? 20 : 10;
    // For two columns this cancels the 10 just added, so a relation lends support only from three
    // columns up.
    if (p.columnCount == 2) s -= 10;
  }
  const DocLine* L = p.first;
  if (LineNearBlock(L)) s -= 40;
  if (LineCentredInZone(L)) {
    bool wide = false;
    for (const WhiteMarkup* g = L->gapHead; g; g = g->next) wide |= Q(g->right - g->left, L) > 23;
    if (!wide) s -= 40;
  }
  return s < 50;
}

// Every removal restarts the scan, because freeing the lines can change LineNearBlock for
// neighbours and resplitting can change relations, so verdicts already given to earlier pieces may
// no longer hold. Rebuilt pieces are exempt.
template <typename Condemn>
void DropWhile(PieceList* list, Condemn condemn) {
  for (int i = 0; i < list->count;) {
    const ColumnPiece& p = *list->pieces[i];
    if (!(p.flags & kPieceRebuilt) && condemn(p)) {
      SetLineFlag(p, false);
      PieceRemoveAt(list, i, true);
      i = 0;
    } else {
      ++i;
    }
  }
}

void PiecesDropWeak(PieceList* list) {
  DropWhile(list, [](const ColumnPiece& p) { return !PieceIsColumnLayout(p); });
}

void PiecesDropSingleLine(PieceList* list) {
  DropWhile(list, [](const ColumnPiece& p) { return p.first == p.last && PieceSingleLineWeak(p); });
}

// The white area of a line's indentation and gaps, in 1/16 units.
int64_t LineWhite(const DocLine* l, const ColumnPiece& p) {
  int64_t a = 0;
  // White weighs more the further left it starts. In text from 0 to 1600, a gap of 160 starting at
  // 400 counts 160 * 1200 / 16 = 12000, but only 4000 when it starts at 1200.
  if (l->left > p.textLeft) a += static_cast<int64_t>(p.textRight - p.textLeft) * (l->left - p.textLeft) / 16;
  for (const WhiteMarkup* g = l->gapHead; g; g = g->next)
    a += static_cast<int64_t>(g->right - g->left) * (p.textRight - g->left) / 16;
  return a;
}

}  // namespace

void PieceRemoveAt(PieceList* list, int i, bool resplit) {
  // The relation lets go of the piece first, while list->pieces[i] still names it.
  Relation* r = RelationRemovePiece(list->pieces[i]);
  PieceListRemove(list, i);
  if (r && resplit) RelationSplit(r, false);
}

int LineNearBlock(const DocLine* L) {
  const DocLine* P = ZonePrevLine(L);
  const DocLine* N = ZoneNextLine(L);
  auto regular = [](const DocLine* l) { return LineSpacingEven(l); };
  // kLfBlockContinues sits on the upper line of a joined pair, so it is read from P here and from
  // L itself when looking at the next line.
  if (P && Free(P) && (P->flags & kLfBlockContinues)) return 1;
  if (P && Free(P) && regular(P)) {
    const DocLine* PP = ZonePrevLine(P);
    if (PP && Free(PP) && regular(PP)) return 1;
    if (!N) return 0;
    if (Free(N) && regular(L) && regular(N)) return 1;
  }
  if (N && Free(N) && (L->flags & kLfBlockContinues)) return 1;
  if (N && regular(N)) {
    const DocLine* NN = ZoneNextLine(N);
    if (NN && Free(NN) && regular(NN)) return 1;
  }
  return 0;
}

int PieceGutterScore(const ColumnPiece& p, int* most) {
  *most = 0;
  int64_t total = 0;
  ForPieceLines(p, [&](DocLine* l) { total += LineWhite(l, p); });
  if (total < 1) return 0;
  int64_t covered = 0;
  bool passed = false;
  for (int k = 0; k + 1 < p.columnCount; ++k) {
    const int gl = p.columns[k].right, gr = p.columns[k + 1].left;
    if (gr <= gl) continue;
    int support = 0;
    ForPieceLines(p, [&](DocLine* l) {
      if (Q(gr - gl, l) <= 3) return;
      const WhiteMarkup* span = nullptr;
      for (const WhiteMarkup* g = l->markedGaps; g && !span; g = g->markedNext)
        if (g->left <= gl && g->right >= gr) span = g;
      if (span) {
        const int w = span->right - span->left;
        // White between numbers or labels on an evenly spaced line counts four times as much,
        // since such gaps are narrow for tables of figures.
        const bool numbers = (span->gapFlags & (kGfNumericBefore | kGfLabelBefore)) &&
                             (span->gapFlags & (kGfNumericAfter | kGfLabelAfter)) && LineSpacingEven(l);
        covered += static_cast<int64_t>(p.textRight - span->left) * w / (numbers ? 4 : 16);
        support += Q(w, l) > 11;
      } else if (l->left >= gr && p.textLeft < gl) {
        covered += static_cast<int64_t>(p.textRight - p.textLeft) * (l->left - p.textLeft) / 16;
        ++support;
      }
    });
    *most = std::max(*most, support);
    // One boundary accepted by GutterValidate is enough for the whole piece; once passed is set,
    // later boundaries add only white and support.
    if (!passed) {
      Gutter g{};
      g.first = g.workFirst = p.first;
      g.last = g.workLast = p.last;
      g.left = g.workLeft = static_cast<int16_t>(gl);
      g.right = g.workRight = static_cast<int16_t>(gr);
      g.flags = p.columns[k + 1].flags;
      int keep = 0;
      passed = GutterValidate(&g, p.first, p.last, &keep);
    }
  }
  // Halving both keeps their ratio nearly unchanged.
  while (covered >= kHalveAt) {
    covered /= 2;
    total /= 2;
  }
  if (total < 1) return 0;
  // The cap is needed because a gap spanning two gutters is added for each of them, and numeric
  // gaps are weighted fourfold, so covered can exceed total.
  int percent = static_cast<int>(std::min<int64_t>(covered * 100 / total, 100));
  return passed ? percent : percent / 2;
}

int PieceTwoColumnCheck(const ColumnPiece& p) {
  if (p.columnCount != 2) return 1;
  const DocZone* z = p.first->zone;
  int zl = 32767, zr = -32768;
  for (const DocLine* l = ZoneFirstLine(z); l; l = ZoneNextLine(l)) {
    zl = std::min<int>(zl, l->left);
    zr = std::max<int>(zr, l->right);
  }
  // The middle and the three-fifths point of the zone's real extent: lines from 0 to 1000 give 500
  // and 600.
  const int mid = (zl + zr) / 2, p60 = (2 * zl + 3 * zr) / 5;
  const ColumnEntry& c0 = p.columns[0];
  const ColumnEntry& c1 = p.columns[1];
  const DocLine* F = p.first;
  if (c1.mode != kColLeft && c1.mode != kColRight) return 1;
  // A right-aligned second column is measured again without its first line. The loop overwrites
  // l->span on those lines before the deviation is taken; if they scatter at least 3 more than the
  // column's own deviation, the piece is kept.
  if (c1.mode == kColRight && F != p.last) {
    DocLine* second = ZoneNextLine(F);
    ColumnEntry copy = c1;
    copy.left = SpanIn(second, p, 1).left;
    for (DocLine* l = second; l && l->ordinal <= p.last->ordinal; l = ZoneNextLine(l))
      ColumnSpanOfLine(&copy, l, &l->span);
    if (ColumnMeanDeviation(second, p.last->ordinal) >= c1.deviation + 3) return 1;
  }
  bool crowded = WordsIn(F, c0) > 3;
  const LineSpan f0 = SpanIn(F, p, 0);
  if (c0.right > mid) return 1;
  // A second column that ends early or is narrow needs a label at the start of the first line and
  // a gutter of at most 23 quarter widths to remain a candidate.
  if (c1.right < p60 || c1.right - c1.left < zr - mid) {
    if (!Words(f0)) return 1;
    const DocChar* w = F->zone->chars + f0.first;
    if (WordLabelKind(w, f0.last - f0.first + 1) == kLabelNone || Q(c1.left - c0.right, F) > 23) return 1;
  }
  int lines = 0, labels = 0;
  bool oneSided = false;
  ForPieceLines(p, [&](DocLine* l) {
    ++lines;
    const int in0 = WordsIn(l, c0);
    if (in0 > 0 && WordsIn(l, c1) == 0) oneSided = true;
    if (in0 > 3 || (in0 >= 1 && LineGapsUniform(l, c0.right))) crowded = true;
    if (in0 == 0 && LabelInColumn(l, c1)) ++labels;
  });
  if (oneSided) return 1;
  // Two labelled lines out of ten give 20 and allow demotion; one out of four gives 25 and does
  // not.
  if (labels * 100 / lines < 21 && !crowded) return 2;
  const int f = LineFont(F);
  // The fallback also keeps the division below from meeting a zero pitch. With 2540, a gutter of
  // 204 gives 8 and keeps the piece, while 203 gives 7 and drops it.
  const int pitch = FontUsable(f) && DocFontTable()[f].pitch > 0 ? DocFontTable()[f].pitch : 2540;
  if (c1.left >= mid && (c1.left - c0.right) * 100 / pitch > 7) return 1;
  return 0;
}

// All pieces are marked before any is judged, so that lines of one candidate do not pass as block
// text beside another.
void PiecesMarkLines(PieceList* list, DocZone* zone) {
  for (int i = 0; i < list->count; ++i) SetLineFlag(*list->pieces[i], true);
  PiecesDropWeak(list);
  for (int i = 0; i < list->count;) {
    const int r = PieceTwoColumnCheck(*list->pieces[i]);
    if (r == 0) PieceRemoveAt(list, i, false);
    else if (r == 2) PieceDemote(list, i, nullptr);
    else ++i;
  }
  // The removals in the loop above leave flag 4 on their lines, so it is cleared throughout the
  // zone and set again from the survivors. The weak pass then runs once more, as the freed lines
  // may now form blocks next to remaining pieces.
  for (DocLine* l = ZoneFirstLine(zone); l; l = ZoneNextLine(l)) l->flags &= ~kLfSkipped;
  for (int i = 0; i < list->count; ++i) SetLineFlag(*list->pieces[i], true);
  PiecesDropWeak(list);
  PiecesDropSingleLine(list);
}

}  // namespace tvk
