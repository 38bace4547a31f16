// The chunking evaluator's search. Cells are recognised on demand: the
// agenda holds tasks by priority (recognise a cell, decide), cells that
// read well raise their neighbours and lower their rivals, and as soon as
// the recognised cells connect the first cut to the last, a decision
// weighs the best sequence and either accepts it or refines its weakest
// cells. The final choice then replaces the word's chunks.
#include "recog/evaluator_search.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "lang/lang_services.h"
#include "recog/cell_recognize.h"
#include "recog/chunk_scoring.h"
#include "recog/chunks.h"
#include "recog/cut_generation.h"
#include "recog/evaluator_measures.h"
#include "recog/evaluator_sequences.h"
#include "recog/words.h"
#include "records/char_shape_bits.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

constexpr int kReadWell = 700;
constexpr int kStrongCut = 900;
constexpr int kCodeUnknown = 1;
constexpr int kQuoteFirst = 145, kQuoteLast = 148;  // curved single and double quotes
constexpr int kFirstTaskPriority = 300;
constexpr int kFirstDecidePriority = 1;
constexpr int kDecidePriority = 999;
constexpr int kUrgent = 1000;
constexpr int kRefineCells = 2;
constexpr int kRefineWeak = 400;
constexpr int kMaxTasks = 4000;  // a bound on the agenda's work per word
constexpr int kStrokeCapFactor = 10;
constexpr int kMaxLabels = kCharImgMaxLabel;

enum TaskKind { kTaskScore = 0, kTaskDropSmall = 1, kTaskDecide = 2 };

struct Task {
  int priority;
  int kind;
  SegCell* cell;  // kTaskScore: null for the best unscored cell
  int order;      // when it was added; the earlier wins among equals
};

// One search: the context, the agenda and the decision state.
struct Search {
  EvalCtx* ctx;
  std::vector<Task> agenda;
  int added = 0;
  bool decisionPending = false;
  int readSinceDecision = 0;
  bool allCovered = false;
  std::vector<uint8_t> marks;  // one per cut
  DecideState decide;
  const SegCell* lastRefined = nullptr;
};

bool NarrowReading(const Schunk* chunk) {
  const Guess* g = chunk ? chunk->firstGuess : nullptr;
  return g && g->text[0] && !g->text[1] && CharShapeTest(static_cast<uint8_t>(g->text[0]), kShapeNarrow);
}

bool ReadsWell(const Schunk* chunk) { return SchunkBestConf(chunk) > kReadWell && !NarrowReading(chunk); }

int FirstCode(const Schunk* chunk) {
  return chunk && chunk->firstGuess ? static_cast<uint8_t>(chunk->firstGuess->text[0]) : 0;
}

// Straight and curved quotes, single and double.
bool IsQuoteCode(int code) {
  return code == '\'' || code == '"' || (code >= kQuoteFirst && code <= kQuoteLast);
}

// Of two neighbouring chunks, one read as a quote that stands above the
// middle of the x band and the other a well-read letter, a typical letter
// gap or more apart: an opening or closing quote beside a letter, not a
// broken piece of it, so the two are never one cell.
bool QuoteStandsApart(const EvalCtx& ctx, const Schunk* left, const Schunk* right) {
  const RefBand& x = ctx.record.band[kBandX];
  const RefBand& base = ctx.record.band[kBandBaseline];
  const bool leftQuote = IsQuoteCode(FirstCode(left)), rightQuote = IsQuoteCode(FirstCode(right));
  if (leftQuote == rightQuote || !x.count || !base.count || ctx.typicalGap <= 0) return false;
  const int middle = (x.line + base.line) / 2;
  const Schunk* quote = leftQuote ? left : right;
  return quote->box.bottom < middle && ReadsWell(leftQuote ? right : left) &&
         right->box.left - left->box.right >= ctx.typicalGap;
}

SegCell* CellFind(const EvalCtx& ctx, int i, int j) {
  for (SegCell* cell = ctx.cells; cell; cell = cell->next)
    if (cell->leftCut == i && cell->rightCut == j) return cell;
  return nullptr;
}

// The chunk index a cut stands before: the chunk boundaries' next chunk, the
// word's chunk count for the right edge, -1 for a path cut.
int ChunkAfterCut(const EvalCtx& ctx, int cut) {
  if (cut == ctx.cutCount - 1) return ctx.ownCount;
  return ctx.cuts[cut].path && ctx.cuts[cut].sourceChunk <= 0 ? -1 : ctx.cuts[cut].sourceChunk;
}

void Push(Search* s, SegCell* cell, int priority, int kind = kTaskScore) {
  for (Task& t : s->agenda)
    if (t.kind == kind && t.cell == cell) {
      t.priority = std::max(t.priority, priority);
      return;
    }
  s->agenda.push_back({priority, kind, cell, s->added++});
}

void PushDecide(Search* s, int priority) {
  for (const Task& t : s->agenda)
    if (t.kind == kTaskDecide && t.priority == priority) return;
  s->agenda.push_back({priority, kTaskDecide, nullptr, s->added++});
}

void PushUnscored(Search* s, SegCell* cell) {
  if (cell && !(cell->flags & kCellScored)) Push(s, cell, kUrgent);
}

size_t Pop(const Search& s) {
  size_t best = 0;
  for (size_t i = 1; i < s.agenda.size(); ++i) {
    const Task& t = s.agenda[i];
    const Task& b = s.agenda[best];
    if (t.priority > b.priority || (t.priority == b.priority && t.order < b.order)) best = i;
  }
  return best;
}

