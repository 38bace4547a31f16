// The ruling-line test of recognition's fragments: a fragment judged a line
// becomes a segment, its spans on the line are cut away (bridged where a
// stroke crosses a horizontal line) and the ink left is regrouped into new
// fragments.
#include <algorithm>
#include <numeric>
#include <vector>

#include "pageprep/pageprep_services.h"
#include "pageprep/prep_state.h"
#include "pageprep/rule_line_judge.h"
#include "pageprep/rule_segments.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"
#include "records/span_pool.h"

namespace tvk {
namespace {

constexpr int kWidthDivisor = 8;
constexpr uint16_t kPieceFlag = 0x80;

struct Span {
  int16_t row, first, last;
};

std::vector<Span> SpansOf(const Fragment& f) {
  std::vector<Span> out;
  uintptr_t previous = 0;
  for (const RowSpan* s = f.firstSpan; s;) {
    out.push_back({s->row, s->first, s->last});
    if (s == f.lastSpan) break;
    const RowSpan* next = reinterpret_cast<const RowSpan*>(s->link ^ previous);
    previous = reinterpret_cast<uintptr_t>(s);
    s = next;
  }
  return out;
}

// The stroke reach of recognition at the page's resolution.
int StrokeReach(int yResolution) {
  if (yResolution <= 150) return 3;
  return yResolution <= 200 ? 7 : yResolution / 28;
}

// Column ranges where a stroke crossing a horizontal line continues above
// it: for each crossing span below the band, the spans just above the band
// that meet it, joined when they touch.
std::vector<Span> BridgeRanges(const std::vector<Span>& spans, const std::vector<RuleExtreme>& band,
                               int origin, int reach) {
  auto bandAt = [&](int column) {
    const int p = std::clamp(column - origin, 0, static_cast<int>(band.size()) - 1);
    return band[static_cast<size_t>(p)];
  };
  std::vector<Span> pieces, ranges;
  for (const Span& s : spans) {
    const int c = (s.first + s.last) / 2;
    const RuleExtreme b = bandAt(c);
    if (s.row != b.largest + 2) continue;
    bool above = false, below = false;
    for (const Span& t : spans)
      if (t.first <= c && c <= t.last) {
        above = above || t.row < b.smallest - 1 - reach / 2;
        below = below || t.row > b.largest + 2;
      }
    if (!above || !below) continue;
    if (!pieces.empty() && s.first <= pieces.back().last) {
      pieces.back().last = std::max(pieces.back().last, s.last);
      continue;
    }
    pieces.push_back(s);
  }
  for (const Span& piece : pieces) {
    const int lo = bandAt((piece.first + piece.last) / 2).smallest;
    for (const Span& a : spans) {
      if (a.row != lo - 2) continue;
      int16_t from = 0, to = -1;
      if (a.first <= piece.last && piece.first <= a.last)
        from = std::max(a.first, piece.first), to = std::min(a.last, piece.last);
      else if (a.first > piece.last && a.first - 2 <= piece.last) from = piece.last, to = a.first;
      else if (a.last < piece.first && a.last + 2 >= piece.first) from = a.last, to = piece.first;
      if (from > to) continue;
      if (!ranges.empty() && ranges.back().row == piece.row && from <= ranges.back().last)
        ranges.back().last = std::max(ranges.back().last, to);
      else ranges.push_back({piece.row, from, to});
    }
  }
  return ranges;
}

// The spans left after the line's are taken out (with the bridges of a
// horizontal line on its rows), sorted by row and column.
std::vector<Span> CutLine(const std::vector<Span>& spans, int o, const std::vector<RuleExtreme>& band,
                          int origin, const std::vector<Span>& bridges) {
  auto bandAt = [&](int position) {
    const int p = std::clamp(position - origin, 0, static_cast<int>(band.size()) - 1);
    return band[static_cast<size_t>(p)];
  };
  std::vector<Span> kept;
  for (const Span& s : spans) {
    if (o == 0) {
      const RuleExtreme b = bandAt((s.first + s.last) / 2);
      if (s.row < b.smallest - 1 || s.row > b.largest + 1) {
        kept.push_back(s);
        continue;
      }
      for (const Span& r : bridges)
        if (r.last >= s.first && r.first <= s.last) kept.push_back({s.row, r.first, r.last});
      continue;
    }
    const RuleExtreme b = bandAt(s.row);
    if (b.smallest <= s.first && s.last <= b.largest) continue;
    Span t = s;
    const int l = b.smallest - s.first, r = s.last - b.largest;
    if (s.last < b.smallest || s.first > b.largest) {
      kept.push_back(t);
      continue;
    }
    if (l >= 1 && (r < 1 || l > r)) t.last = static_cast<int16_t>(b.smallest);
    else t.first = static_cast<int16_t>(b.largest);
    kept.push_back(t);
  }
  std::sort(kept.begin(), kept.end(),
            [](const Span& a, const Span& b) { return a.row != b.row ? a.row < b.row : a.first < b.first; });
  return kept;
}

int Find(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// The 8-connected groups of the sorted spans, each in row order.
std::vector<std::vector<Span>> Regroup(const std::vector<Span>& spans) {
  const int n = static_cast<int>(spans.size());
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  for (int i = 0, j = 0; i < n; ++i) {
    while (j < n && spans[j].row < spans[i].row - 1) ++j;
    for (int k = j; k < i; ++k)
      if (spans[k].row == spans[i].row - 1 && spans[k].first <= spans[i].last + 1 &&
          spans[i].first <= spans[k].last + 1)
        parent[Find(parent, k)] = Find(parent, i);
  }
  std::vector<std::vector<Span>> groups;
  std::vector<int> slot(n, -1);
  for (int i = 0; i < n; ++i) {
    const int root = Find(parent, i);
    if (slot[root] < 0) slot[root] = static_cast<int>(groups.size()), groups.emplace_back();
    groups[static_cast<size_t>(slot[root])].push_back(spans[i]);
  }
  return groups;
}

// A new fragment over the spans (taken from the pool); null when the pool
// or a record runs out.
Fragment* FragmentFromSpans(const std::vector<Span>& group, const Fragment& from) {
  Fragment* f = FragmentAlloc();
  if (!f) return nullptr;
  *f = Fragment{};
  f->box = Box{group.front().row, group.back().row, group.front().first, group.front().last};
  f->zoneId = from.zoneId;
  f->status = static_cast<uint16_t>(kPieceFlag | (from.status & 1));
  RowSpan* previous = nullptr;
  for (const Span& s : group) {
    RowSpan* r = RowSpanTake();
    if (!r) {
      FragmentFree(f);
      return nullptr;
    }
    r->row = s.row, r->first = s.first, r->last = s.last;
    r->link = reinterpret_cast<uintptr_t>(previous);
    if (previous) previous->link ^= reinterpret_cast<uintptr_t>(r);
    if (!f->firstSpan) f->firstSpan = r;
    f->lastSpan = previous = r;
    f->pixelCount += static_cast<uint32_t>(s.last - s.first + 1);
    f->box.left = std::min(f->box.left, s.first), f->box.right = std::max(f->box.right, s.last);
  }
  return f;
}

// Whether the span pool holds n more free spans, growing it as needed.
bool SpansAvailable(size_t n) {
  while (static_cast<size_t>(std::max(RowSpanFreeCount(), 0)) < n)
    if (!SpanPoolGrow()) return false;
  return true;
}

}  // namespace

int RuleLineTest(Fragment* fragment, int orientation, Fragment** pieces) {
  if (!fragment || !pieces || !fragment->firstSpan) return 0;
  const RecogLimits& limits = RecogLimitsGet();
  const int o = orientation ? 1 : 0;
  const RuleJudgement j = RuleLineJudge(*fragment, o, o == 1 ? RuleToleranceX() : RuleToleranceY(),
                                        RuleJudgeLimits{kWidthDivisor, limits.maxCharHeight});
  if (j.thickness == 0) return 0;
  const PrepPageImage& page = PrepPage();
  if (RuleNearPageEdge(*fragment, o, page.width, page.rows, page.xResolution)) {
    FragmentFree(fragment);
    return 1;
  }
  const std::vector<RuleExtreme> band = RuleBandRanges(j);
  const std::vector<Span> spans = SpansOf(*fragment);
  const std::vector<Span> bridges =
      o == 0 ? BridgeRanges(spans, band, j.origin, StrokeReach(page.yResolution)) : std::vector<Span>{};
  const std::vector<Span> kept = CutLine(spans, o, band, j.origin, bridges);
  // The bridges may need more spans than the line gives back: without them
  // the fragment is left whole, as no line.
  if (!SpansAvailable(kept.size() - std::min(kept.size(), spans.size()))) return 0;
  if (RuleSegment* s = RuleSegmentFromJudgement(*fragment, o, j)) RuleSegmentInsert(s);
  const int minExtent = std::max(1, page.yResolution / 90);
  // The line's spans go back to the pool before the pieces take theirs.
  const Fragment head = *fragment;
  FragmentFree(fragment);
  int32_t status = 0;
  for (const std::vector<Span>& group : Regroup(kept)) {
    int lo = 32767, hi = -32768;
    for (const Span& s : group) {
      lo = std::min<int>(lo, o == 0 ? s.row : s.first);
      hi = std::max<int>(hi, o == 0 ? s.row : s.last);
    }
    if (hi - lo < minExtent || !FragSupplyCheck(&status) || status != 0) continue;
    Fragment* piece = FragmentFromSpans(group, head);
    if (!piece) continue;
    piece->next = *pieces;
    *pieces = piece;
  }
  return 1;
}

}  // namespace tvk
