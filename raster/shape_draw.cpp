// Polygon scan fill with an active edge list, the run-list walker with its
// fill and count spans, and rectangle and component-box drawing.
#include "raster/shape_draw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/rast_status.h"
#include "raster/row_tables.h"

namespace tvk {
namespace {

// Pixel 0 of a byte is its high bit: the first table keeps pixels k to 7, the second pixels 0 to
// k. For a span 10..12 in byte 1 the masks are 0x3F and 0xF8, and their AND 0x38 is pixels 2 to 4.
constexpr uint8_t kFromBit[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
constexpr uint8_t kThroughBit[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// Byte b of a row; in word order the bytes of each 32-bit word are reversed.
template <bool kSwapped>
inline size_t Physical(int32_t b) {
  return static_cast<size_t>(kSwapped ? b ^ 3 : b);
}

// Both ends are inclusive and must satisfy 0 <= x0 <= x1, because nothing is clipped here. For
// neighbouring end bytes the memset length is 0.
void FillSpan(int32_t x0, int32_t x1, uint8_t* row) {
  const int32_t b0 = x0 >> 3, b1 = x1 >> 3;
  if (b0 == b1) {
    row[b0] |= kFromBit[x0 & 7] & kThroughBit[x1 & 7];
    return;
  }
  row[b0] |= kFromBit[x0 & 7];
  std::memset(row + b0 + 1, 0xFF, size_t(b1 - b0 - 1));
  row[b1] |= kThroughBit[x1 & 7];
}

template <bool kSwapped>
int64_t CountSpan(int32_t x0, int32_t x1, const uint8_t* row) {
  const int32_t b0 = x0 >> 3, b1 = x1 >> 3;
  auto bits = [row](int32_t b) { return uint32_t{row[Physical<kSwapped>(b)]}; };
  // A span within one byte needs both masks at once; the sum below would count that byte twice.
  if (b0 == b1) return std::popcount(bits(b0) & kFromBit[x0 & 7] & kThroughBit[x1 & 7]);
  int64_t n = std::popcount(bits(b0) & kFromBit[x0 & 7]) + std::popcount(bits(b1) & kThroughBit[x1 & 7]);
  for (int32_t b = b0 + 1; b < b1; ++b) n += BitCountTable[bits(b)];
  return n;
}

// ---- Writers -------------------------------------------------------------------

uint8_t* WriterRow(RowWriterState* w, int32_t row) {
  // Consecutive rows only add the stride; any other row is computed from the origin. A new state
  // has row -1 and a null pointer, so the test for a negative row is needed: row 0 would otherwise
  // pass as the successor of -1 and advance the null pointer.
  if (row != w->row + 1 || w->row < 0) w->pointer = w->origin + ptrdiff_t(row) * w->stride;
  else w->pointer += w->stride;
  w->row = row;
  return w->pointer;
}

void RowWriterBitmapSeek(int32_t x0, int32_t x1, int32_t row, RowWriterState* w) {
  RowFillSpan(x0, x1, WriterRow(w, row));
}

// Cells are two bytes wide and x1 is included; a later span simply overwrites the label of an
// earlier one.
void RowWriterPixmapSeek(int32_t x0, int32_t x1, int32_t row, RowWriterState* w) {
  uint8_t* cells = WriterRow(w, row);
  for (int32_t x = x0; x <= x1; ++x) std::memcpy(cells + 2 * size_t(x), &w->label, 2);
}

void RowWriterNothing(int32_t, int32_t, int32_t, RowWriterState*) {}

// The writer with its span function and a new state; a writer without
// state writes nothing.
int RowWriterMake(RowWriter* writer, void (*span)(int32_t, int32_t, int32_t, RowWriterState*),
                  const RowWriterState& state) {
  writer->state = static_cast<RowWriterState*>(MemAlloc(sizeof(RowWriterState)));
  // The span pointer stays callable even when the allocation fails, so callers need no null test
  // before using it.
  writer->span = writer->state ? span : RowWriterNothing;
  if (!writer->state) return kRastNoMemory;
  *writer->state = state;
  return kRastOk;
}

// ---- Polygon -------------------------------------------------------------------

// A non-horizontal edge: rows top .. bottom (scaled), x (unscaled) at the
// current row with its error term, and the x step per scaled row as quotient
// and remainder of xDelta / height.
struct Edge {
  int32_t top, bottom;
  int32_t xTop;
  // The exact position is x + error / height, with x truncated toward zero relative to xTop and
  // error strictly between -height and height.
  int64_t x, error;
  int64_t xDelta;  // (x of the lower end - x of the upper end) << yShift
  // Division truncates toward zero, so both carry the sign of xDelta, which is why EdgeAdvance has
  // a carry in each direction.
  int64_t step, remainder;
  // Stays unscaled so that it is at least 1 even when both ends fall in the same scaled row, and
  // dividing by it is defined.
  int32_t height;  // unscaled
};

// Ascending top rows let ScanRows start edges with one index that only moves forward.
void SortByFirstI16(Edge* edges, int32_t n) {
  std::sort(edges, edges + n, [](const Edge& a, const Edge& b) { return a.top < b.top; });
}

void SortPtrsBySecondI32(Edge** active, int32_t n) {
  std::sort(active, active + n, [](const Edge* a, const Edge* b) { return a->x < b->x; });
}

// Puts the edge's x at scan row row (which may lie below its top row).
void EdgeStart(Edge* e, int32_t row) {
  // Gives the same values as k calls of EdgeAdvance from the top row. With xTop 10, height 4,
  // xDelta 6 and k = 3, 18 / 4 puts x at 14 with error 2; stepping by 1 remainder 2 passes 11, 13
  // and 14 and ends with the same error.
  const int64_t k = int64_t{row} - e->top;
  e->x = e->xTop + k * e->xDelta / e->height;
  e->error = k * e->xDelta % e->height;
}

void EdgeAdvance(Edge* e) {
  e->x += e->step;
  e->error += e->remainder;
  if (e->error >= e->height) {
    ++e->x;
    e->error -= e->height;
  } else if (e->error <= -e->height) {
    --e->x;
    e->error += e->height;
  }
}

// Maps polygon coordinates to target pixels: the shift comes first, so the offsets are in scaled
// units.
struct Target {
  RowWriter* writer;
  int32_t xShift, yShift, xOffset, yOffset, width, height;
  int32_t X(int64_t x) const { return static_cast<int32_t>((x >> xShift) - xOffset); }
  int32_t Y(int32_t y) const { return (y >> yShift) - yOffset; }
  // Clips columns only. Callers first check that the row is inside and that the span touches the
  // width, since a span wholly outside would come out with its ends reversed.
  void Span(int32_t a, int32_t b, int32_t row) const {
    writer->span(std::max(a, 0), std::min(b, width - 1), row, writer->state);
  }
};

// Step 1: writes horizontal edges, keeps the others; returns the largest scaled row.
int32_t CollectEdges(const PointI16* points, int32_t count, const Target& t, Edge* edges,
                     int32_t* edgeCount) {
  int32_t largest = -1;
  *edgeCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The first pass takes the closing edge from the last point to the first. A polygon of one
    // point therefore yields one horizontal edge from the point to itself and writes a single
    // pixel.
    const PointI16 p = points[i == 0 ? count - 1 : i - 1], q = points[i];
    largest = std::max({largest, t.Y(p.y), t.Y(q.y)});
    if (p.y == q.y) {
      const int32_t row = t.Y(p.y), a = t.X(std::min(p.x, q.x)), b = t.X(std::max(p.x, q.x));
      // Horizontal sides are written here because they never enter the edge list; the scan leaves
      // out the bottom row of each edge, so a flat lower side depends on this write.
      if (row >= 0 && row < t.height && b >= 0 && a <= t.width - 1) t.Span(a, b, row);
      continue;
    }
    // Without edge storage the pass still writes horizontal edges and finds the largest row.
    if (!edges) continue;
    const PointI16 up = p.y < q.y ? p : q, down = p.y < q.y ? q : p;
    Edge& e = edges[(*edgeCount)++];
    e.top = t.Y(up.y);
    e.bottom = t.Y(down.y);
    e.xTop = up.x;
    e.height = down.y - up.y;
    // One scaled row spans 2^yShift unscaled rows, so the x change is multiplied by that before it
    // is divided by the unscaled height.
    e.xDelta = int64_t{down.x - up.x} << t.yShift;
    e.step = e.xDelta / e.height;
    e.remainder = e.xDelta % e.height;
  }
  return largest;
}

void ScanRows(Edge* edges, int32_t n, Edge** active, int32_t largest, const Target& t) {
  SortByFirstI16(edges, n);
  // The loop that starts edges reads edges[next].top before it tests next < n, so slot n must
  // exist and hold a row beyond the scan.
  edges[n].top = largest + 1;  // sentinel
  int32_t next = 0, live = 0;
  // A polygon that begins above the target starts at row 0; EdgeStart then places its edges
  // directly at that row.
  for (int32_t row = std::max(edges[0].top, 0); row < largest; ++row) {
    // Advancing comes before new edges are added, because EdgeStart already puts a new edge at
    // this row and a step would move it one row too far.
    for (int32_t i = 0; i < live; ++i) EdgeAdvance(active[i]);
    for (; edges[next].top <= row && next < n; ++next) {
      EdgeStart(&edges[next], row);
      active[live++] = &edges[next];
    }
    // An edge covers its top row but not its bottom row. Where one edge runs over rows 2..5 and
    // the next over 5..9, row 5 keeps only the second, so the shared vertex counts once and the
    // pairing below holds. An edge whose ends share a scaled row is dropped as soon as it starts.
    live = static_cast<int32_t>(
        std::remove_if(active, active + live, [row](const Edge* e) { return e->bottom <= row; }) - active);
    // Edges may cross between rows, so the order by x is restored for each row before pairing.
    SortPtrsBySecondI32(active, live);
    if (row < 1 || row > t.height - 1) continue;
    // Even-odd rule: the inside lies between the first and second edge, the third and fourth, and
    // so on.
    for (int32_t i = 0; i + 1 < live; i += 2) {
      const int32_t a = t.X(active[i]->x), b = t.X(active[i + 1]->x);
      if (b >= 1 && a <= t.width - 1) t.Span(a, b, row);
    }
  }
}

// ---- Run lists and boxes -----------------------------------------------------------

int32_t ScaleLow(int32_t v, int32_t shift) { return shift >= 0 ? v << shift : v >> -shift; }

// Gives the last target pixel of a source pixel, ScaleLow the first. With shift 2, pixel 3 covers
// 12..15; with shift -2, pixel 13 falls on 3 in both.
int32_t ScaleHigh(int32_t v, int32_t shift) {
  return shift > 0 ? (v << shift) + (1 << shift) - 1 : ScaleLow(v, shift);
}

bool SwappedRows(const RastImage* bitmap) { return bitmap->wordOrder == 1 && RastCodePath() == 1; }

// Scales, offsets and clips an inclusive box; false when nothing is left.
bool MapBox(int32_t left, int32_t top, int32_t right, int32_t bottom, const RastImage* bitmap,
            int32_t originX, int32_t originY, int32_t xShift, int32_t yShift, int32_t box[4]) {
  // The origin is subtracted after scaling, so it is in bitmap pixels. A box wholly outside ends
  // with a low side above its high side, and the final test rejects it.
  box[0] = std::max(ScaleLow(left, xShift) - originX, 0);
  box[1] = std::max(ScaleLow(top, yShift) - originY, 0);
  box[2] = std::min(ScaleHigh(right, xShift) - originX, bitmap->width - 1);
  box[3] = std::min(ScaleHigh(bottom, yShift) - originY, bitmap->height - 1);
  return box[0] <= box[2] && box[1] <= box[3];
}

// Counts the black pixels under the union of the spans of each bitmap row:
// spans are marked in a row of their own and ANDed with the bitmap row when
// the walker moves to another row.
struct UnionCount {
  int64_t* count;
  int32_t y;
  uint8_t* row;
  uint8_t* marks;
  int32_t high;  // marks are set below this byte
  bool swapped;
  // Clears the marks as it counts, leaving the buffer blank for the next row. With high at 0 it
  // does nothing, so calling it before a first span does not touch the null row.
  void Flush() {
    for (int32_t b = 0; b < high; ++b) {
      *count += std::popcount(uint32_t{uint8_t(marks[b] & row[b])});
      marks[b] = 0;
    }
    high = 0;
  }
  static void Span(int32_t x0, int32_t x1, uint8_t* row, int32_t y, void* argument) {
    auto* u = static_cast<UnionCount*>(argument);
    // Relies on all spans of one bitmap row arriving together, which holds because the walker goes
    // through list rows in ascending order.
    if (y != u->y) {
      if (u->row) u->Flush();
      u->y = y;
      u->row = row;
    }
    // Marks use the same byte order as the bitmap row, so Flush can AND them byte by byte.
    if (u->swapped) RowFillSpanSwapped(x0, x1, u->marks);
    else RowFillSpan(x0, x1, u->marks);
    // Rounds up to a whole word because a swapped fill may set any byte of it: x1 = 40 lies in
    // byte 5, stored at byte 6, and high becomes 8.
    u->high = std::max(u->high, (x1 >> 5) * 4 + 4);
  }
};

}  // namespace

void RowFillSpan(int32_t x0, int32_t x1, uint8_t* row) { FillSpan(x0, x1, row); }

void SwapWordBytes(uint8_t* word) {
  uint32_t w;
  std::memcpy(&w, word, 4);
  w = __builtin_bswap32(w);
  std::memcpy(word, &w, 4);
}

void SwapWordsAround(uint8_t* row, int32_t x0, int32_t x1) {
  const int32_t w0 = x0 >> 5, w1 = x1 >> 5;
  SwapWordBytes(row + 4 * size_t(w0));
  // Swapping the same word twice would restore it, so a span within one word swaps it once.
  if (w1 != w0) SwapWordBytes(row + 4 * size_t(w1));
}

// Only the end words of a span are partly filled: in byte order for the
// fill, and back. Whole words between them read the same in either order.
void RowFillSpanSwapped(int32_t x0, int32_t x1, uint8_t* row) {
  // The two swaps must enclose the fill: pixel 0 is set in byte 0 of the reversed word and ends up
  // in byte 3.
  SwapWordsAround(row, x0, x1);
  FillSpan(x0, x1, row);
  SwapWordsAround(row, x0, x1);
}

void RowCountSpan(int32_t x0, int32_t x1, const uint8_t* row, int64_t* counter) {
  *counter += CountSpan<false>(x0, x1, row);
}

void RowCountSpanSwapped(int32_t x0, int32_t x1, const uint8_t* row, int64_t* counter) {
  *counter += CountSpan<true>(x0, x1, row);
}

int RowWriterBitmap(RowWriter* writer, RastImage* bitmap) {
  return RowWriterMake(writer, RowWriterBitmapSeek,
                       {-1, nullptr, RastImageStart(bitmap, 0), bitmap->stride, 0});
}

int RowWriterPixmap(RowWriter* writer, Pixmap* map, uint16_t label) {
  if (map->type != 2 && map->type != 3) {
    *writer = {RowWriterNothing, nullptr};
    return kRastBadArgument;
  }
  auto* data = static_cast<uint8_t*>(map->data);
  // The map's stride and margin are in cells and the writer's in bytes, hence the factor 2: margin
  // 1 and stride 10 put the origin at byte 22.
  uint8_t* origin = data + 2 * (size_t(map->margin) * map->stride + map->margin);
  return RowWriterMake(writer, RowWriterPixmapSeek, {-1, nullptr, origin, 2 * map->stride, label});
}

// Only the state belongs to the writer; the bitmap or map stays with the caller. Afterwards the
// span function writes nothing.
void RowWriterFree(RowWriter* writer) {
  MemFree(writer->state);
  *writer = {RowWriterNothing, nullptr};
}

int PolygonFillRows(const PointI16* points, int32_t count, RowWriter* writer, int32_t xShift, int32_t yShift,
                    int32_t xOffset, int32_t yOffset, int32_t width, int32_t height) {
  if (!points || count < 1 || xShift < 0 || xShift > 15 || yShift < 0 || yShift > 15) return kRastBadArgument;
  const Target t{writer, xShift, yShift, xOffset, yOffset, width, height};
  // One entry more than there are points leaves room for the sentinel of ScanRows.
  auto* edges = static_cast<Edge*>(MemCalloc(size_t(count) + 1, sizeof(Edge)));
  auto* active = static_cast<Edge**>(MemAlloc(size_t(count) * sizeof(Edge*)));
  int32_t n = 0;
  // If either array is missing the horizontal edges are still written, so kPolygonNoMemory can
  // come back with the target partly drawn.
  int32_t largest = CollectEdges(points, count, t, edges && active ? edges : nullptr, &n);
  int result = edges && active ? 0 : kPolygonNoMemory;
  if (result == 0 && n > 0 && largest >= 0) ScanRows(edges, n, active, std::min(largest, height - 1), t);
  MemFree(edges);
  MemFree(active);
  return result;
}

int RastFillPolygon(const PointList* polygon, RastImage* bitmap, int32_t xShift, int32_t yShift,
                    int32_t xOffset, int32_t yOffset) {
  if (!polygon) return kRastBadArgument;
  RowWriter writer;
  int result = RowWriterBitmap(&writer, bitmap);
  if (result == kRastOk)
    result = PolygonFillRows(polygon->points, polygon->count, &writer, xShift, yShift, xOffset, yOffset,
                             bitmap->width, bitmap->height);
  RowWriterFree(&writer);
  return result;
}

int RastRunsDrawScaled(const RunList* list, RastImage* bitmap, int32_t originX, int32_t originY,
                       int32_t xShift, int32_t yShift, RunSpanFn span, void* argument) {
  if (!list || (list->rowCount > 0 && !list->rowStarts)) return kRastBadArgument;
  for (int32_t i = 0; i < list->rowCount; ++i) {
    const int32_t r = list->firstRow + i;
    const int32_t y0 = ScaleLow(r, yShift) - originY, y1 = ScaleHigh(r, yShift) - originY;
    // List rows ascend, so a row above the bitmap is skipped while one below it ends the walk.
    if (y1 < 0) continue;
    if (y0 > bitmap->height - 1) break;
    // When enlarging, one list row is repeated over several bitmap rows: row 2 with yShift 1 and
    // originY 3 covers bitmap rows 1 and 2.
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, bitmap->height - 1); ++y) {
      uint8_t* row = RastImageStart(bitmap, y);
      // The runs of row i end where those of row i + 1 begin, so rowStarts needs rowCount + 1
      // entries.
      for (int32_t k = list->rowStarts[i]; k < list->rowStarts[i + 1]; ++k) {
        const int32_t x0 = ScaleLow(list->runs[k].start, xShift) - originX;
        const int32_t x1 = ScaleHigh(list->runs[k].end, xShift) - originX;
        // Dropping runs wholly outside first means that the clipped ends passed to the span
        // function stay in order.
        if (x1 < 0 || x0 > bitmap->width - 1) continue;
        span(std::max(x0, 0), std::min(x1, bitmap->width - 1), row, y, argument);
      }
    }
  }
  return 0;
}

