// Zone outline tracing over the zone label map.
//
// The scan walks the map in memory order. An element marked "to label"
// that is not yet on a traced contour starts a new piece: a region is made
// and the piece's outer contour is traced from it, counter-clockwise in the
// sense of the directions (right, up, left, down) with the piece kept on
// the right, so that the outline runs clockwise on the page. Contour
// elements after the start are labelled and flagged; background elements
// after the start beside the contour are marked, so that a run ending at a
// marked element needs no inner trace and a run ending elsewhere (at a
// hole) gets one, which marks the hole's rim in turn.
#include "pageprep/zone_outline_trace.h"

#include <algorithm>

#include "core/memory.h"
#include "core/point_list.h"
#include "core/progress.h"
#include "core/regions.h"
#include "pageprep/prep_state.h"

namespace tvk {

namespace {

constexpr int32_t kFirstCapacity = 5000;
constexpr int32_t kKindZone = kRegionKindUserZone;

// Directions: 0 right, 1 up, 2 left, 3 down.
constexpr int kStepX[4] = {1, 0, -1, 0};
constexpr int kStepY[4] = {0, -1, 0, 1};

// Edge codes of ZoneOutlineToShape.
enum EdgeCode : int { kUp = 1, kDown = 2, kLeft = 3, kRight = 4 };

uint16_t* MapRow(const ZoneLabelMap* map, int32_t y) {
  const Pixmap* p = map->labels;
  return static_cast<uint16_t*>(p->data) + static_cast<ptrdiff_t>(y + p->margin) * p->stride + p->margin;
}

uint16_t LabelOf(uint16_t v) { return v & kZmLabelBits; }

bool ImageBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Calls run(s, e) for every black run of image row y, up to limit pixels;
// white bytes are skipped whole.
template <typename Run>
void ForEachRun(const RastImage* image, int32_t y, int32_t limit, Run run) {
  const uint8_t* row = RastImageStart(image, y);
  for (int32_t x = 0; x < limit;) {
    if ((x & 7) == 0 && row[x >> 3] == 0) {
      x += 8;
      continue;
    }
    if (!ImageBit(row, x)) {
      ++x;
      continue;
    }
    const int32_t s = x;
    while (x < limit && ImageBit(row, x)) ++x;
    run(s, x - 1);
  }
}

void Widen(ZoneExtent& e, int32_t x0, int32_t x1, int32_t y) {
  e.x0 = static_cast<int16_t>(std::min<int32_t>(e.x0, x0));
  e.x1 = static_cast<int16_t>(std::max<int32_t>(e.x1, x1));
  e.y0 = static_cast<int16_t>(std::min<int32_t>(e.y0, y));
  e.y1 = static_cast<int16_t>(std::max<int32_t>(e.y1, y));
}

bool ArgumentsFit(const RastImage* mask, const ZoneLabelMap* map) {
  if (!mask || !map || !map->labels) return false;
  const Pixmap* p = map->labels;
  if (p->width < 1 || p->flag != 0 || (p->type != 2 && p->type != 3)) return false;
  return mask->width == p->width && mask->height == p->height;
}

// The outline's points after a trace with recording.
struct Recorder {
  ZoneOutline* outline;
  int last;  // last recorded direction
  bool full = false;

