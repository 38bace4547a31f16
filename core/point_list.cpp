// Polygon geometry over rectilinear clockwise outlines. Edge i runs from
// point i - 1 (point n - 1 for i = 0) to point i.
//
// Containment counts, along P's row and along P's column, the edges crossing
// just above and just below the row (left and right of the column) with +1
// when P is on their inner side or on them and -1 otherwise. Each line sums
// to 2 where the shifted point is inside and 0 (or -2 for an outline listed
// the other way round) elsewhere; P is inside when both of its lines reach 2
// on at least one side. Interior points and all outline points therefore
// count as inside, exterior points never.
#include "core/point_list.h"

#include <algorithm>
#include <cstring>

#include "core/container_status.h"
#include "core/memory.h"

namespace tvk {

namespace {

PointI16 Previous(const PointI16* points, int32_t n, int32_t i) { return points[i == 0 ? n - 1 : i - 1]; }

bool Same(PointI16 a, PointI16 b) { return a.x == b.x && a.y == b.y; }

bool Between(int v, int a, int b) { return std::min(a, b) <= v && v <= std::max(a, b); }

PointI16* AllocPoints(int32_t n) {
  return static_cast<PointI16*>(MemAlloc(static_cast<size_t>(std::max(n, 1)) * sizeof(PointI16)));
}

void Transpose(PointI16* points, int32_t n) {
  for (int32_t i = 0; i < n; ++i) std::swap(points[i].x, points[i].y);
}

// Index of the topmost point, the leftmost among equals.
int32_t TopmostIndex(const PointI16* points, int32_t n) {
  int32_t best = 0;
  for (int32_t i = 1; i < n; ++i) {
    const PointI16 p = points[i], b = points[best];
    if (p.y < b.y || (p.y == b.y && p.x < b.x)) best = i;
  }
  return best;
}

// One notch-filling walk over in[0..n) into out; returns the points written
// (at most n).
int32_t NotchPass(const PointI16* in, int32_t n, PointI16* out, int32_t gapX, int32_t gapY) {
  if (n < 3) {
    std::memcpy(out, in, static_cast<size_t>(n) * sizeof(PointI16));
    return n;
  }
  int32_t count = 0;
  out[count++] = in[0];
  PointI16 previous = in[0], current = in[1];
  for (int32_t i = 2;; ++i) {
    if (i >= n) {
      if (count < n) out[count++] = current;
      return count;
    }
    PointI16 next = in[i];
    if (PolygonInnerSideStrict(previous, current, next)) {
      int16_t found = 0;
      const int32_t k = PolygonNotchTarget(previous, current, in, i % 2, n, gapX, gapY, &found);
      if (k != -1 && (k > i || k == 0)) {
        if (previous.x == current.x) current.y = found;
        else current.x = found;
        next = in[k];
        i = k == 0 ? n - 1 : k;
      }
    }
    if (count < n) out[count++] = current;
    previous = current;
    current = next;
  }
}

// The clockwise four-point outline of a box.
void BoxOutline(const RectI16& b, PointI16* out) {
  out[0] = {b.left, b.top};
  out[1] = {b.right, b.top};
  out[2] = {b.right, b.bottom};
  out[3] = {b.left, b.bottom};
}

bool InBox(PointI16 p, const RectI16& b) {
  return p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom;
}

// Moves each side of box outward to the nearest facing edge of w that
// crosses the line through one of the side's two corners.
RectI16 ReachOut(const RectI16& box, const PointList* w) {
  constexpr int kNone = 1 << 20;
  int top = -kNone, bottom = kNone, left = -kNone, right = kNone;
  const PointI16* pts = w->points;
  for (int32_t i = 0; i < w->count; ++i) {
    const PointI16 p = Previous(pts, w->count, i), q = pts[i];
    if (p.y == q.y && (Between(box.left, p.x, q.x) || Between(box.right, p.x, q.x))) {
      if (q.x < p.x && p.y <= box.top) top = std::max<int>(top, p.y);
      if (q.x > p.x && p.y >= box.bottom) bottom = std::min<int>(bottom, p.y);
    }
    if (p.x == q.x && (Between(box.top, p.y, q.y) || Between(box.bottom, p.y, q.y))) {
      if (q.y > p.y && p.x <= box.left) left = std::max<int>(left, p.x);
      if (q.y < p.y && p.x >= box.right) right = std::min<int>(right, p.x);
    }
  }
  RectI16 r = box;
  if (top != -kNone) r.top = static_cast<int16_t>(top);
  if (bottom != kNone) r.bottom = static_cast<int16_t>(bottom);
  if (left != -kNone) r.left = static_cast<int16_t>(left);
  if (right != kNone) r.right = static_cast<int16_t>(right);
  return r;
}

// The trace start on w: its extreme point on the side where its first point
// outside box lies; -1 when every point is inside box.
int32_t JoinStart(const PointList* w, const RectI16& box) {
  const PointI16* pts = w->points;
  int32_t first = -1;
  for (int32_t i = 0; i < w->count && first < 0; ++i) {
    if (!InBox(pts[i], box)) first = i;
  }
  if (first < 0) return -1;
  const PointI16 f = pts[first];
  auto key = [&](PointI16 p) {
    if (f.x < box.left) return -p.x;
    if (f.x > box.right) return static_cast<int>(p.x);
    if (f.y < box.top) return -p.y;
    return static_cast<int>(p.y);
  };
  int32_t best = 0;
  for (int32_t i = 1; i < w->count; ++i) {
    if (key(pts[i]) > key(pts[best])) best = i;
  }
  return best;
}

}  // namespace

PointList* PointListBounds(PointList* list) {
  if (list == nullptr || list->count < 1 || list->points == nullptr) return list;
  RectI16 b{list->points[0].x, list->points[0].y, list->points[0].x, list->points[0].y};
  for (int32_t i = 1; i < list->count; ++i) {
    const PointI16 p = list->points[i];
    b = RectI16{std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y)};
  }
  list->box = b;
  return list;
}