SegCell* BestUnscored(const EvalCtx& ctx) {
  SegCell* best = nullptr;
  for (SegCell* cell = ctx.cells; cell; cell = cell->next)
    if (!(cell->flags & kCellScored) && (!best || cell->score > best->score)) best = cell;
  return best;
}

// A cell that reads well makes its unscored rivals (overlapping cells) less
// and its unscored neighbours (adjacent cells) more promising.
void CellNeighbourWeigh(const EvalCtx& ctx, const SegCell& cell, int c) {
  if (c < std::min(ctx.meanConf, 400)) return;
  for (SegCell* x = ctx.cells; x; x = x->next) {
    if (x == &cell || (x->flags & kCellScored)) continue;
    const int delta = x->score * c / 1000;
    if (x->rightCut == cell.leftCut || x->leftCut == cell.rightCut)
      x->score = static_cast<int16_t>(std::min(1000, x->score + delta));
    else if (x->leftCut < cell.rightCut && x->rightCut > cell.leftCut)
      x->score = static_cast<int16_t>(std::max(1, x->score - delta));
  }
}

// A weak cell over two intervals whose inner cut is fair: its two halves
// are worth reading.
void CellWideSplit(Search* s, const SegCell& cell) {
  const EvalCtx& ctx = *s->ctx;
  const int i = cell.leftCut;
  const int inner = ctx.cuts[i + 1].strength;
  if (inner < static_cast<int>(0.6 * std::min(ctx.cuts[i].strength, ctx.cuts[i + 2].strength))) return;
  PushUnscored(s, CellFind(ctx, i, i + 1));
  PushUnscored(s, CellFind(ctx, i + 1, i + 2));
}

// Whether the scored cells connect the first cut to the last. Until every
// cut has been covered once, only coverage is counted; after that a miss
// queues the unscored cells from the last reachable cut.
bool PathReachTest(Search* s, const SegCell& cell) {
  const EvalCtx& ctx = *s->ctx;
  const int n = ctx.cutCount;
  if (!s->allCovered) {
    for (int c = cell.leftCut + 1; c <= cell.rightCut; ++c) s->marks[c] = 1;
    for (int c = 1; c < n; ++c)
      if (!s->marks[c]) return false;
    s->allCovered = true;
  }
  std::fill(s->marks.begin(), s->marks.end(), 0);
  s->marks[0] = 1;
  for (int c = 0; c < n; ++c) {
    if (!s->marks[c]) continue;
    for (const SegCell* x = ctx.cells; x; x = x->next)
      if (x->leftCut == c && (x->flags & kCellScored)) s->marks[x->rightCut] = 1;
  }
  if (s->marks[n - 1]) return true;
  int last = 0;
  for (int c = 0; c < n; ++c)
    if (s->marks[c]) last = c;
  for (SegCell* x = ctx.cells; x; x = x->next)
    if (x->leftCut == last) PushUnscored(s, x);
  return false;
}

// A cell whose reading asks to be joined with its neighbour (a join mark
// of the classifier): when the cut on that side runs through ink the
// reading is void, and the cell reaching one interval further is queued.
void CellJoinFollow(Search* s, SegCell* cell) {
  Schunk* chunk = cell->chunk;
  if (!chunk || !chunk->firstGuess || !SchunkTestFlags(chunk, kChunkJoinNext | kChunkJoinPrevious)) return;
  const EvalCtx& ctx = *s->ctx;
  const RefBand& x = ctx.record.band[kBandX];
  if (x.count && chunk->box.top < x.upperLimit && NarrowReading(chunk)) {
    SchunkClearFlags(chunk, kChunkJoinNext | kChunkJoinPrevious);
    return;
  }
  const bool next = SchunkTestFlags(chunk, kChunkJoinNext);
  const int side = next ? cell->rightCut : cell->leftCut;
  if (ctx.cuts[side].path && ctx.cuts[side].ink > 0)
    GuessSetConf(chunk->firstGuess, 0, 0, kSourceStep | kSourceNetwork | kSourceDictionary);
  if (next && cell->rightCut + 1 < ctx.cutCount)
    PushUnscored(s, CellFind(ctx, cell->leftCut, cell->rightCut + 1));
  if (!next && cell->leftCut > 0) PushUnscored(s, CellFind(ctx, cell->leftCut - 1, cell->rightCut));
}

// Recognises the cell and follows a join mark it may carry.
int ScoreCell(Search* s, SegCell* cell, int mode) {
  CellScore(s->ctx, cell, mode);
  CellJoinFollow(s, cell);
  return SchunkBestConf(cell->chunk);
}

// Once the recognised cells connect the word: every cell not yet read in
// the current mode whose chunk reads below 700 is read (again). A cell
// without a chunk counts as unread; it is read when some recognised cell
// within its span reads below 700, so that the pieces of a broken letter
// get their joint reading while pairs of well-read narrow letters ("ll")
// are left alone.
void ReadWeakCells(Search* s) {
  EvalCtx& ctx = *s->ctx;
  const uint16_t done = ctx.mode == 1 ? kCellScoredMode1 : kCellScoredMode2;
  std::vector<uint8_t> weak(static_cast<size_t>(ctx.cutCount), 0);  // per interval
  for (const SegCell* x = ctx.cells; x; x = x->next)
    if ((x->flags & kCellScored) && SchunkBestConf(x->chunk) < kReadWell)
      std::fill(weak.begin() + x->leftCut, weak.begin() + x->rightCut, 1);
  for (SegCell* x = ctx.cells; x; x = x->next) {
    if ((x->flags & done) || SchunkBestConf(x->chunk) >= kReadWell) continue;
    const bool overWeak =
        std::any_of(weak.begin() + x->leftCut, weak.begin() + x->rightCut, [](uint8_t w) { return w != 0; });
    if (!(x->flags & kCellScored) && !x->chunk && !overWeak) continue;
    ScoreCell(s, x, ctx.mode);
  }
}