  void Record(int32_t x, int32_t y) {
    PointList& l = outline->list;
    if (l.count >= outline->capacity) {
      full = true;
      return;
    }
    l.points[l.count++] = PointI16{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    l.box.left = std::min<int16_t>(l.box.left, static_cast<int16_t>(x));
    l.box.top = std::min<int16_t>(l.box.top, static_cast<int16_t>(y));
    l.box.right = std::max<int16_t>(l.box.right, static_cast<int16_t>(x));
    l.box.bottom = std::max<int16_t>(l.box.bottom, static_cast<int16_t>(y));
  }
};

// The offset of one element to the corner of its cell: by the edge coming
// in and the edge going out.
void CornerOffset(int in, int out, int32_t mx, int32_t my, int32_t* ax, int32_t* ay) {
  *ax = 0, *ay = 0;
  if ((in == kRight && out == kDown) || (in == kDown && out == kRight)) *ax = mx;
  if ((in == kLeft && out == kDown) || (in == kDown && out == kLeft)) *ax = mx, *ay = my;
  if ((in == kLeft && out == kUp) || (in == kUp && out == kLeft)) *ay = my;
}

// The edge from a to b; a zero-length edge (a contour one element wide or
// high turning back) is the clockwise turn from the edge coming in.
int EdgeCodeOf(PointI16 a, PointI16 b, int in) {
  if (b.y < a.y) return kUp;
  if (b.y > a.y) return kDown;
  if (b.x < a.x) return kLeft;
  if (b.x > a.x) return kRight;
  switch (in) {
    case kRight: return kDown;
    case kDown: return kLeft;
    case kLeft: return kUp;
    default: return kRight;
  }
}

// Makes a region of the kind for a new piece: its handle, or 0 with the
// result to stop with.
int NewRegion(int32_t kind, int* result) {
  const int h = RegionPropSet(kRegionNew, kRpKind, kind);
  if (h < 1) {
    *result = kZtRegionFailed;
    return 0;
  }
  if (h > kRegionMaxApiSlot) {
    RegionDeleteTree(h);
    *result = kZtNoHandle;
    return 0;
  }
  return h;
}

// Traces a new piece's outer contour from (x, y), growing the buffer while
// it is too small, and gives the region its outline and type; a piece
// without outline points loses its region. kZtOk or the result to stop with.
int TracePiece(ZoneLabelMap* map, int32_t x, int32_t y, int h, int32_t type, ZoneOutline* buffer) {
  int r;
  while ((r = ZoneOutlineTrace(map, x, y, 1, static_cast<uint16_t>(h), buffer)) == kZtBufferFull) {
    MemFree(buffer->list.points);
    buffer->capacity *= 2;
    buffer->list.points =
        static_cast<PointI16*>(MemAlloc(sizeof(PointI16) * static_cast<size_t>(buffer->capacity)));
    if (!buffer->list.points) return kZtNoMemory;
  }
  if (r != kZtOk) return kZtRegionFailed;
  const PrepPageImage& page = PrepPage();
  ZoneOutlineToShape(&buffer->list, map->xShift, map->yShift, page.width, page.rows);
  if (buffer->list.count == 0) {
    RegionDeleteTree(h);
    ZoneMapClearLabel(map, static_cast<uint16_t>(h));
    return kZtOk;
  }
  if (RegionPropsSet(h, 0, nullptr, &buffer->list) != h || RegionPropSet(h, kRpType, type) != h)
    return kZtRegionFailed;
  ++map->zoneCount;
  map->highestLabel = std::max<int16_t>(map->highestLabel, static_cast<int16_t>(h));
  return kZtOk;
}

// The labelling scan over the marked map.
int LabelScan(ZoneLabelMap* map, int32_t kind, int32_t type, ZoneOutline* buffer) {
  const int32_t w = map->labels->width, rows = map->labels->height;
  for (int32_t y = 0; y < rows; ++y) {
    uint16_t* row = MapRow(map, y);
    for (int32_t x = 0; x < w; ++x) {
      if (!(row[x] & kZmToLabel)) {
        row[x] = LabelOf(row[x]);
        continue;
      }
      uint16_t label;
      if (row[x] & kZmOuterContour) {
        label = LabelOf(row[x]);
        row[x] = label;
      } else {
        int result = kZtOk;
        const int h = NewRegion(kind, &result);
        if (!h) return result;
        if ((result = TracePiece(map, x, y, h, type, buffer)) != kZtOk) return result;
        label = static_cast<uint16_t>(h);
        row[x] = label;
      }
      while (x + 1 < w && (row[x + 1] & kZmToLabel)) row[++x] = label;
      // The element after the run: the map's margin at the row's end.
      if (!(row[x + 1] & kZmNearContour) && ZoneOutlineTrace(map, x, y, 0, label, nullptr) != kZtOk)
        return kZtRegionFailed;
    }
  }
  return kZtOk;
}

}  // namespace

int ZoneMapMarkMask(const RastImage* mask, ZoneLabelMap* map, int mode, int32_t kind) {
  const int32_t w = std::min<int32_t>(mask->width, map->labels->width);
  const int32_t rows = std::min<int32_t>(mask->height, map->labels->height);
  for (int32_t y = 0; y < rows; ++y) {
    uint16_t* row = MapRow(map, y);
    int32_t first = -1, last = -1;
    ForEachRun(mask, y, w, [&](int32_t s, int32_t e) {
      if (first < 0) first = s;
      last = e;
      for (int32_t x = s; x <= e; ++x) {
        if (mode == kZmMarkEmpty) {
          if (row[x] == 0) row[x] = kZmToLabel;
        } else if (mode == kZmMarkAllowed) {
          if (row[x] != 0) row[x] |= kZmToLabel;
        } else {
          row[x] |= kZmToLabel;
        }
      }
    });
    if (first < 0) continue;
    Widen(map->extent, first, last, y);
    if (kind == kKindZone) Widen(map->zoneExtent, first, last, y);
  }
  return 0;
}

int ZoneOutlineTrace(ZoneLabelMap* map, int32_t x, int32_t y, int startCode, uint16_t label,
                     ZoneOutline* outline) {
  const Pixmap* p = map->labels;
  uint16_t* base = static_cast<uint16_t*>(p->data);
  const ptrdiff_t stride = p->stride;
  const ptrdiff_t offsets[4] = {1, -stride, -1, stride};
  const ptrdiff_t start = (y + p->margin) * stride + p->margin + x;
  ptrdiff_t at = start;
  int d = startCode == 0 ? 3 : startCode - 1;
  Recorder rec{outline, startCode};
  if (outline) {
    outline->list.count = 0;
    outline->list.box = RectI16{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x),
                                static_cast<int16_t>(y)};
  }
  // Each element is left at most four times per direction; the bound only
  // guards against a map that changes under the trace.
  const int64_t limit = 8 * static_cast<int64_t>(p->stride) * (p->height + 2 * p->margin) + 16;
  for (int64_t steps = 0; steps < limit; ++steps) {
    const ptrdiff_t next = at + offsets[d];
    const uint16_t v = base[next];
    if ((v & kZmToLabel) || LabelOf(v) == label) {
      if (outline && d != rec.last) {
        rec.Record(x, y);
        rec.last = d;
      }
      if (rec.full) return kZtBufferFull;
      x += kStepX[d], y += kStepY[d];
      at = next;
      base[at] = next > start ? static_cast<uint16_t>(label | kZmOuterContour | kZmToLabel) : label;
      d = (d + 1) & 3;
      continue;
    }
    if (outline && (d == rec.last - 1 || d == rec.last + 3)) {
      rec.Record(x, y);
      rec.last = d;
      if (rec.full) return kZtBufferFull;
    }
    if (next > start) base[next] = static_cast<uint16_t>(v | kZmNearContour);
    if (at == start && d == startCode) {
      base[at] = label;
      return kZtOk;
    }
    d = (d + 3) & 3;
  }
  return kZtRegionFailed;
}

void ZoneOutlineToShape(PointList* outline, int32_t xs, int32_t ys, int32_t pageWidth, int32_t pageHeight) {
  const int32_t n = outline->count;
  if (n < 1) return;
  const int32_t mx = (1 << xs) - 1, my = (1 << ys) - 1;
  const auto X = [xs](int32_t v) { return v << xs; };
  const auto Y = [ys](int32_t v) { return v << ys; };
  RectI16& b = outline->box;
  b = RectI16{static_cast<int16_t>(X(b.left)), static_cast<int16_t>(Y(b.top)),
              static_cast<int16_t>(std::min(X(b.right) + mx, pageWidth - 1)),
              static_cast<int16_t>(std::min(Y(b.bottom) + my, pageHeight - 1))};
  PointI16* pts = outline->points;
  int in = kRight, out = kRight;
  const PointI16 first = pts[0];
  for (int32_t i = 0; i < n; ++i) {
    const PointI16 here = i == 0 ? first : pts[i];
    int32_t ax = 0, ay = 0;
    if (i > 0 && i < n - 1) {
      out = EdgeCodeOf(here, pts[i + 1], in);
      CornerOffset(in, out, mx, my, &ax, &ay);
      in = out;
    } else if (i == n - 1 && n > 1 && out != kRight) {
      ay = my;
    }
    pts[i] = PointI16{static_cast<int16_t>(X(here.x) + ax), static_cast<int16_t>(Y(here.y) + ay)};
  }
  bool clamped = false;
  for (int32_t i = 0; i < n; ++i) {
    if (pts[i].x > pageWidth - 1) pts[i].x = static_cast<int16_t>(pageWidth - 1), clamped = true;
    if (pts[i].y > pageHeight - 1) pts[i].y = static_cast<int16_t>(pageHeight - 1), clamped = true;
  }
  if (clamped) PolygonRemoveCollinear(outline);
}

int ZoneMapPaintRuns(const RastImage* bitmap, ZoneLabelMap* map, uint16_t label) {
  const int32_t w = std::min<int32_t>(bitmap->width, map->labels->width);
  const int32_t rows = std::min<int32_t>(bitmap->height, map->labels->height);
  for (int32_t y = 0; y < rows; ++y) {
    uint16_t* row = MapRow(map, y);
    ForEachRun(bitmap, y, w, [&](int32_t s, int32_t e) { std::fill(row + s, row + e + 1, label); });
  }
  return 0;
}

void ZoneMapClearLabel(ZoneLabelMap* map, uint16_t label) {
  Pixmap* p = map->labels;
  if (!p) return;
  uint16_t* v = static_cast<uint16_t*>(p->data);
  const size_t n = static_cast<size_t>(p->stride) * (p->height + 2u * p->margin);
  for (size_t i = 0; i < n; ++i)
    if (LabelOf(v[i]) == label) v[i] = 0;
}

int ZoneMapTraceRegions(RastImage* mask, ZoneLabelMap* map, int mode, int32_t kind, int32_t type) {
  if (!ArgumentsFit(mask, map)) return kZtBadArgument;
  RastFillMargins(mask, 0);
  ZoneMapMarkMask(mask, map, mode, kind);
  ZoneOutline buffer{PointList{0, RectI16{}, nullptr}, kFirstCapacity};
  buffer.list.points = static_cast<PointI16*>(MemAlloc(sizeof(PointI16) * kFirstCapacity));
  if (!buffer.list.points) return kZtNoMemory;
  ProgressEvent(kEvWorkTick);
  PixmapFillMargins(map->labels, 0);
  const int result = LabelScan(map, kind, type, &buffer);
  if (result == kZtOk) ProgressEvent(kEvWorkTick);
  MemFree(buffer.list.points);
  return result;
}

}  // namespace tvk
