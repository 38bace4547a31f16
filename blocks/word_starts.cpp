// Touching groups, word starts and segment marks of the gap finder's lines.
#include "blocks/word_starts.h"

#include <algorithm>
#include <cstdlib>

#include "blocks/gap_finder.h"
#include "core/prep_hooks.h"

namespace tvk {
namespace {

// Turns each finished line of components into groups, word starts and segment marks. Components
// that overlap by half form a group, whose role, kind and right edge are stored in the components
// themselves. The gaps between group heads fill a histogram, its two main peaks give a threshold,
// and wider gaps turn heads into word starts. Later steps read the stored roles, kinds and shifts,
// so grouping must come before word starts, and both before the marks.
constexpr int32_t kMaxCountedGap = 90;
// Below this largest gap the line has no word spaces to tell apart.
constexpr int32_t kFewGaps = 10;
// The sums of five neighbouring gap counters: S[i] covers gaps i - 4 .. i.
constexpr int32_t kWindow = 5;

int32_t Third(const Block& b) { return (b.maxBottom - b.minTop) / 3; }

int32_t ArgMaxFirst(const std::vector<int32_t>& s) {
  return static_cast<int32_t>(std::max_element(s.begin(), s.end()) - s.begin());
}

// The first peak's slopes are cleared: right of it the descent may rise
// again by e (narrowing as it flattens), left of it by r.
void ErasePeak(std::vector<int32_t>& s, int32_t p1) {
  const int32_t n = static_cast<int32_t>(s.size()), v = s[static_cast<size_t>(p1)];
  int32_t r = v / 10 < 2 ? 1 : v / 10, e = std::max(v / 10, 1), cur = v;
  for (int32_t i = p1 + 1; i < n; ++i) {
    int32_t& x = s[static_cast<size_t>(i)];
    if (x > cur + e) break;
    if (x < cur) {
      cur = x;
      // With v = 40 the tolerance starts at 4. An entry of 9 is below a quarter of v and cuts it
      // to 2, so a following 11 is still cleared but 12 ends the slope.
      if (x * 100 < v * 25 && r >= 3) r = 2;
      e = r;
    } else if (x == cur) {
      // Each repeat of the current low costs one step of tolerance; below zero, even an equal
      // entry stops the walk.
      --e;
    }
    x = 0;
  }
  // The left walk restarts from the peak's height but keeps r, which the right walk may have cut
  // to 2.
  cur = v, e = r;
  for (int32_t i = p1 - 1; i >= 0; --i) {
    int32_t& x = s[static_cast<size_t>(i)];
    if (x > cur + e) break;
    if (x < cur) cur = x, e = r;
    else if (x == cur) --e;
    x = 0;
  }
  s[static_cast<size_t>(p1)] = 0;
}

// The descent right of the second peak is cleared.
void EraseRightSlope(std::vector<int32_t>& s, int32_t p2) {
  const int32_t n = static_cast<int32_t>(s.size()), w = s[static_cast<size_t>(p2)];
  int32_t e = std::max(w / 10, 1), cur = w;
  for (int32_t i = p2 + 1; i < n; ++i) {
    int32_t& x = s[static_cast<size_t>(i)];
    if (x > cur + e) break;
    if (x < cur) e = w / 10 < 2 ? 1 : w / 10, cur = x;
    else if (x == cur) --e;
    x = 0;
  }
}

// Step 1 of the histogram: a wide group taller than a third of the line
// counts as letters touching each other.
void CountTouchingLetters(const SpanObject& a, int32_t third, GapCounts* gaps) {
  if (a.Kind() != kGroupWide || a.box.Height() <= third) return;
  // The kind describes the whole group, but this box is the head's alone, so k can be 0 or less. A
  // head of 65 columns by 20 rows adds 2.
  const int32_t k = a.box.Width() / a.box.Height() - 1;
  if (k > 0) gaps->At(0) += k;
  if (gaps->maxGap < 0) gaps->maxGap = 0;
}

}  // namespace

bool OverlapHalf(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) {
  // Needed for single columns: [3, 3] and [4, 4] have 0 columns in common and require 0, so the
  // last test alone would accept them.
  if (hi1 < lo2 || hi2 < lo1) return false;
  const int32_t common = std::min(hi1, hi2) - std::max(lo1, lo2) + 1;
  const int32_t len = std::min(hi1 - lo1, hi2 - lo2);
  return common >= (len + 1) >> 1;
}

// The order of the tests decides: 10 rows by 30 columns is short, not wide, when third is 12. A
// width from h to 2h leaves the kind at 0.
void SetShapeKind(SpanObject* c, int32_t h, int32_t w, int32_t third) {
  if (c->Kind() != 0) return;
  if (h < third) c->SetKind(kGroupShort);
  else if (w > 2 * h) c->SetKind(kGroupWide);
  else if (h >= 4 * w) c->SetKind(kGroupTallNarrow);
  else if (h > w) c->SetKind(kGroupTall);
}

// The caller must have checked that the next component exists and overlaps, as it is taken
// untested. Later ones are compared with the growing group: after 10..30 and 20..50, 42..56 joins
// although it misses the head.
LineNode GroupFrom(LineNode node, LineNode end, int32_t third) {
  SpanObject* c = node->get();
  int32_t right = c->box.right, top = c->box.Top(), bottom = c->box.Bottom();
  const LineNode first = std::next(node);
  LineNode m = first;
  auto take = [&](SpanObject* member) {
    right = std::max<int32_t>(right, member->box.right);
    top = std::min(top, member->box.Top()), bottom = std::max(bottom, member->box.Bottom());
    member->SetRole(kRoleGroupMember);
  };
  take(m->get());
  for (++m; m != end && OverlapHalf(c->box.left, right, (*m)->box.left, (*m)->box.right); ++m) take(m->get());
  c->shift = right;
  // Members get the edge only now, because each one taken may still have moved it.
  for (LineNode k = first; k != m; ++k) (*k)->shift = right;
  SetShapeKind(c, bottom - top + 1, right - c->box.left + 1, third);
  return m;
}

void GroupTouching(Block* block) {
  auto& items = block->components.items;
  const int32_t third = Third(*block);
  for (LineNode it = items.begin(); it != items.end();) {
    SpanObject* c = it->get();
    c->SetRole(kRoleHeadContinues);
    c->shift = c->box.right;
    const LineNode n = std::next(it);
    if (n == items.end() || c->box.right <= (*n)->box.left ||
        !OverlapHalf(c->box.left, c->box.right, (*n)->box.left, (*n)->box.right)) {
      SetShapeKind(c, c->box.Height(), c->box.Width(), third);
      it = n;
      continue;
    }
    it = GroupFrom(it, items.end(), third);
  }
}

// Recognises role 2 alone, so heads already changed to another role are passed over; a walk may
// change a head only once it has been reached.
LineNode NextGroupHead(LineNode node, LineNode end) {
  for (LineNode k = std::next(node); k != end; ++k)
    if ((*k)->Role() == kRoleHeadContinues) return k;
  return end;
}

int32_t GroupGap(const SpanObject& a, const SpanObject& b) {
  int32_t g = b.box.left - a.shift;
  if (a.Kind() == kGroupTallNarrow) --g;
  if (b.Kind() == kGroupTallNarrow) --g;
  return std::max(g, 0);
}

void GapHistogram(Block* block, GapCounts* gaps) {
  *gaps = GapCounts{};
  auto& items = block->components.items;
  if (items.empty()) return;
  const int32_t third = Third(*block);
  LineNode a = items.begin();
  for (LineNode b = NextGroupHead(a, items.end()); b != items.end();
       a = b, b = NextGroupHead(a, items.end())) {
    CountTouchingLetters(*a->get(), third, gaps);
    const int32_t g = std::min(GroupGap(*a->get(), *b->get()), kMaxCountedGap);
    ++gaps->At(g);
    gaps->maxGap = std::max(gaps->maxGap, g);
  }
  // The loop counts the left group of each pair, which leaves out the last group.
  CountTouchingLetters(*a->get(), third, gaps);
}

int32_t WordGapThreshold(const GapCounts& gaps) {
  if (gaps.maxGap < kFewGaps) return gaps.maxGap + 1;
  const int32_t n = gaps.maxGap + 1;
  std::vector<int32_t> s(static_cast<size_t>(n), 0);
  int32_t total = 0;
  // The window at 0 reads down to counter -4, which is why the counters start below zero; the
  // entry for maxGap itself stays 0.
  for (int32_t i = 0; i + 1 < n; ++i) {
    for (int32_t g = i - kWindow + 1; g <= i; ++g) s[static_cast<size_t>(i)] += gaps.At(g);
    total += s[static_cast<size_t>(i)];
  }
  const int32_t p1 = ArgMaxFirst(s);
  ErasePeak(s, p1);
  int32_t p2 = ArgMaxFirst(s), w = s[static_cast<size_t>(p2)];
  EraseRightSlope(s, p2);
  int32_t rest = 0, indexes = 0, count = 0;
  for (int32_t i = p2 + 1; i < n; ++i) {
    const int32_t x = s[static_cast<size_t>(i)];
    rest += x;
    if (x) indexes += i, ++count;
  }
  // Peaks this close count as one hump if over a tenth of the sums lies beyond them. The second
  // peak then becomes the rounded mean index of what is left: 20, 21, 22 and 24 give (87 + 2) / 4
  // = 22. A positive rest guarantees that count is not 0.
  if (rest * 100 > total * 10 && std::abs(p2 - p1) < 7) p2 = (indexes + count / 2) / count, w = count;
  // Peaks at 2 and 20 give 10. With w = 0 nothing was left after the first peak, so p2 is 0 and
  // the result is also 10.
  return w ? (p1 + p2) / 2 - 1 : (22 + p2) / 2 - 1;
}

void FindWordStarts(Block* block) {
  auto& items = block->components.items;
  if (items.empty()) return;
  GapCounts gaps;
  GapHistogram(block, &gaps);
  const int32_t t = WordGapThreshold(gaps);
  items.front()->SetRole(kRoleWordStart);
  LineNode a = items.begin();
  for (LineNode b = NextGroupHead(a, items.end()); b != items.end(); a = b, b = NextGroupHead(a, items.end()))
    if ((*b)->box.left - (*a)->shift > t) (*b)->SetRole(kRoleWordStart);
  // Must follow the walk above, since NextGroupHead would no longer find a short head once it has
  // role 1.
  for (LineNode k = std::next(items.begin()); k != items.end(); ++k)
    if ((*k)->Role() == kRoleHeadContinues && (*k)->Kind() == kGroupShort) (*k)->SetRole(kRoleShortContinues);
}

void MarkRuleParity(Block* block, const std::vector<int>& xs) {
  size_t p = 0;
  bool mark = false, first = true;
  for (SpanRef& c : block->components.items) {
    const int32_t centre = (c->box.left + c->box.right) / 2;
    // Lines between two neighbouring centres flip the mark once, however many there are. With
    // lines at 100 and 200, centres 50, 150 and 250 give off, on, off. Lines left of the first
    // component are skipped without a flip.
    if (!first && p < xs.size() && centre > xs[p]) mark = !mark;
    while (p < xs.size() && xs[p] < centre) ++p;
    if (!first && mark) c->flags |= kSpanSeparated;
    first = false;
  }
}

void BuildSegmentMarks(Block* block) {
  block->lineMarks.clear();
  block->extraMarks.clear();
  uint16_t before = 0;
  auto& items = block->components.items;
  for (LineNode k = items.begin(); k != items.end(); ++k) {
    const uint16_t bit = (*k)->flags & kSpanSeparated;
    // A change of side takes precedence, so a word start there goes into lineMarks alone. The
    // marks are iterators into items and dangle if their item is erased.
    if (bit != before) {
      block->lineMarks.push_back(k);
    } else if ((*k)->Role() == kRoleWordStart) {
      block->lineMarks.push_back(k);
      block->extraMarks.push_back(k);
    }
    before = bit;
  }
}

void GapFinder::PostProcess(int) {
  std::vector<int> xs;
  for (Block* b : blockSet_->blocks) {
    if (separatedRegion == 1) {
      PrepRuleVerticalXsInBand(&xs, b->stats.Top(), b->stats.Baseline());
      MarkRuleParity(b, xs);
    }
    GroupTouching(b);
    FindWordStarts(b);
    BuildSegmentMarks(b);
  }
}

}  // namespace tvk
