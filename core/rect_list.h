// Rectangle lists: an area of the page as a set of inclusive axis-parallel
// rectangles. Region outlines, page-preparation masks and the intermediate
// sets of block decomposition and layout are held this way. Arrays and
// headers come from the current lifetime pool, so a list lives as long as
// the lifetime that was current when it was made.
#pragma once

#include <cstdint>
#include <vector>

#include "core/container_status.h"
#include "tvk/types.h"

namespace tvk {

struct RectList {
  uint16_t owns;  // 1: the list allocated its array and frees it
  int32_t count;
  int32_t capacity;
  RectI16* rects;
};

// Life.
// Count 0; an owning list with capacity > 0 gets an array (kContainerRefused when it cannot
// be had); otherwise the array is null. 0 or kContainerRefused.
int RectListInit(RectList* list, int32_t capacity, bool owns);
// Count and capacity 1; copy: an owned copy of *rect; else the list points
// at the caller's rectangle without owning it.
void RectListInitSingle(RectList* list, const RectI16* rect, bool copy);
// Frees an owned array; count, capacity and array 0, owns 1. Returns 0.
int RectListClear(RectList* list);
// Clears the list and frees its header; null does nothing.
void RectListDestroy(RectList* list);
// Copies source's rectangles into destination, replacing its array by an
// owned one of source's count when it is not owned or too small. 0 or kContainerRefused.
int RectListCopy(const RectList* source, RectList* destination);
// A new list (header and owned array) with a copy of the rectangles.
RectList* RectListDup(const RectList* list);
// A new list of a's rectangles followed by b's; null when both are null.
RectList* RectListConcat(const RectList* a, const RectList* b);
// RectListConcat, then RectListSort.
RectList* RectListConcatSorted(const RectList* a, const RectList* b);
// Grows one rectangle by dx left and right and dy up and down (16-bit).
RectI16 RectsInflate(const RectI16& r, int16_t dx, int16_t dy);
// A new list of every rectangle inflated; a null list gives an empty list.
RectList* RectListInflate(const RectList* list, int16_t dx, int16_t dy);
// Fills pointList with the bounding box and each rectangle's (left, top) and
// (right, bottom) corners; copy 0 shares the array, else copies it. 0.
int RectListToPointList(RectList* list, PointList* pointList, bool copy);

// Queries.
// Bounding box into *box; kContainerRefused for an empty list or one without array.
int RectListBounds(const RectList* list, RectI16* box);
// Sum of the rectangles' pixel counts; 0 for an empty list.
int64_t RectListArea(const RectList* list);
// True when every rectangle has right >= left and bottom >= top; false
// without array.
bool RectListIsValid(const RectList* list);
// Share at least one pixel.
bool RectsOverlap(const RectI16& a, const RectI16& b);
// Overlap or lie with a gap of at most one on each axis (corners included).
bool RectsTouch(const RectI16& a, const RectI16& b);
// True when some rectangle of a touches one of b; sorts both lists.
bool RectListsTouch(RectList* a, RectList* b);
// Copies to out (which may be rects itself) the rectangles of a top-sorted
// array that cover row, stopping at the first one starting below it.
int32_t RectsAtRow(const RectI16* rects, RectI16* out, int32_t count, int32_t row);

// Changes.
// Order by top, then left.
bool RectCompareTopLeft(const RectI16& a, const RectI16& b);
// Sorts by top, then left; a null list does nothing. 0.
int RectListSort(RectList* list);
// Replaces every rectangle by its intersection with clip, dropping empty
// ones and packing the rest in order. 0.
int RectListClip(RectList* list, const RectI16& clip);
// Case code of a minus b: 0 apart, else 1 + 8 L + 4 R + 2 T + D for the
// sides on which a extends beyond b.
int RectOverlapCase(const RectI16& a, const RectI16& b);
// Replaces the list by the list minus b; true when any rectangle overlapped.
bool RectListMinusRect(RectList* list, const RectI16& b);
// A new copy of a minus every rectangle of b (in b's order); *changed tells
// whether anything was removed. Null for a null a.
RectList* RectListMinusList(const RectList* a, const RectList* b, bool* changed);
// a becomes a minus b; true when anything changed.
bool RectListSubtract(RectList* a, const RectList* b);
// A new list: the closing of the set by a rectangle reaching dx left and
// right and dy up and down.
RectList* RectListClose(const RectList* list, int16_t dx, int16_t dy);
// Splits the list into clusters of touching rectangles (new lists appended
// to clusters, in seed order). False when the list has fewer than 2
// rectangles or forms one cluster; mode 1 only answers, building nothing.
bool RectListGroupTouching(RectList* list, std::vector<RectList*>* clusters, int mode);

}  // namespace tvk
