// Text-line measurement, nearest neighbours and the geometric and
// typographic tests of the column code.
#include "layout/lay_line_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout/lay_column_cell.h"
#include "layout/lay_element_store.h"
#include "layout/lay_elements.h"
#include "layout/zone_access_table.h"

namespace tvk {

namespace {

// Two line edges closer than this are flush (about 5 pixels at 300 dpi).
constexpr int32_t kFlushTolerance = 5;
// Further baseline distances are ignored, so the pitch of a very long zone comes from its first
// 2000.
constexpr size_t kMaxDistances = 2000;
// From this gap on, a separated neighbour gives way to a touching one in FindNeighbours.
constexpr int32_t kFarNeighbour = 60;

struct MeasuredLine {
  int32_t top, bottom, left, right;
};

// The zone's text lines (the empty ones left out).
std::vector<MeasuredLine> ZoneLines(const ZoneAccessTable* table, int32_t id) {
  // A missing table or callback, or a failed start, gives an empty list, which MeasureTextLines
  // treats as a failed measurement.
  std::vector<MeasuredLine> lines;
  if (!table || !table->BeginZoneLines || !table->NextZoneLine || table->BeginZoneLines(id) != 0)
    return lines;
  int32_t block = 0, line = 0, bottom = 0, top = 0, left = 0, right = 0, ref = 0;
  // The callback delivers bottom before top, while MeasuredLine starts with top; keep the two
  // orders apart when changing either.
  while (table->NextZoneLine(&block, &line, &bottom, &top, &left, &right, &ref) == 0)
    if (bottom > top && right > left) lines.push_back({top, bottom, left, right});
  return lines;
}

// The flush-edge code of one side over the lines' edge positions.
int32_t FlushCode(const std::vector<int32_t>& edges) {
  int32_t flush = 0, run = 0, longest = 0;
  bool anchored = false;
  int32_t anchor = 0;
  // A line is flush when its edge is less than 5 from the previous line's or from the last flush
  // position, so one indented line does not break the series. Edges 100, 102, 140, 101 give two
  // flush lines and a longest stray run of 1, hence kLayFlush.
  for (size_t i = 1; i < edges.size(); ++i) {
    const bool isFlush = std::abs(edges[i] - edges[i - 1]) < kFlushTolerance ||
                         (anchored && std::abs(edges[i] - anchor) < kFlushTolerance);
    if (isFlush) {
      anchor = edges[i], anchored = true, ++flush, run = 0;
    } else {
      longest = std::max(longest, ++run);
    }
  }
  if (flush > 0 && flush >= longest) return kLayFlush;
  // Up to three lines are too few to deny flushness, so they stay undecided.
  return edges.size() > 3 ? kLayNotFlush : kLayFlushUndecided;
}

// The pitch of the baseline distances: their median, or irregular when
// the two distances about the median stray from it by more than a tenth.
int32_t PitchOfDistances(std::vector<int32_t> d) {
  // Two distances are not sorted: the first in reading order stands as the pitch.
  if (d.size() == 2) return d[0];
  std::sort(d.begin(), d.end());
  // For an even count this is the upper of the two middle values: 40, 41, 43, 44 gives 43.
  const size_t p = d.size() / 2;
  const int32_t m = d[p];
  if (m <= 0) return m;
  const double dev = (std::abs(m - d[p - 1]) + std::abs(m - d[p])) / (2.0 * m);
  return dev > 0.1 ? kLayIrregularPitch : m;
}

// Without a cell everything is admitted; with one, x must be text, which is tested before the
// cast.
bool InCell(const LayBandColumn* cell, const LayElement* x) {
  if (!cell) return true;
  return x->Type() == kLtText && cell->Contains(static_cast<const LayTextElement*>(x));
}

}  // namespace

// The ends may come in either order, and intervals that only touch give 0: 10 to 50 against 40 to
// 90 gives 10.
int32_t IntervalOverlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  if (a0 > a1) std::swap(a0, a1);
  if (b0 > b1) std::swap(b0, b1);
  return std::max(0, std::min(a1, b1) - std::max(a0, b0));
}