int32_t PolygonArea(const PointList* list) {
  if (list == nullptr || list->count < 1 || list->points == nullptr) return 0;
  int64_t sum = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const PointI16 p = list->points[i], q = Previous(list->points, list->count, i);
    sum += static_cast<int64_t>(p.y) * q.x - static_cast<int64_t>(q.y) * p.x;
  }
  return static_cast<int32_t>(sum >> 1);
}

int64_t BoxOverlapArea(const PointList* a, const PointList* b) {
  const int64_t w = std::min(a->box.right, b->box.right) - std::max(a->box.left, b->box.left);
  const int64_t h = std::min(a->box.bottom, b->box.bottom) - std::max(a->box.top, b->box.top);
  return w < 1 || h < 1 ? 0 : w * h;
}

bool PolygonContainsPoint(PointI16 point, const PointList* polygon) {
  if (polygon == nullptr || polygon->count < 4 || polygon->points == nullptr) return false;
  // [0]: just below the row / right of the column; [1]: above / left.
  int row[2] = {0, 0}, column[2] = {0, 0};
  const int px = point.x, py = point.y;
  for (int32_t i = 0; i < polygon->count; ++i) {
    const PointI16 a = Previous(polygon->points, polygon->count, i), b = polygon->points[i];
    if (a.x == b.x && a.y != b.y) {
      const int lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      const int c = PolygonInnerSideOrOn(a, b, point) ? 1 : -1;
      if (lo <= py && py < hi) row[0] += c;
      if (lo < py && py <= hi) row[1] += c;
    } else if (a.y == b.y && a.x != b.x) {
      const int lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
      const int c = PolygonInnerSideOrOn(a, b, point) ? 1 : -1;
      if (lo <= px && px < hi) column[0] += c;
      if (lo < px && px <= hi) column[1] += c;
    }
  }
  return std::max(row[0], row[1]) >= 2 && std::max(column[0], column[1]) >= 2;
}

