// Run measures of components and the stroke averages of a block.
#include "blocks/span_run_stats.h"

#include <algorithm>
#include <cstdlib>

#include "blocks/block_set.h"

namespace tvk {
namespace {

// Visits every run of the component's rows: visit(row, run).
template <typename Visit>
void ForEachRun(SpanObject* c, Visit visit) {
  const RunList* runs = c->GetRuns();
  // When GetRuns returns null the visitor is not called, so callers keep their zero totals.
  if (!runs) return;
  for (int32_t r = 0; r < runs->rowCount; ++r) {
    const SpanRowRuns row = SpanRunsOfRow(runs, r);
    for (const Run* x = row.first; x != row.last; ++x) visit(r, *x);
  }
}

}  // namespace

int SpanRunLengthHistogram(SpanObject* c, uint32_t* counts, int32_t* median, int32_t* cutLength,
                           int32_t* pixelsAboveCut, int32_t* longest) {
  int64_t pixels = 0, runs = 0;
  *longest = 0;
  ForEachRun(c, [&](int32_t, const Run& x) {
    const int32_t length = x.end - x.start + 1;
    ++counts[length - 1];
    pixels += length, ++runs;
    *longest = std::max(*longest, length);
  });
  int32_t cut = 0;
  int64_t below = 0, belowRuns = 0;
  if (*longest > 0) {
    // Bins are set aside from the shortest up while their ink stays below an eighth of the total,
    // empty bins included. Eight runs of 1 and ten of 10 make 108 pixels, limit 13: below becomes
    // 8, and bin 9 would reach 108, so cut is 9. The bins are read back here, so they must be zero
    // on entry to describe this component alone.
    while (cut < *longest && below + static_cast<int64_t>(counts[cut]) * (cut + 1) < pixels / 8) {
      below += static_cast<int64_t>(counts[cut]) * (cut + 1);
      belowRuns += counts[cut];
      ++cut;
    }
  }
  *pixelsAboveCut = static_cast<int32_t>(pixels - below);
  *cutLength = cut;
  // Counts only the runs above the cut: with 18 runs, 8 of them below, limit is 13, bin 9 lifts
  // seen from 8 to 18 and the median is 10.
  const int64_t limit = (runs - belowRuns) / 2 + belowRuns;
  int32_t bin = cut;
  int64_t seen = belowRuns;
  while (seen <= limit && bin < *longest) seen += counts[bin++];
  *median = bin;
  return 0;
}

void SpanLineRunStats(SpanObject* c, int32_t minCovered, uint32_t* edges, int32_t n, int32_t minLength) {
  std::fill(edges, edges + n, 0u);
  const RunList* runs = c->GetRuns();
  // Bins n - 3 to n - 1 are indexed below, so they must exist.
  if (!runs || n < 3) return;
  auto covers = [&](const Run* r, const Run& x) {
    return r->end - r->start >= minCovered && r->start <= x.start && x.end <= r->end;
  };
  for (int32_t row = 0; row < runs->rowCount; ++row) {
    const SpanRowRuns above = SpanRunsOfRow(runs, row - 1), below = SpanRunsOfRow(runs, row + 1);
    const Run *p = above.first, *q = below.first;
    const SpanRowRuns here = SpanRunsOfRow(runs, row);
    for (const Run* x = here.first; x != here.last; ++x) {
      if (x->end - x->start < minLength) continue;
      while (p && p != above.last && x->start > p->end + 1) ++p;
      // Passes over a short run above when the next one also touches x, so a speck does not hide a
      // longer neighbour.
      while (p && p != above.last && p->end - p->start + 1 < minLength + 1 && p + 1 != above.last &&
             (p + 1)->start <= x->end + 1)
        ++p;
      if (p && p != above.last && p->start <= x->end + 1) {
        const int32_t dL = std::abs(p->start - x->start), dR = std::abs(p->end - x->end);
        // A near match adds two entries, one per edge: 10..20 under 11..22 with n = 5 adds to bins
        // 1 and 2. The other outcomes add one.
        if (dL <= n - 3 && dR <= n - 3) {
          ++edges[dL], ++edges[dR];
          continue;
        }
        if (covers(p, *x)) {
          ++edges[n - 2];
          continue;
        }
      }
      while (q && q != below.last && x->start > q->end + 1) ++q;
      if (q && q != below.last && covers(q, *x)) {
        ++edges[n - 2];
        continue;
      }
      ++edges[n - 1];
    }
  }
}

int32_t SpanRunLengthHistogramCapped(SpanObject* c, uint32_t* counts, int32_t bins) {
  const int64_t cap = c->runCount ? 2 * static_cast<int64_t>(c->pixelCount) / c->runCount : 1;
  int64_t w = 0, s = 0;
  ForEachRun(c, [&](int32_t, const Run& x) {
    const int64_t length = x.end - x.start + 1;
    ++counts[std::clamp<int64_t>(length, 1, bins) - 1];
    // The cap keeps a few long runs from dominating: lengths 2, 2, 2, 18 give cap 12, weights 2,
    // 2, 2, 12 and the result 13.
    const int64_t weight = std::min(cap, length);
    w += weight, s += weight * length;
  });
  return w == 0 ? 0 : static_cast<int32_t>((w / 2 + s) / w);
}

SpanRunPair SpanRunPairStats(SpanObject* c, int32_t limit) {
  int64_t a = 0, g = 0;
  int32_t lastRow = -1, lastEnd = 0;
  ForEachRun(c, [&](int32_t row, const Run& x) {
    a += x.end - x.start;
    // One more than the white pixels between: after 0..4, a run starting at 8 adds 4.
    if (row == lastRow) g += x.start - lastEnd;
    lastRow = row, lastEnd = x.end;
  });
  const int64_t r = std::max<int64_t>(c->runCount, 1);
  const int64_t h = std::max<int64_t>(c->box.Bottom() - c->box.Top() + r - 1, 1);
  return {r > limit ? static_cast<int32_t>((a + r / 2) / r) : 0,
          h > limit ? static_cast<int32_t>((g + h / 2) / h) : 0};
}

void BlockStrokeStats(Block* b) {
  b->strokeWidthMean = b->strokeHeightMean = 0;
  if (!b->measured) return;
  const int32_t cap = b->bodyHeight / 3;
  int64_t as = 0, an = 0, gs = 0, gn = 0;
  for (SpanRef& c : b->components.items) {
    const int32_t half = c->box.Height() / 2;
    // With bodyHeight 30 cap is 10, so height 21 is skipped and 22 is measured.
    if (half <= cap) continue;
    const SpanRunPair p = SpanRunPairStats(c.get(), half);
    if (p.run > 0) as += p.run, ++an;
    if (p.gap > 0) gs += p.gap, ++gn;
  }
  if (an) b->strokeWidthMean = static_cast<int32_t>(as / an);
  // Despite its name, this field receives the mean gap.
  if (gn) b->strokeHeightMean = static_cast<int32_t>(gs / gn);
}

int SpanStrokeTest(SpanObject* c, const Block* b) {
  const SpanRunPair p = SpanRunPairStats(c, c->box.Height() / 2);
  if (!b->measured) return 0;
  if (b->strokeWidthMean != 0 && p.run > 2 * b->strokeWidthMean) return 1;
  // Two and a half times the mean in integers: mean 5 gives 12, so a gap of 13 fails. A zero mean
  // switches the test off.
  if (b->strokeHeightMean != 0 && p.gap > b->strokeHeightMean / 2 + 2 * b->strokeHeightMean) return 1;
  return 0;
}

}  // namespace tvk
