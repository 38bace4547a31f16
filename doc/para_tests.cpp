// The paragraph tests. L is the candidate's current line, N the next
// visible line, N2 the one after it and P the visible line before L;
// baselines stand for their lines in differences such as N - L.
#include "doc/para_tests.h"

#include <cstdlib>

#include "doc/doc_helpers.h"
#include "doc/fuzzy_average.h"
#include "doc/para_classifiers.h"
#include "doc/unit_scales.h"
#include "lang/lang_services.h"
#include "records/char_classes.h"

namespace tvk {

namespace {

// Scores the evidence for ending a paragraph after a candidate's current line. The tests take
// their surroundings from Around, compare line geometry, fonts, characters and the candidate's
// descriptor slots, and return 0 for no evidence, a larger number for more, or kTestVeto to oppose
// a break. They read the model without changing it, so a result depends on how far the candidate
// has grown and, in a few tests, on zone values or earlier paragraphs. Callers reach them through
// the table at the end, by position.
constexpr int kEmDash = 151;
constexpr int kSoftHyphen = 173;

struct Lines {
  const ParaCand* c;
  const Ppd* p;
  const DocLine* L;
  const DocLine* N;
  const DocLine* N2;
  const DocLine* P;
  bool first;  // L is the node's first line
  int font;
};

// N, N2 and P skip hidden lines and are null at the zone's ends, so a test must check them before
// use. P may belong to the previous paragraph; first tells when it does not lie in this one.
Lines Around(const ParaCand* c) {
  Lines s{};
  s.c = c;
  s.p = c->ppd;
  s.L = c->current;
  s.N = ZoneNextVisibleLine(s.L);
  s.N2 = s.N ? ZoneNextVisibleLine(s.N) : nullptr;
  s.P = ZonePrevVisibleLine(s.L);
  s.first = s.L == c->node->first;
  s.font = LineFont(s.L);
  return s;
}

int Q(const Lines& s, int k) { return StyleScale(k, s.font); }
// An index outside the zone's characters gives 0, which equals none of the literal codes compared
// here, so callers may look at lastChar - 1 without a check.
int Code(const DocLine* l, int32_t i) {
  const DocZone* z = l->zone;
  return z->chars && i >= 0 && i < z->charCount ? z->chars[i].code : 0;
}
int LastCode(const DocLine* l) { return Code(l, l->lastChar); }
int FirstCode(const DocLine* l) { return Code(l, l->firstChar); }
bool HasChars(const DocLine* l) { return l->firstChar >= 0 && l->firstChar <= l->lastChar; }
bool Lower(int c) { return (c >= 'a' && c <= 'z') || CharClassTest(c, kClassLower); }
bool Upper(int c) { return (c >= 'A' && c <= 'Z') || CharClassTest(c, kClassUpper); }
bool ClosingQuote(int c) { return c == 146 || c == 148 || c == 187; }
bool OpeningQuote(int c) { return c == 145 || c == 147 || c == 171; }
bool HeaderOrFooter(const DocZone* z) { return z->layoutKind >= 5 && z->layoutKind <= 10; }
const DocFont* FontEntry(int f) { return FontUsable(f) ? &DocFontTable()[f] : nullptr; }

const InlineMarker* LastMarker(const DocLine* l) { return l->markerTail; }
int LowerPercent(const DocLine* l) {
  const int n = l->lastChar - l->firstChar + 1;
  if (n <= 0) return 0;
  return LineLowerCount(l) * 100 / n;
}
// The last word starts where the last gap ends; a line without gaps is a single word starting at
// its left edge.
int LastWordStart(const DocLine* l) { return l->gapTail ? l->gapTail->right : l->left; }

// Uses ZoneNextLine because the N of Around has already passed over skipped lines.
int TestNextHidden(const ParaCand* c) {
  const DocLine* next = ZoneNextLine(c->current);
  return next && (next->flags & kLfSkipped) ? 100 : 0;
}

int TestNextLabel(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N || !LineStartsWithLabel(s.N)) return 0;
  int n = 0;
  const DocChar* w = LineFirstWord(s.N, &n);
  // A bullet, or a label with nothing after it, is full evidence. Otherwise the width of the gap
  // behind the label decides, and counts half when the text after it does not start with a
  // capital.
  if (WordBulletKind(w, n) || !s.N->gapHead) return 100;
  const WhiteMarkup* g = s.N->gapHead;
  const int r = FaScalePercent(g->right - g->left, 0, 24, 100);
  return Upper(Code(s.N, g->position)) ? r : r / 2;
}

int TestContinuation(const ParaCand* c) {
  const DocLine* L = c->current;
  const InlineMarker* m = LastMarker(L);
  if (LastCode(L) == kEmDash || (m && m->letter == 'H')) return kTestVeto;
  const bool block = (L->flags & kLfBlockContinues) && !(L->flags & kLfKeepBreak);
  // A trailing comma opposes a break only inside a block not marked to keep its breaks, or in a
  // number-column zone.
  if ((block || (L->zone->faFlags & kZfaNumberColumn)) && LastCode(L) == ',') return kTestVeto;
  return 0;
}

int TestCaseChange(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N) return 0;
  if (s.N->attr || HeaderOrFooter(s.L->zone) || !HasChars(s.L) || !HasChars(s.N) || LastCode(s.L) == ':')
    return 100;
  const int a = LowerPercent(s.L), b = LowerPercent(s.N);
  // A line under 10 percent lower case next to one over 80 percent, in either order, is a change
  // of case; 8 against 85 counts, 12 against 85 does not.
  if ((a < 10 && b > 80) || (b < 10 && a > 80)) return 100;
  if (CharClassTest(FirstCode(s.L), kClassNumeric) && CharClassTest(FirstCode(s.N), kClassNumeric))
    return 100;
  return (s.L->zone->faFlags & kZfaNumberColumn) ? 100 : 0;
}