bool PolygonContainsAll(const PointList* list, const PointList* polygon) {
  for (int32_t i = 0; i < list->count; ++i) {
    if (!PolygonContainsPoint(list->points[i], polygon)) return false;
  }
  return true;
}

void PointListReverse(PointI16* points, int32_t n) {
  if (n > 2) std::reverse(points + 1, points + n);
}

bool PolygonInnerSideOrOn(PointI16 a, PointI16 b, PointI16 c) {
  if (a.x == b.x && b.y < a.y) return c.x >= b.x;
  if (a.x == b.x && b.y > a.y) return c.x <= b.x;
  if (a.x > b.x) return c.y <= b.y;
  return c.y >= b.y;
}

bool PolygonInnerSideStrict(PointI16 a, PointI16 b, PointI16 c) {
  if (a.y < b.y) return c.x < b.x;
  if (a.y > b.y) return c.x > b.x;
  if (a.x < b.x) return c.y > b.y;
  if (a.x > b.x) return c.y < b.y;
  return false;
}

int PolygonRemoveCollinear(PointList* list) {
  const int32_t n = list->count;
  if (n < 1) return 0;
  PointI16* kept = AllocPoints(n);
  if (kept == nullptr) return kContainerNoRoom;
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const PointI16 pred = count > 0 ? kept[count - 1] : list->points[n - 1];
    const PointI16 p = list->points[i], succ = list->points[(i + 1) % n];
    const bool onColumn = pred.x == p.x && p.x == succ.x && Between(p.y, pred.y, succ.y);
    const bool onRow = pred.y == p.y && p.y == succ.y && Between(p.x, pred.x, succ.x);
    // The last point stays when nothing else did: equal points leave one.
    if ((onColumn || onRow) && (count > 0 || i + 1 < n)) continue;
    kept[count++] = p;
  }
  std::memcpy(list->points, kept, static_cast<size_t>(count) * sizeof(PointI16));
  list->count = count;
  MemFree(kept);
  return 0;
}

void PolygonEdgeExtents(const PointList* list, int16_t* rightMinY, int16_t* rightMaxY, int16_t* leftMinY,
                        int16_t* leftMaxY) {
  *rightMinY = *leftMinY = 32767;
  *rightMaxY = *leftMaxY = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const PointI16 p = list->points[i];
    if (p.x == list->box.right) {
      *rightMinY = std::min(*rightMinY, p.y);
      *rightMaxY = std::max(*rightMaxY, p.y);
    }
    if (p.x == list->box.left) {
      *leftMinY = std::min(*leftMinY, p.y);
      *leftMaxY = std::max(*leftMaxY, p.y);
    }
  }
}

int16_t PolygonEdgeDistance(int16_t x, int16_t y, const PointList* polygon, int direction) {
  int32_t best = 32767;
  for (int32_t i = 0; i < polygon->count; ++i) {
    const PointI16 a = Previous(polygon->points, polygon->count, i), b = polygon->points[i];
    if (a.x != b.x) continue;
    if (direction == 4 && a.y >= y && y >= b.y) best = std::min(best, b.x - x);
    if (direction != 4 && a.y <= y && y <= b.y) best = std::min(best, x - b.x);
  }
  return static_cast<int16_t>(std::max(best, -32768));
}

