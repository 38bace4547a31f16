// Run lists: storage in a named pool, conversion from fragment span chains
// and rectangle lists (a row sweep), back to rectangles (vertical stacks of
// identical runs), union, scaling and the 180-degree turn.
#include "core/run_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/container_status.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "tvk/row_span.h"

namespace tvk {

namespace {

// The runs of row r, clamped to the run array.
void RowSlice(const RunList* list, int32_t r, int32_t* begin, int32_t* end) {
  *begin = std::min<int32_t>(list->rowStarts[r], list->runCount);
  *end = std::max(*begin, std::min<int32_t>(list->rowStarts[r + 1], list->runCount));
}

// RunListFree nulls the arrays but leaves rowCount as it was, so the count alone does not show
// that there are rows to read.
bool HasRows(const RunList* list) {
  return list->rowCount > 0 && list->runs != nullptr && list->rowStarts != nullptr;
}

// Walks the rows of a top-sorted rectangle array from firstRow to lastRow,
// calling onRow(row index, merged runs of the row). The active set keeps the
// rectangles covering the row; runs are recomputed only when it changes.
template <typename OnRow>
void RectSweep(const std::vector<RectI16>& sorted, int32_t firstRow, int32_t lastRow, OnRow onRow) {
  // Both vectors outlive a row: when no rectangle starts or ends, the runs of the row before are
  // handed on again without a new sort.
  std::vector<RectI16> active;
  std::vector<Run> runs;
  size_t next = 0;
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    const auto kept = static_cast<size_t>(
        RectsAtRow(active.data(), active.data(), static_cast<int32_t>(active.size()), row));
    bool changed = kept != active.size();
    active.resize(kept);
    for (; next < sorted.size() && sorted[next].top <= row; ++next) {
      // A rectangle is reached on its own top row, so this drops one whose bottom lies above its
      // top.
      if (sorted[next].bottom < row) continue;
      active.push_back(sorted[next]);
      changed = true;
    }
    if (changed) {
      runs.clear();
      for (const RectI16& r : active) {
        if (r.right >= r.left)
          runs.push_back({static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.right)});
      }
      // Columns 2..5 and 6..9 of two rectangles become one run 2..9, so touching rectangles leave
      // no seam in the row.
      runs.resize(static_cast<size_t>(RunsMergeSorted(runs.data(), static_cast<int32_t>(runs.size()))));
    }
    // Uncovered rows are reported too, with no runs, because the caller has to write a row start
    // for them as well.
    onRow(row - firstRow, runs);
  }
}

// The run {start of the first run, end of the last} of a row.
Run RectSweepHullRun(const std::vector<Run>& runs) { return Run{runs.front().start, runs.back().end}; }

// Walks the stacks of identical runs on consecutive rows, calling
// onRect(run, first row index, last row index) as each stack ends.
template <typename OnRect>
void ForEachRunStack(const RunList* list, OnRect onRect) {
  // A stack grows only while start and end both stay the same. With 3..7 on rows 0 and 1 and 3..8
  // on row 2, the walk reports 3..7 for rows 0 to 1 at r = 2 and opens a new stack at row 2.
  if (!HasRows(list)) return;
  struct Open {
    Run run;
    int32_t top;
  };
  std::vector<Open> above, here;
  for (int32_t r = 0; r < list->rowCount; ++r) {
    int32_t begin, end;
    RowSlice(list, r, &begin, &end);
    here.clear();
    for (int32_t j = begin; j < end; ++j) here.push_back({list->runs[j], r});
    // Both rows are ordered by start, so j moves forward only and a row costs one pass over the
    // two lists.
    size_t j = 0;
    for (const Open& o : above) {
      while (j < here.size() && here[j].run.start < o.run.start) ++j;
      if (j < here.size() && here[j].run.start == o.run.start && here[j].run.end == o.run.end) {
        // The run continues the stack above it and takes over that stack's top; otherwise it keeps
        // r, the row it was entered with.
        here[j].top = o.top;
      } else {
        onRect(o.run, o.top, r - 1);
      }
    }
    std::swap(above, here);
  }
  // Stacks that reach the last row have no following row to end them, so they are reported here.
  for (const Open& o : above) onRect(o.run, o.top, list->rowCount - 1);
}

