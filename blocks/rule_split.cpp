// The labelled run table of one component and the cut of its rules.
#include "blocks/rule_split.h"

#include <algorithm>
#include <utility>

#include "core/prep_hooks.h"
#include "raster/morph.h"
#include "raster/rast_ops.h"
#include "raster/rast_runs.h"
#include "raster/shape_draw.h"

namespace tvk {
namespace {

constexpr int32_t kSentinelStart = 32000, kSentinelEnd = 32001;
constexpr int32_t kMergeGap = 3;
constexpr size_t kMaxBands = 20;
constexpr int32_t kMinTextRows = 3, kMinPointRows = 2;
constexpr RastMargins kFrame{32, 32, 32, 32};
// A word's underline spans nearly all of it: its runs at least 3/4 of the
// word's width, the piece at least 7/8 of it and four times wider than
// tall (in inches).
constexpr int32_t kWordUnderlineAspect = 4;
// A single letter's bar or foot spans it too: the cut must leave letters,
// or a rule starting at most two rows below the base line. Either rule
// reaches at least two rows below the base, where feet joined on it ("ll")
// end within a row.
constexpr int32_t kWordLetters = 2;
constexpr int32_t kLetterRuleRows = 2;
constexpr int32_t kRuleRowsBelow = 2;
// A narrow letter's rule ("I") may be only twice as wide as tall.
constexpr int32_t kLetterUnderlineAspect = 2;

// Also true when both links are 0, that is, for a run with no neighbour on that side. Callers that
// need a neighbour must test the link as well.
bool SingleLink(int32_t first, int32_t last) { return first == last; }
bool Within(const LabelledRun& inner, const LabelledRun& outer) {
  return inner.start >= outer.start && inner.end <= outer.end;
}
int32_t RowInk(const LabelledRunRow& row) {
  int32_t ink = 0;
  // White gaps that were bridged when the table was built count as ink here.
  for (int32_t i = 1; i <= row.runCount; ++i) ink += row.runs[i].end - row.runs[i].start + 1;
  return ink;
}

using Bands = std::vector<std::pair<int32_t, int32_t>>;

// Stretches of rows holding a long run, as row indexes of the table.
Bands LongRunBands(const LabelledRunTable& t) {
  Bands bands;
  int32_t first = -1;
  // The extra step past the last row closes a band that reaches the bottom of the component.
  for (int32_t k = 0; k <= static_cast<int32_t>(t.rows.size()) && bands.size() < kMaxBands; ++k) {
    bool longRow = false;
    if (k < static_cast<int32_t>(t.rows.size()))
      for (int32_t i = 1; i <= t.rows[k].runCount; ++i)
        longRow = longRow || t.rows[k].runs[i].label == kRunLong;
    if (longRow && first < 0) first = k;
    if (!longRow && first >= 0) bands.emplace_back(first, k - 1), first = -1;
  }
  return bands;
}

// A one-row stroke under rows that stay inked (a character's bar, not a
// rule under text): the component is kept whole.
bool SingleRowRuleTest(const LabelledRunTable& t, const Bands& bands, int32_t unit) {
  // Only the first band matters: it must be a single row and lie more than unit rows below the
  // top. True makes RuleSplitTable give up the cut.
  if (bands.empty() || bands[0].first != bands[0].second || bands[0].first <= unit) return false;
  // With 80 inked pixels in the stroke and a unit of 20, q is 20 and s is 5: the five rows above
  // are searched, and one with fewer than 20 inked pixels proves there is a gap between text and
  // rule.
  const int32_t a = bands[0].first, top = RowInk(t.rows[a]), q = top >> 2, s = unit < 8 ? 2 : unit >> 2;
  int32_t m = INT32_MAX, km = a;
  for (int32_t k = a - 1; k >= a - s && k >= 0; --k) {
    const int32_t ink = RowInk(t.rows[k]);
    if (ink < q) return false;
    // On a tie the higher row wins, so the second search starts above the whole thinnest stretch.
    if (ink <= m) m = ink, km = k;
  }
  // The rows above never thin to half the stroke, so it belongs to a solid shape. Otherwise the
  // rows above the thinnest one decide: further thinning keeps the component whole, a clear
  // widening allows the cut.
  if (m > top >> 1) return true;
  for (int32_t k = km - 1; k >= km - s && k >= 0; --k) {
    const int32_t ink = RowInk(t.rows[k]);
    if (ink < m - 3) return true;
    if (ink - m > q) return false;
  }
  return true;
}

void MarkRuleNeighbours(LabelledRunTable* t) {
  for (size_t k = 0; k < t->rows.size(); ++k)
    for (int32_t i = 1; i <= t->rows[k].runCount; ++i) {
      const LabelledRun& l = t->rows[k].runs[i];
      if (l.label != kRunLong) continue;
      if (k > 0)
        for (int32_t j = l.firstAbove; j && j <= l.lastAbove; ++j) {
          LabelledRun& u = t->rows[k - 1].runs[j];
          if (u.label != kRunLong && Within(u, l)) u.label = kRunAboveLong;
        }
      if (k + 1 < t->rows.size())
        for (int32_t j = l.firstBelow; j && j <= l.lastBelow; ++j) {
          LabelledRun& d = t->rows[k + 1].runs[j];
          if (d.label != kRunLong && Within(d, l)) d.label = kRunBelowLong;
        }
    }
}

bool HasShortNeighbour(const LabelledRunTable& t, size_t k, const LabelledRun& r) {
  for (int32_t j = r.firstAbove; k > 0 && j && j <= r.lastAbove; ++j)
    if (t.rows[k - 1].runs[j].label == kRunShort) return true;
  for (int32_t j = r.firstBelow; k + 1 < t.rows.size() && j && j <= r.lastBelow; ++j)
    if (t.rows[k + 1].runs[j].label == kRunShort) return true;
  return false;
}

void MarkIsolatedShortRuns(LabelledRunTable* t) {
  for (size_t k = 0; k < t->rows.size(); ++k)
    for (int32_t i = 1; i <= t->rows[k].runCount; ++i) {
      LabelledRun& r = t->rows[k].runs[i];
      // Runs beside a rule must already have their own labels by now. Still labelled short, they
      // would count as neighbours and hide isolated runs.
      if (r.label != kRunShort) continue;
      if (HasShortNeighbour(*t, k, r)) break;
      r.label = kRunIsolated;
    }
}

// Follows the single-linked short runs below (k, i); their count with the
// start, and when mark is given each run passed takes that label.
int32_t ChainBelow(LabelledRunTable* t, size_t k, int32_t i, int32_t mark) {
  // The last run of a stroke has nothing below it and ends the walk uncounted, so a plain stroke
  // five rows high has length 4. The starting run is counted but never relabelled.
  int32_t length = 1;
  int32_t j = t->rows[k].runs[i].firstBelow;
  for (size_t row = k + 1; j && row < t->rows.size(); ++row) {
    LabelledRun& x = t->rows[row].runs[j];
    if (x.label != kRunShort) break;
    if (!SingleLink(x.firstAbove, x.lastAbove) || !SingleLink(x.firstBelow, x.lastBelow) || !x.firstBelow) {
      // Labelled already in the measuring pass. The marking pass then stops at the same run,
      // because it is no longer short.
      if (!mark) x.label = kRunShortChain;
      break;
    }
    ++length;
    if (mark) x.label = mark;
    j = x.firstBelow;
  }
  return length;
}

int32_t MarkVerticalChains(LabelledRunTable* t, int32_t limit) {
  int32_t longest = 0;
  for (size_t k = 0; k < t->rows.size(); ++k)
    for (int32_t i = 1; i <= t->rows[k].runCount; ++i) {
      LabelledRun& s = t->rows[k].runs[i];
      if (s.label != kRunShort) continue;
      // A run that forks or joins on either side cannot begin a chain.
      if (!SingleLink(s.firstAbove, s.lastAbove) || !SingleLink(s.firstBelow, s.lastBelow)) {
        s.label = kRunShortChain;
        continue;
      }
      // Walked twice, because the label depends on the full length. Marked runs are no longer
      // short, so the scan does not start again from the middle of a chain.
      const int32_t length = ChainBelow(t, k, i, 0);
      longest = std::max(longest, length);
      ChainBelow(t, k, i, length >= limit ? kRunLongChain : kRunShortChain);
    }
  return longest;
}

bool VerticalChainsNarrow(const LabelledRunTable& t, int32_t width) {
  int32_t narrow = 0, wide = 0;
  // Goes over the whole storage, unused slots included: those carry label 0 and match no chain.
  for (const LabelledRun& r : t.records)
    if (r.label == kRunLongChain) (r.end - r.start < width ? narrow : wide) += 1;
  return narrow > wide;
}

void ResetChainLabels(LabelledRunTable* t) {
  // Puts back the runs that served the chain test, so that they are collected as text again.
  // Isolated runs and those beside a rule keep their labels.
  for (LabelledRun& r : t->records)
    if (r.label == kRunShortChain || r.label == kRunLongChain) r.label = kRunShort;
}

// The runs of one label as a run list in page coordinates (arrays owned by
// the vectors).
struct LabelRuns {
  std::vector<Run> runs;
  std::vector<uint16_t> starts;
  RunList list{};
};
void CollectLabel(const LabelledRunTable& t, int32_t label, LabelRuns* out) {
  out->starts.assign(1, 0);
  for (const LabelledRunRow& row : t.rows) {
    for (int32_t i = 1; i <= row.runCount; ++i)
      if (row.runs[i].label == label)
        out->runs.push_back(
            {static_cast<uint16_t>(row.runs[i].start), static_cast<uint16_t>(row.runs[i].end)});
    // Written for every row, even one without a matching run, so that row numbers in the list stay
    // in step with the table.
    out->starts.push_back(static_cast<uint16_t>(out->runs.size()));
  }
  out->list = RunList{static_cast<int32_t>(out->runs.size()),
                      static_cast<int32_t>(t.rows.size()),
                      t.rows.empty() ? 0 : t.rows[0].row,
                      out->runs.data(),
                      out->starts.data(),
                      0};
}

// The black pixels of an image whose pixel (0, 0) is page pixel (left, top)
// labelled into pieces made by the source.
// Filter: a piece at least *argument rows tall, or a point of two rows
// (a full stop resting on the rule at a low resolution), is appended as
// kKindRuleSplitText; slivers of one row are dropped.
int KeepPointOrTallPiece(SpanObject* piece, SpanCollection* target, void* argument) {
  const int32_t h = piece->box.Height();
  const bool point = h >= kMinPointRows && piece->box.Width() <= h + 1;
  if (point && h < *static_cast<const int32_t*>(argument)) {
    int32_t rows = h;
    return KeepTallPiece(piece, target, &rows);
  }
  return KeepTallPiece(piece, target, argument);
}

void LabelImage(RastImage* image, int32_t left, int32_t top, SpanSource* source, SpanCollection* into,
                SpanFilter filter, int32_t minHeight) {
  RunList runs{};
  if (RastToRuns(image, &runs) != 0) return;
  runs.firstRow += top;
  for (int32_t i = 0; i < runs.runCount; ++i)
    runs.runs[i].start = static_cast<uint16_t>(runs.runs[i].start + left),
    runs.runs[i].end = static_cast<uint16_t>(runs.runs[i].end + left);
  if (runs.runCount > 0) SpanBuildFromRuns(source, &runs, into, 1, filter, &minHeight);
  RunListFree(&runs);
}

// Clears the closing's fill of every column gap that holds more than
// kGapWhiteRows pixels of neither the rule nor the text, some of them
// under the rule: a stroke crossing the rule goes on from its lower edge
// (one leaving it on a slant may leave white above it), while a tail
// curving under a bowl (a "y") leaves white between the rule and itself,
// and filling the rule there would close a loop the letter does not have.
constexpr int32_t kGapWhiteRows = 1;
void KeepCrossingGaps(RastImage* closed, RastImage* text, RastImage* rule) {
  for (RastImage* image : {closed, text, rule}) RastToCOrder(image);
  const int32_t w = closed->width, h = closed->height;
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h;) {
      if (!RastGetImagePixel(closed, x, y) || RastGetImagePixel(text, x, y)) {
        ++y;
        continue;
      }
      int32_t end = y, white = 0, under = 0;
      for (; end < h && RastGetImagePixel(closed, x, end) && !RastGetImagePixel(text, x, end); ++end) {
        const bool blank = !RastGetImagePixel(rule, x, end);
        white += blank;
        under = blank ? under + 1 : 0;
      }
      if (white > kGapWhiteRows && under > 0)
        for (int32_t k = y; k < end; ++k)
          RastSetPixel(closed, x + closed->marginLeft, k + closed->marginTop, 0);
      y = end;
    }
}

// The text closed down over n rows keeps the rule pixels it covers; the
// closing runs over reach (the text with its short pieces widened) when
// given.
int CloseOverRule(RastImage* text, RastImage* rule, int32_t n, RastImage** result,
                  RastImage* reach = nullptr) {
  *result = RastClone(text, false);
  if (!*result) return -1;
  RastImage* over = reach ? reach : text;
  const int r = MorphCloseLine(over, *result, n);
  if (r == 0) KeepCrossingGaps(*result, over, rule);
  RastOp(rule, *result, kRastOpAnd);
  RastOp(text, *result, kRastOpOr);
  return r;
}

struct Images {
  RastImage* text = nullptr;
  RastImage* rule = nullptr;
  RastImage* result = nullptr;
  RastImage* shortPieces = nullptr;
  RastImage* reach = nullptr;
  RastImage* slanted = nullptr;
  RastImage* hanging = nullptr;
  ~Images() {
    RastFree(&slanted);
    RastFree(&hanging);
    RastFree(&text);
    RastFree(&rule);
    RastFree(&result);
    RastFree(&shortPieces);
    RastFree(&reach);
  }
};

// What the closing runs over when the text has pieces shorter than three
// rows (a comma's tail below a rule, shorter than a descender): the text,
// those pieces widened by `by` columns either way and the text near them
// widened as much, so that a leaning mark's parts face each other across
// the rule. Strokes far from such pieces are not widened. Null when there
// is no such piece or an image cannot be made.
RastImage* WidenNearShortPieces(const SpanVector& text, RastImage* textImage, int32_t left, int32_t top,
                                int32_t by, Images* im) {
  im->shortPieces = RastClone(textImage, false);
  if (!im->shortPieces) return nullptr;
  bool any = false;
  for (const SpanRef& p : text.items)
    if (p->box.Height() < kMinTextRows) {
      RastDrawSpanRuns(p.get(), im->shortPieces, 0, left, top, 0, 0);
      any = true;
    }
  RastImage* reach = any ? RastClone(textImage, false) : nullptr;
  RastImage* near = reach ? RastClone(textImage, false) : nullptr;
  RastImage* widened = near ? RastClone(textImage, false) : nullptr;
  const bool made = widened && MorphDilateN(im->shortPieces, near, 4 * by + 1, false) == 0 &&
                    MorphDilateN(textImage, widened, 2 * by + 1, false) == 0 &&
                    MorphDilateN(im->shortPieces, reach, 2 * by + 1, false) == 0;
  if (made) {
    RastOp(near, widened, kRastOpAnd);
    RastOp(widened, reach, kRastOpOr);
    RastOp(textImage, reach, kRastOpOr);
  } else {
    RastFree(&reach);
  }
  RastFree(&near);
  RastFree(&widened);
  return reach;
}

// Whether the run of p's top row has a run of another piece's bottom row
// straight above it, at most reach rows higher: the vertical closing joins
// them without help.
bool MetFromAbove(const SpanObject* p, const Run& run, const SpanVector& text, int32_t reach) {
  for (const SpanRef& q : text.items) {
    if (q.get() == p || q->box.Bottom() >= p->box.Top() || q->box.Bottom() < p->box.Top() - reach) continue;
    const RunList* qr = q->GetRuns();
    if (!qr || qr->rowCount == 0) continue;
    const int32_t last = qr->rowCount - 1;
    for (int32_t k = qr->rowStarts[last]; k < qr->rowStarts[last + 1]; ++k)
      if (qr->runs[k].start <= run.end && run.start <= qr->runs[k].end) return true;
  }
  return false;
}

// Whether the run touches the rule from below: a pixel of the rule image
// lies straight above it (a tail that starts lower, curving back under its
// letter, does not).
bool UnderRule(const Run& run, int32_t row, RastImage* ruleImage, int32_t left, int32_t top) {
  const int32_t y = row - 1 - top;
  if (y < 0 || y >= ruleImage->height) return false;
  for (int32_t x = run.start - left; x <= run.end - left; ++x)
    if (x >= 0 && x < ruleImage->width && RastGetImagePixel(ruleImage, x, y)) return true;
  return false;
}

// The text with the top-row runs of the pieces that hang below a rule
// piece (their top under its bottom, their columns meeting its) widened by
// one column either way where they touch the rule and nothing meets them
// straight above it (a stroke leaving the rule on a slant); null when an
// image cannot be made.
RastImage* HangingPiecesWidened(const SpanVector& text, const SpanVector& rules, RastImage* textImage,
                                RastImage* ruleImage, int32_t left, int32_t top, int32_t reach, Images* im) {
  im->hanging = RastClone(textImage, false);
  RastImage* widened = im->hanging ? RastClone(textImage, false) : nullptr;
  if (!widened) return nullptr;
  RastImage* h = im->hanging;
  RastToCOrder(ruleImage);
  for (const SpanRef& p : text.items) {
    const bool hanging = std::any_of(rules.items.begin(), rules.items.end(), [&](const SpanRef& r) {
      return p->box.Top() > r->box.Bottom() && p->box.left <= r->box.right && r->box.left <= p->box.right;
    });
    const RunList* pr = hanging ? p->GetRuns() : nullptr;
    if (!pr || pr->rowCount == 0) continue;
    const int32_t y = p->box.Top() - top;
    uint8_t* row = h->bits + static_cast<size_t>(h->marginTop + y) * h->stride + h->marginLeft / 8;
    for (int32_t i = pr->rowStarts[0]; i < pr->rowStarts[1]; ++i)
      if (UnderRule(pr->runs[i], p->box.Top(), ruleImage, left, top) &&
          !MetFromAbove(p.get(), pr->runs[i], text, reach)) {
        const int32_t x0 = pr->runs[i].start - left, x1 = pr->runs[i].end - left;
        if (h->wordOrder) RowFillSpanSwapped(x0, x1, row);
        else RowFillSpan(x0, x1, row);
      }
  }
  if (MorphDilateN(im->hanging, widened, 3, false) != 0) {
    RastFree(&widened);
    return nullptr;
  }
  RastOp(textImage, widened, kRastOpOr);
  return widened;
}

}  // namespace

