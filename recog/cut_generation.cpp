// Candidate cuts of a word: the word edges, the boundaries between its
// chunks, and paths found by a dynamic programme across wide doubtful
// chunks; then measured (ink crossed, white corridor), sorted and merged.
#include "recog/cut_generation.h"

#include <algorithm>
#include <cmath>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/chunk_scoring.h"
#include "recog/chunks.h"
#include "recog/evaluator_measures.h"
#include "recog/reading_standins.h"
#include "recog/word_chunking.h"
#include "recog/words.h"
#include "records/frag_status_bits.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"
#include "records/span_walk.h"

namespace tvk {

namespace {

constexpr int kReadWell = 700;
constexpr int kReadWellBonus = 50;
constexpr int kClearanceScale = 100;

// One extreme column per row of the box from the members' spans.
std::vector<int> ChunkProfile(const Schunk& chunk, bool rightmost) {
  const Box& box = chunk.box;
  const int rows = std::max(0, box.Height());
  std::vector<int> profile(rows, -1);
  for (const Comb* comb = chunk.firstComb; comb; comb = comb->next) {
    const Fragment* f = comb->fragment;
    if (!f || (f->status & kFragNotRendered)) continue;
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
  const int h = left.box.Height();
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

namespace {

// The cut's column in one row between chunks that touch: past the left
// chunk's right edge le and before the right chunk's left edge re where
// each holds ink (within leftmost..rightmost where both do, which narrows
// *value to their clearance).
int RowColumn(int column, bool inLeft, bool inRight, int le, int re, int leftmost, int rightmost,
              int* value) {
  if (inLeft && inRight) {
    if (re == le + 1) return re;
    if (column <= le) column = std::min(le + 1, rightmost);
    if (column >= re) column = std::max(re - 1, leftmost);
    *value = std::min(*value, re - le);
    return column;
  }
  if (inRight && column >= re) return re - 1;
  if (!inRight && inLeft && column <= le) return le + 1;
  return column;
}

// The path row by row between two touching chunks (each row's column from
// the last, from the middle again in every row of mode 0); the cut's
// clearance, at most `unit`.
int TouchingPath(const Schunk& left, const Schunk& right, const std::vector<int>& rightLeft, int mode,
                 const Box& word, int middle, int16_t* path, int unit) {
  const std::vector<int> leftRight = ChunkRightProfile(left);
  const int rightmost = std::min<int>(std::max(left.box.right, right.box.right) + 1, word.right);
  const int leftmost = std::max<int>(std::min(left.box.left, right.box.left) - 1, word.left);
  int value = unit, column = middle;
  for (int r = 0; r < word.Height(); ++r) {
    const int row = word.top + r;
    if (mode == 0) column = middle;
    const int le = EdgeAt(left, leftRight, row, left.box.left);
    const int re = EdgeAt(right, rightLeft, row, right.box.right);
    column =
        RowColumn(column, Occupies(left, row), Occupies(right, row), le, re, leftmost, rightmost, &value);
    path[r] = static_cast<int16_t>(column - word.left);
  }
  return value;
}

}  // namespace

bool CutBetween(const Schunk& left, const Schunk& right, SegCut* out, int mode, const EvalCtx& ctx) {
  const Box& word = ctx.word->box;
  const int rows = word.Height();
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
    value = TouchingPath(left, right, rightLeft, mode, word, middle, path, unit);
  }
  SegCut cut{};
  cut.strength = static_cast<int16_t>(
      value * kClearanceScale / unit + kCutBoundaryBase +
      (SchunkBestConf(&left) > kReadWell || SchunkBestConf(&right) > kReadWell ? kReadWellBonus : 0));
  cut.column = cut.leftColumn = cut.rightColumn = static_cast<int16_t>(middle - word.left);
  cut.sourceChunk = -1;
  cut.path = path;
  *out = cut;
  return true;
}

// ---- Path machinery

namespace {

constexpr int kEnterInk = 30;  // entering ink from background; also a row's cost unit
constexpr int kStrokeCorner = 7;
constexpr int kPathBase = 850;  // strength of a path that costs nothing
constexpr int kUnreadLimit = 700;
constexpr int kWeakRead = 401;
constexpr int kTouchingPrint = 2;  // touching class of lines where letters run together
constexpr int kMaxCuts = 10, kMinCuts = 3;
constexpr int kTallWordRows = 150;
constexpr int kDpMargin = 2;
// Costs of the moves from the left neighbour, straight above and from the
// right neighbour: [ink][slant].
constexpr int kMoveCost[2][2][3] = {{{4, 0, 3}, {4, 0, 1}}, {{15, 10, 14}, {15, 10, 11}}};
constexpr int kDiscouragedBackground = 10, kBlocked = 100;

bool InkAt(const CharLabelImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height && image.pixels[y * image.width + x] != 0;
}

// White-gap bonus of a background pixel: how tightly ink closes in on both
// sides within the band (3 on a side that reaches the band's end).
int WhiteGapBonus(const CharLabelImage& image, int x, int y, int first, int last) {
  auto side = [&](int step) {
    int n = 1;
    for (int c = x + step;; c += step) {
      if (c < first || c > last) return 3;
      if (InkAt(image, c, y)) return n;
      if (++n > 2) return 2;
    }
  };
  const int r = side(1), l = side(-1);
  if (r == 3 && l == 3) return 0;
  if (r == 3 || l == 3) return 1;
  static constexpr int kBonus[2][2] = {{6, 4}, {3, 2}};  // [r - 1][l - 1]
  return kBonus[r - 1][l - 1];
}

void DpFirstRow(const CharLabelImage& image, DpState* st) {
  for (int x = 0; x < st->width; ++x) {
    const bool margin = x < st->margin || x >= st->width - st->margin;
    st->previousCost[x] = margin ? kEnterInk * st->rows : (InkAt(image, st->first + x, 0) ? kEnterInk : 0);
    st->previousDrift[x] = 0;
    st->moves[x] = 0;
  }
}

struct DpLimits {
  int left, right;  // drift limits (exclusive)
  bool slant, inkAvoid, bonus;
};

void DpRow(const CharLabelImage& image, int y, const std::vector<int>& marks, const DpLimits& lim,
           DpState* st) {
  const int last = st->first + st->width - 1;
  for (int x = 0; x < st->width; ++x) {
    if (x < st->margin || x >= st->width - st->margin) {
      st->cost[x] = kEnterInk * st->rows;
      st->drift[x] = 0;
      st->moves[y * st->width + x] = 0;
      continue;
    }
    const int col = st->first + x;
    const bool ink = InkAt(image, col, y);
    int t[3];
    std::copy(std::begin(kMoveCost[ink][lim.slant]), std::end(kMoveCost[ink][lim.slant]), t);
    const int mark = marks[x];
    if (mark > 0) t[0] = t[1] = t[2] = 0;
    else if (mark == kCutMarkDiscouraged) t[0] = t[1] = t[2] = ink ? kBlocked : kDiscouragedBackground;
    else if (mark == kCutMarkForbidden) t[0] = t[1] = t[2] = kBlocked;
    if (ink && lim.inkAvoid) t[0] = t[1] = t[2] = kBlocked;
    int cand[3];
    for (int d = -1; d <= 1; ++d) {
      int c = st->previousCost[x + d] + t[d + 1];
      const bool predInk = InkAt(image, col + d, y - 1);
      if (ink && !predInk) c += kEnterInk;
      if (!ink && d != 0 && InkAt(image, col, y - 1) && !predInk && InkAt(image, col + d, y))
        c += kStrokeCorner;
      cand[d + 1] = c;
    }
    // Straight is the default; a step from the left drifts right, one from
    // the right drifts left, each within its limit.
    int best = cand[1], move = 0, drift = st->previousDrift[x];
    if (cand[0] < best && st->previousDrift[x - 1] + 1 < lim.right) {
      best = cand[0], move = -1, drift = st->previousDrift[x - 1] + 1;
    }
    if (cand[2] < best && -(st->previousDrift[x + 1] - 1) < lim.left) {
      best = cand[2], move = 1, drift = st->previousDrift[x + 1] - 1;
    }
    if (!ink && lim.bonus) best -= WhiteGapBonus(image, col, y, st->first, last);
    st->cost[x] = best;
    st->drift[x] = drift;
    st->moves[y * st->width + x] = static_cast<int8_t>(move);
  }
  std::swap(st->cost, st->previousCost);
  std::swap(st->drift, st->previousDrift);
}

// The column the path ending at column x started from, and the path.
int PathTrace(const DpState& st, int x, std::vector<int>* path) {
  if (path) path->assign(st.rows, 0);
  for (int y = st.rows - 1; y >= 0; --y) {
    if (path) (*path)[y] = x;
    if (y > 0) x += st.moves[y * st.width + x];
  }
  return x;
}

}  // namespace

int LastInkRow(const CharLabelImage& image, int from, int to) {
  from = std::max(from, 0);
  to = std::min<int>(to, image.width - 1);
  for (int y = image.height - 1; y >= 0; --y)
    for (int x = from; x <= to; ++x)
      if (image.pixels[y * image.width + x]) return y + 1;
  return 1;
}

int PathCostLimit(int rows, const EvalCtx& ctx, double factor) {
  int c = static_cast<int>(std::lround(10.0 * rows * factor));
  if (ctx.meanStroke > 0) c = std::min(c, static_cast<int>(std::lround(10.0 * ctx.meanStroke * 2.3)));
  if (ctx.touchingClass > 1 || ctx.brokenClass < 2) return kEnterInk + c;
  if (ctx.brokenClass == 2) return kEnterInk + 3 * c / 4;
  return kEnterInk + c / 2;
}

bool DpRun(const EvalCtx& ctx, int first, int last, int rows, int margin, int half,
           const std::vector<int>& marks, DpState* st) {
  const CharLabelImage& image = *ctx.image;
  st->first = first;
  st->width = last - first + 1;
  st->rows = std::min<int>(rows, image.height);
  st->margin = margin;
  if (st->width < 2 * margin + 1 || st->rows < 1 || static_cast<int>(marks.size()) < st->width) return false;
  DpLimits lim{};
  lim.slant = (ctx.flags & kEvalSlant) != 0;
  lim.inkAvoid = (ctx.flags & kEvalInkAvoiding) != 0;
  lim.left = lim.slant ? std::max(half / 2, 1) : half;
  lim.right = lim.slant ? 5 * half / 2 : half;
  lim.bonus = !(image.height > kTallWordRows && image.height > RecogLimitsGet().yResolution / 2);
  const size_t w = static_cast<size_t>(st->width);
  st->cost.assign(w, 0);
  st->previousCost.assign(w, 0);
  st->drift.assign(w, 0);
  st->previousDrift.assign(w, 0);
  st->moves.assign(w * static_cast<size_t>(st->rows), 0);
  st->flags.assign(w, 0);
  DpFirstRow(image, st);
  for (int y = 1; y < st->rows; ++y) DpRow(image, y, marks, lim, st);
  return true;
}

bool PathBest(DpState* st, int exclusion, int* cost, std::vector<int>* path) {
  const std::vector<int>& final = st->previousCost;
  while (true) {
    int best = -1;
    for (int x = st->margin; x < st->width - st->margin; ++x)
      if (!(st->flags[x] & kDpCovered) && (best < 0 || final[x] <= final[best])) best = x;
    if (best < 0) return false;
    const int start = PathTrace(*st, best, nullptr);
    if (st->flags[start] & kDpStartUsed) {
      st->flags[best] |= kDpCovered;  // the same path again, ending elsewhere
      continue;
    }
    st->flags[start] |= kDpStartUsed;
    for (int x = std::max(0, best - exclusion); x <= std::min(st->width - 1, best + exclusion); ++x)
      st->flags[x] |= kDpCovered;
    *cost = final[best];
    PathTrace(*st, best, path);
    return true;
  }
}

void CutMeasure(SegCut* cut, int reach, const EvalCtx& ctx) {
  if (!cut->path) return;
  const CharLabelImage& image = *ctx.image;
  const int w = image.width;
  int ink = 0, crossings = 0, left = 0, right = w;
  bool previousInk = false;
  for (int y = 0; y < image.height; ++y) {
    const int x = cut->path[y];
    bool onInk = InkAt(image, x, y);
    if (!onInk && y > 0 && x != cut->path[y - 1] && InkAt(image, x, y - 1) &&
        InkAt(image, cut->path[y - 1], y))
      onInk = true;  // a diagonal step between two touching strokes
    if (onInk) {
      ++ink;
      if (y == 0 || !previousInk) ++crossings;
      left = std::max(left, x);
      right = std::min(right, x);
    } else {
      const int leftLimit = std::max(x - reach, 0), rightLimit = std::min(x + reach, w) - 1;
      int l = x - 1;
      while (l > leftLimit && !InkAt(image, l, y)) --l;
      int r = x + 1;
      while (r < rightLimit && !InkAt(image, r, y)) ++r;
      left = std::max(left, std::max(l, leftLimit));
      right = std::min(right, std::min(r, rightLimit));
    }
    previousInk = onInk;
  }
  cut->ink = static_cast<int16_t>(ink);
  cut->crossings = static_cast<int16_t>(crossings);
  cut->leftColumn = static_cast<int16_t>(left);
  cut->rightColumn = static_cast<int16_t>(right);
  cut->column = static_cast<int16_t>((left + right) / 2);
}

int CutsSortMerge(int first, int count, EvalCtx* ctx) {
  SegCut* cuts = ctx->cuts + first;
  const int rows = ctx->image->height;
  std::stable_sort(cuts, cuts + count, [rows](const SegCut& a, const SegCut& b) {
    if (a.column != b.column) return a.column < b.column;
    return a.path && b.path && a.path[rows - 1] < b.path[rows - 1];
  });
  // Two paths through the same ink with only background between them are
  // one cut.
  auto sameCut = [&](const SegCut& a, const SegCut& b) {
    if (a.ink == 0 || a.ink != b.ink || !a.path || !b.path) return false;
    for (int y = 0; y < rows; ++y) {
      const int lo = std::min(a.path[y], b.path[y]), hi = std::max(a.path[y], b.path[y]);
      for (int x = lo + 1; x < hi; ++x)
        if (InkAt(*ctx->image, x, y)) return false;
    }
    return true;
  };
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (kept > 0 && sameCut(cuts[kept - 1], cuts[i])) {
      SegCut& stay = cuts[kept - 1];
      if (cuts[i].strength > stay.strength) std::swap(stay, cuts[i]);
      MemFree(cuts[i].path);
      cuts[i].path = nullptr;
      continue;
    }
    if (kept != i) cuts[kept] = cuts[i];
    ++kept;
  }
  return kept;
}

ColumnProfiles ColumnProfilesOf(const CharLabelImage& image, int from, int to) {
  ColumnProfiles p;
  const int n = std::max(0, to - from + 1);
  p.top.assign(n, -1);
  p.bottom.assign(n, -1);
  p.ink.assign(n, -1);
  for (int i = 0; i < n; ++i) {
    int count = 0;
    for (int y = 0; y < image.height; ++y)
      if (image.pixels[y * image.width + from + i]) {
        if (p.top[i] < 0) p.top[i] = y;
        p.bottom[i] = y;
        ++count;
      }
    if (count) p.ink[i] = count;
  }
  ProfileSmooth(&p.top);
  ProfileSmooth(&p.bottom);
  ProfileSmooth(&p.ink);
  return p;
}

void ProfileSmooth(std::vector<int>* profile) {
  const std::vector<int> v = *profile;
  const int n = static_cast<int>(v.size());
  for (int x = 0; x < n; ++x) {
    if (v[x] < 0) continue;
    int sum = 0, count = 0;
    for (int k = std::max(0, x - 1); k <= std::min(n - 1, x + 1); ++k)
      if (v[k] > 0) sum += v[k], ++count;
    (*profile)[x] = count ? (2 * sum + count) / (2 * count) : 0;
  }
}

std::vector<int> ProfileCurvature(const std::vector<int>& p) {
  constexpr int kReach = 3;  // half the window of 7
  const int n = static_cast<int>(p.size());
  std::vector<int> c(n, 0);
  for (int x = kReach; x + kReach < n; ++x) {
    bool known = true;
    for (int k = x - kReach; k <= x + kReach; ++k) known = known && p[k] >= 0;
    const int before = p[x] - p[x - kReach], after = p[x + kReach] - p[x];
    if (known && ((before > 0 && after < 0) || (before < 0 && after > 0)))
      c[x] = p[x - kReach] - 2 * p[x] + p[x + kReach];
  }
  return c;
}

namespace {

// Whether the top profile steps down between columns x - 1 and x: by more
// than D, or (with reference rows) by more than the smaller of D and a
// sixth of the image height over two columns, to a top above the line's
// lower limit row.
bool TopStepsDown(const EvalCtx& ctx, const std::vector<int>& top, int x, bool refRows, int d) {
  const int h = ctx.image->height;
  const RefBand& base = ctx.record.band[kBandBaseline];
  const int limitRow = base.count ? base.lowerLimit - ctx.word->box.top : h;
  if (top[x] < 0 || top[x] >= limitRow) return false;
  const bool one = top[x - 1] >= 0 && top[x] - top[x - 1] > d;
  const bool two = refRows && x >= 2 && top[x - 2] >= 0 && top[x] - top[x - 2] > std::min(d, h / 6);
  return one || two;
}

// Marks the columns whose curvatures turn negative as discouraged, over
// preferred marks too, unless they lie beside a step of the top profile.
void CutColumnsDiscourage(const EvalCtx& ctx, const std::vector<int>& topProfile, const std::vector<int>& top,
                          const std::vector<int>& bottom, const std::vector<int>& ink,
                          std::vector<int>* marks) {
  const int n = static_cast<int>(marks->size());
  std::vector<bool> candidate(n);
  for (int x = 0; x < n; ++x) candidate[x] = top[x] < 0 || bottom[x] < 0 || ink[x] < 0;
  // Where the top steps down from one letter to a lower one (an ascender
  // or a raised stroke before an x-height letter), the curvatures turn
  // negative at the very columns between the two letters: the runs of
  // candidates on either side of the step stay open.
  const RefBand& xBand = ctx.record.band[kBandX];
  const RefBand& base = ctx.record.band[kBandBaseline];
  const bool refRows = xBand.count && base.count;
  const int d = refRows ? (base.line - xBand.line + 1) / 2 : ctx.image->height / 4;
  if (SettingGet(kSettingImageMode) != kImageModeLowResolution) {
    for (int x = 1; x < n; ++x) {
      if (!TopStepsDown(ctx, topProfile, x, refRows, d)) continue;
      for (int k = x - 1; k >= 0 && candidate[k]; --k) candidate[k] = false;
      for (int k = x; k < n && candidate[k]; ++k) candidate[k] = false;
    }
  }
  for (int x = 0; x < n; ++x)
    if (candidate[x]) (*marks)[x] = kCutMarkDiscouraged;
}

}  // namespace

std::vector<int> CutColumnsMark(const EvalCtx& ctx, int from, int to, const Box& box) {
  const int n = std::max(0, to - from + 1);
  std::vector<int> marks(n, 0);
  if (n == 0) return marks;
  const ColumnProfiles p = ColumnProfilesOf(*ctx.image, from, to);
  std::vector<int> top = ProfileCurvature(p.top);
  const std::vector<int> bottom = ProfileCurvature(p.bottom), ink = ProfileCurvature(p.ink);
  for (int& v : top) v = -v;  // a top that dips between two letters curves up
  for (int x = 0; x < n; ++x)
    if (p.ink[x] > 0 && ink[x] > 0 && bottom[x] > 0 && top[x] > 0) marks[x] = ink[x] + bottom[x] + top[x];
  // One preferred column per run of marks: the strongest.
  for (int x = 0; x < n;) {
    if (marks[x] <= 0) {
      ++x;
      continue;
    }
    int end = x, best = x;
    while (end < n && marks[end] > 0) {
      if (marks[end] > marks[best]) best = end;
      ++end;
    }
    for (int k = x; k < end; ++k)
      if (k != best) marks[k] = 0;
    x = end;
  }
  const int exclusion = 5 * ctx.meanStroke / 2;
  const bool tall = box.bottom - box.top > box.right - box.left;
  for (int x = 0; x < n; ++x)
    if (tall || x < exclusion || x >= n - exclusion) marks[x] = 0;
  if (!(ctx.flags & kEvalSlant)) CutColumnsDiscourage(ctx, p.top, top, bottom, ink, &marks);
  return marks;
}

int CutsInChunk(const Box& box, int half, int insideCount, EvalCtx* ctx) {
  const Box& word = ctx->word->box;
  const int first = std::max(box.left - word.left + half - 2, 0);
  const int last = std::min<int>(box.right - word.left - half + 2, ctx->image->width - 1);
  if (last - first + 1 < 2 * kDpMargin + 1) return 0;
  const int rows = LastInkRow(*ctx->image, first, last);
  const int limit = PathCostLimit(rows, *ctx, 0.35);
  std::vector<int> marks = CutColumnsMark(*ctx, first, last, box);
  // The columns of the fragment boundary cuts just made are not cut again.
  for (int i = ctx->cutCount - insideCount; i < ctx->cutCount; ++i) {
    const int16_t* path = ctx->cuts[i].path;
    if (!path) continue;
    const auto [lo, hi] = std::minmax_element(path, path + ctx->image->height);
    for (int x = std::max(*lo - 1, first); x <= std::min(*hi + 1, last); ++x)
      marks[x - first] = kCutMarkForbidden;
  }
  DpState st;
  if (!DpRun(*ctx, first, last, rows, kDpMargin, half, marks, &st)) return 0;
  const int height = ctx->image->height;
  int added = 0;
  std::vector<int> path;
  int cost = 0;
  while (ctx->cutCount < ctx->cutCapacity && PathBest(&st, half, &cost, &path) && cost <= limit) {
    auto* cols = static_cast<int16_t*>(MemAlloc(sizeof(int16_t) * height));
    if (!cols) return -1;
    for (int y = 0; y < height; ++y) cols[y] = static_cast<int16_t>(first + path[std::min(y, st.rows - 1)]);
    SegCut cut{};
    cut.strength = static_cast<int16_t>(kPathBase - kPathBase * std::max(cost, 0) / limit);
    cut.sourceChunk = -1;
    cut.path = cols;
    cut.column = cut.leftColumn = cut.rightColumn = cols[height - 1];
    ctx->cuts[ctx->cutCount++] = cut;
    ++added;
  }
  return added;
}

namespace {

// Rows (columns) two boxes share, clipped to the chunk's box.
int Overlap(int a0, int a1, int b0, int b1, int c0, int c1) {
  return std::max(0, std::min({a1, b1, c1}) - std::max({a0, b0, c0}) + 1);
}

Box ClippedTo(const Box& b, const Box& c) {
  return {std::max(b.top, c.top), std::min(b.bottom, c.bottom), std::max(b.left, c.left),
          std::min(b.right, c.right)};
}

// A scratch chunk of one fragment, scored alone; the caller frees it.
Schunk* ScratchChunk(Fragment* f, const Box& clip, EvalCtx* ctx) {
  Schunk* chunk = SchunkFromFragment(f);
  if (!chunk) return nullptr;
  chunk->memberCount = 1;
  chunk->box = ClippedTo(f->box, clip);
  SchunkScore(ctx->word, chunk, 2, 1);
  ChunkPositionCheck(*ctx, chunk);
  return chunk;
}

constexpr int kMaxMembers = 3;
constexpr int kReadBadly = 200, kMarkDrop = 3;  // tenths of the chunk's height
constexpr int kMinVertical = 41, kMaxHorizontal = 49;

// The members of a chunk worth cutting between: at most three, not set
// aside, at least minSide each way, ordered by their middle column.
std::vector<Fragment*> CutMembers(const Schunk& chunk, int minSide) {
  std::vector<Fragment*> parts;
  for (const Comb* m = chunk.firstComb; m && static_cast<int>(parts.size()) < kMaxMembers; m = m->next) {
    Fragment* f = m->fragment;
    if (!f || (f->status & kFragNotRendered)) continue;
    if (f->box.Height() < minSide || f->box.Width() < minSide) continue;
    parts.push_back(f);
  }
  std::stable_sort(parts.begin(), parts.end(), [](const Fragment* a, const Fragment* b) {
    return a->box.left + a->box.right < b->box.left + b->box.right;
  });
  return parts;
}

// Whether neighbour members p and q (the i-th pair) of the chunk boxed cb
// stand apart enough to cut between: not both small, not a small first
// member in the chunk's lower left corner, not a mark on top of p, side by
// side (unless one is small or the print is slanted and unbroken) and
// neither holding the other's columns.
bool MembersApart(const Fragment* p, const Fragment* q, size_t i, const Box& cb, uint32_t smallPixels,
                  bool slantUnbroken) {
  const bool smallP = p->pixelCount <= smallPixels, smallQ = q->pixelCount <= smallPixels;
  if (smallP && smallQ) return false;
  if (i == 0 && smallP && p->box.bottom == cb.bottom && p->box.left == cb.left) return false;
  if (smallQ && q->box.left >= p->box.left && q->box.right <= p->box.right &&
      q->box.bottom <= p->box.top + kMarkDrop * cb.Height() / 10)
    return false;  // a mark on top of P
  const int rows = Overlap(p->box.top, p->box.bottom, q->box.top, q->box.bottom, cb.top, cb.bottom);
  const int cols = Overlap(p->box.left, p->box.right, q->box.left, q->box.right, cb.left, cb.right);
  const int vertical = rows * 100 / std::max(1, std::min(p->box.Height(), q->box.Height()));
  const int horizontal = cols * 100 / std::max(1, std::max(p->box.Width(), q->box.Width()));
  if (!smallP && !smallQ && !(vertical >= kMinVertical && horizontal >= 1 && horizontal <= kMaxHorizontal) &&
      !slantUnbroken)
    return false;
  const Box bp = ClippedTo(p->box, cb), bq = ClippedTo(q->box, cb);
  return !((bp.left <= bq.left && bp.right >= bq.right) || (bq.left <= bp.left && bq.right >= bp.right));
}

// Reads p and q apart; unless both read badly (and the print is not
// slanted), the cut between them joins the word's cuts. True when it did.
bool CutBetweenMembers(Fragment* p, Fragment* q, const Box& cb, bool smallP, EvalCtx* ctx) {
  Schunk* left = ScratchChunk(p, cb, ctx);
  Schunk* right = left ? ScratchChunk(q, cb, ctx) : nullptr;
  bool wanted = left && right;
  if (wanted) {
    const int cl = SchunkBestConf(left), cr = SchunkBestConf(right);
    wanted = !(cl <= kReadWell && cr <= kReadWell && (cl < kReadBadly || cr < kReadBadly)) ||
             (ctx->flags & kEvalSlant);
  }
  SegCut cut{};
  const bool added = wanted && CutBetween(*left, *right, &cut, smallP ? 2 : 1, *ctx);
  if (added) ctx->cuts[ctx->cutCount++] = cut;
  if (left) SchunkFree(left);
  if (right) SchunkFree(right);
  return added;
}

}  // namespace

int CutsInsideChunk(const Schunk& chunk, EvalCtx* ctx) {
  if (chunk.memberCount > kMaxMembers) return 0;
  const int s = ctx->meanStroke;
  const uint32_t smallPixels = static_cast<uint32_t>(3 * s * s);
  const std::vector<Fragment*> parts = CutMembers(chunk, std::max(2, s - 1));
  if (parts.size() < 2) return 0;
  if (std::none_of(parts.begin(), parts.end(),
                   [&](const Fragment* f) { return f->pixelCount > smallPixels; }))
    return 0;
  const Box& cb = chunk.box;
  const bool slantUnbroken = (ctx->flags & kEvalSlant) && ctx->brokenClass == 0;
  int added = 0;
  for (size_t i = 0; i + 1 < parts.size() && ctx->cutCount < ctx->cutCapacity; ++i)
    if (MembersApart(parts[i], parts[i + 1], i, cb, smallPixels, slantUnbroken) &&
        CutBetweenMembers(parts[i], parts[i + 1], cb, parts[i]->pixelCount <= smallPixels, ctx))
      ++added;
  return added;
}

bool CutGenerate(EvalCtx* ctx) {
  const int width = ctx->image->width;
  const int s = ctx->meanStroke;
  const int wideW = std::max(2 * s, ctx->typicalWidth);
  const int wide = std::max(static_cast<int>(0.6 * wideW), RecogLimitsGet().largeWidth);
  const int half = std::max((wide + 1) / 2, 1);
  const int gap = std::max(ctx->typicalGap, 3), gap2 = std::max(gap / 2, 2);
  const int n = ctx->ownCount;
  ctx->cutCapacity = std::max(std::clamp(width / half, kMinCuts, kMaxCuts), n + 2);
  ctx->cuts = static_cast<SegCut*>(MemCalloc(static_cast<size_t>(ctx->cutCapacity), sizeof(SegCut)));
  if (!ctx->cuts) return false;
  ctx->cutCount = 0;
  ctx->cuts[ctx->cutCount++] = CutBoundary(0);
  for (int i = 1; i < n; ++i) {
    const Schunk& l = *ctx->ownChunks[i - 1];
    const Schunk& r = *ctx->ownChunks[i];
    if (l.box.left > r.box.left || l.box.right > r.box.right) continue;
    SegCut cut{};
    if (!CutBetween(l, r, &cut, 0, *ctx)) continue;
    cut.sourceChunk = static_cast<int16_t>(i);
    ctx->cuts[ctx->cutCount++] = cut;
  }
  for (int i = 0; i < n && ctx->cutCount < ctx->cutCapacity - 1; ++i) {
    const Schunk& c = *ctx->ownChunks[i];
    const int conf = SchunkBestConf(&c);
    const int w = c.box.Width();
    // A chunk far wider than its letter is doubted however well it reads,
    // and on touching print however far it stands from its neighbours. On
    // touching print so is one read as a letter foreign to the language:
    // touching "ce" or "ri" read well as "œ" or "ñ".
    const bool touching = ctx->touchingClass >= kTouchingPrint;
    const bool tooWide = SchunkTooWideForReading(&c, ctx->typicalWidth) ||
                         (touching && c.firstGuess && CharTextHasForeign(c.firstGuess->text));
    if ((conf > kUnreadLimit && !tooWide) || w <= wide) continue;
    const int gr = i + 1 < n ? ctx->ownChunks[i + 1]->box.left - c.box.right + 1 : 100;
    const int gl = i > 0 ? c.box.left - ctx->ownChunks[i - 1]->box.right + 1 : 100;
    if (gl > gap + 1 && gr > gap + 1 && w < wideW && !(c.memberCount >= 2 && i == n - 1)) continue;
    if (!(gl <= gap2 || gr <= gap2 || conf < kWeakRead || (c.largestGap >= 2 && ctx->brokenClass < 2) ||
          (tooWide && touching)))
      continue;
    // Keep one slot for the right word edge.
    --ctx->cutCapacity;
    const bool insideCuts =
        !PageBrokenPrintMark() && !SchunkTestFlags(&c, kChunkCutRightInk) && c.memberCount > 1;
    const int inside = insideCuts ? CutsInsideChunk(c, ctx) : 0;
    const int made = CutsInChunk(c.box, half, inside, ctx);
    ++ctx->cutCapacity;
    if (made < 0) break;
  }
  const int inner = ctx->cutCount - 1;
  for (int i = 1; i <= inner; ++i) CutMeasure(&ctx->cuts[i], std::max(half, 5), *ctx);
  ctx->cutCount = 1 + CutsSortMerge(1, inner, ctx);
  ctx->cuts[ctx->cutCount++] = CutBoundary(width - 1);
  for (int i = ctx->cutCount; i < ctx->cutCapacity; ++i) ctx->cuts[i] = SegCut{};
  return ctx->cutCount > 2;
}

}  // namespace tvk
