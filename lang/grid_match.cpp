// Corner-grid templates of glyphs, their distances and the k-nearest
// search over the current dictionary context.
#include "lang/grid_match.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/prop_tables.h"
#include "lang/char_image.h"
#include "lang/mpd_dictionary.h"
#include "lang/mpd_pools.h"

namespace tvk {

namespace {

constexpr int kDefaultDpi = 300;
constexpr int kInitScaleFactor = 23;
constexpr int kFar = 100000;
constexpr int kImageModeLowRes = 3;

GridCellSize g_cells{5, 5};
int g_xDpi = kDefaultDpi, g_yDpi = kDefaultDpi;
int g_scale = 1;

struct QuarterBox {
  int top, bottom, left, right;
};

// Quarters of the chunk box, each a corner-anchored half (rounded up).
void BoxQuarters(const Box& b, QuarterBox out[kGridParts]) {
  const int midY = b.top + (b.bottom - b.top + 1) / 2, midX = b.left + (b.right - b.left + 1) / 2;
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
  if (c && c->xResolution > 0 && c->yResolution > 0)
    GridMatchCellsSet(c->xResolution, c->yResolution);
  else
    GridMatchCellsSet(kDefaultDpi, kDefaultDpi);
}

void GridMatchInit() { g_scale = GridMatchLimitScale(kInitScaleFactor); }
void GridMatchPageReset() {}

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

GridTemplate* GridMatchReduce(const Schunk& chunk, uint32_t documentFlag) {
  const CharLabelImage* img = chunk.image;
  if (!img || !img->pixels) return nullptr;
  QuarterBox q[kGridParts];
  BoxQuarters(chunk.box, q);
  int rows[kGridParts], cols[kGridParts], cells = 0;
  for (int i = 0; i < kGridParts; ++i) {
    rows[i] = CeilDiv(q[i].bottom - q[i].top + 1, g_cells.height);
    cols[i] = CeilDiv(q[i].right - q[i].left + 1, g_cells.width);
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
    const int top = bottom ? q[i].bottom - rows[i] * g_cells.height + 1 : q[i].top;
    const int left = right ? q[i].right - cols[i] * g_cells.width + 1 : q[i].left;
    for (int y = std::max<int>(top, chunk.box.top); y < top + rows[i] * g_cells.height; ++y) {
      const int iy = y - chunk.box.top;
      if (y > chunk.box.bottom || iy >= img->height) break;
      for (int x = std::max<int>(left, chunk.box.left); x < left + cols[i] * g_cells.width; ++x) {
        const int ix = x - chunk.box.left;
        if (x > chunk.box.right || ix >= img->width) break;
        if (!img->pixels[size_t(iy) * img->width + ix]) continue;
        ++p.cells[((y - top) / g_cells.height) * p.columns + (x - left) / g_cells.width];
        ++ink;
      }
    }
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

int GridMatchCompare(Schunk* chunk, int limit, int k, int scale, MpdEntry** entries,
                     int32_t* distances) {
  const MpdContext* ctx = MpdCurrentGet();
  if (!ctx || ctx->xResolution != g_xDpi || ctx->yResolution != g_yDpi) return 0;
  const int w = chunk->box.right - chunk->box.left + 1, h = chunk->box.bottom - chunk->box.top + 1;
  if (h - 1 > ctx->maxHeight + ctx->maxHeight / 4 || w - 1 > ctx->maxWidth + ctx->maxWidth / 4)
    return 0;
  if (!chunk->gridTemplate) chunk->gridTemplate = GridMatchReduce(*chunk, 0);
  const auto* t = static_cast<const GridTemplate*>(chunk->gridTemplate);
  if (!t) return 0;
  for (int i = 0; i < k; ++i) {
    entries[i] = nullptr;
    distances[i] = kFar;
  }
  int largest = 0;
  for (const GridPart& p : t->parts) largest = std::max(largest, p.rows * p.columns);
  const int64_t partLimit = (int64_t{largest} * limit * 3 / 2) / std::max(scale, 1);
  const int dh = std::clamp(h / 8, (g_yDpi + 65) / 130, (g_yDpi + 15) / 30);
  const int dw = std::clamp(w / 8, (g_xDpi + 65) / 130, (g_xDpi + 15) / 30);
  const int tol = GridBigGlyph(w, h) ? 45 : 80;
  const int b0 = w / 4, bLow = (w - dw) / 4, bHigh = std::min(kMpdBuckets - 1, (w + dw) / 4);
  int32_t worst = limit;
  for (int step = 0; b0 - step >= bLow || b0 + step <= bHigh; ++step)
    for (int side = 0; side < (step ? 2 : 1); ++side) {
      const int b = side ? b0 - step : b0 + step;
      if (b < bLow || b > bHigh || b < 0) continue;
      for (MpdEntry* e = ctx->buckets[b]; e; e = e->next) {
        const GridTemplate* et = e->gridTemplate;
        if (!et || std::abs(e->height - h) > dh || std::abs(e->width - w) > dw ||
            std::abs(et->inkMeasure - t->inkMeasure) > tol)
          continue;
        int64_t sum = 0, n = 0;
        int32_t d = 0;
        bool rejected = false;
        for (int i = 0; i < kGridParts && !rejected; ++i) {
          int32_t cnt = 0;
          const int32_t s = GridProfileDistance(t->parts[i], et->parts[i], 1, &cnt);
          sum += s;
          n += cnt;
          d = n ? static_cast<int32_t>((n / 2 + int64_t{scale} * sum) / n) : 0;
          rejected = s > partLimit || d > worst;
        }
        if (rejected) continue;
        if (d == worst && entries[k - 1] && e->hits <= entries[k - 1]->hits) continue;
        int i = 0;
        while (i < k && distances[i] < d) ++i;
        if (i == k) continue;
        for (int j = k - 1; j > i; --j) {
          entries[j] = entries[j - 1];
          distances[j] = distances[j - 1];
        }
        entries[i] = e;
        distances[i] = d;
        if (entries[k - 1]) worst = distances[k - 1];
      }
    }
  int found = 0;
  while (found < k && entries[found]) ++found;
  return found;
}

// Highest score the label's record allows.
static int GridAlterCap(const MpdAlter& a) {
  const int64_t credit = std::max<int64_t>(0, int64_t{a.mode1Confirms} - a.penalty);
  return static_cast<int>(std::min<int64_t>(1000, a.bestGuessConfidence + std::min<int64_t>(250, 25 * credit)));
}

int GridMatchScore(int32_t d, const MpdAlter& a, int floor) {
  const int top = a.confidence < 35 ? std::min(1000, std::max(20 * a.confidence, floor)) : 1000;
  const bool lowRes = SettingGet(kSettingImageMode) == kImageModeLowRes;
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

}  // namespace tvk