bool HasLongRunBand(SpanObject* c, int32_t longRun, int32_t thin) {
  // A component this low passes without its runs being read.
  if (c->box.Height() <= thin) return true;
  const RunList* runs = c->GetRuns();
  if (!runs) return false;
  const int32_t w = c->box.Width();
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  // A band ends at a row without a long run or after the last row.
  for (int32_t r = 0; r <= runs->rowCount; ++r) {
    bool longRow = false;
    if (r < runs->rowCount)
      for (int32_t k = runs->rowStarts[r]; k < runs->rowStarts[r + 1]; ++k)
        if (runs->runs[k].end - runs->runs[k].start > longRun) {
          longRow = true;
          // The extent is collected over all rows of the band, so a slanting or broken rule can
          // reach the needed width with several runs.
          lo = std::min<int32_t>(lo, runs->runs[k].start), hi = std::max<int32_t>(hi, runs->runs[k].end);
        }
    if (longRow || lo > hi) continue;
    // Three quarters of the box are required: for a width of 200 the band has to extend over 150
    // columns.
    if (hi - lo >= w - (w >> 2)) return true;
    lo = INT32_MAX, hi = INT32_MIN;
  }
  return false;
}

void LabelledRunTableBuild(SpanObject* c, int32_t longRun, LabelledRunTable* t) {
  t->rows.clear(), t->records.clear();
  const RunList* runs = c->GetRuns();
  if (!runs) return;
  // Each row needs two slots besides its runs: index 0, which means no link, and the sentinel
  // behind the last run. The size is fixed here because rows point into this storage, and growing
  // it later would leave those pointers dangling.
  t->records.resize(static_cast<size_t>(runs->runCount) + 2 * runs->rowCount, LabelledRun{});
  t->rows.resize(runs->rowCount);
  size_t at = 0;
  for (int32_t r = 0; r < runs->rowCount; ++r) {
    LabelledRunRow& row = t->rows[r];
    row.row = runs->firstRow + r, row.runs = &t->records[at], row.runCount = 0;
    for (int32_t k = runs->rowStarts[r]; k < runs->rowStarts[r + 1]; ++k) {
      const Run& x = runs->runs[k];
      LabelledRun* prev = row.runCount ? &row.runs[row.runCount] : nullptr;
      if (prev && x.start - prev->end < kMergeGap) prev->end = x.end;
      else row.runs[++row.runCount] = LabelledRun{x.start, x.end, 0, 0, 0, 0, 0};
      LabelledRun& cur = row.runs[row.runCount];
      // Judged anew after each joined run, so several short runs with tiny gaps can add up to a
      // long one.
      cur.label = cur.end - cur.start > longRun ? kRunLong : kRunShort;
    }
    row.runs[row.runCount + 1] = LabelledRun{kSentinelStart, kSentinelEnd, 0, 0, 0, 0, 0};
    at += row.runCount + 2;
  }
}