// Multiplying instead of shifting keeps a negative sum well defined. The result is cut to 16 bits:
// value 5, offset 1 and shift 2 give 24.
int16_t Scaled(int value, int offset, int shift) {
  return static_cast<int16_t>((value + offset) * (1 << shift));
}

}  // namespace

// The header is reset before the sizes are checked, so a refusal leaves null arrays. On success
// only the first and last row starts are written; the caller must fill those between, and correct
// the counts if it stores fewer runs.
int RunListInitInPool(RunList* list, int32_t rows, int32_t runs, int32_t firstRow, int pool) {
  *list = RunList{0, 0, 0, nullptr, nullptr, pool != 0 ? pool : PPCurrent()};
  if (rows < 1 || runs < 1) return kContainerRefused;
  // Both arrays in one allocation, the row starts behind the runs: a page
  // of broken print holds tens of thousands of small lists, and every
  // allocation of a variable pool carries its own block header.
  const size_t runBytes = static_cast<size_t>(runs) * sizeof(Run);
  auto* runArray =
      static_cast<Run*>(PoolAlloc(list->pool, runBytes + (static_cast<size_t>(rows) + 1) * sizeof(uint16_t)));
  if (runArray == nullptr) return kContainerRefused;
  // The row starts begin directly behind the last run, so the size of a run must keep them
  // aligned.
  static_assert(alignof(Run) >= alignof(uint16_t) && sizeof(Run) % alignof(uint16_t) == 0);
  auto* starts = reinterpret_cast<uint16_t*>(runArray + runs);
  list->runs = runArray;
  list->rowStarts = starts;
  list->runCount = runs;
  list->rowCount = rows;
  list->firstRow = firstRow;
  starts[0] = 0;
  starts[rows] = static_cast<uint16_t>(runs);
  return 0;
}

int RunListInit(RunList* list, int32_t rows, int32_t runs, int32_t firstRow) {
  return RunListInitInPool(list, rows, runs, firstRow, 0);
}

void RunListFree(RunList* list) {
  const int pool = list->pool != 0 ? list->pool : PPCurrent();
  // One call releases both arrays, since runs is the start of the shared block and rowStarts
  // points into it.
  if (list->runs != nullptr) PoolFree(pool, list->runs);
  list->runs = nullptr;
  list->rowStarts = nullptr;
  list->runCount = 0;
  list->firstRow = 0;
}

uint32_t RunListFromSpans(const Fragment* fragment, RunList* list, int xShift, int yShift) {
  // Visits the XOR-linked chain from its first span to its last.
  auto walk = [fragment](auto visit) {
    // A link holds the addresses of both neighbours XORed together, so XOR with the span just left
    // gives the next one. The walk therefore has to carry the previous span, which is null at the
    // start.
    const RowSpan* previous = nullptr;
    for (const RowSpan* span = fragment->firstSpan; span != nullptr;) {
      visit(*span);
      if (span == fragment->lastSpan) break;
      const auto* next = reinterpret_cast<const RowSpan*>(span->link ^ reinterpret_cast<uintptr_t>(previous));
      previous = span;
      span = next;
    }
  };
  // This pass counts changes of row to size the arrays. Row r stands for image row firstRow + r
  // only if the chain runs through ascending rows without gaps.
  int32_t spans = 0, rows = 0, lastRow = 0;
  walk([&](const RowSpan& s) {
    if (spans == 0 || s.row != lastRow) ++rows;
    lastRow = s.row;
    ++spans;
  });
  if (spans == 0) {
    *list = RunList{0, 0, 0, nullptr, nullptr, PPCurrent()};
    return 0;
  }
  if (RunListInit(list, rows, spans, fragment->firstSpan->row >> yShift) != 0) return 0;

  int32_t written = 0, row = 0;
  if (xShift == 0 && yShift == 0) {
    walk([&](const RowSpan& s) {
      // lastRow still holds the final row of the counting pass, so the test of written keeps the
      // first span from opening a second row.
      if (written > 0 && s.row != lastRow && row + 1 < rows)
        list->rowStarts[++row] = static_cast<uint16_t>(written);
      lastRow = s.row;
      list->runs[written++] = Run{static_cast<uint16_t>(s.first), static_cast<uint16_t>(s.last)};
    });
    return fragment->pixelCount;
  }

  // Rows in groups of 2^yShift, each group's shifted spans merged into one row.
  auto* group = static_cast<Run*>(MemAlloc(static_cast<size_t>(spans) * sizeof(Run)));
  if (group == nullptr) {
    RunListFree(list);
    return 0;
  }
  int32_t inGroup = 0, currentGroup = fragment->firstSpan->row >> yShift;
  auto flush = [&]() {
    // Merging can only lower the number of runs, so written stays within the one run per span that
    // was allocated.
    const int32_t n = RunsMergeSorted(group, inGroup);
    std::memcpy(list->runs + written, group, static_cast<size_t>(n) * sizeof(Run));
    written += n;
    inGroup = 0;
  };
  walk([&](const RowSpan& s) {
    const int32_t g = s.row >> yShift;
    if (g != currentGroup && row + 1 < rows) {
      flush();
      list->rowStarts[++row] = static_cast<uint16_t>(written);
      currentGroup = g;
    }
    // With xShift 2 a span 5..11 becomes 1..2. Neighbouring spans may now touch or overlap, which
    // the merge in flush resolves.
    group[inGroup++] = Run{static_cast<uint16_t>(s.first >> xShift), static_cast<uint16_t>(s.last >> xShift)};
  });
  flush();
  MemFree(group);
  // The arrays were sized for unshifted rows and spans, so the counts are cut to what was filled
  // and the closing row start is written again at its new place.
  list->rowCount = row + 1;
  list->runCount = written;
  list->rowStarts[row + 1] = static_cast<uint16_t>(written);
  uint32_t pixels = 0;
  // Merged spans make the fragment's own count useless here, so the shrunken pixels are counted
  // from the inclusive runs.
  for (int32_t i = 0; i < written; ++i) pixels += list->runs[i].end - list->runs[i].start + 1u;
  return pixels;
}

