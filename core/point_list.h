// Point lists and polygon geometry: region and zone outlines as rectilinear
// polygons listed clockwise in image coordinates (y grows downward: the top
// edge runs right, the right edge down, the bottom edge left, the left edge
// up). Bounding box, area, containment, clean-up of redundant points, and the
// two shape operations of zoning: notch filling and the join of two shapes.
// Work and output arrays come from MemAlloc; kContainerNoRoom reports that one could not be
// had (the output is then incomplete and to be discarded).
#pragma once

#include <cstdint>

#include "core/container_status.h"
#include "tvk/types.h"

namespace tvk {

// Recomputes the bounding box from the points; null or pointless lists are
// returned unchanged.
PointList* PointListBounds(PointList* list);
// Signed shoelace area, positive for clockwise outlines; 0 when empty.
int32_t PolygonArea(const PointList* list);
// (min right - max left) x (min bottom - max top) of the two boxes, without
// the +1 of pixel counts; 0 when either factor is below 1.
int64_t BoxOverlapArea(const PointList* a, const PointList* b);
// True for every interior point and every point of a rectangle's outline of a
// clockwise polygon, false for exterior points and for fewer than 4 points.
bool PolygonContainsPoint(PointI16 point, const PointList* polygon);
// True when every point of list is inside polygon (true for an empty list).
bool PolygonContainsAll(const PointList* list, const PointList* polygon);
// Reverses points 1 to n - 1 (the direction flips, point 0 stays first).
void PointListReverse(PointI16* points, int32_t n);
// c on the inner side of, or on the line of, the directed edge a -> b.
bool PolygonInnerSideOrOn(PointI16 a, PointI16 b, PointI16 c);
// c strictly on the inner side of a -> b; false for a zero-length edge.
bool PolygonInnerSideStrict(PointI16 a, PointI16 b, PointI16 c);
// Drops, in place, each point on the straight line between its neighbours;
// the box is not touched. 0 or kContainerNoRoom.
int PolygonRemoveCollinear(PointList* list);
// Smallest and largest y of the points on the box's right and left x
// (minima start at 32767, maxima at 0).
void PolygonEdgeExtents(const PointList* list, int16_t* rightMinY, int16_t* rightMaxY, int16_t* leftMinY,
                        int16_t* leftMaxY);
// Distance from (x, y) to the nearest upward vertical edge (direction 4,
// edge x - x) or downward one (otherwise, x - edge x) spanning y; 32767 when
// none.
int16_t PolygonEdgeDistance(int16_t x, int16_t y, const PointList* polygon, int direction);
// Nearest edge of polygon that the way from *point to toward (one row or
// column) meets; *point moves onto it. Returns the edge's end index or -1.
int32_t PolygonRayHit(PointI16* point, PointI16 toward, const PointList* polygon, bool includeEnd);
// Notch exit for the edge previous -> current among the edges ending at
// indexes parity, parity + 2, ... below n, within gapX/gapY; *found gets its
// coordinate. Returns the edge's end index or -1.
int32_t PolygonNotchTarget(PointI16 previous, PointI16 current, const PointI16* points, int32_t parity,
                           int32_t n, int32_t gapX, int32_t gapY, int16_t* found);
// out gets in's outline (new MemAlloc array, caller frees) with notches no
// deeper than the gaps filled. 0 or kContainerNoRoom.
int PolygonNormalize(const PointList* in, PointList* out, int32_t gapX, int32_t gapY);
// out gets the outline of the union of one polygon with the bounding box of
// the other (the narrower one by width, or by height when byWidth is false,
// gives its box). New MemAlloc array, caller frees. 0 or kContainerNoRoom.
int PolygonJoin(const PointList* a, const PointList* b, PointList* out, bool byWidth);

}  // namespace tvk