void TaskScoreCell(Search* s, size_t at) {
  EvalCtx& ctx = *s->ctx;
  const bool anyCell = s->agenda[at].cell == nullptr;
  SegCell* cell = anyCell ? BestUnscored(ctx) : s->agenda[at].cell;
  if (!cell || (cell->flags & kCellScored)) {
    s->agenda.erase(s->agenda.begin() + static_cast<long>(at));
    return;
  }
  const int c = ScoreCell(s, cell, ctx.mode);
  ++s->readSinceDecision;
  CellNeighbourWeigh(ctx, *cell, c);
  if (c > 0 && c < kReadWell && cell->rightCut - cell->leftCut == 2 && cell->chunk &&
      cell->chunk->box.Width() > ctx.typicalWidth)
    CellWideSplit(s, *cell);
  if (!s->decisionPending && PathReachTest(s, *cell)) {
    ReadWeakCells(s);
    s->decisionPending = true;
    PushDecide(s, kDecidePriority);
  }
  // Tasks moved; find this one again by its order.
  const int order = s->agenda[at].order;
  auto self =
      std::find_if(s->agenda.begin(), s->agenda.end(), [order](const Task& t) { return t.order == order; });
  if (!s->decisionPending && anyCell) return;  // reads the next best cell when taken again
  s->agenda.erase(self);
  if (s->decisionPending && s->readSinceDecision > 0) PushDecide(s, kDecidePriority);
}

int CellConfOrScore(Search* s, SegCell* cell) {
  if (!cell) return 0;
  if (!(cell->flags & kCellScored)) {
    ++s->readSinceDecision;
    return ScoreCell(s, cell, s->ctx->mode);
  }
  return SchunkBestConf(cell->chunk);
}

int CutSpan(const EvalCtx& ctx, int i, int j) { return ctx.cuts[j].leftColumn - ctx.cuts[i].rightColumn; }

// The best split of the span between cuts i and j into two cells: the
// smaller of the two parts' confidences, the inner cuts tried in order of
// the left part's promise; a second pass splits wide parts again.
int SpanBestSplit(Search* s, int i, int j, int depth = 0) {
  constexpr int kMaxIntervals = 15, kGoodSplit = 700, kFairSplit = 400;
  const EvalCtx& ctx = *s->ctx;
  if (j - i > kMaxIntervals || j - i < 2) return 0;
  std::vector<int> inner;
  for (int m = i + 1; m < j; ++m) inner.push_back(m);
  std::stable_sort(inner.begin(), inner.end(), [&](int a, int b) {
    const SegCell* ca = CellFind(ctx, i, a);
    const SegCell* cb = CellFind(ctx, i, b);
    return ca && cb && ca->score > cb->score;
  });
  int best = 0;
  for (int pass = 0; pass < 2 && best < kGoodSplit; ++pass) {
    if (pass == 1 && (best >= kFairSplit || depth > 0)) break;
    for (int m : inner) {
      SegCell* left = CellFind(ctx, i, m);
      const int l = CellConfOrScore(s, left);
      if ((!left || l == 0) && best > s->decide.threshold) continue;
      SegCell* right = CellFind(ctx, m, j);
      int r = CellConfOrScore(s, right);
      if (pass == 1 && j - m > 1 && CutSpan(ctx, m, j) >= ctx.typicalWidth)
        r = std::max(r, SpanBestSplit(s, m, j, depth + 1));
      best = std::max(best, std::min(l, r));
      if (best >= kGoodSplit) break;
    }
  }
  return best;
}

// Inserts a cut after cut i: measured, the cells' cut indices moved, and
// the new cells around it made and queued. False when memory fails.
bool CutsInsert(Search* s, int i, const SegCut& cut) {
  EvalCtx& ctx = *s->ctx;
  if (ctx.cutCount == ctx.cutCapacity) {
    const int capacity = ctx.cutCapacity + 4;
    auto* grown = static_cast<SegCut*>(MemCalloc(static_cast<size_t>(capacity), sizeof(SegCut)));
    if (!grown) return false;
    std::copy(ctx.cuts, ctx.cuts + ctx.cutCount, grown);
    MemFree(ctx.cuts);
    ctx.cuts = grown;
    ctx.cutCapacity = capacity;
  }
  std::copy_backward(ctx.cuts + i + 1, ctx.cuts + ctx.cutCount, ctx.cuts + ctx.cutCount + 1);
  ctx.cuts[i + 1] = cut;
  ++ctx.cutCount;
  CutMeasure(&ctx.cuts[i + 1], 5, ctx);
  for (SegCell* cell = ctx.cells; cell; cell = cell->next) {
    if (cell->leftCut > i) ++cell->leftCut;
    if (cell->rightCut > i) ++cell->rightCut;
  }
  s->marks.insert(s->marks.begin() + i + 1, 0);
  const int w0 = ctx.typicalWidth, added = i + 1;
  const int narrow = std::max(static_cast<int>(0.2 * w0), ctx.bigFragWidth);
  auto weak = [&](int c) { return ctx.cuts[c].strength >= 0 && ctx.cuts[c].strength < kStrongCut; };
  auto make = [&](int a, int b) {
    const int width = ctx.cuts[b].leftColumn - ctx.cuts[a].rightColumn + 1;
    if (width < narrow && (weak(a) || weak(b))) return;
    if (!CellFind(ctx, a, b)) PushUnscored(s, CellNew(&ctx, a, b, width, nullptr));
  };
  for (int b = added + 1; b < ctx.cutCount && CutSpan(ctx, added, b) <= 2 * w0; ++b) make(added, b);
  for (int a = added - 1; a >= 0 && CutSpan(ctx, a, added) <= 2 * w0; --a) make(a, added);
  return true;
}