void RunListFromRects(RunList* list, const RectList* rectangles) {
  *list = RunList{0, 0, 0, nullptr, nullptr, PPCurrent()};
  if (rectangles == nullptr || rectangles->count < 1 || rectangles->rects == nullptr) return;
  // Sorting a copy leaves the order of the caller's list alone.
  std::vector<RectI16> sorted(rectangles->rects, rectangles->rects + rectangles->count);
  std::sort(sorted.begin(), sorted.end(), RectCompareTopLeft);
  const int32_t firstRow = sorted.front().top;
  int32_t lastRow = firstRow;
  for (const RectI16& r : sorted) lastRow = std::max<int32_t>(lastRow, r.bottom);
  const int32_t rows = lastRow - firstRow + 1;

  // The first sweep only counts runs so that the second can write into arrays of the right size.
  int64_t total = 0;
  RectSweep(sorted, firstRow, lastRow,
            [&](int32_t, const std::vector<Run>& runs) { total += static_cast<int64_t>(runs.size()); });
  const auto capacity = static_cast<int32_t>(std::min<int64_t>(total, kRunListMaxRuns));
  // If no rectangle covers a pixel the capacity is 0, which is refused, and the list stays empty.
  if (RunListInit(list, rows, capacity, firstRow) != 0) return;

  int32_t written = 0;
  bool hull = false;
  RectSweep(sorted, firstRow, lastRow, [&](int32_t r, const std::vector<Run>& runs) {
    list->rowStarts[r] = static_cast<uint16_t>(written);
    const int64_t n = static_cast<int64_t>(runs.size());
    // One run is kept in reserve for each row still to come. With 1000 rows, 64,900 runs written
    // and 40 runs in row 400, the sum 64,900 + 40 + 600 exceeds 65,535, so this row and all later
    // ones get hull runs.
    hull = hull || written + n + (rows - r) > kRunListMaxRuns;
    if (runs.empty()) return;
    if (!hull) {
      std::memcpy(list->runs + written, runs.data(), static_cast<size_t>(n) * sizeof(Run));
      written += static_cast<int32_t>(n);
    } else if (written < capacity) {
      list->runs[written++] = RectSweepHullRun(runs);
    }
  });
  list->rowStarts[rows] = static_cast<uint16_t>(written);
  list->runCount = written;
}

RunList* RunListFromRectsNew(const RectList* rectangles) {
  auto* list = static_cast<RunList*>(PPAlloc(sizeof(RunList)));
  if (list != nullptr) RunListFromRects(list, rectangles);
  return list;
}

int32_t RunListRectCount(const RunList* list) {
  int32_t count = 0;
  ForEachRunStack(list, [&count](Run, int32_t, int32_t) { ++count; });
  return count;
}

