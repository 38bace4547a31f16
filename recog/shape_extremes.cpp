// Shape extremes from the member fragments' row spans. Every span inside the
// box updates the entries it covers, so several members covering one
// position leave the smallest min and the largest max of all of them.
#include "recog/shape_extremes.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "records/span_walk.h"

namespace tvk {

namespace {

constexpr Extreme kUnreached = {32767, 0};

void Reach(Extreme* e, int value) {
  e->min = static_cast<int16_t>(std::min<int>(e->min, value));
  e->max = static_cast<int16_t>(std::max<int>(e->max, value));
}

// perColumn: entries by column, holding rows; else by row, holding columns.
Extreme* ShapeExtremesSweep(const Schunk* shape, bool perColumn) {
  const Box& b = shape->box;
  const int n = perColumn ? b.Width() : b.Height();
  Extreme* out = ExtremesArrayNew(n);
  if (!out) return nullptr;
  std::fill(out, out + n, kUnreached);
  for (const Comb* c = shape->firstComb; c; c = c->next) {
    SpanChainWalk(c->fragment, false, [&](const RowSpan& s) {
      if (s.row < b.top || s.row > b.bottom) return true;
      const int first = std::max<int>(s.first, b.left), last = std::min<int>(s.last, b.right);
      if (first > last) return true;
      if (perColumn) {
        for (int x = first; x <= last; ++x) Reach(&out[x - b.left], s.row);
      } else {
        Reach(&out[s.row - b.top], first);
        Reach(&out[s.row - b.top], last);
      }
      return true;
    });
  }
  return out;
}

}  // namespace

Extreme* ExtremesArrayNew(int n) {
  if (n < 1) return nullptr;
  auto* out = static_cast<Extreme*>(MemAlloc(sizeof(Extreme) * static_cast<size_t>(n)));
  if (out) std::memset(out, 0, sizeof(Extreme) * static_cast<size_t>(n));
  return out;
}

Extreme* ShapeRowExtremes(const Schunk* shape) { return ShapeExtremesSweep(shape, true); }
Extreme* ShapeColumnExtremes(const Schunk* shape) { return ShapeExtremesSweep(shape, false); }

}  // namespace tvk