int32_t HOverlapLength(const LayElement& a, const LayElement& b) {
  return IntervalOverlap(a.Left(), a.Right(), b.Left(), b.Right());
}

int32_t VOverlapLength(const LayElement& a, const LayElement& b) {
  return IntervalOverlap(a.Top(), a.Bottom(), b.Top(), b.Bottom());
}

// For one or two values the position is an index into values; for three or more it is a rank in
// sorted order. No values give position -2 and result 0. Weights, when given, need one entry per
// value.
float WeightedMedian(const std::vector<float>& values, const std::vector<float>* weights, int* positionOut) {
  const size_t n = values.size();
  int position = -2;
  float result = 0.0f;
  if (n == 1) {
    position = 0, result = values[0];
  } else if (n == 2) {
    // The second value wins only when weights are given and its weight is at least the first
    // one's.
    position = weights && (*weights)[1] >= (*weights)[0] ? 1 : 0;
    result = values[position];
  } else if (n >= 3) {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    if (!weights) {
      position = static_cast<int>(n / 2), result = values[order[n / 2]];
    } else {
      double total = 0, running = 0;
      for (float w : *weights) total += w;
      result = -1.0f, position = -1;
      for (size_t i = 0; i < n; ++i) {
        running += (*weights)[order[i]];
        // The first sorted value at which the running weight reaches half the total is the median.
        // Values 30, 10, 20 with weights 1, 1, 4 run 1, then 5 of 6, and give 20 at position 1.
        if (2 * running >= total) {
          position = static_cast<int>(i), result = values[order[i]];
          break;
        }
      }
    }
  }
  if (positionOut) *positionOut = position;
  return result;
}

// True means that the lines were measured in this call. False also covers geometry that was
// already valid, so callers needing the state must read geometryValid.
bool MeasureTextLines(LayTextElement& e, const ZoneAccessTable* table, bool force) {
  LayLineGeometry& g = e.Lines();
  // A failed measurement is never retried, not even with force; force only repeats one that
  // succeeded.
  if ((g.measured && !g.geometryValid) || (!force && g.geometryValid)) return false;
  g.measured = true;
  const std::vector<MeasuredLine> lines = ZoneLines(table, e.Id());
  if (lines.empty()) {
    g.geometryValid = false;
    return false;
  }
  MeasuredLine box = lines[0];
  std::vector<int32_t> distances, lefts, rights;
  for (size_t i = 0; i < lines.size(); ++i) {
    const MeasuredLine& l = lines[i];
    box.top = std::min(box.top, l.top), box.bottom = std::max(box.bottom, l.bottom);
    box.left = std::min(box.left, l.left), box.right = std::max(box.right, l.right);
    lefts.push_back(l.left), rights.push_back(l.right);
    // Only a step downwards counts, so pieces on one baseline add no distance: bottoms 100, 140,
    // 140, 180 give 40 and 40.
    if (i > 0 && l.bottom > lines[i - 1].bottom && distances.size() < kMaxDistances)
      distances.push_back(l.bottom - lines[i - 1].bottom);
  }
  // The element's box is replaced by the union of its lines, so its height and width can change
  // here.
  e.SetBox(box.top, box.left, box.bottom, box.right);
  // The votes and text size are passed back as they are; the new value is the line count.
  e.SetTextStyle(e.BoldVote(), e.ItalicVote(), e.PitchVote(), e.TextSize(),
                 static_cast<int32_t>(lines.size()));
  g.firstBaseline = lines.front().bottom, g.lastBaseline = lines.back().bottom;
  g.rightAlignCode = FlushCode(rights), g.leftAlignCode = FlushCode(lefts);
  // With fewer than two distances measuredPitch keeps its earlier value, and LinePitch falls back
  // on the baselines when that is negative.
  if (distances.size() >= 2) g.measuredPitch = PitchOfDistances(std::move(distances));
  g.geometryValid = true;
  return true;
}

// Clearing the valid flag makes ChainAligned and OverlapsOtherNeighbour answer false for this
// element.
void ResetNeighbours(LayTextElement& e) {
  LayLineGeometry& g = e.Lines();
  g.above = g.below = g.left = g.right = nullptr;
  g.neighboursValid = false;
}