int TestFontChange(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N) return 0;
  const DocFont* a = FontEntry(s.L->dominantFont);
  const DocFont* b = FontEntry(s.N->dominantFont);
  if (!a || !b) return 0;
  // Family and style are compared only when both lines are set in one font throughout, as a
  // dominant font says little about a mixed line. A change between regular and italic is not
  // enough; one side must be bold.
  const bool single = s.L->singleFont && s.N->singleFont;
  if (single && a->family != b->family) return 100;
  const auto bold = [](const DocFont* f) { return f->style == 2 || f->style == 4; };
  if (single && a->style != b->style && (bold(a) || bold(b))) return 100;
  // The doubled size difference runs on a scale from 2 to 4, so a difference of 1 sits at its
  // lower end and 2 at its upper end.
  return FaScalePercent(2 * std::abs(a->pointSize - b->pointSize), 2, 4, 100);
}

int TestSentenceEnd(const ParaCand* c) {
  const Lines s = Around(c);
  const int last = LastCode(s.L);
  int r = 0;
  if (CharClassTest(last, kClassSentenceEnd) || last == ':' || last == ')' || last == ']' || last == '}' ||
      ClosingQuote(last))
    r = 50;
  // The parts add up: a closing quote followed by a line with an opening quote gives 50 + 100 =
  // 150, so this result can pass 100.
  if (s.N && OpeningQuote(FirstCode(s.N))) r += ClosingQuote(last) ? 100 : 50;
  return r;
}

int TestKeepFlags(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N) return 0;
  const uint32_t l = s.L->flags, n = s.N->flags;
  if ((l & kLfBlockContinues) && (l & kLfKeepBreak)) return 100;
  if ((l & kLfBlockContinues) && (n & kLfBlockContinues)) return 0;
  // Here L and N are not both in a block. If L ends a block, or neither line is in one, a short L
  // decides; what remains is N starting a block, where its own keep flag decides.
  if (!(n & kLfBlockContinues) || (l & kLfBlockContinues)) return LineIsShort(s.L) ? 100 : 0;
  return (n & kLfKeepBreak) ? 100 : 0;
}

// Declared early because TestHyphenated weighs these results before their definitions.
int TestSpaceBelow(const ParaCand* c);
int TestGapBelow(const ParaCand* c);
int TestNextIndent(const ParaCand* c);
int TestShortFirstLine(const ParaCand* c);
int TestFirstIndent(const ParaCand* c);
int TestNextOutdent(const ParaCand* c);
int TestNextRightOfCentre(const ParaCand* c);

bool Hyphenated(const DocLine* L) {
  if (LineEndsWithHyphen(L) && Lower(Code(L, L->lastChar - 1))) return true;
  const int last = LastCode(L);
  // A gap's position is the index of the character after it, so a last character at that very
  // index is a dash standing alone, not the end of a split word.
  const bool inLastWord = !L->gapTail || L->lastChar > L->gapTail->position;
  return (last == '-' || last == kEmDash || last == kSoftHyphen) && inLastWord &&
         Lower(Code(L, L->lastChar - 1));
}