int RunListToRects(RectList* rectangles, const RunList* list, int xShift, int yShift, int xOffset,
                   int yOffset) {
  const int32_t count = RunListRectCount(list);
  if (RectListInit(rectangles, count, true) != 0) {
    // When the array cannot be made, the result becomes an empty list and the answer is still 0,
    // so callers cannot tell this from a list without runs.
    RectListInit(rectangles, 0, true);
    return 0;
  }
  rectangles->count = count;
  int32_t n = 0;
  ForEachRunStack(list, [&](Run run, int32_t top, int32_t bottom) {
    // The far edges are scaled as exclusive ends and then reduced by one, so that neighbours still
    // touch. Run 3..4 with shift 2 gives 12..19.
    rectangles->rects[n++] =
        RectI16{Scaled(run.start, xOffset, xShift), Scaled(list->firstRow + top, yOffset, yShift),
                static_cast<int16_t>(Scaled(run.end + 1, xOffset, xShift) - 1),
                static_cast<int16_t>(Scaled(list->firstRow + bottom + 1, yOffset, yShift) - 1)};
  });
  return 0;
}

RectList* RunListToRectListNew(const RunList* list, int xShift, int yShift, int xOffset, int yOffset) {
  auto* rectangles = static_cast<RectList*>(PPAlloc(sizeof(RectList)));
  if (rectangles != nullptr) RunListToRects(rectangles, list, xShift, yShift, xOffset, yOffset);
  return rectangles;
}

bool RunListHoldsBox(const RunList* list, int32_t width, int32_t height) {
  if (list == nullptr || list->runs == nullptr || list->rowStarts == nullptr) return false;
  width = std::max(width, 1), height = std::max(height, 1);
  // Row by row, the columns where a box of the width may start, split into
  // pieces that each know over how many rows up to this one they have held.
  struct Piece {
    // from and to are start columns of a box, not pixels; rows counts the consecutive rows, this
    // one included, that accept these starts.
    int32_t from, to, rows;
  };
  std::vector<Piece> above, here;
  for (int32_t r = 0; r < list->rowCount; ++r) {
    here.clear();
    size_t p = 0;
    for (int32_t i = list->rowStarts[r]; i < list->rowStarts[r + 1]; ++i) {
      // A run 10..19 accepts a box of width 4 at 10 to 16. A run narrower than the width gives to
      // below x, and the loop is skipped.
      const int32_t to = list->runs[i].end - width + 1;
      int32_t x = list->runs[i].start;
      while (p < above.size() && above[p].to < x) ++p;
      // q starts at p without moving it, because one piece above may reach over several runs of
      // this row.
      for (size_t q = p; x <= to;) {
        if (q == above.size() || above[q].from > to) {
          here.push_back({x, to, 1});
          break;
        }
        const Piece& a = above[q++];
        // Columns before the piece above start again at 1, the shared ones continue its count.
        // Under a piece 10..16 of one row, starts 8..12 split into 8..9 with 1 and 10..12 with 2.
        if (a.from > x) here.push_back({x, a.from - 1, 1}), x = a.from;
        const int32_t end = std::min(a.to, to);
        here.push_back({x, end, a.rows + 1});
        x = end + 1;
      }
    }
    for (const Piece& piece : here)
      if (piece.rows >= height) return true;
    std::swap(above, here);
  }
  return false;
}

void RunListScaleUp(RunList* list, int shift, int dx, int dy) {
  for (int32_t i = 0; i < list->runCount && list->runs != nullptr; ++i) {
    Run& run = list->runs[i];
    // The casts through 16 bits keep the low bits, so columns above 32,767 come back unchanged in
    // the unsigned field.
    run.start = static_cast<uint16_t>(Scaled(run.start, dx, shift));
    run.end = static_cast<uint16_t>(Scaled(run.end + 1, dx, shift) - 1);
  }
  list->firstRow += dy;
}