// Offers areas, plain text and rules to the four sides of e and keeps the best of each. The choice
// is made from e's view alone, so x can be above e without e being below x; callers that need a
// mutual link test both pointers.
void FindNeighbours(LayTextElement& e, const LayElementStore& store) {
  struct Best {
    LayElement* separated = nullptr;
    int32_t separatedGap = 0;
    LayElement* touching = nullptr;
    int32_t touchingGap = 0;
    void Offer(LayElement* x, int32_t d) {
      // Separated and touching candidates are ranked apart. On equal gaps the first one offered
      // stays.
      if (d >= 1 && (!separated || d < separatedGap)) separated = x, separatedGap = d;
      if (d <= 0 && (!touching || std::abs(d) < touchingGap)) touching = x, touchingGap = std::abs(d);
    }
    LayElement* Choice() const {
      // An overlapping element wins over a separated one only when the latter is 60 or more away:
      // gaps of 80 and -3 choose the touching one, 40 and -3 the separated one.
      if (!separated || (separatedGap >= kFarNeighbour && touching)) return touching;
      return separated;
    }
  } left, right, above, below;
  const auto offer = [&](LayElement* x) {
    if (x == &e) return;
    // A candidate must share more than a quarter of e's own height: for a height of 40, at least
    // 11. One reaching past e on both sides is offered to left and right alike.
    if (VOverlapLength(*x, e) > e.Height() / 4) {
      if (x->Left() < e.Left()) left.Offer(x, e.Left() - x->Right());
      if (x->Right() > e.Right()) right.Offer(x, x->Left() - e.Right());
    }
    if (HOverlapLength(*x, e) > e.Width() / 4) {
      if (x->Top() < e.Top()) above.Offer(x, e.Top() - x->Bottom());
      if (x->Bottom() > e.Bottom()) below.Offer(x, x->Top() - e.Bottom());
    }
  };
  const auto& areas = const_cast<LayElementStore&>(store).Areas();
  for (int i = 0; i < areas.Count(); ++i) offer(areas.At(i));
  for (int i = 0; i < store.Text().Count(); ++i) {
    LayTextElement* t = store.Text().At(i);
    // An element without neighbour data counts as plain.
    if (!(t->Neighbours() && t->Neighbours()->NotPlain())) offer(t);
  }
  // Rules compete with text, so a rule between two blocks can become the neighbour in place of the
  // block behind it.
  for (int i = 0; i < store.HRules().Count(); ++i) offer(store.HRules().At(i));
  for (int i = 0; i < store.VRules().Count(); ++i) offer(store.VRules().At(i));
  LayLineGeometry& g = e.Lines();
  g.left = left.Choice(), g.right = right.Choice(), g.above = above.Choice(), g.below = below.Choice();
  g.neighboursValid = true;
}

// Prefers the measured pitch, then the mean baseline distance, then the height divided by the line
// count.
float LinePitch(LayTextElement& e, const ZoneAccessTable* table, bool measure, bool* measuredOut) {
  if (measure) {
    const bool m = MeasureTextLines(e, table, false);
    if (measuredOut) *measuredOut = m;
  }
  const LayLineGeometry& g = e.Lines();
  // Line count and height are read after the measurement, which may have changed both.
  const int32_t lines = e.LineCount();
  const auto height = static_cast<float>(e.Height());
  if (g.geometryValid && lines > 1) {
    if (g.measuredPitch >= 0) return static_cast<float>(g.measuredPitch);
    if (g.lastBaseline == g.firstBaseline) return height / static_cast<float>(lines);
    // Four lines with baselines from 100 to 220 give 120 / 3 = 40.
    return static_cast<float>(g.lastBaseline - g.firstBaseline) / static_cast<float>(lines - 1);
  }
  const float pitch = height / static_cast<float>(lines);
  // A single measured line has no baseline distance, so its height is scaled instead: 30 gives 39.
  return g.geometryValid && lines == 1 ? pitch * 1.3f : pitch;
}

