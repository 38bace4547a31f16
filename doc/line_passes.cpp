// Blocks, list blocks and number columns of a zone's lines.
#include "doc/line_passes.h"

#include <cstdlib>

#include "doc/doc_helpers.h"
#include "doc/para_classifiers.h"
#include "doc/unit_scales.h"
#include "lang/lang_services.h"
#include "records/char_classes.h"

namespace tvk {

namespace {

// Stands for the spacing when one of the two lines is absent, so it has to be tested for before
// any comparison, as NotTighter and ParaBreakPass do.
constexpr int kNoSpacing = -2;
constexpr int kUnreadable = 2;

int Spacing(const DocLine* a, const DocLine* b) { return a && b ? b->baseline - a->baseline : kNoSpacing; }

// A line without a usable font measures 0, which makes the spacing tolerance 0, so its spacings
// must then match exactly.
int SizeMeasure(const DocLine* l) {
  const int f = LineFont(l);
  return FontUsable(f) ? DocFontTable()[f].lineHeight : 0;
}

bool SameLeft(const DocLine* a, const DocLine* b, const DocLine* fontLine) {
  return LineDiffBeyondTol(a->left, b->left, 0, fontLine) == 0;
}
bool SameSpacing(int a, int b, const DocLine* l) { return LineDiffBeyondTol(a, b, 1, l) == 0; }
// The next spacing is missing or not smaller beyond the tolerance.
bool NotTighter(int next, int current, const DocLine* l) {
  return next == kNoSpacing || LineDiffBeyondTol(next, current, 1, l) >= 0;
}

// An index outside the zone's characters, or a zone without characters, gives 0, so callers pass
// line ends without checking them first.
int Code(const DocLine* l, int32_t i) {
  const DocZone* z = l->zone;
  return z->chars && i >= 0 && i < z->charCount ? z->chars[i].code : 0;
}
bool ClassB(int c) { return CharClassTest(c, kClassNumeric) != 0; }

// At most one character of the run is neither of class 0x80 nor unreadable.
bool MostlyClassB(const DocLine* l, int32_t from, int32_t to) {
  // A run of one character passes whatever it holds, and so does an empty run.
  int other = 0;
  for (int32_t i = from; i <= to; ++i) {
    const int c = Code(l, i);
    if (!ClassB(c) && c != kUnreadable) ++other;
  }
  return other <= 1;
}

bool EndsInUnderscoreLeader(const DocLine* l) {
  const WhiteMarkup* g = l->gapTail;
  // A gap after the last character decides alone: its leader must be exactly one underscore. Only
  // without such a gap is the last character itself looked at.
  if (g && g->position > l->lastChar) return g->leader[0] == '_' && g->leader[1] == 0;
  return Code(l, l->lastChar) == '_';
}

struct BlockCounts {
  int n, c1, c2, c3, c4, c5, c6, e, k, h;
};

// Each line adds at most 1 to a counter, so every counter can be read as a share of n. The last
// line is tallied before the loop stops, and n is at least 1 because first is never null.
BlockCounts Count(const DocLine* first, const DocLine* last) {
  BlockCounts b{};
  const bool markers = first->markerHead != nullptr;
  for (const DocLine* l = first; l; l = ZoneNextVisibleLine(l)) {
    ++b.n;
    const int head = Code(l, l->firstChar), tail = Code(l, l->lastChar);
    int wn = 0;
    const DocChar* w = LineFirstWord(l, &wn);
    b.c1 += EndsInUnderscoreLeader(l);
    b.c2 += w && (WordLabelKind(w, wn) || WordBulletKind(w, wn));
    b.c3 += ClassB(head) || head == '(';
    // The last word is taken from the last gap inside the line; a line without one is tested as a
    // whole.
    const int32_t lastWord =
        l->gapTail && l->gapTail->position <= l->lastChar ? l->gapTail->position : l->firstChar;
    b.c4 += MostlyClassB(l, lastWord, l->lastChar) || tail == ')';
    b.c5 += wn >= 1 && MostlyClassB(l, l->firstChar, l->firstChar + wn - 1);
    b.c6 += CharClassTest(head, kClassUpper) || ClassB(head) || head == '(';
    b.e += LineEndsWithHyphen(l) && CharClassTest(tail, kClassLower);
    b.k += tail == ',';
    b.h += markers && l->markerTail && l->markerTail->letter == 'H';
    if (l == last) break;
  }
  return b;
}

// The shares are whole percentages rounded down: 2 of 3 labelled lines give 66 and fail the limit
// of 75, while 3 of 4 give 75 and pass. The division needs n above 0, which Count ensures.
bool ListLike(const BlockCounts& b) {
  const int n = b.n;
  if (b.h == 0 && (b.c1 * 100 / n >= 75 || b.c2 * 100 / n >= 75 || b.c3 * 100 / n >= 90 ||
                   b.c4 * 100 / n >= 60 || b.c5 * 100 / n >= 40))
    return true;
  const bool clean = b.e == 0 && b.h == 0;
  // Short blocks need stricter proof. A block of fewer than three lines falls through to the last
  // return and fails there, and from five lines on hyphens, commas and H markers no longer matter.
  if (n == 3) return b.c6 == 3 && clean && b.k == 0;
  if (n == 4) return (b.c6 == 4 && clean) || (b.c6 == 3 && clean && b.k == 0);
  return n >= 5 && b.c6 * 100 / n >= 80;
}

// The next block from start: its first line (flag 8) and last line.
bool LineBlockNext(DocLine* start, DocLine** first, DocLine** last) {
  DocLine* l = start;
  while (l && !(l->flags & kLfBlockContinues)) l = ZoneNextVisibleLine(l);
  if (!l) return false;
  *first = l;
  // The last line of a block does not carry the flag, so the walk stops on the first line without
  // it and still counts that line in.
  while (l->flags & kLfBlockContinues) {
    DocLine* next = ZoneNextVisibleLine(l);
    if (!next) break;
    l = next;
  }
  *last = l;
  return true;
}

}  // namespace

// The sign of the result is kept so that NotTighter can tell a smaller spacing from a larger one.
// With a line height of 40 the mode 1 tolerance is 10: 50 against 42 gives 0, 38 against 50 gives
// -12.
int LineDiffBeyondTol(int a, int b, int mode, const DocLine* line) {
  const int d = a - b;
  const int tol = mode == 0 ? StyleScale(3, LineFont(line)) : SizeMeasure(line) / 4;
  return std::abs(d) <= tol ? 0 : d;
}

// One walk with P as the line before L0. P's flag is final only once L0 has been judged. With
// equal left edges, a line height of 40 and baselines 100, 150, 200, 250 and 330, the block starts
// at 100; the step of 80 then takes the flag from 250, which becomes the block's last line.
void ParaBreakPass(DocZone* zone) {
  DocLine* P = nullptr;
  bool blockStart = false;
  DocLine* last = nullptr;
  for (DocLine* L0 = ZoneFirstVisibleLine(zone); L0; P = L0, L0 = ZoneNextVisibleLine(L0)) {
    L0->flags &= ~kLfBlockContinues;
    last = L0;
    DocLine* L1 = ZoneNextVisibleLine(L0);
    DocLine* L2 = L1 ? ZoneNextVisibleLine(L1) : nullptr;
    DocLine* L3 = L2 ? ZoneNextVisibleLine(L2) : nullptr;
    if (P && (P->flags & kLfBlockContinues)) {
      // The second line joins untested, because the look-ahead at the first line has already
      // compared both with the third.
      if (blockStart) {
        L0->flags |= kLfBlockContinues;
        blockStart = false;
        continue;
      }
      const int before = Spacing(ZonePrevVisibleLine(P), P);
      const int here = Spacing(P, L0);
      if (SameLeft(L0, P, L0) && (before == kNoSpacing || SameSpacing(here, before, L0)) &&
          NotTighter(Spacing(L0, L1), here, L0)) {
        L0->flags |= kLfBlockContinues;
        continue;
      }
      // L0 does not fit, so P ends its block. Control then falls through, since L0 may itself
      // start the next block.
      P->flags &= ~kLfBlockContinues;
    }
    if (!L1 || !L2) continue;
    const int s01 = Spacing(L0, L1), s12 = Spacing(L1, L2);
    // A start needs three lines with one left edge and one spacing, and no closer neighbour above
    // or below that they would rather belong to.
    if (SameLeft(L0, L1, L0) && SameLeft(L1, L2, L0) && SameSpacing(s01, s12, L0) &&
        NotTighter(Spacing(L2, L3), s12, L0) && NotTighter(P ? Spacing(P, L0) : kNoSpacing, s01, L0)) {
      L0->flags |= kLfBlockContinues;
      blockStart = true;
    }
  }
  // The last visible line has no line to continue into.
  if (last) last->flags &= ~kLfBlockContinues;
}

// Works on the flags ParaBreakPass leaves, so that pass has to run first. In a recognised zone
// every block is marked without counting.
void ParaListBlockPass(DocZone* zone) {
  DocLine* first = nullptr;
  DocLine* last = nullptr;
  for (DocLine* start = ZoneFirstVisibleLine(zone); start && LineBlockNext(start, &first, &last);
       start = ZoneNextVisibleLine(last)) {
    const bool mark = (zone->flags & kZfRecognised) || ListLike(Count(first, last));
    for (DocLine* l = first; l; l = ZoneNextVisibleLine(l)) {
      if (mark) l->flags |= kLfKeepBreak;
      else l->flags &= ~kLfKeepBreak;
      if (l == last) break;
    }
  }
  // This comes last because the loop above clears kLfKeepBreak on blocks that are not lists, which
  // would undo the marks set here.
  ZoneNumberColumnCheck(zone);
}

void ZoneNumberColumnCheck(DocZone* zone) {
  if (!zone->lineHead) return;
  int lines = 0, ending = 0;
  for (DocLine* l = ZoneNextVisibleLine(zone->lineHead); l; l = ZoneNextVisibleLine(l)) {
    ++lines;
    ending += ClassB(Code(l, l->lastChar));
  }
  // The test for ten lines also keeps the division from a zero count. Of ten lines, 7 ending in a
  // number give 70 and are not enough; 8 are. The zone flag is only ever set here, so a zone that
  // already has it is marked whatever the counts say.
  if (lines >= 10 && ending * 100 / lines > 70) zone->faFlags |= kZfaNumberColumn;
  if (!(zone->faFlags & kZfaNumberColumn)) return;
  for (DocLine* l = ZoneNextVisibleLine(zone->lineHead); l; l = ZoneNextVisibleLine(l))
    if (ClassB(Code(l, l->lastChar))) l->flags |= kLfKeepBreak;
}

}  // namespace tvk
