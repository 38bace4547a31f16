// Word edge and chunk boundary cuts.
#include "recog/cut_generation.h"

#include <algorithm>

#include "core/memory.h"
#include "recog/guesses.h"
#include "recog/span_walk.h"

namespace tvk {

namespace {

constexpr uint16_t kFragSetAside = 2;
constexpr int kReadWell = 700;
constexpr int kReadWellBonus = 50;
constexpr int kClearanceScale = 100;

// One extreme column per row of the box from the members' spans.
std::vector<int> ChunkProfile(const Schunk& chunk, bool rightmost) {
  const Box& box = chunk.box;
  const int rows = std::max(0, box.bottom - box.top + 1);
  std::vector<int> profile(rows, -1);
  for (const Comb* comb = chunk.firstComb; comb; comb = comb->next) {
    const Fragment* f = comb->fragment;
    if (!f || (f->status & kFragSetAside)) continue;
    SpanChainWalk(f, false, [&](const RowSpan& span) {
      if (span.row < box.top || span.row > box.bottom) return true;
      const int first = std::clamp<int>(span.first, box.left, box.right);
      const int last = std::clamp<int>(span.last, box.left, box.right);
      int& p = profile[span.row - box.top];
      p = p < 0 ? (rightmost ? last : first) : (rightmost ? std::max(p, last) : std::min(p, first));
      return true;
    });
  }
  return profile;
}

// The chunk's edge at a page row: its profile there, or the given edge
// for a row it leaves empty.
int EdgeAt(const Schunk& chunk, const std::vector<int>& profile, int row, int emptyEdge) {
  const int i = row - chunk.box.top;
  if (i < 0 || i >= static_cast<int>(profile.size()) || profile[i] < 0) return emptyEdge;
  return profile[i];
}

bool Occupies(const Schunk& chunk, int row) { return row >= chunk.box.top && row <= chunk.box.bottom; }

// Mode 2 without slant: R's left edge reaching left of L's left edge below
// R's top, within two heights of L's bottom, refuses the cut.
bool ReachesUnder(const Schunk& left, const Schunk& right, const std::vector<int>& rightLeft) {
  const int h = left.box.bottom - left.box.top + 1;
  const int last = std::min<int>(right.box.bottom, left.box.bottom + 2 * h + 2);
  for (int row = right.box.top; row <= last; ++row) {
    const int edge = EdgeAt(right, rightLeft, row, right.box.right);
    if (edge < left.box.left) return true;
  }
  return false;
}

}  // namespace

std::vector<int> ChunkLeftProfile(const Schunk& chunk) { return ChunkProfile(chunk, false); }
std::vector<int> ChunkRightProfile(const Schunk& chunk) { return ChunkProfile(chunk, true); }

SegCut CutBoundary(int column) {
  SegCut cut{};
  cut.strength = kCutEdgeStrength;
  cut.leftColumn = cut.rightColumn = cut.column = static_cast<int16_t>(column);
  cut.sourceChunk = static_cast<int16_t>(column == 0 ? 0 : -1);
  return cut;
}

bool CutBetween(const Schunk& left, const Schunk& right, SegCut* out, int mode, const EvalCtx& ctx) {
  const Box& word = ctx.word->box;
  const int rows = word.bottom - word.top + 1;
  const int unit = std::max({ctx.typicalWidth / 4, ctx.typicalGap, 1});
  const int gap = right.box.left - left.box.right - 1;
  const int middle = (left.box.right + right.box.left) / 2;
  const std::vector<int> rightLeft = ChunkLeftProfile(right);
  if (gap < 1 && mode == 2 && !(ctx.flags & kEvalSlant) && ReachesUnder(left, right, rightLeft)) return false;
  if (rows < 1) return false;
  auto* path = static_cast<int16_t*>(MemAlloc(sizeof(int16_t) * rows));
  if (!path) return false;
  int value = unit;
  if (gap >= 1) {
    value = std::min(gap, unit);
    std::fill(path, path + rows, static_cast<int16_t>(middle - word.left));
  } else {
    const std::vector<int> leftRight = ChunkRightProfile(left);
    const int rightmost = std::min<int>(std::max(left.box.right, right.box.right) + 1, word.right);
    const int leftmost = std::max<int>(std::min(left.box.left, right.box.left) - 1, word.left);
    int column = middle;
    for (int r = 0; r < rows; ++r) {
      const int row = word.top + r;
      if (mode == 0) column = middle;
      const bool inLeft = Occupies(left, row), inRight = Occupies(right, row);
      const int le = EdgeAt(left, leftRight, row, left.box.left);
      const int re = EdgeAt(right, rightLeft, row, right.box.right);
      if (inLeft && inRight) {
        if (re == le + 1) {
          column = re;
        } else {
          if (column <= le) column = std::min(le + 1, rightmost);
          if (column >= re) column = std::max(re - 1, leftmost);
          value = std::min(value, re - le);
        }
      } else if (inRight) {
        if (column >= re) column = re - 1;
      } else if (inLeft) {
        if (column <= le) column = le + 1;
      }
      path[r] = static_cast<int16_t>(column - word.left);
    }
  }
  SegCut cut{};
  cut.strength = static_cast<int16_t>(value * kClearanceScale / unit + kCutBoundaryBase +
                                      (SchunkBestConf(&left) > kReadWell || SchunkBestConf(&right) > kReadWell
                                           ? kReadWellBonus
                                           : 0));
  cut.column = cut.leftColumn = cut.rightColumn = static_cast<int16_t>(middle - word.left);
  cut.sourceChunk = -1;
  cut.path = path;
  *out = cut;
  return true;
}

}  // namespace tvk
