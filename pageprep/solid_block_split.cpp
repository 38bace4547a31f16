// Text rows under a mask part: the page's black runs under the part give a
// run-length histogram (strokes against long runs) and a row profile of
// stroke-length ink; five or more evenly strong line peaks over clear
// valleys mark text. When the first profile fails, the shortest strokes
// (the thinnest lines of a halftone) are left out one length at a time.
#include "pageprep/solid_block_split.h"

#include <algorithm>
#include <vector>

#include "pageprep/mask_steps.h"
#include "pageprep/owned_components.h"
#include "raster/rast_status.h"

namespace tvk {
namespace {

constexpr int32_t kConnect8 = 1;

using Histogram = std::vector<int64_t>;

int64_t RangeSum(const Histogram& h, size_t lo, size_t hi) {
  int64_t s = 0;
  for (size_t i = lo; i <= hi && i < h.size(); ++i) s += h[i];
  return s;
}
int64_t WeightedSum(const Histogram& h, size_t lo, size_t hi) {
  int64_t s = 0;
  for (size_t i = lo; i <= hi && i < h.size(); ++i) s += static_cast<int64_t>(i) * h[i];
  return s;
}

bool PageBit(const PrepPageImage& p, int32_t x, int32_t y) {
  return (p.bits[static_cast<size_t>(y) * p.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// The page's black runs under the part's runs (scaled by the shifts) into
// runLen (longer runs in the last bin) and, by length in [lo, hi], into the
// part's row of rowSum.
void ComponentRunHist(const CcrComponent* part, const PrepPageImage& p, int32_t xs, int32_t ys,
                      Histogram& rowSum, Histogram& runLen, int32_t lo, int32_t hi) {
  const RunList& l = *part->runs;
  const int32_t top = (part->y - 32) << ys;
  for (int32_t r = 0; r < l.rowCount; ++r) {
    const int32_t mapRow = l.firstRow + r - 32;
    for (int32_t k = l.rowStarts[r]; k < l.rowStarts[r + 1]; ++k) {
      const int32_t x0 = std::max(0, (l.runs[k].start - 32) << xs);
      const int32_t x1 = std::min(p.width - 1, (((l.runs[k].end - 32) + 1) << xs) - 1);
      for (int32_t y = mapRow << ys; y < (mapRow + 1) << ys && y < p.rows; ++y) {
        for (int32_t x = x0; x <= x1;) {
          if (!PageBit(p, x, y)) {
            ++x;
            continue;
          }
          const int32_t s = x;
          while (x <= x1 && PageBit(p, x, y)) ++x;
          const int32_t len = x - s;
          runLen[std::min<size_t>(len, runLen.size() - 1)] += 1;
          const size_t row = static_cast<size_t>(y - top);
          if (len >= lo && len <= hi && row < rowSum.size()) rowSum[row] += len;
        }
      }
    }
  }
}

struct Peaks {
  int64_t count = 0;
  float ratio = 0, peakSum = 0, spread = 0;
};

// The line peaks of the row profile: above hi, ended below lo, counted
// when their stretch from the last valley is at most span rows.
Peaks RowProfilePeaks(const Histogram& h, int64_t hi, int64_t lo, int64_t span) {
  Peaks p;
  int64_t peakMax = h[0], minimum = h[0], valleyPos = 0;
  bool inPeak = h[0] > hi;
  float ratioSum = 0;
  for (size_t i = 1; i < h.size(); ++i) {
    if (!inPeak) {
      if (h[i] > hi) inPeak = true, peakMax = h[i];
      // The valley's position follows its last lowest row: with white gaps
      // between lines (all 0) a strict compare would keep the first gap's
      // row and count every later line as one over-long stretch.
      else if (h[i] <= minimum) minimum = h[i], valleyPos = static_cast<int64_t>(i);
    } else if (h[i] < lo) {
      if (static_cast<int64_t>(i) - valleyPos > span) {
        p.spread += static_cast<float>(RangeSum(h, static_cast<size_t>(valleyPos), i));
      } else {
        if (p.count > 0) ratioSum += static_cast<float>(peakMax) / static_cast<float>(minimum + 1);
        p.peakSum += static_cast<float>(peakMax);
        p.count += 1;
      }
      minimum = h[i];
      inPeak = false;
    } else {
      peakMax = std::max(peakMax, h[i]);
    }
  }
  p.ratio = ratioSum / static_cast<float>(std::max<int64_t>(p.count - 1, 1));
  return p;
}

bool PeriodicRowsTest(const Peaks& p, int64_t rows, int32_t ydpi, int64_t total) {
  return p.count >= 5 && p.count * ydpi > 2 * rows && 2.0f * total < ydpi * p.peakSum && p.ratio > 4.0f &&
         total > 2 * p.spread;
}

}  // namespace

int TextRowsTest(const CcrComponent* part, const PrepPageImage& page, int32_t xs, int32_t ys) {
  if (!part->runs) return 0;
  const int32_t xdpi = page.xResolution, ydpi = page.yResolution;
  const int64_t rows = std::max(((part->height + 1) << ys) - 1, 1);
  Histogram runLen(static_cast<size_t>(xdpi / 2 + 1)), rowSum(static_cast<size_t>(rows + 1));
  ComponentRunHist(part, page, xs, ys, rowSum, runLen, 1, xdpi / 8);
  int64_t total = RangeSum(rowSum, 0, rowSum.size());
  const int64_t pixels = WeightedSum(runLen, 0, runLen.size());
  const int64_t medium = WeightedSum(runLen, xdpi / 140, xdpi / 8);
  const int64_t longRuns = WeightedSum(runLen, xdpi / 8, runLen.size());
  const int64_t shortRuns = RangeSum(runLen, 0, xdpi / 70);
  if (5 * medium < pixels || 5 * longRuns > medium) return 0;
  Peaks peaks = RowProfilePeaks(rowSum, total / rows, total / rows / 2, ydpi / 2);
  if (PeriodicRowsTest(peaks, rows, ydpi, total)) return 1;
  // The thinnest stroke lengths: from the first length past a twentieth of
  // the short runs to where the counts stop falling off.
  int32_t first = 0, last = 0;
  int64_t running = 0, largest = 0;
  for (int32_t v = 1; xdpi / 70 > 1 && v < xdpi / 70; ++v) {
    running += runLen[v];
    largest = std::max(largest, runLen[v]);
    if (running <= shortRuns / 20) continue;
    if (first == 0) first = v;
    if (5 * runLen[v] < largest || (v >= 2 && runLen[v] != largest && runLen[v] > runLen[v - 1])) break;
    last = v;
  }
  for (int32_t v = first; first > 0 && v <= last; ++v) {
    Histogram scratch(runLen.size()), again(rowSum.size());
    ComponentRunHist(part, page, xs, ys, again, scratch, v + 1, xdpi / 8);
    const int64_t t2 = RangeSum(again, 0, again.size());
    const Peaks p2 = RowProfilePeaks(again, t2 / rows, t2 / rows / 2, ydpi / 2);
    if (static_cast<float>(t2) * peaks.peakSum > static_cast<float>(total) * p2.peakSum) return 0;
    peaks = p2, total = t2;
    if (PeriodicRowsTest(peaks, rows, ydpi, total)) return 1;
  }
  return 0;
}

int SolidBlockSplit(RastImage* pictures, const PrepPageImage& page, RastImage** solid, RastImage** rest,
                    int32_t xs, int32_t ys) {
  *solid = *rest = nullptr;
  OwnedComponents parts(CcrExtract(pictures, nullptr, kConnect8, 1, nullptr, 0));
  if (!parts.set) return kRastNoMemory;
  for (const CcrComponent* c = parts.set->first; c; c = c->next) {
    if (TextRowsTest(c, page, xs, ys) != 1) continue;
    const bool filled = int64_t{c->pixels} * 100 > int64_t{c->height} * c->width * 90;
    RastImage** out = filled ? solid : rest;
    if (!*out && !(*out = MaskLike(pictures))) {
      RastFree(solid);
      RastFree(rest);
      return kRastNoMemory;
    }
    CcrDrawComponent(c, *out, 0);
  }
  return 0;
}

}  // namespace tvk
