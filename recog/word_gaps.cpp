#include "recog/word_gaps.h"

#include <algorithm>
#include <climits>

#include "recog/word_join_chars.h"
#include "records/span_pool.h"

namespace tvk {

namespace {

// The leftmost column of the fragment's ink down to the row, INT_MAX for none.
int InkLeftAbove(const Fragment* f, int bottom) {
  int left = INT_MAX;
  const RowSpan* from = nullptr;
  // The chain runs down the rows: it ends for the walk below the bottom row.
  for (const RowSpan* s = f->firstSpan; s && s->row <= bottom;) {
    const RowSpan* next = RowSpanStep(s, from);
    left = std::min<int>(left, s->first);
    from = s;
    s = next;
  }
  return left;
}

}  // namespace

int FragmentLeftAbove(const Fragment* f, int bottom) {
  const int left = InkLeftAbove(f, bottom);
  return left == INT_MAX ? f->box.left : left;
}

int WordInkGap(const WordChunk* left, const WordChunk* right) {
  const int boxGap = right->box.left - left->box.right;
  const Schunk* last = LastChunkOf(left);
  const Box& facing = last ? last->box : left->box;
  // A mark standing above the letters (a degree sign) has no rows below it
  // to leave out: the slash after it leans under it.
  const int height = left->line ? left->line->spacing.height : 0;
  if (2 * facing.Height() < height) return boxGap;
  const int bottom = facing.bottom;
  int ink = INT_MAX;
  // Fragments come by left column: none further on can lie left of the best.
  for (const Fragment* f = right->fragments; f && f->box.left < ink; f = f->next)
    ink = std::min(ink, InkLeftAbove(f, bottom));
  return ink == INT_MAX ? boxGap : std::max(boxGap, ink - left->box.right);
}

}  // namespace tvk
