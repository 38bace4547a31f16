// The measures taken on a character's stroke pieces: the mean slope of its
// straight strokes (histogram 0) and the widths of the ink where strokes
// end at the top (head) and bottom (foot), widened across a fork below a
// head or a join above a foot (histograms 2 to 5 and 7).
#include <algorithm>
#include <cstdlib>

#include "recog/font_measure.h"

namespace tvk {

namespace {

constexpr int kWidthCap = 199;

struct StrokeEnds {
  int head = -1, foot = -1, headWide = -1, footWide = -1;
};

void Bin(uint32_t* hist, int value, uint32_t weight = 1) {
  if (value >= 0) hist[std::min(value, kWidthCap)] += weight;
}

// The stroke's edge fits over its first m runs (m odd).
void StrokeEdgeFits(const CharStroke& s, const CharRuns& runs, LineFit* left, LineFit* right) {
  const int m = s.runCount % 2 ? s.runCount : s.runCount - 1;
  std::vector<int32_t> l(m), r(m);
  for (int i = 0; i < m; ++i) {
    const CharRun& run = runs.runs[s.runIndex[i]];
    l[i] = run.first;
    r[i] = run.end;
  }
  *left = OddLineFit(l.data(), m);
  *right = OddLineFit(r.data(), m);
}

int EdgeFitQuality(const LineFit& l, const LineFit& r) {
  if (l.deviation > 2048 || r.deviation > 2048) return 2;
  if (l.deviation > 512 || r.deviation > 512) return 1;
  return 0;
}

// The widths a stroke's ends give, with the stroke that holds each end.
struct EndWalk {
  const std::vector<CharStroke>& strokes;
  const CharRuns& runs;
  int n, w3, wh, eL, eR;