// Expects a freshly built table, since the first links are set only while they are 0.
void LabelledRunTableLink(LabelledRunTable* t) {
  for (size_t k = 1; k < t->rows.size(); ++k) {
    LabelledRunRow& up = t->rows[k - 1];
    LabelledRunRow& low = t->rows[k];
    int32_t j = 1;
    for (int32_t i = 1; i <= up.runCount; ++i) {
      LabelledRun& u = up.runs[i];
      while (j <= low.runCount && low.runs[j].end < u.start - 1) ++j;
      int32_t last = 0;
      for (int32_t m = j; m <= low.runCount && low.runs[m].start <= u.end + 1; ++m) {
        if (!u.firstBelow) u.firstBelow = m;
        u.lastBelow = m, last = m;
        low.runs[m].lastAbove = i;
        if (!low.runs[m].firstAbove) low.runs[m].firstAbove = i;
      }
      // The last linked run is kept for the next upper run, as it may touch that one too: a lower
      // 15..27 links to both 10..20 and 25..30.
      if (last) j = last;
    }
  }
}

bool RuleSplitTable(SpanObject* c, int32_t longRun, int32_t unit, LabelledRunTable* t) {
  LabelledRunTableBuild(c, longRun, t);
  if (t->rows.empty()) return false;
  LabelledRunTableLink(t);
  // This test needs only the long labels and the runs' extents, so it comes before the marking
  // steps.
  if (SingleRowRuleTest(*t, LongRunBands(*t), unit)) return false;
  MarkRuleNeighbours(t);
  MarkIsolatedShortRuns(t);
  // Low or very wide components skip the chain test: up to three units high, or more than eight
  // times as wide as high.
  if (c->box.Height() <= 3 * unit || c->box.Width() > 8 * c->box.Height()) return true;
  // With a unit of 20, a chain of ten rows is enough to refuse the cut, unless most runs in such
  // chains are narrower than the unit.
  if (MarkVerticalChains(t, unit >> 1) >= (unit >> 1) && !VerticalChainsNarrow(*t, unit)) return false;
  ResetChainLabels(t);
  return true;
}