namespace {

// Whether a crossing at `at` lies on the ray from `from` toward `to` (the
// end itself only when includeEnd).
bool OnRay(int at, int from, int to, bool forward, bool includeEnd) {
  return forward ? (at >= from && (at < to || (includeEnd && at == to)))
                 : (at <= from && (at > to || (includeEnd && at == to)));
}

// Whether the edge from lo to hi spans the row or column of cells on the
// outer side of a ray at `at`: the cells before it (at - 1) when outerBefore,
// else the cells from it.
bool SpansOuterCells(int lo, int hi, int at, bool outerBefore) {
  return outerBefore ? lo < at && at <= hi : lo <= at && at < hi;
}

// Where the edge a-b crosses the ray from p toward q, in the ray's
// coordinate; false when it does not. A horizontal ray meets vertical
// edges (right: upward ones, left: downward ones), a vertical ray meets
// horizontal edges (down: rightward, up: leftward), each where the edge
// spans the cells on the ray's outer side: above a rightward ray, below a
// leftward one, right of a downward one and left of an upward one, so an
// outline that only touches the walked edge is met on either side.
bool EdgeCrossesRay(PointI16 a, PointI16 b, PointI16 p, PointI16 q, bool horizontal, bool forward,
                    bool includeEnd, int* at) {
  if (horizontal) {
    if (a.x != b.x || (forward ? b.y >= a.y : b.y <= a.y)) return false;
    if (!SpansOuterCells(std::min(a.y, b.y), std::max(a.y, b.y), p.y, forward)) return false;
    *at = a.x;
    return OnRay(*at, p.x, q.x, forward, includeEnd);
  }
  if (a.y != b.y || (forward ? b.x <= a.x : b.x >= a.x)) return false;
  if (!SpansOuterCells(std::min(a.x, b.x), std::max(a.x, b.x), p.x, !forward)) return false;
  *at = a.y;
  return OnRay(*at, p.y, q.y, forward, includeEnd);
}

}  // namespace

int32_t PolygonRayHit(PointI16* point, PointI16 toward, const PointList* polygon, bool includeEnd) {
  const PointI16 p = *point, q = toward;
  if (Same(p, q) || polygon == nullptr) return -1;
  const bool horizontal = p.y == q.y;
  const bool forward = horizontal ? p.x < q.x : p.y < q.y;
  int32_t hit = -1;
  int best = 0;
  for (int32_t i = 0; i < polygon->count; ++i) {
    const PointI16 a = Previous(polygon->points, polygon->count, i), b = polygon->points[i];
    int at = 0;
    if (!EdgeCrossesRay(a, b, p, q, horizontal, forward, includeEnd, &at)) continue;
    if (hit < 0 || (forward ? at < best : at > best)) {
      hit = i;
      best = at;
    }
  }
  if (hit >= 0) {
    if (horizontal) point->x = static_cast<int16_t>(best);
    else point->y = static_cast<int16_t>(best);
  }
  return hit;
}

int32_t PolygonNotchTarget(PointI16 previous, PointI16 current, const PointI16* points, int32_t parity,
                           int32_t n, int32_t gapX, int32_t gapY, int16_t* found) {
  const bool vertical = current.y != previous.y;
  int32_t chosen = -1;
  int best = 0;
  for (int32_t k = parity; k < n; k += 2) {
    const PointI16 p = Previous(points, n, k), q = points[k];
    bool fits;
    int at;
    bool larger;  // whether a larger coordinate wins
    if (current.y < previous.y) {
      fits = q.x <= previous.x && previous.x <= p.x && p.y <= current.y && current.y <= p.y + gapY;
      at = p.y;
      larger = true;
    } else if (current.y > previous.y) {
      fits = p.x <= previous.x && previous.x <= q.x && p.y >= current.y && p.y <= current.y + gapY;
      at = p.y;
      larger = false;
    } else if (previous.x >= current.x) {
      fits = p.y <= previous.y && previous.y <= q.y && p.x <= current.x && current.x <= p.x + gapX;
      at = p.x;
      larger = true;
    } else {
      fits = q.y <= previous.y && previous.y <= p.y && p.x >= current.x && p.x <= current.x + gapX;
      at = p.x;
      larger = false;
    }
    if (!fits) continue;
    const bool better = chosen < 0 || (larger ? at > best : at < best);
    const bool tieOnLine = at == best && (vertical ? p.x == previous.x : p.y == previous.y);
    if (better || tieOnLine) {
      chosen = k;
      best = at;
    }
  }
  if (chosen >= 0) *found = static_cast<int16_t>(best);
  return chosen;
}