// A new path cut between cuts i and j for a weak cell; true when one was
// made.
bool CellRecut(Search* s, int i, int j, double factor) {
  EvalCtx& ctx = *s->ctx;
  if (SegCell* cell = CellFind(ctx, i, j)) cell->flags |= kCellSkipWeakest;
  const int first = ctx.cuts[i].rightColumn, last = ctx.cuts[j].leftColumn;
  const int band = last - first + 1;
  if (band < 3) return false;
  const int rows = LastInkRow(*ctx.image, first, last);
  const int margin = std::max(
      1, std::min({static_cast<int>(0.2 * (ctx.typicalWidth + 2)), band / 2 - 1, ctx.meanStroke - 1}));
  DpState st;
  const std::vector<int> marks(static_cast<size_t>(band), 0);
  if (!DpRun(ctx, first, last, rows, margin, std::max(1, band / 2), marks, &st)) return false;
  int cost = 0;
  std::vector<int> path;
  const int limit = PathCostLimit(rows, ctx, factor);
  if (!PathBest(&st, std::max(1, ctx.typicalWidth / 5), &cost, &path) || cost > limit) return false;
  const int height = ctx.image->height;
  auto* cols = static_cast<int16_t*>(MemAlloc(sizeof(int16_t) * height));
  if (!cols) return false;
  for (int y = 0; y < height; ++y) cols[y] = static_cast<int16_t>(first + path[std::min(y, st.rows - 1)]);
  SegCut cut{};
  cut.strength = static_cast<int16_t>(850 - 850 * std::max(cost, 0) / limit);
  cut.sourceChunk = -1;
  cut.path = cols;
  if (CutsInsert(s, i, cut)) return true;
  MemFree(cols);
  return false;
}

// Per label of a cell chunk's image: pixel count and box (image rows and
// columns).
struct LabelStats {
  int pixels = 0;
  int top = INT16_MAX, bottom = -1, left = INT16_MAX, right = -1;
};

std::vector<LabelStats> LabelsOf(const CharLabelImage& image) {
  std::vector<LabelStats> labels(kMaxLabels + 1);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (const uint8_t v = image.pixels[y * image.width + x]) {
        LabelStats& l = labels[v];
        ++l.pixels;
        l.top = std::min(l.top, y), l.bottom = std::max(l.bottom, y);
        l.left = std::min(l.left, x), l.right = std::max(l.right, x);
      }
  return labels;
}

// Whether the cell's chunk holds a fragment small enough to be a speck
// beside the character (a reading without a character group, a fragment
// under 2s² pixels); marks the cell tested.
bool SmallFragTest(const EvalCtx& ctx, SegCell* cell) {
  cell->flags |= kCellSmallTested;
  const Schunk* chunk = cell->chunk;
  if (!chunk || !chunk->image || chunk->memberCount < 2 || CharGroupGet(FirstCode(chunk)) != 0) return false;
  const int limit = 2 * ctx.meanStroke * ctx.meanStroke;
  for (const LabelStats& l : LabelsOf(*chunk->image))
    if (l.pixels > 0 && l.pixels < limit) return true;
  return false;
}

// Removes small fragments outside the largest one's box from the cell's
// chunk and reads it again.
void TaskDropSmall(Search* s, SegCell* cell) {
  EvalCtx& ctx = *s->ctx;
  Schunk* chunk = cell->chunk;
  const int t = ctx.meanStroke * ctx.meanStroke / 2;
  if (!chunk || !chunk->image || t < 1) return;
  std::vector<LabelStats> labels = LabelsOf(*chunk->image);
  const auto largest =
      std::max_element(labels.begin(), labels.end(),
                       [](const LabelStats& a, const LabelStats& b) { return a.pixels < b.pixels; });
  if (largest->pixels < 4 * t) return;
  const int limit =
      ctx.brokenClass >= 2 || SettingGet(kSettingImageMode) == kImageModeLowResolution ? t : 2 * t;
  CharLabelImage& image = *chunk->image;
  int dropped = 0;
  for (size_t v = 1; v < labels.size(); ++v) {
    const LabelStats& l = labels[v];
    const bool outside = l.bottom < largest->top || l.top > largest->bottom || l.right < largest->left ||
                         l.left > largest->right;
    if (l.pixels == 0 || l.pixels >= limit || !outside) continue;
    for (int y = l.top; y <= l.bottom; ++y)
      for (int x = l.left; x <= l.right; ++x)
        if (image.pixels[y * image.width + x] == v) image.pixels[y * image.width + x] = 0;
    chunk->pixelCount -= static_cast<uint32_t>(l.pixels);
    ++dropped;
  }
  if (!dropped) return;
  int top = 0, left = 0;
  CharImgInkBox(&image, &top, &left);
  chunk->box = {static_cast<int16_t>(chunk->box.top + top),
                static_cast<int16_t>(chunk->box.top + top + image.height - 1),
                static_cast<int16_t>(chunk->box.left + left),
                static_cast<int16_t>(chunk->box.left + left + image.width - 1)};
  chunk->memberCount = static_cast<int16_t>(chunk->memberCount - dropped);
  SchunkSetFlags(chunk, kChunkRecheck);
  GuessFreeAll(chunk);
  cell->flags &= static_cast<uint16_t>(~kCellScored);
  ScoreCell(s, cell, ctx.mode);
  ++s->readSinceDecision;
}