namespace {

// A run on the rule under row `above`: the bottom row of letters resting
// on the rule becomes text. The strokes it ends (runs above it that go on
// upward) span lo .. hi: a foot (a serif), a bowl's or a tail's last row
// and feet joined across a narrow gap stay whole; a far wider run is the
// rule's edge under the strokes, which takes their span.
void ResolveRunOnRule(LabelledRun& r, LabelledRunRow& above, int32_t unit) {
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t j = r.firstAbove; j <= r.lastAbove; ++j) {
    const LabelledRun& a = above.runs[j];
    if (a.firstAbove) lo = std::min(lo, a.start), hi = std::max(hi, a.end);
  }
  if (lo > hi) {
    // A point resting on the rule: one narrow short run standing on this
    // one, nothing above it (one without a short neighbour was taken for
    // a speck).
    LabelledRun& a = above.runs[r.firstAbove];
    const bool point = r.firstAbove == r.lastAbove && (a.label == kRunShort || a.label == kRunIsolated) &&
                       r.end - r.start < unit && a.end - a.start < unit;
    if (!point) return;
    a.label = kRunShort;
    lo = a.start, hi = a.end;
  }
  if (r.end - r.start > hi - lo + 2 * unit) r.start = std::max(r.start, lo), r.end = std::min(r.end, hi);
  r.label = kRunShort;
}