// A split word opposes a break unless the layout speaks clearly for one: any listed test above 50,
// or a short first line at 51 or more, cancels the veto.
int TestHyphenated(const ParaCand* c) {
  if (!Hyphenated(c->current)) return 0;
  for (int (*t)(const ParaCand*) : {TestSpaceBelow, TestGapBelow, TestNextIndent, TestFirstIndent,
                                    TestNextOutdent, TestNextRightOfCentre})
    if (t(c) > 50) return 0;
  return TestShortFirstLine(c) < 51 ? kTestVeto : 0;
}

int TestRaggedFit(const ParaCand* c) {
  const Lines s = Around(c);
  const FzDesc* r = s.p->slot[kSlotRagged];
  if (!s.P || !s.N || !r || (s.L->flags & kLfObstacleRight)) return 0;
  // The companion is where the line would have ended with the next word on it. If that stays left
  // of the widest known right edge, the word had room and the line ended early by choice. With
  // edges from 500 to 560, a line ending at 430 and a companion of 480, 80 units were left unused.
  const int companion = LineEndWithNextWord(s.L);
  if (s.L->right >= r->mn || companion >= r->mx) return 0;
  return FaScalePercent(companion, r->mx, r->mx - StyleScale(28, r->font), 100);
}

int TestRaggedNext(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N || (s.L->flags & kLfObstacleRight)) return 0;
  const FzDesc* r = s.p->slot[kSlotRagged];
  // N starting at or beyond the nearest right edge stands beside the paragraph, not under it.
  // Otherwise N is too long for the paragraph when even its last word starts past the farthest
  // edge.
  const int near = r ? std::min<int>(r->u, r->mn) : s.L->right;
  if (s.N->left >= near) return 100;
  const int far = r ? std::max<int>(r->u, r->mx) : LineEndWithNextWord(s.L);
  const int d = LastWordStart(s.N) - far;
  return d > 0 ? FaScalePercent(d, 0, Q(s, 12), 100) : 0;
}

int TestShortJustified(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.p->slot[kSlotJustified] || !s.P || (s.L->flags & kLfObstacleRight)) return 0;
  // A line must fall more than 12 units short of the one above: ends at 600 and 592 give 8 and no
  // evidence.
  const int g = s.P->right - s.L->right;
  return g > 12 ? FaScalePercent(g, std::min(12, Q(s, 6)), Q(s, 6), 100) : 0;
}

int TestBeyondMargin(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N || (s.L->flags & kLfObstacleRight) || (s.P && (s.P->flags & kLfObstacleRight))) return 0;
  const FzDesc* j = s.p->slot[kSlotJustified];
  // The scale ends a style-dependent distance past the mean margin. The min below keeps its start
  // from passing its end when the widest edge seen lies beyond that point.
  const int m = (j ? FzMean(j) : s.L->right) + Q(s, 10);
  return FaScalePercent(s.N->right, std::min<int>(j ? j->mx : s.L->right, m), m, 100);
}

int TestSpacingChange(const ParaCand* c) {
  const Lines s = Around(c);
  if (s.first || !s.N || !s.P) return 0;
  // The two distances have opposite signs, so their sum is the change in spacing as a percentage
  // of line height. With heights of 40, 60 below and 45 above give -150 + 112 = -38, scored as 38
  // on a scale to 75.
  const int a = (s.L->baseline - s.N->baseline) * 100 / LineHeightOfLargest(s.N);
  const int b = (s.L->baseline - s.P->baseline) * 100 / LineHeightOfLargest(s.L);
  return FaScalePercent(std::abs(a + b), 0, 75, 100);
}

int TestSpaceBelow(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N) return 0;
  const FzDesc* sp = s.p->slot[kSlotSpacing];
  if (!sp && !s.P) return 0;
  // Without a learned spacing, the distance from the line above stands in for it. With a height of
  // 40, a spacing of 45 and 60 to the next line, the excess of 15 is placed between 8 and 20.
  const int spacing = sp ? FzMean(sp) : s.L->baseline - s.P->baseline;
  const int m = 2 * LineHeightOfLargest(s.L) / 4;
  if (m < 8) return 0;  // too small a font to tell
  return FaScalePercent(s.N->baseline - s.L->baseline - spacing, 8, m, 100);
}