// out must be a header other than a and b, because it is reset before their rows are read.
int RunListUnion(const RunList* a, const RunList* b, RunList* out) {
  if (a == nullptr || b == nullptr || out == nullptr) return kContainerRefused;
  const bool hasA = HasRows(a), hasB = HasRows(b);
  // With no rows on either side these values give a row count of 0, which makes the allocation
  // below refuse.
  int32_t first = 0, last = -1;
  if (hasA || hasB) {
    first = std::min(hasA ? a->firstRow : INT32_MAX, hasB ? b->firstRow : INT32_MAX);
    last = std::max(hasA ? a->firstRow + a->rowCount - 1 : INT32_MIN,
                    hasB ? b->firstRow + b->rowCount - 1 : INT32_MIN);
  }
  const int32_t rows = last - first + 1;
  if (RunListInit(out, rows, (hasA ? a->runCount : 0) + (hasB ? b->runCount : 0), first) != 0)
    return kContainerRefused;
  auto covers = [](const RunList* l, bool has, int32_t row) {
    return has && row >= l->firstRow && row < l->firstRow + l->rowCount;
  };
  int32_t written = 0;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t row = first + r;
    // A row between two lists that lie apart is in neither, and gets the same start as the row
    // after it.
    out->rowStarts[r] = static_cast<uint16_t>(written);
    const bool inA = covers(a, hasA, row), inB = covers(b, hasB, row);
    if (inA && inB) written += RunListMergeRow(a, b, out, row, written);
    else if (inA) written += RunListCopyRow(a, out, row, written);
    else if (inB) written += RunListCopyRow(b, out, row, written);
    // The arrays have room for the runs of both lists, so the copy itself fits; the limit is what
    // a 16-bit row start can express.
    if (written > kRunListMaxRuns) {
      RunListFree(out);
      out->rowCount = 0;
      return kContainerNoRoom;
    }
  }
  out->rowStarts[rows] = static_cast<uint16_t>(written);
  out->runCount = written;
  return 0;
}

void RunListRotate180(RunList* list, int width, int extent) {
  if (!HasRows(list)) return;
  // Rows 10 to 14 of 100 become 85 to 89: 100 - 10 - 5 = 85.
  list->firstRow = extent - list->firstRow - list->rowCount;
  // Reversing the whole array turns the order of the rows and the order within each row, so the
  // mirrored starts ascend again.
  std::reverse(list->runs, list->runs + list->runCount);
  for (int32_t i = 0; i < list->runCount; ++i) {
    const Run r = list->runs[i];
    list->runs[i] = Run{static_cast<uint16_t>(width - 1 - r.end), static_cast<uint16_t>(width - 1 - r.start)};
  }
  // Each inner start becomes the number of runs from there to the end, and the reversal below puts
  // them in ascending order. Starts 0, 2, 5, 6 become 0, 1, 4, 6, turning rows of 2, 3 and 1 runs
  // into 1, 3 and 2.
  for (int32_t r = 1; r < list->rowCount; ++r) {
    list->rowStarts[r] = static_cast<uint16_t>(list->runCount - list->rowStarts[r]);
  }
  std::reverse(list->rowStarts + 1, list->rowStarts + list->rowCount);
}

int32_t RunListCopyRow(const RunList* source, RunList* destination, int32_t row, int32_t at) {
  const int32_t r = row - source->firstRow;
  if (!HasRows(source) || r < 0 || r >= source->rowCount) return 0;
  int32_t begin, end;
  RowSlice(source, r, &begin, &end);
  std::memcpy(destination->runs + at, source->runs + begin, static_cast<size_t>(end - begin) * sizeof(Run));
  return end - begin;
}

// Both rows are laid down in full before merging, so the destination needs room for their sum even
// if fewer runs remain.
int32_t RunListMergeRow(const RunList* a, const RunList* b, RunList* destination, int32_t row, int32_t at) {
  const int32_t n = RunListCopyRow(a, destination, row, at);
  const int32_t m = RunListCopyRow(b, destination, row, at + n);
  return RunsMergeSorted(destination->runs + at, n + m);
}

bool RunCompareStart(const Run& a, const Run& b) { return a.start < b.start; }

int32_t RunsMergeSorted(Run* runs, int32_t n) {
  std::sort(runs, runs + std::max(n, 0), RunCompareStart);
  if (n < 2) return std::max(n, 0);
  int32_t kept = 0;
  for (int32_t i = 1; i < n; ++i) {
    Run& last = runs[kept];
    // The sum is computed as int, so an end of 65,535 does not wrap to 0.
    if (runs[i].start <= last.end + 1) {
      // The larger end wins, since a run nested in the previous one, such as 3..4 in 2..9, must
      // not shorten it.
      last.end = std::max(last.end, runs[i].end);
    } else {
      runs[++kept] = runs[i];
    }
  }
  return kept + 1;
}

}  // namespace tvk