// A run under the rule over row `below` (null for the last row).
void ResolveRunUnderRule(LabelledRun& r, LabelledRunRow* below, int32_t unit) {
  if (!r.firstBelow) {
    // The tip of a narrow stroke just out under the rule (a comma's tail):
    // text, for the closing to join to its head.
    if (2 * (r.end - r.start) < unit) r.label = kRunShort;
    return;
  }
  // The stroke it continues below is text again, its last row too (a short
  // tail's last run had no short neighbour, and was taken for a speck).
  if (!below || r.firstBelow != r.lastBelow) return;
  LabelledRun& b = below->runs[r.firstBelow];
  if (!Within(b, r)) return;
  r.start = b.start, r.end = b.end, r.label = kRunShort;
  if (b.label == kRunIsolated) b.label = kRunShort;
}

}  // namespace

void ResolveTouchingRuns(LabelledRunTable* t, int32_t unit) {
  for (size_t k = 0; k < t->rows.size(); ++k)
    for (int32_t i = 1; i <= t->rows[k].runCount; ++i) {
      LabelledRun& r = t->rows[k].runs[i];
      if (r.label == kRunAboveLong && k > 0 && r.firstAbove) ResolveRunOnRule(r, t->rows[k - 1], unit);
      else if (r.label == kRunBelowLong)
        ResolveRunUnderRule(r, k + 1 < t->rows.size() ? &t->rows[k + 1] : nullptr, unit);
    }
}

