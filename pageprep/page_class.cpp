#include "pageprep/page_class.h"

#include <algorithm>
#include <vector>

#include "pageprep/ink_count.h"
#include "pageprep/resolution.h"

namespace tvk {
namespace {

constexpr int32_t kMinTrace = 20;
constexpr int32_t kOpenLength = 8;
constexpr int32_t kHighLimit = 55;

struct {
  bool done = false;
  int cls = 0;
  int32_t mean = -1;
} g_class;

bool Bit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// A 1-bit mask of w x h cells, one byte per cell.
struct CellMask {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> on;
  uint8_t& At(int32_t x, int32_t y) { return on[static_cast<size_t>(y) * w + x]; }
};

// Keeps the cells lying on a run of at least kOpenLength along one axis:
// the opening by a segment of that length.
void OpenBySegment(CellMask& m, bool across) {
  const int32_t lines = across ? m.h : m.w, along = across ? m.w : m.h;
  for (int32_t l = 0; l < lines; ++l)
    for (int32_t a = 0; a < along;) {
      auto at = [&](int32_t i) -> uint8_t& { return across ? m.At(i, l) : m.At(l, i); };
      if (!at(a)) {
        ++a;
        continue;
      }
      int32_t b = a;
      while (b < along && at(b)) ++b;
      if (b - a < kOpenLength)
        for (int32_t i = a; i < b; ++i) at(i) = 0;
      a = b;
    }
}

// The non-text mask at level 1: the level-0 copy reduced by 2 (a cell is
// black when any of its four is), opened across and down, with the
// pictures.
CellMask NonTextMask(const RastImage* copyL0, const RastImage* pictures) {
  CellMask m;
  m.w = copyL0->width / 2;
  m.h = copyL0->height / 2;
  m.on.assign(static_cast<size_t>(m.w) * m.h, 0);
  for (int32_t y = 0; y < m.h; ++y) {
    const uint8_t *r0 = RastImageStart(copyL0, 2 * y), *r1 = RastImageStart(copyL0, 2 * y + 1);
    for (int32_t x = 0; x < m.w; ++x)
      m.At(x, y) = Bit(r0, 2 * x) | Bit(r0, 2 * x + 1) | Bit(r1, 2 * x) | Bit(r1, 2 * x + 1);
  }
  OpenBySegment(m, true);
  OpenBySegment(m, false);
  if (pictures)
    for (int32_t y = 0; y < std::min<int32_t>(m.h, pictures->height); ++y)
      for (int32_t x = 0; x < std::min<int32_t>(m.w, pictures->width); ++x)
        m.At(x, y) |= Bit(RastImageStart(pictures, y), x);
  return m;
}

struct Cell {
  int32_t left, top;
  uint64_t ink;
  int32_t index;  // in the grid, row by row
};

// The grid's start and cell count on one axis.
void GridAxis(int32_t size, int32_t cell, int32_t dpi, int32_t* start, int32_t* count) {
  *start = size > 3 * dpi ? cell : 64;
  *count = std::max(0, (size - 2 * *start) / cell);
}

// The grid of cells sampled: about an inch square, a multiple of 8 pixels.
struct Grid {
  int32_t cw = 0, ch = 0, x0 = 0, y0 = 0, nx = 0, ny = 0;
};

Grid GridOf(const PrepPageImage& page) {
  Grid g;
  g.cw = (page.xResolution + 7) / 8 * 8, g.ch = (page.yResolution + 7) / 8 * 8;
  GridAxis(page.width, g.cw, page.xResolution, &g.x0, &g.nx);
  GridAxis(page.rows, g.ch, page.yResolution, &g.y0, &g.ny);
  return g;
}

// Whether the non-text mask leaves the cell text: none of its mask cells
// is on. sx, sy: page pixels per mask cell.
bool CellIsText(const CellMask& mask, const Cell& cell, const Grid& g, int32_t sx, int32_t sy) {
  for (int32_t my = cell.top / sy; my <= (cell.top + g.ch - 1) / sy && my < mask.h; ++my)
    for (int32_t mx = cell.left / sx; mx <= (cell.left + g.cw - 1) / sx && mx < mask.w; ++mx)
      if (mask.on[static_cast<size_t>(my) * mask.w + mx]) return false;
  return true;
}

uint64_t CellInk(const PrepPageImage& page, const Cell& cell, const Grid& g) {
  uint64_t ink = 0;
  for (int32_t y = cell.top; y < cell.top + g.ch; ++y) {
    const uint8_t* row = page.bits + static_cast<size_t>(y) * page.bytesPerRow;
    ink += InkCount(row + (cell.left >> 3), static_cast<size_t>((g.cw + 7) / 8));
  }
  return ink;
}

// The grid's cells row by row; those the non-text mask leaves text carry
// their ink.
std::vector<Cell> GridCells(const PrepPageImage& page, const CellMask& mask, const Grid& g) {
  // Page pixels per cell of the non-text mask: the label map's shifts.
  int32_t shiftX = 0, shiftY = 0;
  ResolutionReduction(&shiftX, &shiftY);
  const int32_t sx = 1 << shiftX, sy = 1 << shiftY;
  std::vector<Cell> cells;
  for (int32_t j = 0; j < g.ny; ++j)
    for (int32_t i = 0; i < g.nx; ++i) {
      Cell cell{g.x0 + i * g.cw, g.y0 + j * g.ch, 0, j * g.nx + i};
      if (CellIsText(mask, cell, g, sx, sy)) cell.ink = CellInk(page, cell, g);
      cells.push_back(cell);
    }
  return cells;
}

// m cells spread over the grid: a step of about a maxCells-th of it each
// way, taking cells among the 4 x maxCells inkiest.
std::vector<Cell> SpreadCells(const std::vector<Cell>& cells, const std::vector<Cell>& sorted, int maxCells,
                              int32_t m, const Grid& g) {
  const size_t pool = std::min(sorted.size(), static_cast<size_t>(4 * maxCells));
  std::vector<uint8_t> candidate(cells.size(), 0), taken(cells.size(), 0);
  for (size_t i = 0; i < pool; ++i)
    if (sorted[i].ink > 0) candidate[sorted[i].index] = 1;
  std::vector<Cell> chosen;
  const int32_t n = g.nx * g.ny, step = std::max(1, (g.ny / maxCells) * g.nx + g.nx / maxCells);
  for (int32_t at = step % n, tries = 0; static_cast<int32_t>(chosen.size()) < m && tries < 2 * n; ++tries) {
    while (taken[at] && tries < 2 * n) at = (at + 1) % n, ++tries;
    taken[at] = 1;
    if (candidate[at]) chosen.push_back(cells[at]);
    at = (at + step) % n;
  }
  return chosen;
}

// The cells measured: the inkiest, at most maxCells of those with more than
// a tenth of the most ink, spread over the grid when there are more; none
// when the page has no ink in text cells.
std::vector<Cell> ChosenCells(const std::vector<Cell>& cells, int maxCells, const Grid& g) {
  std::vector<Cell> sorted = cells;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Cell& a, const Cell& b) { return a.ink > b.ink; });
  int32_t k = 0;
  while (k < static_cast<int32_t>(sorted.size()) && 10 * sorted[k].ink > sorted[0].ink) ++k;
  if (k == 0 || sorted[0].ink == 0) return {};
  const int32_t m = std::min(maxCells, k);
  if (k > maxCells) return SpreadCells(cells, sorted, maxCells, m, g);
  return std::vector<Cell>(sorted.begin(), sorted.begin() + m);
}