// Widens the span between cuts i and j over neighbouring cuts that are no
// real gap (a path through ink, or with broken print a corridor narrower
// than the typical gap) while it stays within the widest cell; the cell
// over the widened span is read and split-searched. Answers its best value.
int CellWiden(Search* s, int i, int j) {
  EvalCtx& ctx = *s->ctx;
  const double widest = EvalWideFactor(ctx.mode) * ctx.typicalWidth;
  auto realGap = [&](int c) {
    const SegCut& cut = ctx.cuts[c];
    if (ctx.brokenClass >= 2) return cut.rightColumn - cut.leftColumn >= ctx.typicalGap;
    return cut.ink <= 0;
  };
  int a = i, b = j;
  while (a > 0 && !realGap(a) && CutSpan(ctx, a - 1, b) <= widest) --a;
  while (b + 1 < ctx.cutCount && !realGap(b) && CutSpan(ctx, a, b + 1) <= widest) ++b;
  if (a == i && b == j) return 0;
  SegCell* cell = CellFind(ctx, a, b);
  int best = 0;
  if (!cell) {
    cell = CellNew(&ctx, a, b, ctx.cuts[b].leftColumn - ctx.cuts[a].rightColumn + 1, nullptr);
    if (!cell) return 0;
  } else {
    best = CellConfOrScore(s, cell);
  }
  if (!(cell->flags & kCellSplitSearched)) {
    cell->flags |= kCellSplitSearched;
    best = std::max(best, SpanBestSplit(s, a, b));
  }
  return best;
}

// The limits of one refinement, taken when it starts: the decision's
// threshold and sum, the typical width, the width of a wide piece and the
// recut factor.
struct RefineLimits {
  int threshold, sum, typicalWidth, wide;
  double factor;
};

// The weakest cell of the sequence, leaving out the one refined last and
// those marked to be skipped; -1 when none is left.
int WeakestCell(const Search* s, const std::vector<SegCell*>& cells, const std::vector<int>& confs) {
  int weakest = -1;
  for (int k = static_cast<int>(cells.size()) - 1; k >= 0; --k) {
    if (cells[k] == s->lastRefined || (cells[k]->flags & kCellSkipWeakest)) continue;
    if (weakest < 0 || confs[k] < confs[weakest]) weakest = k;
  }
  return weakest;
}

// The quick tries on a weak cell: its mode-2 score when both neighbours
// read above the threshold, and the test that drops its small fragments.
// True when one was queued.
bool QueueQuickTries(Search* s, SegCell* cell, bool neighboursGood) {
  EvalCtx& ctx = *s->ctx;
  bool queued = false;
  if (!(cell->flags & kCellScoredMode2) && neighboursGood) {
    ScoreCell(s, cell, 2);
    queued = true;
  }
  if (!(ctx.flags & kEvalNoRefine) && !(cell->flags & kCellSmallTested) && SmallFragTest(ctx, cell)) {
    Push(s, cell, kUrgent, kTaskDropSmall);
    queued = true;
  }
  return queued;
}

// The best score of a cell of several pieces: its mode-2 score and, once,
// its best split (marked searched, and queued, when it reads above the
// threshold). 0 for a cell of one piece.
int SplitTries(Search* s, SegCell* cell, const RefineLimits& lim, bool* queued) {
  const int i = cell->leftCut, j = cell->rightCut;
  int best = 0;
  if (j - i > 1) {
    if (!(cell->flags & kCellScoredMode2)) best = ScoreCell(s, cell, 2);
    if (!(cell->flags & kCellSplitSearched)) {
      const int split = SpanBestSplit(s, i, j);
      if (split > lim.threshold) cell->flags |= kCellSplitSearched, *queued = true;
      best = std::max(best, split);
    }
  }
  return best;
}

// The cell over the weak cell and a neighbour that reads below the
// sequence's sum, on either side. Cell building leaves it out when its scan
// ended at a piece the greedy chunks read well (the leg of a broken "h"
// read "}"); once that piece too reads below 700, the cell is made, as
// widening makes the cell over its wider span. Answers the best score.
int MergeWithWeakNeighbours(Search* s, const std::vector<SegCell*>& cells, const std::vector<int>& confs,
                            int weakest, const RefineLimits& lim, int best) {
  EvalCtx& ctx = *s->ctx;
  const int n = static_cast<int>(cells.size()), sum = lim.sum, w0 = lim.typicalWidth;
  const int i = cells[weakest]->leftCut, j = cells[weakest]->rightCut;
  auto merge = [&](int a, int b, int neighbourConf) {
    SegCell* merged = CellFind(ctx, a, b);
    if (!merged && neighbourConf < kReadWell && CutSpan(ctx, a, b) <= EvalWideFactor(ctx.mode) * w0)
      merged = CellNew(&ctx, a, b, ctx.cuts[b].leftColumn - ctx.cuts[a].rightColumn + 1, nullptr);
    if (!merged) return;
    PushUnscored(s, merged);
    if (!(merged->flags & kCellSplitSearched)) {
      merged->flags |= kCellSplitSearched;
      best = std::max(best, SpanBestSplit(s, a, b));
    }
  };
  if (weakest > 0 && confs[weakest - 1] < sum) merge(cells[weakest - 1]->leftCut, j, confs[weakest - 1]);
  if (weakest + 1 < n && confs[weakest + 1] < sum) merge(i, cells[weakest + 1]->rightCut, confs[weakest + 1]);
  return best;
}

