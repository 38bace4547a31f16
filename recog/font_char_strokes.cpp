// The measures taken on a character's stroke pieces: the mean slope of its
// straight strokes (histogram 0) and the widths of the ink where strokes
// end at the top (head) and bottom (foot), widened across a fork below a
// head or a join above a foot (histograms 2 to 5 and 7).
#include <algorithm>
#include <cstdlib>

#include "recog/font_measure.h"
#include "records/char_font_class_bits.h"

namespace tvk {

namespace {

// CharStrokesAnalyse fits lines to both edges of each long enough stroke, adds the slope of the
// straight ones to a weighted mean, and has StrokeSerifWidths measure the two ends. StrokeEnd
// starts from the stroke's own last rows and lets FollowChain walk the links to wider pieces. The
// used marks are shared by all strokes of the character, so an end piece is counted once and the
// order of strokes matters; the strokes must come freshly tracked. Positions, slopes and
// deviations of the fits are in 1024ths of a column.
constexpr int kWidthCap = 199;

// A width of -1 means that none was found; Bin leaves it out and the maxima of CharStrokesAnalyse
// pass over it.
struct StrokeEnds {
  int head = -1, foot = -1, headWide = -1, footWide = -1;
};

void Bin(uint32_t* hist, int value, uint32_t weight = 1) {
  if (value >= 0) hist[std::min(value, kWidthCap)] += weight;
}

// The stroke's edge fits over its first m runs (m odd).
void StrokeEdgeFits(const CharStroke& s, const CharRuns& runs, LineFit* left, LineFit* right) {
  // OddLineFit needs a middle run, so an even count loses its last one: 8 runs are fitted as 7.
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

// The limits are a mean deviation of two columns (2048) and of half a column (512); the worse edge
// decides. Grade 2 rejects the stroke, grade 1 only keeps it out of the slope.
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
  // The longest of up to three end runs is taken, so one ragged row at the tip does not set the
  // width.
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

// Which end of a stroke is measured: the foot follows the strokes below,
// the head (mirrored) those above.
struct EndSide {
  bool foot;
  int bit;  // kFontClassFoot or kFontClassHead
  int Ahead(const CharStroke& s) const { return foot ? s.downCount : s.upCount; }
  int AheadLink(const CharStroke& s, int k) const { return foot ? s.down[k] : s.up[k]; }
  int Behind(const CharStroke& s) const { return foot ? s.upCount : s.downCount; }
  int BehindLink(const CharStroke& s, int k) const { return foot ? s.up[k] : s.down[k]; }
  int Row(const CharStroke& s) const { return foot ? s.end : s.top; }
  // In a character of 40 rows a foot is sought only if the stroke's end is at least 27, a head
  // only if its top is at most 13. OutOfBand is stricter about the row finally measured: at least
  // 31 for a foot, at most 9 for a head.
  bool Reaches(const CharStroke& s, int n) const { return foot ? s.end * 3 >= n * 2 : s.top * 3 <= n; }
  bool Inner(const CharStroke& s, int n) const { return foot ? s.end < n - 3 : s.top > 2; }
  bool AtEdge(const CharStroke& q, int n) const { return foot ? q.end >= n - 3 : q.top < 3; }
  int Spread(const CharStroke& q, const CharStroke& o) const {
    return foot ? o.right - q.left : q.right - o.left;
  }
  bool OutOfBand(int y, int n) const { return foot ? y * 4 <= n * 3 : y * 4 >= n; }
};

struct EndWidth {
  int value = -1, wide = -1, holder = -1, y = 0;
};

bool ValidStroke(const std::vector<CharStroke>& strokes, int q) {
  return q >= 0 && q < static_cast<int>(strokes.size());
}

// Follows the single links ahead of stroke si, widening the end to a wider
// piece; at a fork or join, or a one-sided piece, the walk stops.
void FollowChain(const std::vector<CharStroke>& strokes, int si, const EndWalk& e, const EndSide& side, int a,
                 int b, EndWidth& w) {
  int p = si, q = side.AheadLink(strokes[si], 0);
  bool stopped = false;
  while (true) {
    if (!ValidStroke(strokes, q)) return;
    const CharStroke& qs = strokes[q];
    // Another stroke has already claimed this piece, so the end is dropped rather than counted
    // twice.
    if (qs.used) {
      w.value = -1;
      return;
    }
    // On a tie the farther piece wins, which also moves the row that OutOfBand tests towards the
    // edge.
    if (qs.width >= w.value) w.value = qs.width, w.holder = q, w.y = side.Row(qs);
    if (side.Ahead(qs) == 0) break;
    if (side.Ahead(qs) > 1 || e.OneSided(qs)) {
      stopped = true;
      break;
    }
    p = q;
    q = side.AheadLink(qs, 0);
  }
  const CharStroke& qs = strokes[q];
  // With the bit in a, a walk that stopped early counts only if its last piece lies at the
  // character's edge and is no wider than three stem widths.
  if (stopped && (a & side.bit) && !(side.AtEdge(qs, e.n) && qs.width <= e.w3)) w.value = -1;
  // The piece also links back to a second stroke, so the wide value spans both. It can stand even
  // where the plain value was just dropped.
  if (side.Behind(qs) == 2 && (b & side.bit)) {
    const int o = side.BehindLink(qs, 0) == p ? side.BehindLink(qs, 1) : side.BehindLink(qs, 0);
    if (ValidStroke(strokes, o)) w.wide = std::max<int>(w.value, side.Spread(qs, strokes[o]));
  }
}

// The head or foot width of stroke s, plain and widened; the stroke that
// holds it is marked used.
void StrokeEnd(std::vector<CharStroke>& strokes, int si, const EndWalk& e, const EndSide& side, int a, int b,
               int* value, int* wide) {
  const CharStroke& s = strokes[si];
  if (!side.Reaches(s, e.n)) return;
  EndWidth w;
  // A stroke that splits ahead while still inside the character has no end of its own, unless b
  // asks for this side.
  if (!(side.Ahead(s) >= 2 && !(b & side.bit) && side.Inner(s, e.n))) {
    w.value = e.LongestRun(s, side.foot);
    w.holder = si;
    w.y = side.Row(s);
  }
  if (side.Ahead(s) == 1) FollowChain(strokes, si, e, side, a, b, w);
  if (w.wide < 0) w.wide = w.value;
  if (w.value >= 1 && side.OutOfBand(w.y, e.n)) w.value = w.wide = -1;
  if (w.value >= 0 && w.holder >= 0) strokes[w.holder].used = true;
  *value = std::min(w.value, kWidthCap);
  *wide = std::min(w.wide, kWidthCap);
}

StrokeEnds StrokeSerifWidths(std::vector<CharStroke>& strokes, int si, const CharRuns& runs, const LineFit& l,
                             const LineFit& r, int a, int b) {
  StrokeEnds ends;
  if (strokes[si].used) return ends;
  const int w = std::abs(l.mean - r.mean);
  // Stem edges at 10 and 14 give w = 4096, hence w3 = 12 and wh = 2 columns after rounding.
  const EndWalk e{strokes,
                  runs,
                  runs.rows,
                  (3 * w + 512) >> 10,
                  (w / 2 + 512) >> 10,
                  (l.mean + 512) >> 10,
                  (r.mean + 512) >> 10};
  // The foot may mark this very stroke used; the head is still measured, since the mark was tested
  // once, before both.
  if ((a | b) & kFontClassFoot)
    StrokeEnd(strokes, si, e, {true, kFontClassFoot}, a, b, &ends.foot, &ends.footWide);
  if ((a | b) & kFontClassHead)
    StrokeEnd(strokes, si, e, {false, kFontClassHead}, a, b, &ends.head, &ends.headWide);
  return ends;
}

void BinEnds(const StrokeEnds& v, FontHistograms& hist, int a, int b) {
  if ((a | b) & kFontClassHead) {
    Bin(hist[2], v.head);
    Bin(hist[4], v.headWide);
  }
  if ((a | b) & kFontClassFoot) {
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
  // The sum of the squared offsets from the middle: for m = 5, 24 * 5 / 12 = 10 = 4 + 1 + 0 + 1 +
  // 4. The values 10 to 14 have moment 10, so the slope is 1024, one column per row. For m = 1 the
  // divisor is 0, and the slope of 9999 makes CharStrokesAnalyse skip the stroke.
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
  // When this holds, no stroke is measured. With b = 0, c = 30 and x = 20 it does for heights 24
  // to 28.
  const bool ambiguous = b == 0 && n > x + (c - x) / 3 && 128 * (n - x) < 109 * (c - x);
  int64_t weight = 0, sum = 0;
  StrokeEnds widest;
  for (int si = 0; si < static_cast<int>(strokes.size()); ++si) {
    const CharStroke& s = strokes[si];
    // At 40 rows a stroke needs at least 8 runs, and it may be at most twice as wide as it has
    // runs.
    if (s.runCount < n / 5 || s.runCount * 2 < s.width) continue;
    LineFit l{}, r{};
    StrokeEdgeFits(s, runs, &l, &r);
    const int q = EdgeFitQuality(l, r);
    const int mean = (l.slope + r.slope) >> 1;
    if (std::abs(mean) > 1024 || q == 2 || ambiguous) continue;
    if (q == 0 && ((a | b) & kFontClassStrokeSlope)) {
      weight += s.runCount;
      sum += int64_t{s.runCount} * mean;
    }
    const StrokeEnds v = StrokeSerifWidths(strokes, si, runs, l, r, a, b);
    if (((a | b) & kFontClassFoot) && (b & kFontClassFootAlone)) Bin(hist[7], v.foot);
    // Each maximum is kept by itself, so head and foot may come from different strokes; they are
    // binned once, after the loop.
    if (b & kFontClassWidestOnce) {
      widest.head = std::max(widest.head, v.head);
      widest.foot = std::max(widest.foot, v.foot);
      widest.headWide = std::max(widest.headWide, v.headWide);
      widest.footWide = std::max(widest.footWide, v.footWide);
    } else {
      BinEnds(v, hist, a, b);
    }
  }
  if (b & kFontClassWidestOnce) BinEnds(widest, hist, a, b);
  if (weight > 0) {
    // A vertical stroke falls into bin 1032 >> 4 = 64 and a slope of -256 into 776 >> 4 = 48.
    // Means outside -520 to 151 are left out.
    const int bin = static_cast<int>((sum / weight + 1032) >> 4);
    if (bin >= 32 && bin <= 73) hist[0][bin] += static_cast<uint32_t>(weight);
  }
}

}  // namespace tvk