int TestGapBelow(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N || !s.N2) return 0;
  const int g = s.N->baseline - s.L->baseline, g2 = s.N2->baseline - s.N->baseline;
  const int m = 3 * LineHeightOfLargest(s.N) / 4;
  // Lines closer than three quarters of a line height do not count as stacked, and an m below 8
  // would turn the scale round.
  if (m < 8 || g2 < m || g < m) return 0;
  return FaScalePercent(g - g2, 8, m, 100);
}

int BlockRun(const DocLine* from) {
  int n = 0;
  for (const DocLine* l = from; l && (l->flags & kLfBlockContinues); l = ZoneNextVisibleLine(l)) ++n;
  return n;
}

int TestNextIndent(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N) return 0;
  const int x = s.N->left;
  if (!s.first) {
    const FzDesc* o = s.p->slot[kSlotNextLeft];
    if (!o) return 0;
    // The tolerance is 12 units beyond the known left edges on either side; max and min keep the
    // scale's far end from falling inside it in small styles.
    if (x >= FzMean(o)) return FaScalePercent(x, o->mx + 12, std::max(o->mx + Q(s, 8), o->mx + 12), 100);
    return FaScalePercent(x, o->mn - 12, std::min(o->mn - Q(s, 8), o->mn - 12), 100);
  }
  const FzDesc* f = s.L->zone->firstLeftDesc;
  const FzDesc* s1 = s.p->slot[kSlotFirstLeft];
  if (!f || !s1) return 0;
  if (FzAccepts(x, f) || x <= FzMean(f) || FzCompare(f, s1) || FzMean(s1) <= FzMean(f)) return 0;
  // On a first line the evidence is weak: it shrinks as the block run after it nears 5 lines and,
  // even doubled when N matches this paragraph's own first indent, tops out at 50. That is not
  // above the limit in TestHyphenated, so it cannot cancel the veto there.
  const int r = FaScalePercent(BlockRun(s.N), 5, 0, 25);
  return FzAccepts(x, s1) ? 2 * r : r;
}

int TestLargeGap(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N) return 0;
  // The scale runs from three to six line heights: 120 to 240 for a height of 40.
  const int u = 12 * LineHeightOfLargest(s.L) / 4;
  return FaScalePercent(s.N->baseline - s.L->baseline, u, 2 * u, 100);
}

int TestLastLineShort(const ParaCand* c) {
  const Lines s = Around(c);
  // Applies only when no visible line follows, so the line above is the measure of a full line.
  if (s.N || !s.P) return 0;
  const int d = s.P->right - s.L->right;
  return d >= 1 ? FaScalePercent(d, Q(s, 4), Q(s, 48), 100) : 0;
}

int TestShortFirstLine(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.first) return 0;
  const DocZone* z = s.L->zone;
  const int centre = (s.L->left + s.L->right) / 2;
  // Measures how far the line's centre falls short of half the text width. With text from 0 to
  // 600, a line from 0 to 200 has its centre at 100 and is off by 200.
  const int off = (z->textRight - z->textLeft) / 2 - centre;
  return off <= Q(s, 40) ? 0 : FaScalePercent(off, Q(s, 40), Q(s, 160), 100);
}

int TestFirstGap(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.first || !s.N) return 0;
  const int e = ZoneFirstGapPercent(s.L);
  if (e == -2) return 0;
  // A break needs a gap a full line height beyond the earlier paragraph's spacing. With a spacing
  // of 120 percent and a height of 40, a gap of 90 gives 225 - 120 = 105 and counts; a gap of 80
  // gives 80 and does not.
  const int v = (s.N->baseline - s.L->baseline) * 100 / LineHeightOfLargest(s.L) - e;
  return v < 100 ? 0 : 100;
}

int TestStyleChange(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.first || !s.N) return 0;
  const DocFont* nf = FontEntry(s.N->dominantFont);
  // An unusable font counts as style 1, so a bold or italic first line then sees a change.
  // Underlining is looked at only when the line is neither bold nor italic.
  const int style = nf ? nf->style : 1;
  const uint32_t f = s.L->flags;
  const bool bold = f & kLfBold, italic = f & kLfItalic;
  if (bold && italic) return style != 4 ? 100 : 0;
  if (bold) return style != 2 ? 100 : 0;
  if (italic) return style != 3 ? 100 : 0;
  if ((f & kLfUnderlined) && !(s.N->flags & kLfUnderlined)) return 100;
  return 0;
}