// The outline trace inside one cell, with its visited marks and counters.
struct Tracer {
  const PrepPageImage& page;
  int32_t left, top, right, bottom;
  std::vector<uint8_t> visited;
  int32_t a = 0, b = 0, c = 0;

  bool B(int32_t x, int32_t y) const { return Bit(page.bits + static_cast<size_t>(y) * page.bytesPerRow, x); }
  uint8_t& Seen(int32_t x, int32_t y) {
    return visited[static_cast<size_t>(y - top) * (right - left + 1) + (x - left)];
  }

  // One step from (x, y) facing d: the code emitted; position and facing move.
  int Step(int32_t& x, int32_t& y, int& d) const {
    switch (d) {
      case 6:
        if (y < bottom && B(x, y + 1)) {
          if (x > left && B(x - 1, y + 1)) return --x, ++y, d = 4, 5;
          return ++y, 6;
        }
        return d = 0, 7;
      case 0:
        if (x < right && B(x + 1, y)) {
          if (y < bottom && B(x + 1, y + 1)) return ++x, ++y, d = 6, 7;
          return ++x, 0;
        }
        return d = 2, 1;
      case 2:
        if (y > top && B(x, y - 1)) {
          if (x < right && B(x + 1, y - 1)) return ++x, --y, d = 0, 1;
          return --y, 2;
        }
        return d = 4, 3;
      default:
        if (x > left && B(x - 1, y)) {
          if (y > top && B(x - 1, y - 1)) return --x, --y, d = 2, 3;
          return --x, 4;
        }
        return d = 6, 5;
    }
  }