// The reference must be positive; SamePitch and BelongsTogether check this before calling.
float PitchDeviation(LayTextElement& e, float reference, const ZoneAccessTable* table, bool measure) {
  return std::fabs(LinePitch(e, table, measure, nullptr) - reference) / reference;
}

// The pitch of b is the reference, so the order of arguments matters: 40 against 50 deviates by
// 0.2, 50 against 40 by 0.25.
bool SamePitch(LayTextElement& a, LayTextElement& b, float tolerance, const ZoneAccessTable* table,
               bool measure) {
  const float p = LinePitch(b, table, measure, nullptr);
  return p > 0 && PitchDeviation(a, p, table, measure) < tolerance;
}

// The comparisons are strict, so boxes that only share an edge do not overlap.
bool VOverlaps(const LayElement& a, const LayElement& b) {
  return a.Bottom() > b.Top() && a.Top() < b.Bottom();
}
bool HOverlaps(const LayElement& a, const LayElement& b) {
  return a.Right() > b.Left() && a.Left() < b.Right();
}
bool BoxesOverlap(const LayElement& a, const LayElement& b) { return VOverlaps(a, b) && HOverlaps(a, b); }

// The narrower element must be covered over more than 0.8 of its width. Some vertical overlap is
// allowed, as long as it stays below the height of the shorter one.
bool StackedInColumn(const LayElement& a, const LayElement& b) {
  const int32_t w = std::min(a.Width(), b.Width());
  if (w <= 0) return false;
  return static_cast<float>(HOverlapLength(a, b)) / static_cast<float>(w) > 0.8f &&
         VOverlapLength(a, b) < std::min(a.Height(), b.Height());
}

bool EdgesAligned(const LayElement& a, const LayElement& b, float tl, float tr) {
  const auto w = static_cast<float>(std::max(a.Width(), b.Width()));
  if (w <= 0) return false;
  return static_cast<float>(std::abs(a.Left() - b.Left())) / w < tl ||
         static_cast<float>(std::abs(a.Right() - b.Right())) / w < tr;
}

// The test is one-sided, because a must lie within b's left and right edges; BelongsTogether
// therefore tries it both ways.
bool CentredIn(const LayElement& a, const LayElement& b, float tol) {
  if (a.Left() < b.Left() || a.Right() > b.Right() || b.Width() <= 0) return false;
  return static_cast<float>(std::abs(a.XSum() - b.XSum())) / 2.0f / static_cast<float>(b.Width()) < tol;
}

// Measured against the wider element, so a width of 100 under one of 400 reaches 0.25 at most.
bool OverlapExceeds(const LayElement& a, const LayElement& b, float p) {
  const int32_t w = std::max(a.Width(), b.Width());
  return w > 0 && static_cast<float>(HOverlapLength(a, b)) / static_cast<float>(w) > p;
}

// Elements match by id, not by address, and null entries in the list are passed over.
bool IdInList(const LayTextElement* x, const std::vector<LayTextElement*>& list) {
  for (const LayTextElement* y : list)
    if (y && y->Id() == x->Id()) return true;
  return false;
}

// Lets a and b count as aligned through a third element: one further along the neighbour chain, on
// either side of the pair, whose left or right edge agrees with a's. The two must be each other's
// direct neighbours above and below.
bool ChainAligned(const LayTextElement& a, const LayTextElement& b, const std::vector<LayTextElement*>& list,
                  float tl, float tr, const LayBandColumn* cell) {
  const LayLineGeometry &ga = a.Lines(), &gb = b.Lines();
  if (!ga.neighboursValid || !gb.neighboursValid) return false;
  const bool bAbove = ga.above == &b && gb.below == &a;
  const bool bBelow = ga.below == &b && gb.above == &a;
  if (!bAbove && !bBelow) return false;
  // Away from a (from b on), then towards it (past a).
  const auto walk = [&](const LayElement* from, bool up) {
    // The step limit ends the walk should the pointers form a cycle.
    for (int steps = 0; from && steps < 10000; ++steps) {
      const LayElement* m = up ? static_cast<const LayTextElement*>(from)->Lines().above
                               : static_cast<const LayTextElement*>(from)->Lines().below;
      // The type test has to precede the cast below, as a neighbour may be an area or a rule.
      if (!m || m->Type() != kLtText || !HOverlaps(*m, a) || !InCell(cell, m)) return false;
      const auto* t = static_cast<const LayTextElement*>(m);
      if (IdInList(t, list)) return false;
      if (EdgesAligned(a, *t, tl, tr)) return true;
      if (!t->Lines().neighboursValid) return false;
      from = t;
    }
    return false;
  };
  // With b above a, the first walk goes up from b and the second down from a.
  return walk(&b, bAbove) || walk(&a, !bAbove);
}

