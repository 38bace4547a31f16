// The free run around every area and text element: how far it may reach
// sideways (x extent) and up and down (y extent) before it meets another
// element or a ruling line.
#include <algorithm>

#include "layout/lay_analyzer.h"

namespace tvk {

namespace {

constexpr int32_t kObstacleGap = 11;  // kept between an element and a neighbouring one

// The band of rows (or columns) an element looks along: its span shrunk by
// m at both ends (never past its centre c) or, for a negative m, grown.
std::pair<int32_t, int32_t> LookBand(int32_t first, int32_t last, int32_t c, int32_t m) {
  return {std::min(first + m, c), std::max(last - m, c)};
}

}  // namespace

bool LayAnalyzer::AreaIsModerate(const LayAreaElement& a) const {
  const int64_t page = int64_t{PageWidth()} * PageHeight();
  if (int64_t{a.Area()} * 10 >= page * 6) return false;
  if (int64_t{a.Width()} * 100 > int64_t{PageWidth()} * 92) return false;
  return int64_t{a.Height()} * 100 <= int64_t{PageHeight()} * 98;
}

void LayAnalyzer::NarrowXExtent(const LayElement& e, const LayElement& o, int32_t gap, int32_t lo, int32_t hi,
                                int32_t& xs, int32_t& xe) const {
  if (&o == &e || o.Top() > hi || o.Bottom() < lo) return;
  if (o.Left() < e.Left()) xs = std::min(std::max(xs, o.Right() + gap), e.Left());
  if (o.Right() > e.Right()) xe = std::max(std::min(xe, o.Left() - gap), e.Right());
}

void LayAnalyzer::NarrowYExtent(const LayElement& e, const LayElement& o, int32_t gap, int32_t lo, int32_t hi,
                                int32_t& ys, int32_t& ye) const {
  if (&o == &e || o.Left() > hi || o.Right() < lo) return;
  if (o.Top() < e.Top()) ys = std::min(std::max(ys, o.Bottom() + gap), e.Top());
  if (o.Bottom() > e.Bottom()) ye = std::max(std::min(ye, o.Top() - gap), e.Bottom());
}

void LayAnalyzer::ComputeXExtent(LayElement& e, int32_t m) {
  const auto [lo, hi] = LookBand(e.Top(), e.Bottom(), e.YSum() / 2, m);
  int32_t xs = stats_.MinLeft(), xe = stats_.MaxRight();
  for (int c = 0; const LayAreaElement* a = store_.NextArea(c, false);)
    NarrowXExtent(e, *a, kObstacleGap, lo, hi, xs, xe);
  for (int i = 0; i < store_.TextCount(); ++i)
    NarrowXExtent(e, *store_.Text().At(i), kObstacleGap, lo, hi, xs, xe);
  for (int i = 0; i < store_.VRuleCount(); ++i) NarrowXExtent(e, *store_.VRules().At(i), 0, lo, hi, xs, xe);
  e.SetXExtent(xs, xe);
  stats_.NoteExtentEnd(xe);
}

void LayAnalyzer::ComputeYExtent(LayElement& e, int32_t m) {
  const auto [lo, hi] = LookBand(e.Left(), e.Right(), e.XSum() / 2, m);
  int32_t ys = 0, ye = kLayUnset;
  for (int c = 0; const LayAreaElement* a = store_.NextArea(c, false);)
    NarrowYExtent(e, *a, kObstacleGap, lo, hi, ys, ye);
  for (int i = 0; i < store_.TextCount(); ++i)
    NarrowYExtent(e, *store_.Text().At(i), kObstacleGap, lo, hi, ys, ye);
  for (int i = 0; i < store_.HRuleCount(); ++i) NarrowYExtent(e, *store_.HRules().At(i), 0, lo, hi, ys, ye);
  e.SetYExtent(ys, ye);
}

// Areas look along their shrunk box, captions (kind 4) too; other text
// along its box grown by 10. Beyond the neighbour limit the extents stay
// the boxes (every element against every other would cost the square).
void LayAnalyzer::AreaTextPass() {
  Note("AreaTextPass");
  if (store_.TextCount() + store_.AreaCount() <= kLayNeighbourLimit) {
    for (int c = 0; LayAreaElement* a = store_.NextArea(c, false);) ComputeXExtent(*a, 10);
    for (int c = 0; LayAreaElement* a = store_.NextArea(c, false);) ComputeYExtent(*a, 10);
    for (int i = 0; i < store_.TextCount(); ++i) {
      LayTextElement* t = store_.Text().At(i);
      ComputeXExtent(*t, t->Kind() == kLekCellIndexed ? 10 : -10);
    }
    for (int i = 0; i < store_.TextCount(); ++i) {
      LayTextElement* t = store_.Text().At(i);
      ComputeYExtent(*t, t->Kind() == kLekCellIndexed ? 10 : -10);
    }
  }
  EnsureColumnBuffer();
}

}  // namespace tvk
