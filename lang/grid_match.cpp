// Corner-grid templates of glyphs, their distances and the k-nearest
// search over the current dictionary context.
#include "lang/grid_match.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/char_image.h"
#include "lang/mpd_dictionary.h"
#include "lang/mpd_pools.h"
#include "raster/count_vectors.h"
#include "records/guesses.h"
#include "records/page_values.h"
#include "records/span_walk.h"

namespace tvk {

namespace {

constexpr int kDefaultDpi = 300;
constexpr int kFirstScaleFactor = 23;
constexpr int kFar = 100000;
constexpr int kNoLexiconScaleFactor = 18;
constexpr int kRepeatScaleFactor = 1;
// Exact-repeat statistics: a page of many identical glyphs in its lower
// half (a table of repeated marks) tightens the distance scale.
constexpr int kRepeatInkBelow = 310, kRepeatMinHeight = 10, kRepeatMinHits = 10;
constexpr int kRepeatRatio1024 = 300;

GridCellSize g_cells{5, 5};
int g_xDpi = kDefaultDpi, g_yDpi = kDefaultDpi;
int g_scale = 1;

struct RepeatStats {
  int hits = 0, tries = 0;
  bool enabled = true, triggered = false;
  int rowLimit = 0;
} g_repeats;

struct QuarterBox {
  int top, bottom, left, right;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// Quarters of the chunk box, each a corner-anchored half (rounded up).
void BoxQuarters(const Box& b, QuarterBox out[kGridParts]) {
  const int midY = b.top + b.Height() / 2, midX = b.left + b.Width() / 2;
  out[0] = {b.top, midY - 1, b.left, midX - 1};
  out[1] = {b.top, midY - 1, midX, b.right};
  out[2] = {midY, b.bottom, b.left, midX - 1};
  out[3] = {midY, b.bottom, midX, b.right};
  for (int i = 0; i < kGridParts; ++i) {
    out[i].bottom = std::max(out[i].bottom, out[i].top);
    out[i].right = std::max(out[i].right, out[i].left);
  }
}

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

void GridPartMirror(GridPart& p, bool leftRight, bool topBottom) {
  for (int r = 0; r < p.rows; ++r)
    for (int c = 0; c < p.columns; ++c) {
      const int r2 = topBottom ? p.rows - 1 - r : r, c2 = leftRight ? p.columns - 1 - c : c;
      const int a = r * p.columns + c, b = r2 * p.columns + c2;
      if (a < b) std::swap(p.cells[a], p.cells[b]);
    }
}

}  // namespace

GridCellSize GridCellsForResolution(int xDpi, int yDpi) {
  return {std::max(1, (xDpi + 32) / 65), std::max(1, (yDpi + 32) / 65)};
}

GridCellSize GridMatchCells() { return g_cells; }

void GridMatchCellsSet(int xDpi, int yDpi) {
  g_xDpi = xDpi;
  g_yDpi = yDpi;
  g_cells = GridCellsForResolution(xDpi, yDpi);
}

void GridMatchCellsInit() {
  const MpdContext* c = MpdCurrentGet();
  if (c && c->xResolution > 0 && c->yResolution > 0) GridMatchCellsSet(c->xResolution, c->yResolution);
  else GridMatchCellsSet(kDefaultDpi, kDefaultDpi);
}

void GridMatchInit() { g_scale = GridMatchLimitScale(kFirstScaleFactor); }
// A scale tightened by a page's repeats does not outlive its run.
void GridMatchPageReset() {
  if (g_repeats.triggered) GridMatchInit();
  g_repeats = {.rowLimit = RecogPageValues().pageHeight / 2};
}

int GridGlyphWidthLimit() { return g_cells.width * 100 - 1; }
int GridGlyphHeightLimit() { return g_cells.height * 100 - 1; }

int GridMatchLimitScale(int k) {
  const int64_t n = int64_t{g_cells.width} * g_cells.height;
  const int64_t q = n * n * k;
  return static_cast<int>(std::max<int64_t>(1, (q / 2 + 300000) / q));
}

int GridMatchScaleGet() { return g_scale; }

bool GridBigGlyph(int32_t width, int32_t height) {
  const int64_t ux = (g_xDpi + 15) / 30, uy = (g_yDpi + 15) / 30;
  return int64_t{width} * height >= ux * uy && 2 * width >= ux && 2 * height >= uy;
}

namespace {

// Pixel box of one part: its cells from (top, left), clipped to the chunk.
struct PartArea {
  int top, left;       // the part's own top-left pixel (cell 0 before mirroring)
  int y0, y1, x0, x1;  // counted rows and columns, inclusive
};

int32_t GridCellCountsFromImage(const CharLabelImage& img, const Box& box, const PartArea& a, GridPart& p) {
  int32_t ink = 0;
  const int y1 = std::min<int>(a.y1, box.top + img.height - 1),
            x1 = std::min<int>(a.x1, box.left + img.width - 1);
  for (int y = a.y0; y <= y1; ++y)
    for (int x = a.x0; x <= x1; ++x) {
      if (!img.pixels[size_t(y - box.top) * img.width + (x - box.left)]) continue;
      ++p.cells[((y - a.top) / g_cells.height) * p.columns + (x - a.left) / g_cells.width];
      ++ink;
    }
  return ink;
}

// Each member's spans inside the part add their covered length to the
// cells they cross; top parts walk a fragment down from its first span,
// bottom parts up from its last, and stop outside the part.
int32_t GridCellCountsFromSpans(const Schunk& chunk, const PartArea& a, bool bottom, GridPart& p) {
  int32_t ink = 0;
  for (const Comb* m = chunk.firstComb; m; m = m->next) {
    const Fragment* f = m->fragment;
    if (!f || f->box.bottom < a.y0 || f->box.top > a.y1 || f->box.right < a.x0 || f->box.left > a.x1)
      continue;
    SpanChainWalk(f, bottom, [&](const RowSpan& s) {
      if (bottom ? s.row < a.y0 : s.row > a.y1) return false;
      if (s.row < a.y0 || s.row > a.y1) return true;
      const int from = std::max<int>(s.first, a.x0), to = std::min<int>(s.last, a.x1);
      int16_t* row = p.cells + ((s.row - a.top) / g_cells.height) * p.columns;
      for (int x = from; x <= to;) {
        const int column = (x - a.left) / g_cells.width;
        const int end = std::min(to, a.left + (column + 1) * g_cells.width - 1);
        row[column] = static_cast<int16_t>(row[column] + end - x + 1);
        ink += end - x + 1;
        x = end + 1;
      }
      return true;
    });
  }
  return ink;
}

}  // namespace

GridTemplate* GridMatchReduce(const Schunk& chunk, uint32_t documentFlag) {
  const CharLabelImage* img = chunk.image && chunk.image->pixels ? chunk.image : nullptr;
  if (!img && !chunk.firstComb) return nullptr;
  QuarterBox q[kGridParts];
  BoxQuarters(chunk.box, q);
  int rows[kGridParts], cols[kGridParts], cells = 0;
  for (int i = 0; i < kGridParts; ++i) {
    rows[i] = CeilDiv(q[i].Height(), g_cells.height);
    cols[i] = CeilDiv(q[i].Width(), g_cells.width);
    cells += rows[i] * cols[i];
  }
  const uint32_t bytes = sizeof(GridTemplate) + sizeof(int16_t) * cells;
  auto* t = static_cast<GridTemplate*>(MpdTemplateNew(documentFlag, bytes));
  if (!t) return nullptr;
  auto* cell = reinterpret_cast<int16_t*>(t + 1);
  int32_t ink = 0;
  for (int i = 0; i < kGridParts; ++i) {
    GridPart& p = t->parts[i];
    p = {static_cast<uint16_t>(rows[i]), static_cast<uint16_t>(cols[i]), cell};
    cell += rows[i] * cols[i];
    const bool right = i & 1, bottom = i & 2;
    PartArea a;
    a.top = bottom ? q[i].bottom - rows[i] * g_cells.height + 1 : q[i].top;
    a.left = right ? q[i].right - cols[i] * g_cells.width + 1 : q[i].left;
    a.y0 = std::max<int>(a.top, chunk.box.top);
    a.y1 = std::min<int>(a.top + rows[i] * g_cells.height - 1, chunk.box.bottom);
    a.x0 = std::max<int>(a.left, chunk.box.left);
    a.x1 = std::min<int>(a.left + cols[i] * g_cells.width - 1, chunk.box.right);
    ink +=
        img ? GridCellCountsFromImage(*img, chunk.box, a, p) : GridCellCountsFromSpans(chunk, a, bottom, p);
    GridPartMirror(p, right, bottom);
  }
  const int64_t area = int64_t{g_cells.width} * g_cells.height * std::max(cells, 1);
  t->inkMeasure = static_cast<uint16_t>((512 * int64_t{ink} + area / 2) / area);
  return t;
}

GridTemplate* GridTemplateCopy(const GridTemplate& from, uint32_t documentFlag) {
  auto* t = static_cast<GridTemplate*>(MpdTemplateNew(documentFlag, from.bytes));
  if (!t) return nullptr;
  std::memcpy(t, &from, from.bytes);
  t->ownerFlag = documentFlag;
  auto* cell = reinterpret_cast<int16_t*>(t + 1);
  for (GridPart& p : t->parts) {
    p.cells = cell;
    cell += p.rows * p.columns;
  }
  return t;
}

void GridTemplateFree(GridTemplate* t) { std::free(t); }

int32_t GridProfileDistance(const GridPart& a, const GridPart& b, int mode, int32_t* count) {
  const int rows = std::min(a.rows, b.rows), cols = std::min(a.columns, b.columns);
  int32_t sum = 0, n = 0;
  auto add = [&](int v) {
    sum += v * v;
    ++n;
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) add(a.cells[r * a.columns + c] - b.cells[r * b.columns + c]);
    // Surplus columns, the outermost left out.
    for (int c = cols; c + 1 < b.columns; ++c) add(b.cells[r * b.columns + c]);
    if (mode == 1)
      for (int c = cols; c + 1 < a.columns; ++c) add(a.cells[r * a.columns + c]);
  }
  // Surplus rows, the outermost left out, and within them the outermost
  // column when it lies beyond the common columns.
  auto surplusRows = [&](const GridPart& p) {
    const int lastCol = p.columns - 1 >= cols ? p.columns - 1 : p.columns;
    for (int r = rows; r + 1 < p.rows; ++r)
      for (int c = 0; c < lastCol; ++c) add(p.cells[r * p.columns + c]);
  };
  surplusRows(b);
  if (mode == 1) surplusRows(a);
  *count = n;
  return sum;
}

namespace {

constexpr int kSameLabelBand = 80;

struct Slot {
  MpdEntry* entry;
  int32_t distance;
  uint32_t key;
};

// Sum over the entry's labels of their first attribute and characters, so
// that entries of the same readings share a key.
uint32_t GridLabelKey(const MpdEntry& e) {
  uint32_t key = 0;
  for (const MpdAlter* a = e.labels; a; a = a->next) {
    key += static_cast<uint32_t>(static_cast<int8_t>(a->attributes[0]) + 256) * 65536u;
    for (int i = 0; i < kGuessTextBytes - 1 && a->text[i]; ++i)
      key += 4096u + static_cast<uint8_t>(a->text[i]);
  }
  return key;
}

// The largest distance an entry of this key may have to be kept: against a
// kept entry of the same readings, the one with hits wins within 80.
int32_t SlotBound(const Slot* slots, int filled, uint32_t key, const MpdEntry& e, int32_t worst) {
  int i = 0;
  while (i < filled && slots[i].key != key) ++i;
  if (i == filled) return worst;
  const int32_t di = slots[i].distance;
  const bool keptHit = slots[i].entry->hits > 0, newHit = e.hits > 0;
  int32_t bound;
  if (!keptHit && newHit)
    bound = std::min(i == filled - 1 ? worst : slots[i + 1].distance, di + kSameLabelBand) - 1;
  else if (keptHit && !newHit) bound = di - kSameLabelBand;
  else bound = di - 1;
  return std::max(bound, 0);
}

// True when a reading of the chunk that taught the dictionary is linked to
// the entry: the chunk would only find itself.
bool ChunkTaughtEntry(const Schunk& chunk, const MpdEntry* e) {
  for (const Guess* g = chunk.firstGuess; g; g = g->next)
    if ((g->kind & kGuessKindFedGlyph) && g->entry == e) return true;
  return false;
}

void SlotInsert(Slot* slots, int k, const Slot& s) {
  int i = 0;
  while (i < k && slots[i].distance < s.distance) ++i;
  if (i == k) return;
  if (i > 0 && slots[i - 1].entry && slots[i - 1].key == s.key) {
    slots[i - 1] = s;
    return;
  }
  int j = i;
  while (j < k - 1 && !(slots[j].entry && slots[j].key == s.key)) ++j;
  for (int m = j; m > i; --m) slots[m] = slots[m - 1];
  slots[i] = s;
}

}  // namespace

namespace {

// One comparison of a glyph against the adaptive dictionary's entries: the
// glyph and its grid, the size and ink tolerances, the part limit, the k
// best so far and the distance of the worst of them.
struct GridScan {
  Schunk* chunk;
  const GridTemplate* t;
  int w, h, dh, dw, tol, k, scale;
  int64_t partLimit;
  Slot* slots;
  int32_t worst;
  int filled;
};

// The distance of the glyph's grid to an entry's, part by part; false as
// soon as a part is further than the part limit or the running distance
// passes the bound. *sum is the sum of the part distances.
bool GridEntryDistance(const GridScan& sc, const GridTemplate& et, int32_t bound, int32_t* d, int64_t* sum) {
  int64_t n = 0;
  *sum = 0;
  *d = 0;
  for (int i = 0; i < kGridParts; ++i) {
    int32_t cnt = 0;
    const int32_t s = GridProfileDistance(sc.t->parts[i], et.parts[i], 1, &cnt);
    *sum += s;
    n += cnt;
    *d = n ? static_cast<int32_t>((n / 2 + int64_t{sc.scale} * *sum) / n) : 0;
    if (s > sc.partLimit || *d > bound) return false;
  }
  return true;
}

// The entries of one width bucket that agree with the glyph in size and
// ink: each near enough takes its place among the k best.
void GridScanBucket(GridScan& sc, MpdEntry* first) {
  for (MpdEntry* e = first; e; e = e->next) {
    const GridTemplate* et = e->gridTemplate;
    if (!et || std::abs(e->height - sc.h) > sc.dh || std::abs(e->width - sc.w) > sc.dw ||
        std::abs(et->inkMeasure - sc.t->inkMeasure) > sc.tol)
      continue;
    const uint32_t key = GridLabelKey(*e);
    const int32_t bound = SlotBound(sc.slots, sc.filled, key, *e, sc.worst);
    int64_t sum = 0;
    int32_t d = 0;
    if (!GridEntryDistance(sc, *et, bound, &d, &sum) || (sum == 0 && ChunkTaughtEntry(*sc.chunk, e)))
      continue;
    if (d == sc.worst && sc.slots[sc.k - 1].entry && e->hits <= sc.slots[sc.k - 1].entry->hits) continue;
    SlotInsert(sc.slots, sc.k, {e, d, key});
    sc.filled = 0;
    while (sc.filled < sc.k && sc.slots[sc.filled].entry) ++sc.filled;
    if (sc.slots[sc.k - 1].entry) sc.worst = sc.slots[sc.k - 1].distance;
  }
}

}  // namespace

int GridMatchCompare(Schunk* chunk, int limit, int k, int scale, MpdEntry** entries, int32_t* distances) {
  const MpdContext* ctx = MpdCurrentGet();
  if (!ctx || ctx->xResolution != g_xDpi || ctx->yResolution != g_yDpi) return 0;
  const int w = chunk->box.Width(), h = chunk->box.Height();
  if (h - 1 > ctx->maxHeight + ctx->maxHeight / 4 || w - 1 > ctx->maxWidth + ctx->maxWidth / 4) return 0;
  if (!chunk->gridTemplate) chunk->gridTemplate = GridMatchReduce(*chunk, 0);
  const auto* t = static_cast<const GridTemplate*>(chunk->gridTemplate);
  if (!t || k < 1 || k > kGridMaxCandidates) return 0;
  Slot slots[kGridMaxCandidates];
  for (int i = 0; i < k; ++i) slots[i] = {nullptr, kFar, 0};
  int largest = 0;
  for (const GridPart& p : t->parts) largest = std::max(largest, p.rows * p.columns);
  const int dh = std::clamp(h / 8, (g_yDpi + 65) / 130, (g_yDpi + 15) / 30);
  const int dw = std::clamp(w / 8, (g_xDpi + 65) / 130, (g_xDpi + 15) / 30);
  GridScan sc{chunk,
              t,
              w,
              h,
              dh,
              dw,
              GridBigGlyph(w, h) ? 45 : 80,
              k,
              scale,
              (int64_t{largest} * limit * 3 / 2) / std::max(scale, 1),
              slots,
              limit,
              0};
  const int b0 = w / 4, bLow = (w - dw) / 4, bHigh = std::min(kMpdBuckets - 1, (w + dw) / 4);
  for (int step = 0; b0 - step >= bLow || b0 + step <= bHigh; ++step)
    for (int side = 0; side < (step ? 2 : 1); ++side) {
      const int b = side ? b0 - step : b0 + step;
      if (b >= bLow && b <= bHigh && b >= 0) GridScanBucket(sc, ctx->buckets[b]);
    }
  for (int i = 0; i < k; ++i) {
    entries[i] = slots[i].entry;
    distances[i] = slots[i].distance;
  }
  return sc.filled;
}

// Highest score the label's record allows.
static int GridAlterCap(const MpdAlter& a) {
  const int64_t credit = std::max<int64_t>(0, int64_t{a.mode1Confirms} - a.penalty);
  return static_cast<int>(
      std::min<int64_t>(1000, a.bestGuessConfidence + std::min<int64_t>(250, 25 * credit)));
}

int GridMatchScore(int32_t d, const MpdAlter& a, int floor) {
  const int top = a.confidence < 35 ? std::min(1000, std::max(20 * a.confidence, floor)) : 1000;
  const bool lowRes = SettingGet(kSettingImageMode) == kImageModeLowResolution;
  int64_t v = top - floor;
  if (v > 0) {
    const int q = std::max(1, std::min(a.distanceScale, lowRes ? 300 : 120));
    v -= v * d / q;
  }
  v += floor;
  if (SettingGet(kSettingGridStrict) != 0 && !lowRes && d >= 81) v /= 4;
  v = std::min<int64_t>(v, GridAlterCap(a));
  return static_cast<int>(std::max<int64_t>(floor, std::clamp<int64_t>(v, 0, top)));
}

const MpdAlter* TemplateLookup(const Guess* g) {
  const auto* e = static_cast<const MpdEntry*>(g->entry);
  if (!e) return nullptr;
  for (const MpdAlter* a = e->labels; a; a = a->next)
    if (a->attributes[0] == g->attributes[0] && a->attributes[1] == g->attributes[1] &&
        std::strncmp(a->text, g->text, kGuessTextBytes - 1) == 0)
      return a;
  return nullptr;
}

bool GridMatchLabelKnown(const Guess* g) { return TemplateLookup(g) != nullptr; }

// How often the page's words confirmed the label: its lexicon and host
// confirmations, not its confidence, which a freshly learnt label already
// has at 30.
int TemplateMatchCount(const MpdAlter* glyph) {
  return static_cast<int>(
      std::min<uint64_t>(uint64_t{glyph->mode1Confirms} + glyph->mode2Confirms, INT32_MAX));
}

int32_t TemplateLink(const MpdAlter* glyph) { return glyph->wordTag; }

int TemplateGridScore(const Guess* g, const MpdAlter* glyph, int floor) {
  return GridMatchScore(g->matchValue, *glyph, floor);
}

int GridMatchTryScale() {
  if (StateVarGet(kStateLexiconLoaded) == 0 && !g_repeats.triggered)
    g_scale = GridMatchLimitScale(kNoLexiconScaleFactor);
  return g_scale;
}

void GridRepeatStatsCount(const Schunk& chunk, int32_t bestDistance) {
  if (SettingGet(kSettingGridStrict) != 0 || !g_repeats.enabled) return;
  const auto* t = static_cast<const GridTemplate*>(chunk.gridTemplate);
  ++g_repeats.tries;
  const int h = chunk.box.Height();
  if (bestDistance == 0 && t && t->inkMeasure < kRepeatInkBelow && h > kRepeatMinHeight &&
      !BoxMidOutsideLimits(&chunk.box) && chunk.box.bottom > g_repeats.rowLimit)
    ++g_repeats.hits;
  if (g_repeats.hits > kRepeatMinHits && g_repeats.hits * 1024 / g_repeats.tries > kRepeatRatio1024) {
    g_scale = GridMatchLimitScale(kRepeatScaleFactor);
    g_repeats.enabled = false;
    g_repeats.triggered = true;
  }
}

}  // namespace tvk