int RastDrawRuns(const RunList* list, RastImage* bitmap, int32_t originX, int32_t originY, int32_t xShift,
                 int32_t yShift) {
  const RunSpanFn span =
      SwappedRows(bitmap)
          ? RunSpanFn{[](int32_t a, int32_t b, uint8_t* row, int32_t, void*) {
              RowFillSpanSwapped(a, b, row);
            }}
          : RunSpanFn{[](int32_t a, int32_t b, uint8_t* row, int32_t, void*) { RowFillSpan(a, b, row); }};
  return RastRunsDrawScaled(list, bitmap, originX, originY, xShift, yShift, span, nullptr);
}

int64_t RastCountRunPixels(const RunList* list, RastImage* bitmap, int32_t originX, int32_t originY,
                           int32_t xShift, int32_t yShift) {
  if (!list) return 0;
  const bool swapped = SwappedRows(bitmap);
  int64_t count = 0;
  // Reducing can make spans share pixels: with xShift -2, runs 4..5 and 7..9 become 1..1 and 1..2,
  // and a plain sum would count pixel 1 twice.
  if (xShift >= 0 && yShift >= 0) {  // the spans are disjoint
    const RunSpanFn span = swapped ? RunSpanFn{[](int32_t a, int32_t b, uint8_t* row, int32_t, void* n) {
      RowCountSpanSwapped(a, b, row, static_cast<int64_t*>(n));
    }}
                                   : RunSpanFn{[](int32_t a, int32_t b, uint8_t* row, int32_t, void* n) {
                                       RowCountSpan(a, b, row, static_cast<int64_t*>(n));
                                     }};
    RastRunsDrawScaled(list, bitmap, originX, originY, xShift, yShift, span, &count);
    return count;
  }
  // Merged rows or columns overlap: count each pixel once through a row of marks.
  UnionCount u{&count, -1, nullptr, static_cast<uint8_t*>(MemCalloc(bitmap->stride, 1)), 0, swapped};
  if (!u.marks) return kRastNoMemory;
  RastRunsDrawScaled(list, bitmap, originX, originY, xShift, yShift, UnionCount::Span, &u);
  // The marks are counted when the row changes, so the last row needs this call or its pixels
  // would be lost.
  u.Flush();
  MemFree(u.marks);
  return count;
}