int PolygonNormalize(const PointList* in, PointList* out, int32_t gapX, int32_t gapY) {
  const int32_t n = in->count;
  out->points = AllocPoints(n);
  if (out->points == nullptr) return kContainerNoRoom;
  out->count = n;
  out->box = in->box;
  if (n < 4) {
    std::memcpy(out->points, in->points, static_cast<size_t>(n) * sizeof(PointI16));
    return 0;
  }
  const int32_t top = TopmostIndex(in->points, n);
  for (int32_t i = 0; i < n; ++i) out->points[i] = in->points[(top + i) % n];

  PointI16* work = AllocPoints(n);
  if (work == nullptr) return kContainerNoRoom;
  PointList pass{NotchPass(out->points, n, work, gapX, gapY), in->box, work};
  if (PolygonRemoveCollinear(&pass) != 0) {
    MemFree(work);
    return kContainerNoRoom;
  }
  PointListReverse(work, pass.count);
  Transpose(work, pass.count);
  out->count = NotchPass(work, pass.count, out->points, gapY, gapX);
  MemFree(work);
  PointListReverse(out->points, out->count);
  Transpose(out->points, out->count);
  const int rc = PolygonRemoveCollinear(out);
  out->box = in->box;
  return rc;
}

int PolygonJoin(const PointList* a, const PointList* b, PointList* out, bool byWidth) {
  auto size = [byWidth](const PointList* l) {
    return byWidth ? l->box.right - l->box.left : l->box.bottom - l->box.top;
  };
  const bool aGivesBox = size(a) <= size(b);
  const PointList* w = aGivesBox ? b : a;
  RectI16 box = (aGivesBox ? a : b)->box;
  const int32_t room = w->count + 9;
  out->points = AllocPoints(room);
  out->count = 0;
  if (out->points == nullptr) return kContainerNoRoom;

  PointI16 corners[4];
  BoxOutline(box, corners);
  bool cornerInside = false;
  for (const PointI16& c : corners) cornerInside = cornerInside || PolygonContainsPoint(c, w);
  if (!cornerInside) box = ReachOut(box, w);
  BoxOutline(box, corners);
  out->box = RectI16{std::min(w->box.left, box.left), std::min(w->box.top, box.top),
                     std::max(w->box.right, box.right), std::max(w->box.bottom, box.bottom)};

  const int32_t start = JoinStart(w, box);
  if (start < 0) {
    std::memcpy(out->points, corners, sizeof(corners));
    out->count = 4;
    return 0;
  }
  const PointList boxOutline{4, box, corners};
  const PointList* outlines[2] = {w, &boxOutline};
  int side = 0;        // 0: walking w, 1: walking the box
  int32_t at = start;  // index of the point P lies on or before
  PointI16 p = w->points[start];
  out->points[out->count++] = p;
  while (out->count < w->count + 8) {
    const PointList* cur = outlines[side];
    const int32_t qi = (at + 1) % cur->count;
    const PointI16 q = cur->points[qi], r = cur->points[(qi + 1) % cur->count];
    PointI16 moved = p;
    const int32_t hit = PolygonRayHit(&moved, q, outlines[1 - side], PolygonInnerSideOrOn(p, q, r));
    if (hit >= 0) {
      p = moved;
      side = 1 - side;
      at = (hit + outlines[side]->count - 1) % outlines[side]->count;
    } else {
      p = q;
      at = qi;
    }
    if (Same(p, w->points[start])) break;
    out->points[out->count++] = p;
  }
  return PolygonRemoveCollinear(out);
}

}  // namespace tvk