int TestFirstIndent(const ParaCand* c) {
  const Lines s = Around(c);
  const FzDesc* s1 = s.p->slot[kSlotFirstLeft];
  const FzDesc* s2 = s.p->slot[kSlotNextLeft];
  if (!s.N || !s1 || !s2 || s1 == s2) return 0;
  // When the first-line and following-line ranges overlap, a left edge that fits both proves
  // nothing and gives 0.
  return FzAccepts(s.N->left, s1) && !FzAccepts(s.N->left, s2) ? 100 : 0;
}

int TestSingleWord(const ParaCand* c) {
  const DocLine* L = c->current;
  // The range is one unit wider on both sides than the line, and the scale runs downwards from two
  // words to one.
  return FaScalePercent(LineWordsInRange(L, L->left - 1, L->right + 1), 2, 1, 100);
}

int TestNever(const ParaCand*) { return 0; }

int TestNextOutdent(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N) return 0;
  const int w = s.L->right - s.L->left;
  // Evidence begins when N starts more than half of L's width to its left: for L from 300 to 500
  // and N at 140, the shift of 160 lies between 100 and 200.
  return FaScalePercent(s.L->left - s.N->left, w / 2, w, 100);
}

int TestNextRightOfCentre(const ParaCand* c) {
  const Lines s = Around(c);
  if (!s.N) return 0;
  // For L from 0 to 200 and N from 250 to 400, N starts 150 right of L's centre, which equals its
  // width and reaches the top of the scale.
  return FaScalePercent(s.N->left - (s.L->left + s.L->right) / 2, 0, s.N->right - s.N->left, 100);
}

// Position is meaning: test number n is row n - 1, and CloseItem asks for 6, 9, 11, 18 and 19 by
// number, so rows must not be moved or removed; TestNever keeps place 24 filled. The last two
// columns are 0, 1 for the tests built on the ragged slot and 1, 0 for those built on the
// justified slot.
constexpr ParaTestRow kTable[kParaTestCount] = {
    {TestNextHidden, 500, 1, 1},     {TestNextLabel, 500, 1, 1},         {TestContinuation, 500, 1, 1},
    {TestCaseChange, 500, 1, 1},     {TestFontChange, 400, 1, 1},        {TestSentenceEnd, 200, 1, 1},
    {TestKeepFlags, 500, 1, 1},      {TestHyphenated, 500, 1, 1},        {TestRaggedFit, 500, 0, 1},
    {TestRaggedNext, 500, 0, 1},     {TestShortJustified, 500, 1, 0},    {TestBeyondMargin, 500, 1, 0},
    {TestSpacingChange, 500, 1, 1},  {TestSpaceBelow, 500, 1, 1},        {TestGapBelow, 900, 1, 1},
    {TestNextIndent, 500, 1, 1},     {TestLargeGap, 500, 1, 1},          {TestLastLineShort, 500, 1, 1},
    {TestShortFirstLine, 200, 1, 1}, {TestFirstGap, 300, 1, 1},          {TestStyleChange, 250, 1, 1},
    {TestFirstIndent, 300, 1, 1},    {TestSingleWord, 400, 1, 1},        {TestNever, 500, 1, 1},
    {TestNextOutdent, 400, 1, 1},    {TestNextRightOfCentre, 400, 1, 1},
};

}  // namespace

const ParaTestRow* ParaTestTable() { return kTable; }

// Gives the spacing of the nearest earlier paragraph as a percentage of its line height, such as
// 120 for 48 over 40, or -2 when none qualifies. Paragraphs without a spacing, or with one below
// the line height, are passed over, and only a node's first candidate is read.
int ZoneFirstGapPercent(const DocLine* line) {
  int best = -2, bestOrdinal = -1;
  for (const ParaNode* n = line->zone->paragraphs; n && n->first->ordinal < line->ordinal; n = n->next) {
    const ParaCand* c = n->cands;
    if (!c || !c->ppd || !c->ppd->slot[kSlotSpacing]) continue;
    const int h = LineHeightOfLargest(c->current);
    const int spacing = FzMean(c->ppd->slot[kSlotSpacing]);
    if (spacing >= h && n->first->ordinal > bestOrdinal) {
      bestOrdinal = n->first->ordinal;
      best = spacing * 100 / h;
    }
  }
  return best;
}

}  // namespace tvk