  // Traces the outline from (x0, y0); counts its short diagonal runs into a,
  // b, c; answers the number of codes plus one.
  int32_t Trace(int32_t x0, int32_t y0) {
    int32_t x = x0, y = y0, len = 1, runs = 1, total = 1, firstLen = 0;
    int d = 6, first = -1, previous = -1;
    Seen(x, y) = 1;
    // Every position is passed at most once per facing: a bound for a trace
    // that would not close.
    const int64_t limit = 8 * static_cast<int64_t>(right - left + 1) * (bottom - top + 1) + 8;
    for (int64_t n = 0; n < limit; ++n) {
      if (x == x0 && y == y0 && d == 6 && runs >= 2) break;
      const int code = Step(x, y, d);
      Seen(x, y) = 1;
      if (first < 0) {
        first = code;
        len = 2;
      } else if (code == previous) {
        ++len;
      } else {
        if (runs == 1) {
          firstLen = len;
          runs = 2;
        } else if (len <= 3 && (previous & 1)) {
          (len == 1 ? a : len == 2 ? b : c) += 1;
          ++runs;
        }
        len = 1;
      }
      previous = code;
      ++total;
    }
    if (first == 6) ++a;
    else if (firstLen == 2) ++b;
    else if (firstLen == 3) ++c;
    return total;
  }
};

}  // namespace

int PageClassLimitLow(int32_t xDpi, int32_t yDpi) { return xDpi >= 350 || yDpi >= 350 ? 40 : 30; }
int PageClassLimitHigh() { return kHighLimit; }

void PageClassReset() { g_class = {false, 0, -1}; }
bool PageClassDone() { return g_class.done; }
bool PageClassNonZero() { return g_class.cls != 0; }

int32_t PageCellContourMeasure(const PrepPageImage& page, int32_t left, int32_t top, int32_t right,
                               int32_t bottom) {
  Tracer t{page, left, top, right, bottom, {}};
  t.visited.assign(static_cast<size_t>(right - left + 1) * (bottom - top + 1), 0);
  int64_t ta = 0, tb = 0, tc = 0;
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) {
      if (!t.B(x, y) || (x > left && t.B(x - 1, y)) || t.Seen(x, y)) continue;
      t.a = t.b = t.c = 0;
      if (t.Trace(x, y) >= kMinTrace) ta += t.a, tb += t.b, tc += t.c;
    }
  const int64_t all = ta + tb + tc;
  return all == 0 ? 0 : static_cast<int32_t>(100 * (2 * tb - tc - ta) / all);
}

int PageClassify(const PrepPageImage& page, const RastImage* pictures, const RastImage* copyL0,
                 int maxCells) {
  if (g_class.done) return g_class.cls;
  g_class.done = true;
  g_class.cls = 0;
  if (!copyL0 || !page.bits || maxCells < 1) return 0;
  const Grid g = GridOf(page);
  if (g.nx * g.ny == 0) return 0;
  const CellMask mask = NonTextMask(copyL0, pictures);
  const std::vector<Cell> chosen = ChosenCells(GridCells(page, mask, g), maxCells, g);
  if (chosen.empty()) return 0;
  int64_t sum = 0;
  for (const Cell& cell : chosen)
    sum += PageCellContourMeasure(page, cell.left, cell.top, cell.left + g.cw - 1, cell.top + g.ch - 1);
  g_class.mean = static_cast<int32_t>(sum / static_cast<int64_t>(chosen.size()));
  g_class.cls = g_class.mean <= PageClassLimitLow(page.xResolution, page.yResolution) ? 1
                : g_class.mean <= kHighLimit                                          ? 2
                                                                                      : 0;
  return g_class.cls;
}

}  // namespace tvk