  bool OneSided(const CharStroke& q) const {
    return q.width > w3 && (eR - q.right <= wh || q.left - eL <= wh);
  }
  int LongestRun(const CharStroke& s, bool last) const {
    int best = -1;
    const int k = std::min<int>(3, s.runCount);
    for (int i = 0; i < k; ++i) {
      const int at = last ? s.runCount - 1 - i : i;
      best = std::max<int>(best, runs.runs[s.runIndex[at]].length);
    }
    return best;
  }
};

// The foot of stroke s; the stroke holding it is marked used.
void StrokeFoot(std::vector<CharStroke>& strokes, int si, const EndWalk& e, int a, int b, StrokeEnds& out) {
  const CharStroke& s = strokes[si];
  if (s.end * 3 < e.n * 2) return;
  int foot = -1, holder = -1, y = 0, wide = -1;
  if (!(s.downCount >= 2 && !(b & 0x20) && s.end < e.n - 3)) {
    foot = e.LongestRun(s, true);
    holder = si;
    y = s.end;
  }
  if (s.downCount == 1 && s.down[0] >= 0) {
    int p = si, q = s.down[0];
    bool stopped = false, usedEnd = false;
    while (true) {
      if (q < 0 || q >= static_cast<int>(strokes.size())) return;
      const CharStroke& qs = strokes[q];
      if (qs.used) {
        foot = -1;
        usedEnd = true;
        break;
      }
      if (qs.width >= foot) foot = qs.width, holder = q, y = qs.end;
      if (qs.downCount == 0) break;
      if (qs.downCount > 1 || e.OneSided(qs)) {
        stopped = true;
        break;
      }
      p = q;
      q = qs.down[0];
    }
    const CharStroke& qs = strokes[q];
    if (stopped && (a & 0x20) && !(qs.end >= e.n - 3 && qs.width <= e.w3)) foot = -1;
    if (!usedEnd && qs.upCount == 2 && (b & 0x20)) {
      const int o = qs.up[0] == p ? qs.up[1] : qs.up[0];
      if (o >= 0) wide = std::max<int>(foot, strokes[o].right - qs.left);
    }
  }
  if (wide < 0) wide = foot;
  if (foot >= 1 && y * 4 <= e.n * 3) foot = wide = -1;
  if (foot >= 0 && holder >= 0) strokes[holder].used = true;
  out.foot = std::min(foot, kWidthCap);
  out.footWide = std::min(wide, kWidthCap);
}

// The head of stroke s, mirrored.
void StrokeHead(std::vector<CharStroke>& strokes, int si, const EndWalk& e, int a, int b, StrokeEnds& out) {
  const CharStroke& s = strokes[si];
  if (s.top * 3 > e.n) return;
  int head = -1, holder = -1, y = 0, wide = -1;
  if (!(s.upCount >= 2 && !(b & 0x10) && s.top > 2)) {
    head = e.LongestRun(s, false);
    holder = si;
    y = s.top;
  }
  if (s.upCount == 1 && s.up[0] >= 0) {
    int p = si, q = s.up[0];
    bool stopped = false, usedEnd = false;
    while (true) {
      if (q < 0 || q >= static_cast<int>(strokes.size())) return;
      const CharStroke& qs = strokes[q];
      if (qs.used) {
        head = -1;
        usedEnd = true;
        break;
      }
      if (qs.width >= head) head = qs.width, holder = q, y = qs.top;
      if (qs.upCount == 0 || qs.up[0] < 0) break;
      if (qs.upCount > 1 || e.OneSided(qs)) {
        stopped = true;
        break;
      }
      p = q;
      q = qs.up[0];
    }
    const CharStroke& qs = strokes[q];
    if (stopped && (a & 0x10) && !(qs.top < 3 && qs.width <= e.w3)) head = -1;
    if (!usedEnd && qs.downCount == 2 && (b & 0x10)) {
      const int o = qs.down[0] == p ? qs.down[1] : qs.down[0];
      if (o >= 0) wide = std::max<int>(head, qs.right - strokes[o].left);
    }
  }
  if (wide < 0) wide = head;
  if (head >= 1 && y * 4 >= e.n) head = wide = -1;
  if (head >= 0 && holder >= 0) strokes[holder].used = true;
  out.head = std::min(head, kWidthCap);
  out.headWide = std::min(wide, kWidthCap);
}

StrokeEnds StrokeSerifWidths(std::vector<CharStroke>& strokes, int si, const CharRuns& runs, const LineFit& l,
                             const LineFit& r, int a, int b) {
  StrokeEnds ends;
  if (strokes[si].used) return ends;
  const int w = std::abs(l.mean - r.mean);
  const EndWalk e{strokes,
                  runs,
                  runs.rows,
                  (3 * w + 512) >> 10,
                  (w / 2 + 512) >> 10,
                  (l.mean + 512) >> 10,
                  (r.mean + 512) >> 10};
  if ((a | b) & 0x20) StrokeFoot(strokes, si, e, a, b, ends);
  if ((a | b) & 0x10) StrokeHead(strokes, si, e, a, b, ends);
  return ends;
}

void BinEnds(const StrokeEnds& v, FontHistograms& hist, int a, int b) {
  if ((a | b) & 0x10) {
    Bin(hist[2], v.head);
    Bin(hist[4], v.headWide);
  }
  if ((a | b) & 0x20) {
    Bin(hist[3], v.foot);
    Bin(hist[5], v.footWide);
  }
}

}  // namespace

LineFit OddLineFit(const int32_t* v, int m) {
  const int j = m / 2;
  int64_t moment = 0, sum = 0;
  for (int i = 0; i < m; ++i) {
    moment += int64_t{v[i]} * (i - j);
    sum += v[i];
  }
  const int64_t divisor = (int64_t{m} * m - 1) * m / 12;
  LineFit f{};
  f.slope = divisor == 0 ? 9999 : static_cast<int32_t>(moment * 1024 / divisor);
  f.mean = m > 0 ? static_cast<int32_t>(sum * 1024 / m) : 0;
  int64_t dev = 0;
  for (int i = 0; i < m; ++i) dev += std::abs(int64_t{f.mean} + int64_t{f.slope} * (i - j) - 1024LL * v[i]);
  f.deviation = m > 0 ? static_cast<int32_t>(dev / m) : 0;
  return f;
}

void CharStrokesAnalyse(std::vector<CharStroke>& strokes, const CharRuns& runs, int c, int x,
                        FontHistograms& hist, int a, int b) {
  const int n = runs.rows;
  const bool ambiguous = b == 0 && n > x + (c - x) / 3 && 128 * (n - x) < 109 * (c - x);
  int64_t weight = 0, sum = 0;
  StrokeEnds widest;
  for (int si = 0; si < static_cast<int>(strokes.size()); ++si) {
    const CharStroke& s = strokes[si];
    if (s.runCount < n / 5 || s.runCount * 2 < s.width) continue;
    LineFit l{}, r{};
    StrokeEdgeFits(s, runs, &l, &r);
    const int q = EdgeFitQuality(l, r);
    const int mean = (l.slope + r.slope) >> 1;
    if (std::abs(mean) > 1024 || q == 2 || ambiguous) continue;
    if (q == 0 && ((a | b) & 0x1)) {
      weight += s.runCount;
      sum += int64_t{s.runCount} * mean;
    }
    const StrokeEnds v = StrokeSerifWidths(strokes, si, runs, l, r, a, b);
    if (((a | b) & 0x20) && (b & 0x40)) Bin(hist[7], v.foot);
    if (b & 0x80) {
      widest.head = std::max(widest.head, v.head);
      widest.foot = std::max(widest.foot, v.foot);
      widest.headWide = std::max(widest.headWide, v.headWide);
      widest.footWide = std::max(widest.footWide, v.footWide);
    } else {
      BinEnds(v, hist, a, b);
    }
  }
  if (b & 0x80) BinEnds(widest, hist, a, b);
  if (weight > 0) {
    const int bin = static_cast<int>((sum / weight + 1032) >> 4);
    if (bin >= 32 && bin <= 73) hist[0][bin] += static_cast<uint32_t>(weight);
  }
}

}  // namespace tvk
