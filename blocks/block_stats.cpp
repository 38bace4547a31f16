// Block statistics and the line pass: box, baseline, text height and stroke
// measures of a line from its components; dust moved out of the line into
// its specks, and specks near a component of the line into attached.
#include <algorithm>

#include "blocks/block_set.h"
#include "blocks/span_run_stats.h"

namespace tvk {
namespace {

// A block is measured in two steps whose order matters: ComputeStats fills the histograms and
// derives heights, baseline and stroke widths, then BlockLinePass uses these to sort out dust and
// empties the histograms. Components move one way, from the line to specks and from there to
// attached when they lie near what remains. The marks are iterators into the component list, so a
// component leaves the line through BlockRemoveSpan, which keeps the segments read by
// SpanVectorAssignFromCursor intact.
constexpr double kUpperBand = 1.3333, kLowerBand = -0.3333;

// Counts v into the histogram, clamped into its bins.
void CountInto(IntHistogram& h, int32_t v) {
  // Without a bin the clamp below would have its upper bound under its lower one, which std::clamp
  // does not allow.
  if (h.counts.maxIndex < 1) return;
  h.Add(std::clamp(v, 0, h.counts.maxIndex - 1));
}

int32_t PercentileWithCount(const IntHistogram& h, int32_t p) { return h.PercentileWithCount(p).bins; }

}  // namespace

void Block::ComputeStats(BlockSet* set, float angle) {
  BlockStats& s = stats;
  box = components.GetBounds();
  s.computed = 1;
  s.skewAngle = angle;
  s.heights.Reset(box.Height() + 1);
  s.widths.Reset(std::min(box.Width() + 1, set->dpi.x));
  for (const SpanRef& c : components.items) {
    CountInto(s.heights, c->box.Height());
    CountInto(s.widths, c->box.Width());
  }
  s.medianHeight = PercentileWithCount(s.heights, 50);
  // Height up to which a component counts as small: a quarter of the median, at most 4/72 inch, at
  // least 5. At 300 dpi a median of 40 gives 10 and a median of 12 gives 5.
  const int32_t t = std::max(std::min(s.medianHeight / 4, set->dpi.y * 4 / 72), 5);
  const int64_t a = s.heights.RangeSum(0, t), b = s.heights.total;
  // Takes the median of the taller components by shifting the percentile past the small ones: with
  // 20 small among 100 it asks for 100 * (20 + 40) / 100 = 60. An empty histogram would divide by
  // zero, hence the test.
  s.textHeight = b > 0 ? PercentileWithCount(s.heights, static_cast<int32_t>(100 * (a + (b - a) / 2) / b))
                       : s.medianHeight;
  const int32_t h34 = s.textHeight * 3 / 4;
  // Only components taller than three quarters of the text height vote for the baseline, so dots
  // and commas do not pull it. Bottoms are counted from the box top, which is added back below.
  IntHistogram bottoms(std::max(box.Height(), 1));
  for (const SpanRef& c : components.items)
    if (c->box.Height() > h34) CountInto(bottoms, c->box.Bottom() - box.Top());
  s.runLengths.Reset(set->dpi.x);
  s.meanRunLengths.Reset(set->dpi.x);
  for (const SpanRef& c : components.items) {
    if (c->box.Height() <= t) continue;
    // Mean run length less one, used as a bin number: 120 pixels in 30 runs go to bin 3. The
    // medians below add the one again.
    const int32_t r =
        c->runCount > 0 ? std::max(static_cast<int32_t>(c->pixelCount / c->runCount) - 1, 0) : 0;
    if (c->runCount > 0) CountInto(s.meanRunLengths, r);
    // Narrow components have their runs counted one by one; wide ones put all their runs into the
    // bin of their mean.
    if (c->box.Width() < s.runLengths.counts.maxIndex && s.runLengths.counts.counts)
      SpanRunLengthHistogramCapped(c.get(), s.runLengths.counts.counts, s.runLengths.counts.maxIndex);
    else if (c->runCount > 0 && s.runLengths.counts.counts)
      s.runLengths.counts.counts[std::min(r, s.runLengths.counts.maxIndex - 1)] += c->runCount;
  }
  s.baseline = PercentileWithCount(bottoms, 50) + box.Top();
  s.top = box.Top(), s.bottom = box.Bottom();
  // The loop wrote straight into the bins, so the histogram's sums must be renewed before
  // percentiles are taken.
  s.runLengths.Recount();
  s.strokeMedianUpper = PercentileWithCount(s.runLengths, 50) + 1;
  s.strokeMedian = s.runLengths.Percentile(50) + 1;
  s.strokeLow2 = std::min(PercentileWithCount(s.runLengths, 2), PercentileWithCount(s.meanRunLengths, 2));
  s.strokeLow5 = std::min(PercentileWithCount(s.runLengths, 5), PercentileWithCount(s.meanRunLengths, 5));
}

// A mark on the removed component moves to its successor, or is dropped when there is none or the
// successor has its own mark. With marks on A and C in A B C, removing A moves its mark to B, and
// removing B then drops it. This relies on marks standing in list order.
void BlockRemoveSpan(Block* block, SpanList::Items::iterator node) {
  auto& items = block->components.items;
  const auto after = std::next(node);
  for (auto* marks : {&block->lineMarks, &block->extraMarks}) {
    const auto m = std::find(marks->begin(), marks->end(), node);
    if (m == marks->end()) continue;
    const bool nextTaken = std::next(m) != marks->end() && *std::next(m) == after;
    if (after == items.end() || nextTaken) marks->erase(m);
    else *m = after;
  }
  block->specks.Append(*node);
  items.erase(node);
}

SpanListCursor SpanListCursorMake(const Block* block, size_t mark) { return {block, mark}; }

SpanListCursor SpanListCursorEnd(const Block* block) { return {block, block->lineMarks.size()}; }

SpanRect SpanVectorAssignFromCursor(SpanVector* vector, const SpanListCursor& cursor) {
  vector->items.clear();
  const auto& marks = cursor.block->lineMarks;
  if (cursor.mark < marks.size()) {
    const auto stop =
        cursor.mark + 1 < marks.size() ? marks[cursor.mark + 1] : cursor.block->components.items.end();
    for (auto it = marks[cursor.mark]; it != stop; ++it) vector->Append(*it);
  }
  return vector->GetBounds();
}

void BlockLinePass(Block* block, int32_t xDpi, int32_t yDpi) {
  BlockStats& s = block->stats;
  const int32_t m = s.strokeMedianUpper;
  if (m > 1) {
    // The lower factor is negative, so that limit lies below the baseline: baseline 500 and text
    // height 30 give a band from 461 to 509.
    const int32_t upper = s.baseline - static_cast<int32_t>(s.textHeight * kUpperBand);
    const int32_t lower = s.baseline - static_cast<int32_t>(s.textHeight * kLowerBand);
    // Size limits are looser outside the band than inside. At 300 dpi with m = 4, dust may measure
    // 3 by 3 outside but only 2 by 2 inside; m * yDpi / xDpi turns a stroke width into rows.
    const int32_t hO = std::min(yDpi / 100, xDpi ? m * yDpi / xDpi : yDpi / 100),
                  wO = std::min(xDpi / 100, m);
    const int32_t rO = m - 2;
    const int32_t hS = xDpi ? std::min(yDpi / 140, m * yDpi / xDpi - 1) : yDpi / 140;
    const int32_t wS = std::min(xDpi / 140, m - 1), rS = std::min(m - 2, s.strokeLow2);
    auto& items = block->components.items;
    for (auto it = items.begin(); it != items.end();) {
      SpanObject* c = it->get();
      const int32_t h = c->box.Height(), w = c->box.Width();
      const int32_t mr = c->runCount ? static_cast<int32_t>(c->pixelCount / c->runCount) : 0;
      const bool outside = c->box.Bottom() < upper || c->box.Top() > lower;
      const bool dust = (outside && h <= hO && w <= wO && mr <= rO) || (h <= hS && w <= wS && mr <= rS);
      // The iterator steps on first because BlockRemoveSpan erases this node.
      const auto node = it++;
      if (!dust) continue;
      c->flags = 0;
      BlockRemoveSpan(block, node);
    }
  }
  block->specks.SortByLeft();
  const int32_t r2 = 2 * s.strokeMedian;
  auto& comps = block->components.items;
  // Both lists run by left edge, so p only moves forward past components that end out of reach,
  // and the inner loop stops at the first one that starts beyond it.
  auto p = comps.begin();
  for (auto it = block->specks.items.begin(); it != block->specks.items.end();) {
    SpanObject* sp = it->get();
    if (sp->Role() == 5) {
      ++it;
      continue;
    }
    // Half the longer side plus two stroke widths: a 6 by 4 speck with strokeMedian 4 reaches 3 +
    // 8 = 11, compared as the square 121.
    const int32_t radius = std::max(sp->box.Width(), sp->box.Height()) / 2 + r2;
    const int32_t cx = (sp->box.left + sp->box.right) / 2, cy = (sp->box.Top() + sp->box.Bottom()) / 2;
    while (p != comps.end() && (*p)->box.right + radius < sp->box.left) ++p;
    bool near = false;
    for (auto k = p; k != comps.end() && (*k)->box.left < sp->box.right + radius && !near; ++k)
      near = SpanPointDistanceSq(k->get(), cx, cy, radius * radius, radius * radius) <= radius * radius;
    if (!near) {
      ++it;
      continue;
    }
    block->attached.Append(*it);
    it = block->specks.items.erase(it);
  }
  block->attached.SortByLeft();
  // The derived measures stay usable, but no further percentiles can be taken from this block.
  for (IntHistogram* h : {&s.heights, &s.widths, &s.runLengths, &s.meanRunLengths}) h->Reset(0);
}

int BlockSetLinePass(BlockSet* set, int32_t xDpi, int32_t yDpi) {
  for (Block* b : set->blocks) BlockLinePass(b, xDpi, yDpi);
  return 0;
}

}  // namespace tvk