// A weak cell of one or two pieces that no try helped is cut again where
// a piece is wide (wider than its neighbour piece), and the cell's best
// split is searched again.
void RecutWidePiece(Search* s, SegCell* cell, int conf, const RefineLimits& lim) {
  EvalCtx& ctx = *s->ctx;
  const int threshold = lim.threshold, wide = lim.wide;
  const int i = cell->leftCut, j = cell->rightCut;
  int a = -1, b = -1;
  if (j - i == 1) {
    if (conf <= threshold && CutSpan(ctx, i, j) > wide) a = i, b = j;
  } else if (CutSpan(ctx, i, i + 1) > wide && CutSpan(ctx, i, i + 1) > CutSpan(ctx, i + 1, j)) {
    a = i, b = i + 1;
  } else if (CutSpan(ctx, i + 1, j) > wide) {
    a = i + 1, b = j;
  }
  if (a >= 0 && CellRecut(s, a, b, lim.factor)) {
    SpanBestSplit(s, cell->leftCut, cell->rightCut);
    cell->flags |= kCellSplitSearched;
  }
}

// Refines up to two of the weakest cells of the best sequence: reads them
// again in mode 2, tries their splits, merges with weak neighbours, and as
// a last resort cuts them anew. Queues what it finds worth reading.
void RefineWeakCells(Search* s, const std::vector<SegCell*>& cells, std::vector<int> confs) {
  EvalCtx& ctx = *s->ctx;
  const int n = static_cast<int>(cells.size());
  const int threshold = s->decide.threshold, w0 = ctx.typicalWidth;
  const RefineLimits lim{threshold, s->decide.sum, w0, std::max(static_cast<int>(0.3 * w0), ctx.bigFragWidth),
                         ctx.touchingClass > 0 ? 0.5 : 0.35};
  const bool recutAllowed = !(ctx.flags & kEvalNoRefine);
  const SegCell* previous = s->lastRefined;
  bool work = false;
  for (int round = 0; round < kRefineCells; ++round) {
    const int weakest = WeakestCell(s, cells, confs);
    if (weakest < 0) break;
    const int c = confs[weakest];
    if (c == 1000 || c >= kRefineWeak || c > threshold ||
        (c > 0 && previous && SchunkBestConf(previous->chunk) == 0))
      break;
    SegCell* cell = cells[weakest];
    s->lastRefined = previous = cell;
    const int i = cell->leftCut, j = cell->rightCut;
    if (!(cell->flags & kCellScored) && ScoreCell(s, cell, ctx.mode) > threshold) {
      work = true;
      continue;
    }
    const bool neighboursGood = (weakest == 0 || confs[weakest - 1] > threshold) &&
                                (weakest + 1 == n || confs[weakest + 1] > threshold);
    bool queued = QueueQuickTries(s, cell, neighboursGood);
    int best = SplitTries(s, cell, lim, &queued);
    if (best < kRefineWeak) best = MergeWithWeakNeighbours(s, cells, confs, weakest, lim, best);
    if (best < kRefineWeak) best = std::max(best, CellWiden(s, i, j));
    if (recutAllowed && !queued && best < threshold && j - i <= 2) RecutWidePiece(s, cell, c, lim);
    work = true;
  }
  if (work) PushDecide(s, kDecidePriority);
}

// Judges the best sequence; true ends the search.
bool TaskDecide(Search* s, size_t at) {
  EvalCtx& ctx = *s->ctx;
  s->agenda.erase(s->agenda.begin() + static_cast<long>(at));
  s->readSinceDecision = 0;
  KBestTable table;
  KBestPaths(ctx, 3, &table);
  const KBestEntry& best = table.At(ctx.cutCount - 1, 0);
  if (best.total == 0) return true;
  const std::vector<SegCell*> cells = KBestTrace(table, 0);
  std::vector<int> confs;
  for (const SegCell* cell : cells) confs.push_back(SchunkBestConf(cell->chunk));
  struct Asked {
    EvalCtx* ctx;
    const std::vector<SegCell*>* cells;
  } asked{&ctx, &cells};
  const auto lexicon = [](void* arg) {
    const auto* a = static_cast<const Asked*>(arg);
    return LexPathCheck(a->ctx->word, *a->cells, a->ctx->mode);
  };
  switch (DecideOnSequence(confs, best.average, ctx.meanConf, &s->decide, lexicon, &asked)) {
    case Decision::kRefine: RefineWeakCells(s, cells, confs); return false;
    default: return true;
  }
}

}  // namespace