bool BelongsTogether(LayTextElement& a, LayTextElement* b, int32_t kind, int32_t minLines, float tol, float p,
                     const std::vector<LayTextElement*>& list, bool chain, const LayBandColumn& cell) {
  if (!b || b->Kind() != kind || b->LineCount() < minLines || IdInList(b, list) ||
      b->ModeFlag() != a.ModeFlag())
    return false;
  // Without a shared vertical range one element lies wholly above the other, so the gap below is
  // never negative.
  if (VOverlaps(a, *b)) return false;
  const ZoneAccessTable* table = cell.Table();
  const float pitch = LinePitch(*b, table, false, nullptr);
  if (pitch <= 0) return false;
  const float dev = PitchDeviation(a, pitch, table, false);
  const int32_t gap = b->Top() > a.Bottom() ? b->Top() - a.Bottom() : a.Top() - b->Bottom();
  // The gap in whole pitches, cut off: a gap of 90 at pitch 40 gives 2. The further apart the two
  // are, the stricter the case it selects.
  const auto k = static_cast<int32_t>(static_cast<float>(gap) / pitch);
  const bool sameStyle = a.ItalicVote() == b->ItalicVote() && a.BoldVote() == b->BoldVote();
  const auto near = [&] {
    return EdgesAligned(a, *b, 0.1f, 0.1f) || CentredIn(a, *b, 0.1f) || CentredIn(*b, a, 0.1f) ||
           (chain && ChainAligned(a, *b, list, 0.1f, 0.1f, &cell));
  };
  // Up to one pitch apart, loose alignment will do and style is ignored. From two on, equal votes
  // and an agreeing edge are required, and the deviation limit shrinks: with tol 0.2 it is 0.4,
  // 0.2, then 0.1. Five pitches or more never belong together.
  switch (k) {
    case 0: return dev < 6 && near();
    case 1: return dev < 3 && near();
    case 2: return dev < 2 * tol && sameStyle && EdgesAligned(a, *b, 0.1f, 0.1f);
    case 3: return dev < tol && sameStyle && EdgesAligned(a, *b, 0.1f, 0.1f);
    case 4: return dev < tol / 2 && sameStyle && EdgesAligned(a, *b, 0.1f, 0.1f) && OverlapExceeds(a, *b, p);
    default: return false;
  }
}

// Tells whether two elements side by side are parts of one text line. At least one must have a
// single line, and each must be the other's nearest neighbour on the facing side.
bool SameLinePieces(LayBandColumn& cell, LayTextElement& a, LayTextElement& b) {
  const int32_t la = a.LineCount(), lb = b.LineCount();
  const bool oneSingle = la == 1 || lb == 1, bothSingle = la == 1 && lb == 1;
  const bool close = std::abs(la - lb) <= 3;
  if (!oneSingle || !(BoxesOverlap(a, b) || bothSingle || close)) return false;
  cell.EnsureNeighbours(a), cell.EnsureNeighbours(b);
  const LayLineGeometry &ga = a.Lines(), &gb = b.Lines();
  if (!((ga.left == &b && gb.right == &a) || (ga.right == &b && gb.left == &a))) return false;
  const auto pitch = static_cast<float>(
      std::max(static_cast<int32_t>(cell.PitchOf(a, false)), static_cast<int32_t>(cell.PitchOf(b, false))));
  if (pitch <= 0) return false;
  const float rt = static_cast<float>(std::abs(a.Top() - b.Top())) / pitch;
  const float rb = static_cast<float>(std::abs(a.Bottom() - b.Bottom())) / pitch;
  // Both edges within half a pitch, or one within a quarter and the other within a whole one. At
  // pitch 40, tops 30 apart and bottoms 5 apart pass (0.75 and 0.125).
  if (bothSingle) return (rb < 0.5f && rt < 0.5f) || (rb < 0.25f && rt < 1.0f) || (rt < 0.25f && rb < 1.0f);
  // No exceptions are passed to BoxIsFree, so a and b are skipped only as members of the cell.
  if (close && (rb < 0.5f || rt < 0.5f) &&
      BoxIsFree(&cell, std::min(a.Left(), b.Left()), std::max(a.Right(), b.Right()),
                std::min(a.Top(), b.Top()), std::max(a.Bottom(), b.Bottom()), 0.1f, nullptr, nullptr))
    return true;
  return BoxesOverlap(a, b) && (rb < 0.5f || rt < 0.5f);
}