int SpanBuildFromLabel(const LabelledRunTable& t, SpanSource* source, SpanCollection* collection,
                       int32_t label, SpanFilter filter, void* filterArgument) {
  LabelRuns runs;
  CollectLabel(t, label, &runs);
  // Having nothing to build is not an error, so 0 is returned and the collection stays as it was.
  if (runs.runs.empty() || !source) return 0;
  return SpanBuildFromRuns(source, &runs.list, collection, source->connectivity, filter, filterArgument);
}

int KeepTallPiece(SpanObject* piece, SpanCollection*, void* argument) {
  // Returning 0 discards the piece. The argument must point to an int32_t, the least height
  // accepted.
  if (piece->box.Height() < *static_cast<const int32_t*>(argument)) return 0;
  piece->SetKind(kKindRuleSplitText);
  return kSpanFilterAppend;
}

void RestoreCrossingStrokes(SpanSource* source, SpanObject* c, SpanVector* text, SpanVector* rules) {
  SpanRect u = c->box;
  for (const SpanVector* v : {text, rules})
    for (const SpanRef& p : v->items) {
      u.top = std::min(u.top, p->box.top), u.bottom = std::max(u.bottom, p->box.bottom);
      u.left = std::min(u.left, p->box.left), u.right = std::max(u.right, p->box.right);
    }
  int32_t n = 0;
  for (const SpanRef& p : rules->items) n = std::max(n, p->box.Height());
  n += 3;
  Images im;
  im.text = RastCreate(u.Width(), u.Height(), kFrame);
  im.rule = im.text ? RastClone(im.text, false) : nullptr;
  if (!im.rule) return;
  RastDrawSpanRuns(c, im.rule, 0, u.left, u.Top(), 0, 0);
  for (const SpanRef& p : text->items) RastDrawSpanRuns(p.get(), im.text, 0, u.left, u.Top(), 0, 0);
  // The table joins runs across narrow gaps: the text keeps only the
  // component's own pixels, so letters the gaps joined come apart again.
  RastOp(im.rule, im.text, kRastOpAnd);
  RastOp(im.text, im.rule, kRastOpAndNot);
  im.reach = WidenNearShortPieces(*text, im.text, u.left, u.Top(), n - 3, &im);
  // A slanted stroke crossing the rule (a descender's loop) leaves it a
  // column beside where it entered: the closing also runs over the pieces
  // hanging below a rule widened by a column either way, so that the two
  // ends face each other. The text above is not widened: it would join a
  // loop to the feet of the letter beside it.
  im.slanted = HangingPiecesWidened(*text, *rules, im.text, im.rule, u.left, u.Top(), n, &im);
  if (!im.slanted) return;
  if (im.reach) RastOp(im.reach, im.slanted, kRastOpOr);
  text->items.clear();
  if (CloseOverRule(im.text, im.rule, n, &im.result, im.slanted) != 0) return;
  LabelImage(im.result, u.left, u.Top(), source, text, KeepPointOrTallPiece, kMinTextRows);
}