int RastDrawBoxes(const RectList* rects, RastImage* bitmap, int32_t originX, int32_t originY, int32_t xShift,
                  int32_t yShift) {
  if (!rects || !rects->rects) return 0;
  for (int32_t i = 0; i < rects->count; ++i) {
    const RectI16& r = rects->rects[i];
    int32_t box[4];
    if (MapBox(r.left, r.top, r.right, r.bottom, bitmap, originX, originY, xShift, yShift, box))
      RastFillRowsSpan(box[1], box[3], box[0], box[2], RastImageStart(bitmap, 0), bitmap->stride);
  }
  return 0;
}

int RastDrawBoxPtrs(const void* const* records, int32_t count, RastImage* bitmap, int32_t originX,
                    int32_t originY, int32_t xShift, int32_t yShift) {
  if (!records) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!records[i]) continue;
    uint16_t b[4];  // x, y, width, height after the leading u32
    std::memcpy(b, static_cast<const uint8_t*>(records[i]) + 4, sizeof b);
    // An empty record must go before scaling: x 10 and width 0 with xShift -2 would map left 10
    // and right 9 both to 2 and draw a column.
    if (b[2] == 0 || b[3] == 0) continue;
    int32_t box[4];
    if (MapBox(b[0], b[1], b[0] + b[2] - 1, b[1] + b[3] - 1, bitmap, originX, originY, xShift, yShift, box))
      RastFillRowsSpan(box[1], box[3], box[0], box[2], RastImageStart(bitmap, 0), bitmap->stride);
  }
  return 0;
}

// Both row ends are inclusive and nothing is clipped, so the box must already lie inside the
// bitmap, as MapBox leaves it.
void RastFillRowsSpan(int32_t y0, int32_t y1, int32_t x0, int32_t x1, uint8_t* rowOrigin, int32_t stride) {
  for (int32_t y = y0; y <= y1; ++y) RowFillSpan(x0, x1, rowOrigin + ptrdiff_t(y) * stride);
}

}  // namespace tvk
