// The runs of one character and the vertical stroke pieces tracked through
// them: a run that touches exactly one run of the row above, and lines up
// with it within two columns at both ends, continues that run's stroke;
// forks and joins start new strokes and link them up and down.
#include <algorithm>
#include <cstdlib>

#include "recog/font_measure.h"
#include "records/chunk.h"
#include "records/span_walk.h"

namespace tvk {

namespace {

// CharRunsExtract turns the ink of one fragment, the tallest that overlaps the chunk's box (the
// first of equals), into runs sorted by row and column; CharStrokesTrack then groups them into
// strokes. TrackRow compares two adjacent rows at a time and decides by how many runs touch on
// either side. Runs and strokes refer to each other by index, so the run list must keep its order
// once tracked.
const Fragment* TallestOverlapping(const Schunk* chunk) {
  const Fragment* best = nullptr;
  for (const Comb* m = chunk->firstComb; m; m = m->next) {
    const Fragment* f = m->fragment;
    if (!f || f->box.right <= chunk->box.left || f->box.left >= chunk->box.right) continue;
    if (!best || f->box.Height() > best->box.Height()) best = f;
  }
  return best;
}

// What a run of one row touches in the other row: a count and the first two.
struct Touches {
  // The count goes on past two, while first keeps the two leftmost runs, because TrackRow adds
  // indices in ascending order.
  int count = 0;
  int first[2] = {-1, -1};
  void Add(int i) {
    if (count < 2) first[count] = i;
    ++count;
  }
};

// Ends are exclusive, so <= lets diagonal neighbours touch: [3,5) and [5,8) meet at columns 4 and
// 5.
bool Touch(const CharRun& a, const CharRun& b) { return a.first <= b.end && b.first <= a.end; }
bool RunsClose(const CharRun& c, const CharRun& p) {
  return std::abs(c.first - p.first) < 3 && std::abs(c.end - p.end) < 3;
}

void SetDown(CharStroke& s, int stroke) {
  if (s.downCount < 2) s.down[s.downCount] = static_cast<int16_t>(stroke);
  ++s.downCount;
}

// The up links are read from the runs above, whose strokes must be set already. The new id is the
// vector's size before the push, which TrackRow counts on when it writes a down link first.
int NewStroke(std::vector<CharStroke>& strokes, CharRuns& runs, int ci, int row, const Touches& up) {
  CharRun& c = runs.runs[ci];
  const int id = static_cast<int>(strokes.size());
  CharStroke s{};
  s.left = c.first;
  s.right = c.end;
  s.top = static_cast<int16_t>(row);
  s.end = static_cast<int16_t>(row + 1);
  s.runCount = 1;
  s.runIndex = {static_cast<uint16_t>(ci)};
  s.upCount = static_cast<int16_t>(up.count);
  for (int k = 0; k < 2; ++k) s.up[k] = up.first[k] >= 0 ? runs.runs[up.first[k]].stroke : -1;
  s.down[0] = s.down[1] = -1;
  c.stroke = static_cast<int16_t>(id);
  strokes.push_back(std::move(s));
  return id;
}

void Continue(CharStroke& s, CharRun& c, int ci, int id) {
  c.stroke = static_cast<int16_t>(id);
  s.runIndex.push_back(static_cast<uint16_t>(ci));
  s.left = std::min(s.left, c.first);
  s.right = std::max(s.right, c.end);
  ++s.end;
  ++s.runCount;
}

// One row's runs [cb, ce) against the previous row's [pb, pe).
void TrackRow(CharRuns& runs, std::vector<CharStroke>& strokes, int row, int pb, int pe, int cb, int ce) {
  std::vector<Touches> up(ce - cb), down(pe - pb);
  for (int c = cb; c < ce; ++c)
    for (int p = pb; p < pe; ++p)
      if (Touch(runs.runs[c], runs.runs[p])) {
        up[c - cb].Add(p);
        down[p - pb].Add(c);
      }
  for (int c = cb; c < ce && static_cast<int>(strokes.size()) < kMaxStrokes; ++c) {
    const Touches& t = up[c - cb];
    if (t.count != 1) {
      NewStroke(strokes, runs, c, row, t);
      continue;
    }
    const int p = t.first[0];
    const int id = runs.runs[p].stroke;
    // NewStroke may reallocate the vector, so this reference is used only before that call.
    CharStroke& from = strokes[id];
    // A fork: above [2,12), the runs [2,5) and [9,12) each start a stroke, and both ids go into
    // the upper stroke's down links.
    if (down[p - pb].count >= 2) {
      SetDown(strokes[id], static_cast<int>(strokes.size()));
    } else if (RunsClose(runs.runs[c], runs.runs[p])) {
      Continue(from, runs.runs[c], c, id);
      continue;
    } else {
      from.downCount = 1;
      from.down[0] = static_cast<int16_t>(strokes.size());
    }
    NewStroke(strokes, runs, c, row, t);
  }
  // Joins are linked last, because the lower run's stroke id is known only after the loop above.
  for (int p = pb; p < pe; ++p) {
    const Touches& t = down[p - pb];
    if (t.count != 1 || up[t.first[0] - cb].count < 2) continue;
    CharStroke& s = strokes[runs.runs[p].stroke];
    s.downCount = 1;
    s.down[0] = runs.runs[t.first[0]].stroke;
  }
}

}  // namespace

void CharRunsExtract(const Schunk* chunk, CharRuns* out, int k) {
  out->runs.clear();
  out->rows = out->width = 0;
  const Fragment* f = TallestOverlapping(chunk);
  if (!f) return;
  const Box& b = chunk->box;
  constexpr int kFar = 1 << 30;
  int kept = -kFar, lowest = kFar, highest = -kFar;
  SpanChainWalk(f, false, [&](const RowSpan& s) {
    if (s.row > b.bottom) return false;
    // With k above 0, rows less than 1 << k below the last kept one are skipped, so k = 1 takes
    // every second row of solid ink.
    if (k > 0 && s.row > kept && s.row < kept + (1 << k)) return true;
    kept = s.row;
    // A span that crosses the box's side is dropped whole, not clipped.
    if (s.row < b.top || s.first < b.left || s.last > b.right) return true;
    // For k = 1 and a box left of 10, the span 13 to 16 gives first 3 >> 1 = 1 and end 7 >> 1 = 3,
    // a length of 2.
    const int16_t first = static_cast<int16_t>((s.first - b.left) >> k);
    const int16_t end = static_cast<int16_t>((s.last - b.left + 1) >> k);
    out->runs.push_back(
        {first, end, static_cast<int16_t>((s.row - b.top) >> k), static_cast<int16_t>(end - first), 0});
    lowest = std::min<int>(lowest, s.first);
    highest = std::max<int>(highest, s.last);
    return true;
  });
  if (out->runs.empty()) return;
  // Tracking needs each row's runs together and from left to right.
  std::stable_sort(out->runs.begin(), out->runs.end(), [](const CharRun& a, const CharRun& b) {
    return a.row != b.row ? a.row < b.row : a.first < b.first;
  });
  out->rows = out->runs.back().row - out->runs.front().row + 1;
  out->width = (highest - lowest) >> k;
}

int CharStrokesTrack(CharRuns& runs, std::vector<CharStroke>& strokes) {
  strokes.clear();
  const int n = static_cast<int>(runs.runs.size());
  int pb = 0, pe = 0, prevRow = -(1 << 30);
  for (int cb = 0; cb < n;) {
    const int row = runs.runs[cb].row;
    int ce = cb;
    while (ce < n && runs.runs[ce].row == row) ++ce;
    // On this failure the strokes of the rows before remain in the vector.
    if (ce - cb > kMaxRowRuns) return -1;
    if (prevRow != row - 1) pb = pe = cb;  // no row above: nothing touches
    TrackRow(runs, strokes, row, pb, pe, cb, ce);
    pb = cb, pe = ce, prevRow = row, cb = ce;
  }
  // The width spans all the stroke's runs, so a slanting stroke is wider than any one of them.
  for (CharStroke& s : strokes) s.width = static_cast<int16_t>(s.right - s.left);
  return static_cast<int>(strokes.size());
}

}  // namespace tvk
