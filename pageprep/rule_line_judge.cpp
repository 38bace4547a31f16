// Fits a fragment's ink to a line along one side, then along the other side
// of a band near its far end when the first fit fails.
#include "pageprep/rule_line_judge.h"

#include <algorithm>

#include "tvk/row_span.h"

namespace tvk {

namespace {

constexpr int kWindow = 100;

void Widen(RuleExtreme& e, int v) {
  e.smallest = static_cast<int16_t>(std::min<int>(e.smallest, v));
  e.largest = static_cast<int16_t>(std::max<int>(e.largest, v));
}

// Extremes over the rows (horizontal) or columns (vertical) from .. to,
// fitted and tested on one side.
bool Try(const Fragment& f, int o, int from, int to, int pass, int tolerance, RuleJudgement& j) {
  RuleExtremesFromFragment(f, o, from, to, j.extremes);
  const int n = static_cast<int>(j.extremes.size());
  j.pass = pass;
  j.fit = RuleSpanFit(j.extremes.data(), pass, n, from);
  j.thickness = RuleFitAccept(j.fit, j.extremes.data(), n, pass, tolerance);
  return j.thickness != 0;
}

}  // namespace

void RuleExtremesFromFragment(const Fragment& f, int o, int from, int to, std::vector<RuleExtreme>& out) {
  const int origin = o == 0 ? f.box.left : f.box.top;
  const int n = o == 0 ? f.box.right - f.box.left + 1 : f.box.bottom - f.box.top + 1;
  out.assign(static_cast<size_t>(std::max(n, 0)), RuleExtreme{kRuleNoInk, 0});
  uintptr_t previous = 0;
  for (const RowSpan* s = f.firstSpan; s;) {
    if (o == 0 && s->row >= from && s->row <= to) {
      for (int c = s->first; c <= s->last; ++c)
        if (c - origin >= 0 && c - origin < n) Widen(out[static_cast<size_t>(c - origin)], s->row);
    } else if (o == 1 && s->row - origin >= 0 && s->row - origin < n) {
      const int first = std::max<int>(s->first, from), last = std::min<int>(s->last, to);
      if (first <= last) {
        Widen(out[static_cast<size_t>(s->row - origin)], first);
        Widen(out[static_cast<size_t>(s->row - origin)], last);
      }
    }
    if (s == f.lastSpan) break;
    // The chain's links are the XOR of the neighbours' addresses.
    const RowSpan* next = reinterpret_cast<const RowSpan*>(s->link ^ previous);
    previous = reinterpret_cast<uintptr_t>(s);
    s = next;
  }
}

RuleJudgement RuleLineJudge(const Fragment& f, int o, int tolerance, const RuleJudgeLimits& limits) {
  RuleJudgement j{0, 0, RuleFit{256, 0}, o == 0 ? f.box.left : f.box.top, {}};
  const int width = f.box.right - f.box.left;
  if (limits.widthDivisor > 0 && f.loops > width / limits.widthDivisor) return j;
  const int lo = o == 0 ? f.box.top : f.box.left, hi = o == 0 ? f.box.bottom : f.box.right;
  const int across = hi - lo + 1;
  const bool wide = across > kWindow;
  // A fragment far wider across the line than a rule is fitted on the band
  // of its last (then its first) hundred rows or columns.
  const int lastFrom = across >= kWindow + 1 && f.loops != 0 ? hi - kWindow + 1 : lo;
  if (Try(f, o, lastFrom, hi, 0, tolerance, j)) return j;
  const bool second = wide && (f.loops != 0 || f.box.bottom - f.box.top > limits.shortLineLimit);
  Try(f, o, lo, second ? lo + kWindow - 1 : hi, 1, tolerance, j);
  return j;
}

}  // namespace tvk
