// Fits a fragment's ink to a line along one side, then along the other side
// of a band near its far end when the first fit fails.
#include "pageprep/rule_line_judge.h"

#include <algorithm>

#include "pageprep/rule_segments.h"
#include "tvk/row_span.h"

namespace tvk {

namespace {

constexpr int kWindow = 100;

// Works from the empty entry {32767, 0}: the first non-negative coordinate sets both ends.
void Widen(RuleExtreme& e, int v) {
  e.smallest = static_cast<int16_t>(std::min<int>(e.smallest, v));
  e.largest = static_cast<int16_t>(std::max<int>(e.largest, v));
}

// Extremes over the rows (horizontal) or columns (vertical) from .. to,
// fitted and tested on one side.
bool Try(const Fragment& f, int o, int from, int to, int pass, int tolerance, RuleJudgement& j) {
  // Every field but the origin is overwritten, so a second attempt leaves nothing of the first.
  // The fit is based on the band's near edge, yet its intercept is still a page coordinate.
  RuleExtremesFromFragment(f, o, from, to, j.extremes);
  const int n = static_cast<int>(j.extremes.size());
  j.pass = pass;
  j.fit = RuleSpanFit(j.extremes.data(), pass, n, from);
  j.thickness = RuleFitAccept(j.fit, j.extremes.data(), n, pass, tolerance);
  return j.thickness != 0;
}

// The same measure as in RuleThicknessMode, the coordinate difference, so it compares directly
// with the judged thickness.
int Thickness(const RuleExtreme& e) { return e.largest - e.smallest; }
bool Near(const RuleExtreme& e, int t, int slack) {
  return Thickness(e) >= t - slack && Thickness(e) <= t + slack;
}
int Middle(const RuleExtreme& e) { return (e.smallest + e.largest) / 2; }

}  // namespace

void RuleExtremesFromFragment(const Fragment& f, int o, int from, int to, std::vector<RuleExtreme>& out) {
  const int origin = o == 0 ? f.box.left : f.box.top;
  const int n = o == 0 ? f.box.Width() : f.box.Height();
  // Positions that no span in the band reaches keep this empty entry, which the fit skips and the
  // acceptance test counts as off.
  out.assign(static_cast<size_t>(std::max(n, 0)), RuleExtreme{kRuleNoInk, 0});
  uintptr_t previous = 0;
  for (const RowSpan* s = f.firstSpan; s;) {
    if (o == 0 && s->row >= from && s->row <= to) {
      for (int c = s->first; c <= s->last; ++c)
        if (c - origin >= 0 && c - origin < n) Widen(out[static_cast<size_t>(c - origin)], s->row);
    } else if (o == 1 && s->row - origin >= 0 && s->row - origin < n) {
      // For vertical lines the span is clipped to the band, so ink beyond it cannot widen the
      // row's extremes; a span wholly outside adds nothing.
      const int first = std::max<int>(s->first, from), last = std::min<int>(s->last, to);
      if (first <= last) {
        Widen(out[static_cast<size_t>(s->row - origin)], first);
        Widen(out[static_cast<size_t>(s->row - origin)], last);
      }
    }
    // The walk ends at lastSpan by address, before its link is decoded.
    if (s == f.lastSpan) break;
    // The chain's links are the XOR of the neighbours' addresses.
    const RowSpan* next = reinterpret_cast<const RowSpan*>(s->link ^ previous);
    // Must hold the span just left before s moves on, since the next link can only be decoded with
    // it.
    previous = reinterpret_cast<uintptr_t>(s);
    s = next;
  }
}

RuleJudgement RuleLineJudge(const Fragment& f, int o, int tolerance, const RuleJudgeLimits& limits) {
  // Starts as a rejection: thickness 0 and the slope of an empty fit, returned unchanged when the
  // test on loops fails.
  RuleJudgement j{0, 0, RuleFit{256, 0}, o == 0 ? f.box.left : f.box.top, {}};
  const int width = f.box.right - f.box.left;
  // The box width is used for both orientations. With a divisor of 8, a box whose right - left is
  // below 8 passes only when loops is 0.
  if (limits.widthDivisor > 0 && f.loops > width / limits.widthDivisor) return j;
  const int lo = o == 0 ? f.box.top : f.box.left, hi = o == 0 ? f.box.bottom : f.box.right;
  const int across = hi - lo + 1;
  const bool wide = across > kWindow;
  // A fragment far wider across the line than a rule is fitted on the band
  // of its last (then its first) hundred rows or columns.
  const int lastFrom = across >= kWindow + 1 && f.loops != 0 ? hi - kWindow + 1 : lo;
  // For rows 100 to 349 with loops not 0, this tries rows 250 to 349 on the largest side, and the
  // second attempt takes rows 100 to 199 on the smallest.
  if (Try(f, o, lastFrom, hi, 0, tolerance, j)) return j;
  // The height is compared for vertical lines too, although wide then refers to columns. When this
  // is false the second attempt covers the whole extent and differs in its side.
  const bool second = wide && (f.loops != 0 || f.box.bottom - f.box.top > limits.shortLineLimit);
  // The result needs no test: a failed attempt leaves thickness 0 in j, which callers read as no
  // line.
  Try(f, o, lo, second ? lo + kWindow - 1 : hi, 1, tolerance, j);
  return j;
}

bool RuleNearPageEdge(const Fragment& f, int o, int pageWidth, int pageHeight, int xResolution) {
  // At 300 dpi the margin is 75 pixels, so on a page 3300 rows high a horizontal line reaching row
  // 3225 is near the edge. RuleLineTest frees such a fragment without making a segment.
  const int margin = xResolution / 4;
  if (o == 0) return f.box.bottom >= pageHeight - margin;
  return f.box.left < margin || f.box.right >= pageWidth - margin;
}

RuleSegment* RuleSegmentFromJudgement(const Fragment& f, int o, const RuleJudgement& j) {
  const std::vector<RuleExtreme>& e = j.extremes;
  if (e.empty()) return nullptr;
  RuleSegment* s = RuleSegmentNew();
  if (!s) return nullptr;
  // Searching inward from each end skips positions thickened by touching ink. For thickness 3, an
  // end entry {50, 70} is passed over and a following {50, 53} gives the middle 51.
  const auto first =
      std::find_if(e.begin(), e.end(), [&](const RuleExtreme& x) { return Near(x, j.thickness, 2); });
  const auto last =
      std::find_if(e.rbegin(), e.rend(), [&](const RuleExtreme& x) { return Near(x, j.thickness, 2); });
  // The ends along the line stay at the full extent of the box, even when the coordinate across
  // was taken from further in.
  const int a0 = j.origin, a1 = j.origin + static_cast<int>(e.size()) - 1;
  const int c0 = Middle(first != e.end() ? *first : e.front());
  const int c1 = Middle(last != e.rend() ? *last : e.back());
  s->x1 = static_cast<int16_t>(o == 0 ? a0 : c0);
  s->y1 = static_cast<int16_t>(o == 0 ? c0 : a0);
  s->x2 = static_cast<int16_t>(o == 0 ? a1 : c1);
  s->y2 = static_cast<int16_t>(o == 0 ? c1 : a1);
  s->thickness = static_cast<int16_t>(j.thickness);
  s->flags = f.status;
  s->orientation = static_cast<int16_t>(o);
  s->zoneId = static_cast<int16_t>(f.zoneId);
  return s;
}

std::vector<RuleExtreme> RuleBandRanges(const RuleJudgement& j) {
  const std::vector<RuleExtreme>& e = j.extremes;
  const int n = static_cast<int>(e.size());
  // The nearest line-thick position at or before, and at or after, each p.
  std::vector<int> before(static_cast<size_t>(n), -1), after(static_cast<size_t>(n), -1);
  // Two sweeps find the nearest match on each side in linear time; -1 means none was seen yet in
  // that direction.
  for (int p = 0, seen = -1; p < n; ++p) {
    if (Near(e[static_cast<size_t>(p)], j.thickness, 1)) seen = p;
    before[static_cast<size_t>(p)] = seen;
  }
  for (int p = n - 1, seen = -1; p >= 0; --p) {
    if (Near(e[static_cast<size_t>(p)], j.thickness, 1)) seen = p;
    after[static_cast<size_t>(p)] = seen;
  }
  // Starts as a copy, so a position with no match on either side keeps its own extremes.
  std::vector<RuleExtreme> band(e);
  for (int p = 0; p < n; ++p) {
    const int b = before[static_cast<size_t>(p)], a = after[static_cast<size_t>(p)];
    if (a < 0 && b < 0) continue;
    // With matches at 8 and 12, position 10 takes 12. A matching position is its own nearest and
    // stays unchanged.
    const int at = b < 0 || (a >= 0 && a - p <= p - b) ? a : b;
    // Read from e and not from band, so a replaced entry is never passed on. Where a stroke
    // crosses, its tall extremes give way to the line's, and CutLine then removes the line without
    // the stroke.
    band[static_cast<size_t>(p)] = e[static_cast<size_t>(at)];
  }
  return band;
}

}  // namespace tvk
