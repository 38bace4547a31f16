// Gap and line flags of a zone's lines.
#include "doc/gap_flags.h"

#include "doc/column_align.h"
#include "doc/doc_helpers.h"
#include "doc/gutters.h"
#include "doc/para_classifiers.h"
#include "lang/lang_services.h"
#include "records/char_classes.h"

namespace tvk {

namespace {

// Classifies the white space between words so that later steps can tell column gaps and
// indentations from ordinary word spacing. ZoneMarkGaps takes each visible line on its own:
// numbers first, then the first word, then gap shapes, and last the chain of flagged gaps.
// ZoneMarkIndentGutters then feeds those chains to GutterScan and flags the gaps that line up over
// several lines, so it must run second. The results stay in gapFlags, the line flags and
// markedGaps.
constexpr int kColumnGapQ = 24;  // quarter widths of a column gap
constexpr int kWideGapQ = 7;
constexpr int kNarrowGapQ = 4;  // narrower gaps carry no flags
constexpr int kIndentSpan = 3;  // lines an indentation gutter needs
constexpr int kLongSpan = 10;

// Gives 0 for an index outside the zone's text, so callers can test neighbouring characters
// without a bounds check.
int Code(const DocLine* l, int32_t i) {
  const DocZone* z = l->zone;
  return z->chars && i >= 0 && i < z->charCount ? z->chars[i].code : 0;
}

// True before the line's first character or where the character is not ','.
bool CharIsNotComma(const DocLine* l, int32_t i) { return i < l->firstChar || Code(l, i) != ','; }

// The unit is a quarter character width in the font of the word after the gap, so the thresholds
// hold for any type size.
int GapQ(const DocLine* l, const WhiteMarkup* g) {
  return QuarterWidths(g->right - g->left, ZoneFontAt(l->zone, g->position));
}

// The word after a gap (the first word without one): characters and edges.
struct Word {
  int32_t first, last;
  int16_t left, right;
  WhiteMarkup* before;
  WhiteMarkup* after;
};

// A word runs from its gap's position to just before the next gap's position. With firstChar 10
// and gaps at positions 15 and 21 the words are 10 to 14, 15 to 20, and 21 to lastChar.
Word WordAfter(const DocLine* l, WhiteMarkup* g) {
  WhiteMarkup* n = g ? g->next : l->gapHead;
  return Word{g ? g->position : l->firstChar,
              n ? n->position - 1 : l->lastChar,
              g ? g->right : l->left,
              n ? n->left : l->right,
              g,
              n};
}

bool Numeric(const DocLine* l, const Word& w) {
  return WordIsNumeric(l, w.first, w.last, w.left, w.right, w.before, w.after);
}

const DocChar* Chars(const DocLine* l, const Word& w, int* n) {
  const DocZone* z = l->zone;
  *n = w.last - w.first + 1;
  if (!z->chars || w.first < 0 || w.last >= z->charCount || *n < 1) {
    *n = 0;
    return nullptr;
  }
  return z->chars + w.first;
}

int Width(const WhiteMarkup* g) { return g->right - g->left; }
// Percentage of the gap that the leader fills: a gap from 100 to 300 with a leader from 150 to 250
// gives 50. Without a leader both leader edges hold the same unset value, which gives 0.
int LeaderCover(const WhiteMarkup* g) {
  return Width(g) > 0 ? (g->leaderRight - g->leaderLeft) * 100 / Width(g) : 0;
}
bool UnderscoreLeader(const WhiteMarkup* g) {
  return g->leader[0] == '_' && g->leader[1] == 0 && LeaderCover(g) >= 25;
}

// A gap between words set apart by underscore leaders: more than two of the
// line's gaps of positive width are this one or such leaders.
bool AmongLeaderColumns(const DocLine* l, const WhiteMarkup* g) {
  int counted = 0;
  for (const WhiteMarkup* o = l->gapHead; o; o = o->next) {
    if (GapQ(l, o) <= 0) continue;
    // One other gap of positive width without such a leader is enough to fail the whole line.
    if (o != g && !UnderscoreLeader(o)) return false;
    ++counted;
  }
  return counted > 2;
}

bool RuleCrosses(const DocLine* l, const WhiteMarkup* g) {
  const DocZone* z = l->zone;
  const int f = LineFont(l);
  // The height tested is half a line above the baseline, in page coordinates: textTop 100,
  // baseline 50 and line height 40 give 130. With an unusable font the baseline itself is tested.
  const int mid = z->textTop + l->baseline - (FontUsable(f) ? DocFontTable()[f].lineHeight : 0) / 2;
  for (const DocRule* r = DocCurrentPage().ruleHead; r; r = r->next) {
    if (r->horizontal) continue;
    // Rules are stored in page coordinates and gaps relative to the zone's text, hence the
    // subtraction.
    const int x = r->xCentre - z->textLeft;
    if (x >= g->left && x <= g->right && r->yCentre - r->length / 2 < mid && mid < r->yCentre + r->length / 2)
      return true;
  }
  return false;
}

void MarkNumbers(DocLine* l) {
  const Word first = WordAfter(l, nullptr);
  WhiteMarkup* g0 = l->gapHead;
  if (Numeric(l, first)) {
    l->flags |= kLfNumericStart;
    // The character just before a gap's position ends the word on its left, so a number that ends
    // in a comma does not flag the gap after it.
    if (g0 && CharIsNotComma(l, g0->position - 1)) g0->gapFlags |= kGfNumericBefore;
  }
  for (WhiteMarkup *g = g0, *prev = nullptr; g; prev = g, g = g->next) {
    WhiteMarkup* n = g->next;
    // Here the comma test looks at the word before the gap: after a comma, a number flags neither
    // of its gaps.
    if (Numeric(l, WordAfter(l, g)) && CharIsNotComma(l, g->position - 1)) {
      if (!n && CharIsNotComma(l, l->lastChar)) g->gapFlags |= kGfNumericAfter;
      if (n && CharIsNotComma(l, n->position - 1)) {
        g->gapFlags |= kGfNumericAfter;
        n->gapFlags |= kGfNumericBefore;
      }
    }
    // A single character of both classes in front of a number is taken as part of the numeric
    // content, so the gap on its other side, or the line start, is flagged as well. The test needs
    // the kGfNumericAfter that was set just above.
    const Word before = WordAfter(l, prev);
    const int c = Code(l, before.first);
    if (before.first == before.last && CharClassTest(c, kClassNumeric) &&
        CharClassTest(c, kClassStandalone) && (g->gapFlags & kGfNumericAfter)) {
      g->gapFlags |= kGfNumericBefore;
      if (prev) prev->gapFlags |= kGfNumericAfter;
      else l->flags |= kLfNumericStart;
    }
  }
}

void MarkFirstWord(DocLine* l) {
  WhiteMarkup* g0 = l->gapHead;
  int n = 0;
  const DocChar* w = Chars(l, WordAfter(l, nullptr), &n);
  const int font = ZoneFontAt(l->zone, l->firstChar);
  // An enumeration label marks the gap after it at any width; a word that merely reads as a Roman
  // numeral needs a gap of more than 7 quarter widths.
  if (g0 && w &&
      (WordLabelKind(w, n) == kLabelEnumeration ||
       (WordIsRoman(w, n) && QuarterWidths(Width(g0), font) > kWideGapQ)))
    g0->gapFlags |= kGfIndent;
  if (w && FaIsPlaceholderWord(w, n)) {
    l->flags |= kLfLabelStart;
    if (g0) g0->gapFlags |= kGfLabelBefore;
  }
  if ((l->flags & kLfNumericStart) && g0 && CharIsNotComma(l, g0->position - 1))
    g0->gapFlags |= kGfNumericBefore;
}

// Step 4; true when a gap became wide, a column gap or ruled.
bool MarkGapShapes(DocLine* l) {
  // One more than the number of gaps, so the column test below needs at least two gaps in the
  // line.
  int words = 1;
  for (const WhiteMarkup* g = l->gapHead; g; g = g->next) ++words;
  bool strong = false;
  for (WhiteMarkup* g = l->gapHead; g; g = g->next) {
    WhiteMarkup* n = g->next;
    const int q = GapQ(l, g);
    uint16_t add = 0;
    // A ruling line makes the gap wide however narrow it measures.
    if (RuleCrosses(l, g)) add |= kGfRuled | kGfWide;
    if (words >= 3 && q >= kColumnGapQ) add |= kGfColumn;
    else if ((g->leader[0] == 0 || (q > 3 && LeaderCover(g) < 25)) && AmongLeaderColumns(l, g))
      add |= kGfColumn;
    if (q > kWideGapQ) add |= kGfWide;
    int wn = 0;
    const DocChar* w = Chars(l, WordAfter(l, g), &wn);
    if (w && FaIsPlaceholderWord(w, wn)) {
      if (CharIsNotComma(l, g->position - 1)) add |= kGfLabelAfter;
      // Flags put on the next gap here are wiped again on its own turn if that gap is too narrow.
      if (n) n->gapFlags |= kGfLabelBefore;
    }
    if (w && WordBulletKind(w, wn)) add |= kGfWide;
    g->gapFlags |= add;
    if ((g->gapFlags & kGfNumericAfter) && n && CharIsNotComma(l, n->position - 1))
      n->gapFlags |= kGfNumericBefore;
    strong |= (add & (kGfWide | kGfColumn | kGfRuled)) != 0;
    // Must come last: it also removes flags from MarkNumbers, MarkFirstWord and the previous gap's
    // turn. The line's strong result was taken before it and is not undone.
    if (q < kNarrowGapQ) g->gapFlags = 0;
  }
  return strong;
}

// A strong line lists all its flagged gaps, any other line only the unbroken run at its start.
// With gaps flagged, flagged, plain, flagged, the list has three entries when strong and two
// otherwise.
void BuildMarkedList(DocLine* l, bool strong) {
  l->markedGaps = nullptr;
  WhiteMarkup** tail = &l->markedGaps;
  for (WhiteMarkup* g = l->gapHead; g; g = g->next) {
    g->markedNext = nullptr;
    if (g->gapFlags) {
      *tail = g;
      tail = &g->markedNext;
    } else if (!strong) {
      break;
    }
  }
}

int SpanLines(const Gutter& g) { return g.last->ordinal - g.first->ordinal + 1; }

template <typename F>
void ForGutterLines(const Gutter& g, F f) {
  for (DocLine* l = g.first; l && l->ordinal <= g.last->ordinal; l = ZoneNextVisibleLine(l)) f(l);
}

// Step 1 for one accepted gutter; true when it is kept.
bool MeasureIndentGutter(Gutter* g, int* outdented) {
  // LineGapInGutter compares against the work edges, so they have to be set before the first line
  // is measured.
  g->workLeft = g->left;
  g->workRight = g->right;
  g->workFirst = g->first;
  g->workLast = g->last;
  int inside = 0;
  ForGutterLines(*g, [&](DocLine* l) {
    int passed = 0;
    if (LineGapInGutter(g, l, &passed)) ++inside;
    else if (l->left >= g->right) ++*outdented;
  });
  if (inside < 2) return false;
  const int span = SpanLines(*g);
  // For a gutter of 12 lines a count of 6 gives 50 and passes, while 5 gives 41 and does not.
  if (span >= kLongSpan && *outdented * 100 / span >= 50) {
    ForGutterLines(*g, [&](DocLine* l) {
      int passed = 0;
      if (WhiteMarkup* gap = LineGapInGutter(g, l, &passed)) gap->gapFlags |= kGfIndent;
    });
  }
  return true;
}

}  // namespace

void ZoneMarkIndentGutters(DocZone* zone) {
  DocLine* first = ZoneFirstVisibleLine(zone);
  Gutter* kept = nullptr;
  int outdented = 0;
  for (DocLine* from = first; from;) {
    GutterScanState s{from, nullptr, nullptr, nullptr, kSpacingUnchecked, nullptr};
    // The zone's first line is the upper limit, so a gutter may grow back above the line where
    // this scan began.
    if (!GutterScan(first, &s, false)) break;
    for (Gutter* g = s.accepted; g && SpanLines(*g) >= kIndentSpan; g = g->next)
      if (MeasureIndentGutter(g, &outdented)) GutterAddCopy(*g, &kept);
    // The next scan starts below the found run, which guarantees progress; s.end must be read
    // before the next state replaces it.
    from = ZoneNextVisibleLine(s.end);
    GutterFreeAccepted(&s);
  }
  for (Gutter* g = kept; g; g = g->next) {
    ForGutterLines(*g, [&](DocLine* l) {
      int passed = 0;
      WhiteMarkup* gap = LineGapInGutter(g, l, &passed);
      // A line contributes only if the gutter runs through one of its gaps and its spacing is
      // even.
      if (!gap || !LineSpacingEven(l)) return;
      const uint16_t f = gap->gapFlags;
      // Without an indentation mark, a number or label is needed on both sides: 0x5 (numeric after
      // and before) passes, 0x3 (numeric and label, both after) does not.
      if ((f & kGfIndent) ||
          ((f & (kGfNumericAfter | kGfLabelAfter)) && (f & (kGfNumericBefore | kGfLabelBefore))))
        gap->gapFlags |= kGfLongGutter;
    });
  }
  GutterFreeList(&kept);
}

void ZoneLineFlagPass(DocZone* zone) {
  ZoneMarkGaps(zone);
  ZoneMarkIndentGutters(zone);
}

bool WordIsNumeric(const DocLine* line, int32_t first, int32_t last, int16_t left, int16_t right,
                   WhiteMarkup* before, WhiteMarkup* after) {
  if (last < first) return false;  // a word without characters is no number
  LineSpan span{nullptr, line, first, last, static_cast<uint16_t>(line->flags), left, right, before, after};
  int numeric = 0, has = 0;
  WordNumericInfo(span, &numeric, &has);
  return numeric != 0;
}

void ZoneMarkGaps(DocZone* zone) {
  for (DocLine* l = ZoneFirstVisibleLine(zone); l; l = ZoneNextVisibleLine(l)) {
    MarkNumbers(l);
    MarkFirstWord(l);
    // The argument is evaluated first, so the list is built from the final flags.
    BuildMarkedList(l, MarkGapShapes(l));
  }
}

}  // namespace tvk