namespace {

// Whether p is an end mark of rule r: a solid upright stroke, no wider than
// the rule is thick and at least three times taller than wide and than the
// rule is thick (not a full stop), flush with one of the rule's ends and
// standing on it, lower than the letters (at most 3/4 of the tallest) and
// more than the rule's thickness away from the nearest letter along it.
bool RuleEndMark(const SpanObject& p, const SpanObject& r, int32_t thickness, int32_t tallest,
                 int32_t gapLeft, int32_t gapRight) {
  const SpanRect& b = p.box;
  const bool atLeft = b.left <= r.box.left + 1, atRight = b.right >= r.box.right - 1;
  if (!(atLeft || atRight) || b.Width() > thickness + 1 || b.Bottom() < r.box.Top() - 1) return false;
  if (4 * b.Height() > 3 * tallest || b.Height() < 3 * std::max(thickness, b.Width())) return false;
  if (int64_t{p.pixelCount} * 20 < int64_t{19} * b.Width() * b.Height()) return false;
  return (atLeft ? gapRight : gapLeft) > thickness;
}

}  // namespace

void RuleEndMarksDrop(SpanVector* text, const SpanVector& rules) {
  auto& items = text->items;
  if (items.size() < 2) return;
  int32_t tallest = 0;
  for (const SpanRef& p : items) tallest = std::max(tallest, p->box.Height());
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return items[a]->box.left < items[b]->box.left; });
  std::vector<bool> drop(items.size(), false);
  for (size_t k = 0; k < order.size(); ++k) {
    const SpanObject& p = *items[order[k]].get();
    // The white columns to the nearest pieces either side.
    const int32_t gapLeft = k > 0 ? p.box.left - items[order[k - 1]]->box.right - 1 : INT32_MAX;
    const int32_t gapRight =
        k + 1 < order.size() ? items[order[k + 1]]->box.left - p.box.right - 1 : INT32_MAX;
    for (const SpanRef& r : rules.items) {
      if (r->box.Width() <= 0) continue;
      const auto thickness = static_cast<int32_t>((r->pixelCount + r->box.Width() / 2) / r->box.Width());
      if (RuleEndMark(p, *r.get(), std::max(thickness, 1), tallest, gapLeft, gapRight)) drop[order[k]] = true;
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (!drop[i]) items[kept++] = items[i];
  items.resize(kept);
}

void AddRuleSegment(const SpanObject& rule, int region) {
  const SpanRect& b = rule.box;
  if (b.IsEmpty() || b.Width() <= 0) return;
  const int32_t y = (b.Top() + b.Bottom() + 1) / 2;
  const int32_t thickness = static_cast<int32_t>((rule.pixelCount + b.Width() / 2) / b.Width());
  PrepRuleSegmentAdd(b.left, y, b.right, y, thickness, 0, region);
}

bool SplitUnderlined(SpanObject* c, int32_t fromRow, int32_t toRow, int32_t minWidth, int32_t minRun,
                     int32_t aspect, int32_t minPieceHeight, int32_t xDpi, int32_t yDpi, SpanList* text,
                     SpanList* underlines) {
  SpanVector pieces;
  c->Rescan(&pieces, fromRow, toRow, minRun);
  SpanVector lines;
  double thickness = 0;
  for (const SpanRef& p : pieces.items)
    if (p->box.Width() >= minWidth &&
        int64_t{p->box.Width()} * yDpi >= int64_t{aspect} * p->box.Height() * xDpi) {
      lines.Append(p);
      thickness += static_cast<double>(p->pixelCount) / p->box.Width();
    }
  if (lines.items.empty()) return false;
  const int32_t t = static_cast<int32_t>(thickness / static_cast<double>(lines.items.size()) + 2.0);
  minPieceHeight = std::min(minPieceHeight, t - 1);
  Images im;
  im.text = RastCreate(c->box.Width(), c->box.Height(), kFrame);
  im.rule = im.text ? RastClone(im.text, false) : nullptr;
  if (!im.rule) return false;
  RastDrawSpanRuns(c, im.text, 0, c->box.left, c->box.Top(), 0, 0);
  for (const SpanRef& p : lines.items) RastDrawSpanRuns(p.get(), im.rule, 0, c->box.left, c->box.Top(), 0, 0);
  RastOp(im.rule, im.text, kRastOpAndNot);
  if (CloseOverRule(im.text, im.rule, std::max(1, t), &im.result) != 0) return false;
  for (const SpanRef& p : lines.items) underlines->Append(p);
  LabelImage(im.result, c->box.left, c->box.Top(), c->source, text, KeepPointOrTallPiece,
             std::max(1, minPieceHeight));
  return true;
}

namespace {

// The lowest band of rows of c holding a run at least minRun long, as its
// first and last row (INT32_MIN for none).
std::pair<int32_t, int32_t> FullRowBand(SpanObject* c, int32_t minRun) {
  const RunList* runs = c->GetRuns();
  std::pair<int32_t, int32_t> band{INT32_MIN, INT32_MIN};
  if (!runs) return band;
  for (int32_t r = runs->rowCount - 1; r >= 0; --r) {
    bool full = false;
    for (int32_t k = runs->rowStarts[r]; k < runs->rowStarts[r + 1] && !full; ++k)
      full = runs->runs[k].end - runs->runs[k].start + 1 >= minRun;
    if (full) band.first = runs->firstRow + r, band.second = std::max(band.second, band.first);
    else if (band.second != INT32_MIN) break;
  }
  return band;
}

// The underline of c cut from fromRow on: false unless it is a band of full
// rows across the word, reaching kRuleRowsBelow rows below baseRow, where
// the bottom of a bowl ("U") narrows row by row.
bool CutWordRule(SpanObject* c, int32_t fromRow, int32_t baseRow, int32_t toRow, int32_t aspect,
                 int32_t minPieceHeight, int32_t xDpi, int32_t yDpi, SpanList* pieces, SpanList* lines) {
  const int32_t w = c->box.Width();
  if (!SplitUnderlined(c, fromRow, toRow, w - w / 8, w - w / 4, aspect, minPieceHeight, xDpi, yDpi, pieces,
                       lines))
    return false;
  const int64_t full = w - w / 16;
  for (const SpanRef& p : lines->items)
    if (p->box.Bottom() - baseRow < kRuleRowsBelow || p->pixelCount < full * p->box.Height()) return false;
  return true;
}

// Pieces at least half as tall as the tallest (a letter's bar leaves a
// spur that is not one).
int32_t LetterCount(const SpanList& pieces) {
  int32_t tallest = 0, letters = 0;
  for (const SpanRef& p : pieces.items) tallest = std::max(tallest, p->box.Height());
  for (const SpanRef& p : pieces.items) letters += 2 * p->box.Height() >= tallest;
  return letters;
}

}  // namespace

bool SplitUnderlinedWord(SpanObject* c, int32_t fromRow, int32_t baseRow, int32_t toRow,
                         int32_t minPieceHeight, int32_t xDpi, int32_t yDpi, SpanList* text,
                         SpanList* underlines) {
  const int32_t w = c->box.Width();
  if (FullRowBand(c, w - w / 8).second <= baseRow) return false;
  SpanList pieces, lines;
  bool cut = CutWordRule(c, fromRow, baseRow, toRow, kWordUnderlineAspect, minPieceHeight, xDpi, yDpi,
                         &pieces, &lines) &&
             LetterCount(pieces) >= kWordLetters;
  if (!cut) {
    // One letter (or a letter's bar with the rule): only the rows from the
    // base row down are cut (the base row is the rule's first where the
    // round letters' overshoot set it). The rule starts at most
    // kLetterRuleRows below the base and reaches kRuleRowsBelow below it,
    // so that a foot on the base ("l", "i") and the bottom of a descender
    // ("g") stay with their letter.
    pieces.items.clear(), lines.items.clear();
    cut = CutWordRule(c, baseRow, baseRow, toRow, kLetterUnderlineAspect, minPieceHeight, xDpi, yDpi, &pieces,
                      &lines) &&
          !pieces.items.empty();
    for (const SpanRef& p : lines.items) cut = cut && p->box.Top() <= baseRow + kLetterRuleRows;
  }
  if (!cut) return false;
  text->items.splice(text->items.end(), pieces.items);
  underlines->items.splice(underlines->items.end(), lines.items);
  return true;
}

bool SplitUnderlinedLineWord(SpanObject* c, int32_t minPieceHeight, int32_t xDpi, int32_t yDpi,
                             SpanList* text, SpanList* underlines) {
  const int32_t w = c->box.Width();
  const std::pair<int32_t, int32_t> band = FullRowBand(c, w - w / 16);
  if (band.first == INT32_MIN) return false;
  // The letters above the band stand at least twice as tall as it is.
  const int32_t base = band.first - 1, height = base - c->box.Top() + 1;
  if (height < 2 * (band.second - band.first + 1)) return false;
  SpanList pieces, lines;
  if (!CutWordRule(c, base - height / 3, base, c->box.Bottom(), kWordUnderlineAspect,
                   std::min(minPieceHeight, height / 6), xDpi, yDpi, &pieces, &lines) ||
      LetterCount(pieces) < kWordLetters)
    return false;
  text->items.splice(text->items.end(), pieces.items);
  underlines->items.splice(underlines->items.end(), lines.items);
  return true;
}

}  // namespace tvk