bool EvalWordPrepare(EvalCtx* ctx) {
  WordChunk* word = ctx->word;
  int n = 0;
  for (Fragment* f = word->fragments; f; f = f->next) ++n;
  if (n == 0 || n > kMaxLabels) return false;
  ctx->frags = static_cast<Fragment**>(MemAlloc(sizeof(Fragment*) * static_cast<size_t>(n)));
  if (!ctx->frags) return false;
  ctx->fragCount = 0;
  for (Fragment* f = word->fragments; f; f = f->next) ctx->frags[ctx->fragCount++] = f;
  std::stable_sort(ctx->frags, ctx->frags + n, [](const Fragment* a, const Fragment* b) {
    return a->box.left + a->box.right < b->box.left + b->box.right;
  });
  const Box& box = word->box;
  const int width = box.Width(), height = box.Height();
  if (width < 1 || height < 1 || CharImgNew(&ctx->image, width, height) != 0 ||
      CharImgRenderFragments(box, nullptr, ctx->image, n, ctx->frags) != 0)
    return false;
  if (width < RecogLimitsGet().largeWidth) return false;
  // The word's own chunks stand in for a line without spacing figures.
  int strokeSum = 0, strokes = 0, widthSum = 0;
  for (int i = 0; i < ctx->ownCount; ++i) {
    const Schunk* c = ctx->ownChunks[i];
    widthSum += c->box.Width();
    if (c->strokeWidth >= 1) strokeSum += c->strokeWidth, ++strokes;
  }
  ctx->meanStroke = strokes ? (strokeSum + strokes / 2) / strokes : 0;
  if (ctx->typicalWidth <= 0) ctx->typicalWidth = ctx->ownCount ? widthSum / ctx->ownCount : width;
  if (ctx->typicalHeight <= 0) ctx->typicalHeight = height;
  const int s = ctx->meanStroke;
  if (s >= 4 && ctx->typicalWidth > kStrokeCapFactor * s) ctx->typicalWidth = kStrokeCapFactor * s;
  ctx->bigFragWidth = RecogLimitsGet().largeWidth;
  return true;
}

namespace {

// One of the word's own chunks as a cell (the one after cut a): false when
// the scan skips it (an opening parenthesis before a closing one that does
// not end the word); else the scan goes on past it (*goOn) when it or the
// next chunk has no reading or the two may read as one, and *apart tells
// whether a quote stands apart from the next chunk.
bool OwnChunkCell(EvalCtx* ctx, int a, bool* goOn, bool* apart) {
  Schunk* chunk = ctx->ownChunks[a];
  const bool last = a == ctx->ownCount - 1;
  const Schunk* next = last ? nullptr : ctx->ownChunks[a + 1];
  const int ca = FirstCode(chunk), cb = FirstCode(next);
  const bool both = chunk->firstGuess && next && next->firstGuess;
  if (both && ca == '(' && cb == ')' && a + 1 != ctx->ownCount - 1) return false;
  const bool joinable = ca == '(' || cb == ')' || (ca == 'n' && NarrowReading(next)) || ca == kCodeUnknown ||
                        cb == kCodeUnknown || (ca == 'i' && cb == 'i') || ca == '\'' || cb == '\'';
  if (!last && (!both || joinable)) *goOn = true;
  *apart = both && QuoteStandsApart(*ctx, chunk, next);
  return true;
}

// The width of the cell between cuts i and j (a and b the own chunks after
// them): from the left edge of the chunk after cut i, or the cut's column,
// to the right edge of the chunk before cut j, or that cut's column.
int CellSpanWidth(const EvalCtx& ctx, int i, int j, int a, int b) {
  const int left = ctx.word->box.left;
  const int le = a >= 0 && a < ctx.ownCount ? ctx.ownChunks[a]->box.left - left : ctx.cuts[i].rightColumn;
  const int re = b > 0 ? ctx.ownChunks[b - 1]->box.right - left : ctx.cuts[j].leftColumn;
  return re - le + 1;
}

// The widths a cell of several pieces keeps to, and how many of the word's
// own chunks a cell may span.
struct CellLimits {
  double maxWidth;
  int minWidth, spanLimit;
};

// The cells that start at cut i, scanning to the right while they may
// grow; false when a cell cannot be made.
bool CellsFromCut(EvalCtx* ctx, int i, const CellLimits& lim) {
  bool goOn = false, made = false, apart = false;
  const int a = ChunkAfterCut(*ctx, i);
  for (int j = i + 1; j < ctx->cutCount; ++j) {
    const int b = ChunkAfterCut(*ctx, j);
    if (made && j != i + 1 && b > 0 && ReadsWell(ctx->ownChunks[b - 1]) && !goOn) break;
    Schunk* chunk = nullptr;
    if (a >= 0 && b >= 0) {
      if (b - 1 - a > lim.spanLimit) continue;
      if (b - 1 == a) {
        if (!OwnChunkCell(ctx, a, &goOn, &apart)) continue;
        chunk = ctx->ownChunks[a];
      }
    }
    const int width = CellSpanWidth(*ctx, i, j, a, b);
    if (!chunk) {
      if (made && width > lim.maxWidth) break;
      if (width < lim.minWidth && (ctx->cuts[i].strength < kStrongCut || ctx->cuts[j].strength < kStrongCut))
        continue;
    }
    if (!CellNew(ctx, i, j, width, chunk)) return false;
    made = true;
    if (apart || (chunk && ReadsWell(chunk) && !goOn)) break;
  }
  return true;
}

}  // namespace