// Only text can block the box; areas and rules are not looked at. The cell's own members and
// elements that are not plain are passed over.
bool BoxIsFree(const LayBandColumn* cell, int32_t left, int32_t right, int32_t top, int32_t bottom, float tol,
               const LayBandColumn* exceptCell, const LayElement* exceptElement) {
  // The added 1 keeps the sides of an empty box above zero.
  const float h = static_cast<float>(bottom - top + 1), w = static_cast<float>(right - left + 1);
  const LayElementStore& store = cell->Store();
  const auto overlapsBox = [](const LayElement& x, int32_t l, int32_t r, int32_t t, int32_t b) {
    return x.Bottom() > t && x.Top() < b && x.Right() > l && x.Left() < r;
  };
  for (int i = 0; i < store.Text().Count(); ++i) {
    const LayTextElement* x = store.Text().At(i);
    if ((x->Neighbours() && x->Neighbours()->NotPlain()) || cell->Contains(x) || x == exceptElement) continue;
    if (exceptCell &&
        (exceptCell->Contains(x) ||
         (exceptCell->Count() > 0 && overlapsBox(*x, exceptCell->BoxLeft(), exceptCell->BoxRight(),
                                                 exceptCell->BoxTop(), exceptCell->BoxBottom()))))
      continue;
    if (exceptElement && BoxesOverlap(*x, *exceptElement)) continue;
    const auto v = static_cast<float>(IntervalOverlap(x->Top(), x->Bottom(), top, bottom));
    const auto u = static_cast<float>(IntervalOverlap(x->Left(), x->Right(), left, right));
    // Each element is judged alone, and must exceed the tolerance in both directions. In a box
    // with w = 400 and h = 200 at 0.1, an overlap 60 wide and 15 high does not block, as 15 is
    // below 20.
    if (v > tol * h && u > tol * w) return false;
  }
  return true;
}

// SameLinePieces comes last because it may have to compute neighbours and scan the store's text.
bool Conflict(LayBandColumn& cell, LayTextElement& a, LayTextElement& b) {
  return VOverlaps(a, b) && !StackedInColumn(a, b) && !SameLinePieces(cell, a, b);
}

// Narrow elements within 10 of either side: with w = 2000, a right edge of 1995 qualifies.
bool IsEdgeElement(const LayElement& e, int32_t w) {
  return e.Width() < 100 && (e.Right() > w - 10 || e.Left() < 10);
}

bool ElementsAlike(const LayTextElement& a, const LayTextElement& b, float p, float q, float r) {
  const auto ratio = [](int32_t x, int32_t y) {
    const int32_t hi = std::max(std::abs(x), std::abs(y));
    // Two zero values give 0, not 1, so elements without lines or width fail any non-negative
    // limit.
    return hi == 0 ? 0.0f : static_cast<float>(std::min(std::abs(x), std::abs(y))) / static_cast<float>(hi);
  };
  const auto r1 =
      static_cast<float>(VOverlapLength(a, b)) / static_cast<float>(std::max(a.Height(), b.Height()));
  return r1 > p && ratio(a.LineCount(), b.LineCount()) > q && ratio(a.Width(), b.Width()) > r;
}

}  // namespace tvk