void CellsBuild(EvalCtx* ctx) {
  const int w0 = ctx->typicalWidth;
  const CellLimits lim{w0 * EvalWideFactor(ctx->mode), static_cast<int>(0.3 * w0),
                       ctx->brokenClass >= 2 ? 3 : 2};
  for (int i = 0; i + 1 < ctx->cutCount; ++i)
    if (!CellsFromCut(ctx, i, lim)) return;
}

Schunk* CellChunkBuild(const EvalCtx& ctx, const SegCell& cell) {
  const CharLabelImage& image = *ctx.image;
  const SegCut& lc = ctx.cuts[cell.leftCut];
  const SegCut& rc = ctx.cuts[cell.rightCut];
  const int w = image.width, h = image.height;
  int top = h, bottom = -1, minX = w, maxX = -1;
  // Columns of the cell in each row: from the left path to the right one,
  // both included (a path through ink keeps its pixel on either side).
  auto from = [&](int y) { return lc.path ? lc.path[y] : 0; };
  auto to = [&](int y) { return rc.path ? rc.path[y] : w - 1; };
  for (int y = 0; y < h; ++y)
    for (int x = std::max(from(y), 0); x <= std::min(to(y), w - 1); ++x)
      if (image.pixels[y * w + x]) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
      }
  if (bottom < 0) return nullptr;
  Schunk* chunk = SchunkInit(SchunkNew());
  if (!chunk) return nullptr;
  const int bw = maxX - minX + 1, bh = bottom - top + 1;
  if (SchunkCharImageAlloc(chunk, bw, bh) != 0) {
    SchunkFree(chunk);
    return nullptr;
  }
  bool labels[kMaxLabels + 1] = {};
  uint32_t ink = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = std::max(from(y), minX); x <= std::min(to(y), maxX); ++x)
      if (const uint8_t v = image.pixels[y * w + x]) {
        chunk->image->pixels[(y - top) * bw + (x - minX)] = v;
        labels[v] = true;
        ++ink;
      }
  const Box& word = ctx.word->box;
  chunk->box = {static_cast<int16_t>(word.top + top), static_cast<int16_t>(word.top + bottom),
                static_cast<int16_t>(word.left + minX), static_cast<int16_t>(word.left + maxX)};
  chunk->memberCount = static_cast<int16_t>(std::count(std::begin(labels), std::end(labels), true));
  chunk->pixelCount = ink;
  chunk->strokeWidth = static_cast<int16_t>(ctx.meanStroke);
  uint32_t flags = ctx.mode == 1 ? kChunkEvalMode1 : kChunkEvalMode2;
  if (lc.path && lc.ink > 0) flags |= kChunkCutLeftInk;
  if (rc.path && rc.ink > 0) flags |= kChunkCutRightInk;
  SchunkSetFlags(chunk, flags);
  return chunk;
}

int CellScore(EvalCtx* ctx, SegCell* cell, int mode) {
  cell->flags |= kCellScored;
  if (!cell->chunk) cell->chunk = CellChunkBuild(*ctx, *cell);
  Schunk* chunk = cell->chunk;
  if (!chunk) return 0;
  SchunkClearFlags(chunk, kChunkEvalChosen);
  if (SchunkBestConf(chunk) < kReadWell) {
    CellEvalPassSet(true);
    SchunkScore(ctx->word, chunk, mode, 1);
    CellEvalPassSet(false);
    SchunkClearFlags(chunk, kChunkPositionChecked);
  }
  if (!SchunkTestFlags(chunk, kChunkPositionChecked) || (ctx->word->pipelineFlags & kPipeRecognize))
    ChunkPositionCheck(*ctx, chunk);
  CellPunctFix(chunk, *cell, *ctx);
  CellSpeckFix(chunk, *cell, *ctx);
  if (chunk->firstGuess) CellBracketFix(chunk, *cell, *ctx);
  cell->flags |= mode == 1 ? kCellScoredMode1 : kCellScoredMode2;
  return SchunkBestConf(chunk);
}

void EvalSegment(EvalCtx* ctx) {
  CellsBuild(ctx);
  if (!ctx->cells) return;
  Search s{ctx, {},     0, false, 0, false, std::vector<uint8_t>(static_cast<size_t>(ctx->cutCount), 0),
           {},  nullptr};
  Push(&s, nullptr, kFirstTaskPriority);
  PushDecide(&s, kFirstDecidePriority);
  for (int steps = 0; !s.agenda.empty() && steps < kMaxTasks; ++steps) {
    const size_t at = Pop(s);
    if (s.agenda[at].kind == kTaskDecide) {
      if (TaskDecide(&s, at)) return;
    } else if (s.agenda[at].kind == kTaskDropSmall) {
      SegCell* cell = s.agenda[at].cell;
      s.agenda.erase(s.agenda.begin() + static_cast<long>(at));
      TaskDropSmall(&s, cell);
      if (s.decisionPending) PushDecide(&s, kDecidePriority);
    } else {
      TaskScoreCell(&s, at);
    }
  }
}

void EvalChunking(WordChunk* word, int mode) {
  const int width = word->box.Width();
  if (!word->fragments || width < RecogLimitsGet().largeWidth) return;
  EvalCtx* ctx = EvalContextBuild(word, mode);
  if (!ctx) return;
  if (mode == 1) word->pipelineFlags |= kPipeNoEvaluator;
  if (EvalWordPrepare(ctx) && CutGenerate(ctx)) EvalSegment(ctx);
  EvalApply(word, ctx);
  EvalContextFree(ctx);
}

}  // namespace tvk
