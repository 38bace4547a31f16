// Rectangle lists: construction, set operations (difference by a case table,
// clipping, concatenation, closing), touch tests, sorting and clustering.
// The difference writes, for each rectangle, the pieces of its case row in
// the row's order, so results, counts and order are fixed by the table.
#include "core/rect_list.h"

#include <algorithm>
#include <cstring>

#include "core/container_status.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"

namespace tvk {

namespace {

// Builds and combines lists of 16-bit rectangles whose edges are inclusive, so a rectangle from 3
// to 5 is three wide. A list is a header with a count, a capacity, an array and a flag telling
// whether it owns that array; headers and arrays come from PPAlloc. Subtraction is the core
// operation: RectOverlapCase classifies a pair, the case table names the remaining pieces, and
// list subtraction and closing are built on that. Touch tests and grouping sort their lists by top
// edge in place, so callers must not rely on the earlier order.
RectI16* AllocRects(int32_t n) {
  return static_cast<RectI16*>(PPAlloc(static_cast<size_t>(n) * sizeof(RectI16)));
}

RectList* NewHeader() {
  auto* list = static_cast<RectList*>(PPAlloc(sizeof(RectList)));
  if (list != nullptr) *list = RectList{1, 0, 0, nullptr};
  return list;
}

// A new list with room for n rectangles (no array when n is 0).
RectList* NewList(int32_t n) {
  RectList* list = NewHeader();
  // If the array cannot be had, the header is given back too, so the caller gets either a usable
  // list or null.
  if (list != nullptr && RectListInit(list, n, true) != 0) {
    PPFree(list);
    return nullptr;
  }
  return list;
}

// A new one-rectangle owning list.
RectList* NewSingle(const RectI16& r) {
  RectList* list = NewHeader();
  // When the array is refused the header still comes back, as an empty list, so a non-null result
  // may hold no rectangle.
  if (list != nullptr) RectListInitSingle(list, &r, true);
  return list;
}

// Sums are formed in int and cut to 16 bits, so coordinates need room for the amount added or
// subtracted.
int16_t I16(int v) { return static_cast<int16_t>(v); }

// Coordinates a difference piece takes from A and B (m: minus one, p: plus one).
enum Side : uint8_t { AL, AT, AR, AB, BL, BT, BR, BB, BLm, BTm, BRp, BBp };

struct CaseRow {
  uint8_t count;
  uint8_t pieces[4][4];
};

// Indexed by RectOverlapCase. Row 0 keeps A whole because the two are disjoint, row 1 keeps
// nothing because B covers A, and row 16 has B strictly inside A. The minus and plus one sides
// keep pieces clear of B's inclusive edges. For A = (0, 0, 9, 9) and B = (3, 3, 5, 5), row 16
// gives (0, 0, 9, 2), (0, 3, 2, 5), (6, 3, 9, 5) and (0, 6, 9, 9): 30 + 9 + 12 + 40 = 91 pixels,
// which is 100 less the 9 of B.
constexpr CaseRow kRectMinusCaseTable[17] = {
    {1, {{AL, AT, AR, AB}}},
    {0, {}},
    {1, {{AL, BBp, AR, AB}}},
    {1, {{AL, AT, AR, BTm}}},
    {2, {{AL, AT, AR, BTm}, {AL, BBp, AR, AB}}},
    {1, {{BRp, AT, AR, AB}}},
    {2, {{BRp, AT, AR, BB}, {AL, BBp, AR, AB}}},
    {2, {{AL, AT, AR, BTm}, {BRp, BT, AR, AB}}},
    {3, {{AL, AT, AR, BTm}, {BRp, BT, AR, BB}, {AL, BBp, AR, AB}}},
    {1, {{AL, AT, BLm, AB}}},
    {2, {{AL, AT, BLm, AB}, {BL, BBp, AR, AB}}},
    {2, {{AL, AT, AR, BTm}, {AL, BT, BLm, AB}}},
    {3, {{AL, AT, AR, BTm}, {AL, BT, BLm, BB}, {AL, BBp, AR, AB}}},
    {2, {{AL, AT, BLm, AB}, {BRp, AT, AR, AB}}},
    {3, {{AL, AT, BLm, AB}, {BL, BBp, BR, AB}, {BRp, AT, AR, AB}}},
    {3, {{AL, AT, AR, BTm}, {AL, BT, BLm, AB}, {BRp, BT, AR, AB}}},
    {4, {{AL, AT, AR, BTm}, {AL, BT, BLm, BB}, {BRp, BT, AR, BB}, {AL, BBp, AR, AB}}},
};

int16_t Coordinate(uint8_t side, const RectI16& a, const RectI16& b) {
  switch (side) {
    case AL: return a.left;
    case AT: return a.top;
    case AR: return a.right;
    case AB: return a.bottom;
    case BL: return b.left;
    case BT: return b.top;
    case BR: return b.right;
    case BB: return b.bottom;
    case BLm: return I16(b.left - 1);
    case BTm: return I16(b.top - 1);
    case BRp: return I16(b.right + 1);
    default: return I16(b.bottom + 1);
  }
}

// Writes the pieces of a minus b for case code to out; returns their number.
int WritePieces(int code, const RectI16& a, const RectI16& b, RectI16* out) {
  // The caller must have room at out for the row's count, at most four.
  const CaseRow& row = kRectMinusCaseTable[code];
  for (int i = 0; i < row.count; ++i) {
    const uint8_t* p = row.pieces[i];
    out[i] = RectI16{Coordinate(p[0], a, b), Coordinate(p[1], a, b), Coordinate(p[2], a, b),
                     Coordinate(p[3], a, b)};
  }
  return row.count;
}

// Capacity is not checked; the list must have been made with room for both counts.
void AppendRects(RectList* list, const RectList* from) {
  if (from == nullptr || from->count == 0) return;
  std::memcpy(list->rects + list->count, from->rects, static_cast<size_t>(from->count) * sizeof(RectI16));
  list->count += from->count;
}

int32_t CountOf(const RectList* list) { return list != nullptr ? list->count : 0; }

}  // namespace

// The header is overwritten without freeing an earlier array, so clear a used list first. A list
// that does not own its storage gets no array here, whatever its capacity.
int RectListInit(RectList* list, int32_t capacity, bool owns) {
  *list = RectList{static_cast<uint16_t>(owns ? 1 : 0), 0, capacity, nullptr};
  if (owns && capacity > 0) {
    list->rects = AllocRects(capacity);
    if (list->rects == nullptr) return kContainerRefused;
  }
  return 0;
}

// Without copy the list borrows the caller's rectangle, which must outlive it. Operations that
// work in place, such as RectListClip, then write to that rectangle despite the const parameter.
void RectListInitSingle(RectList* list, const RectI16* rect, bool copy) {
  if (copy) {
    *list = RectList{1, 1, 1, AllocRects(1)};
    if (list->rects == nullptr) {
      *list = RectList{1, 0, 0, nullptr};
      return;
    }
    list->rects[0] = *rect;
  } else {
    *list = RectList{0, 1, 1, const_cast<RectI16*>(rect)};
  }
}

// A borrowed array is let go but not freed. The header itself stays valid as an empty owning list,
// so this also suits headers that were not allocated.
int RectListClear(RectList* list) {
  if (list->owns && list->rects != nullptr) PPFree(list->rects);
  *list = RectList{1, 0, 0, nullptr};
  return 0;
}

// Frees the header as well, so it must have come from PPAlloc.
void RectListDestroy(RectList* list) {
  if (list == nullptr) return;
  RectListClear(list);
  PPFree(list);
}

int RectListCopy(const RectList* source, RectList* destination) {
  const int32_t n = source->count;
  // The old array is reused only when it is owned and large enough. A borrowed one is dropped
  // instead, since writing into it would change someone else's rectangles.
  if (!destination->owns || destination->rects == nullptr || destination->capacity < n) {
    RectListClear(destination);
    if (n > 0) {
      destination->rects = AllocRects(n);
      if (destination->rects == nullptr) return kContainerRefused;
    }
    destination->capacity = n;
    destination->owns = 1;
  }
  if (n > 0) std::memcpy(destination->rects, source->rects, static_cast<size_t>(n) * sizeof(RectI16));
  destination->count = n;
  return 0;
}

// The list must not be null. The copy's capacity is exactly the source's count, with no spare room
// for appending.
RectList* RectListDup(const RectList* list) {
  RectList* copy = NewList(list->count);
  if (copy != nullptr) AppendRects(copy, list);
  return copy;
}

// A null list counts as empty, but two nulls give null and not an empty list.
RectList* RectListConcat(const RectList* a, const RectList* b) {
  if (a == nullptr && b == nullptr) return nullptr;
  RectList* list = NewList(CountOf(a) + CountOf(b));
  if (list == nullptr) return nullptr;
  AppendRects(list, a);
  AppendRects(list, b);
  return list;
}

RectList* RectListConcatSorted(const RectList* a, const RectList* b) {
  RectList* list = RectListConcat(a, b);
  RectListSort(list);
  return list;
}

// The amounts apply to both sides, so the width grows by 2 * dx: (10, 10, 19, 19) by 2 and 2
// becomes (8, 8, 21, 21).
RectI16 RectsInflate(const RectI16& r, int16_t dx, int16_t dy) {
  return RectI16{I16(r.left - dx), I16(r.top - dy), I16(r.right + dx), I16(r.bottom + dy)};
}

RectList* RectListInflate(const RectList* list, int16_t dx, int16_t dy) {
  RectList* out = NewList(CountOf(list));
  if (out == nullptr || list == nullptr) return out;
  for (int32_t i = 0; i < list->count; ++i) out->rects[i] = RectsInflate(list->rects[i], dx, dy);
  out->count = list->count;
  return out;
}

int RectListToPointList(RectList* list, PointList* pointList, bool copy) {
  static_assert(sizeof(RectI16) == 2 * sizeof(PointI16));
  pointList->box = RectI16{0, 0, 0, 0};
  // The box was zeroed first because RectListBounds leaves it untouched for an empty list.
  RectListBounds(list, &pointList->box);
  pointList->count = 2 * list->count;
  // Without copy the points are the list's own array, read as corner pairs, and stay valid only as
  // long as that array does.
  pointList->points = reinterpret_cast<PointI16*>(list->rects);
  if (copy && list->count > 0) {
    pointList->points = static_cast<PointI16*>(PPAlloc(static_cast<size_t>(list->count) * sizeof(RectI16)));
    if (pointList->points == nullptr) {
      pointList->count = 0;
      return 0;
    }
    for (int32_t i = 0; i < list->count; ++i) {
      const RectI16& r = list->rects[i];
      pointList->points[2 * i] = PointI16{r.left, r.top};
      pointList->points[2 * i + 1] = PointI16{r.right, r.bottom};
    }
  }
  return 0;
}

int RectListBounds(const RectList* list, RectI16* box) {
  if (list == nullptr || list->count < 1 || list->rects == nullptr) return kContainerRefused;
  RectI16 b = list->rects[0];
  for (int32_t i = 1; i < list->count; ++i) {
    const RectI16& r = list->rects[i];
    b = RectI16{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                std::max(b.bottom, r.bottom)};
  }
  *box = b;
  return 0;
}

// Overlapping rectangles are counted once each, so the sum is the covered area only when the list
// is disjoint.
int64_t RectListArea(const RectList* list) {
  if (list == nullptr || list->rects == nullptr) return 0;
  int64_t area = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const RectI16& r = list->rects[i];
    area += static_cast<int64_t>(r.Width()) * r.Height();
  }
  return area;
}

bool RectListIsValid(const RectList* list) {
  if (list == nullptr || list->rects == nullptr) return false;
  for (int32_t i = 0; i < list->count; ++i) {
    const RectI16& r = list->rects[i];
    if (r.right < r.left || r.bottom < r.top) return false;
  }
  return true;
}

bool RectsOverlap(const RectI16& a, const RectI16& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Unlike RectsOverlap this also accepts direct neighbours, diagonal ones included: a right edge at
// 4 touches a left edge at 5 but not one at 6.
bool RectsTouch(const RectI16& a, const RectI16& b) {
  return a.bottom + 1 >= b.top && a.top <= b.bottom + 1 && a.right + 1 >= b.left && a.left <= b.right + 1;
}

bool RectListsTouch(RectList* a, RectList* b) {
  RectI16 boxA, boxB;
  // Comparing the bounding boxes first spares the sorting when the lists lie apart.
  if (RectListBounds(a, &boxA) != 0 || RectListBounds(b, &boxB) != 0 || !RectsTouch(boxA, boxB)) {
    return false;
  }
  RectListSort(a);
  RectListSort(b);
  // Index s skips rectangles of b that end too far above r. Tops in a only increase, so those
  // cannot touch a later r either, and s need not go back. The inner loop can stop at the first
  // top beyond r for the same reason.
  int32_t s = 0;
  for (int32_t i = 0; i < a->count; ++i) {
    const RectI16& r = a->rects[i];
    while (s < b->count && b->rects[s].bottom + 1 < r.top) ++s;
    for (int32_t j = s; j < b->count && b->rects[j].top <= r.bottom + 1; ++j) {
      if (RectsTouch(r, b->rects[j])) return true;
    }
  }
  return false;
}

// The rectangles must be sorted by top, as the scan ends at the first one starting below the row.
// In the worst case out receives count rectangles.
int32_t RectsAtRow(const RectI16* rects, RectI16* out, int32_t count, int32_t row) {
  int32_t n = 0;
  for (int32_t i = 0; i < count && rects[i].top <= row; ++i) {
    if (rects[i].bottom >= row) out[n++] = rects[i];
  }
  return n;
}

bool RectCompareTopLeft(const RectI16& a, const RectI16& b) {
  return a.top != b.top ? a.top < b.top : a.left < b.left;
}

int RectListSort(RectList* list) {
  if (list != nullptr && list->rects != nullptr) {
    std::sort(list->rects, list->rects + list->count, RectCompareTopLeft);
  }
  return 0;
}

int RectListClip(RectList* list, const RectI16& clip) {
  if (list == nullptr || list->rects == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const RectI16& r = list->rects[i];
    const RectI16 c{std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
                    std::min(r.bottom, clip.bottom)};
    // Survivors move forward within the same array. This is sound because n cannot pass i, and c
    // is complete before the slot is written.
    if (c.left <= c.right && c.top <= c.bottom) list->rects[n++] = c;
  }
  list->count = n;
  return 0;
}

int RectOverlapCase(const RectI16& a, const RectI16& b) {
  if (!RectsOverlap(a, b)) return 0;
  // Each term is set when A sticks out beyond B on one side; equal edges leave no strip and add
  // nothing. If B reaches past A's top and right but starts inside its left and ends above its
  // bottom, the code is 1 + 8 + 1 = 10.
  return 1 + 8 * (b.left > a.left) + 4 * (b.right < a.right) + 2 * (b.top > a.top) + (b.bottom < a.bottom);
}

// False means the list is unchanged, either because nothing overlapped or because memory was
// refused. The first pass stores the codes and adds up the pieces, so the new array has the exact
// size. A list that is wholly covered becomes empty and returns true.
bool RectListMinusRect(RectList* list, const RectI16& b) {
  if (list == nullptr || list->count < 1 || list->rects == nullptr) return false;
  auto* codes = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(list->count)));
  if (codes == nullptr) return false;
  int32_t total = 0;
  bool any = false;
  for (int32_t i = 0; i < list->count; ++i) {
    codes[i] = static_cast<uint8_t>(RectOverlapCase(list->rects[i], b));
    any = any || codes[i] != 0;
    total += kRectMinusCaseTable[codes[i]].count;
  }
  if (!any) {
    MemFree(codes);
    return false;
  }
  RectI16* pieces = total > 0 ? AllocRects(total) : nullptr;
  if (total > 0 && pieces == nullptr) {
    MemFree(codes);
    return false;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < list->count; ++i) n += WritePieces(codes[i], list->rects[i], b, pieces + n);
  MemFree(codes);
  // The old array can go only now, because WritePieces was still reading from it.
  if (list->owns && list->rects != nullptr) PPFree(list->rects);
  // The list now owns an array of exactly the pieces.
  *list = RectList{1, total, total, pieces};
  return true;
}

RectList* RectListMinusList(const RectList* a, const RectList* b, bool* changed) {
  *changed = false;
  if (a == nullptr) return nullptr;
  RectList* result = RectListDup(a);
  if (result == nullptr || b == nullptr) return result;
  // Each rectangle of b cuts what the earlier ones left, so the order of b affects how the result
  // is divided but not the area it covers.
  for (int32_t i = 0; i < b->count; ++i) {
    if (RectListMinusRect(result, b->rects[i])) *changed = true;
  }
  return result;
}

bool RectListSubtract(RectList* a, const RectList* b) {
  bool changed = false;
  RectList* result = RectListMinusList(a, b, &changed);
  if (result == nullptr) return false;
  if (changed) {
    // The array of result passes to a, so only the header of result is freed; destroying result
    // would free the array that a now uses.
    if (a->owns && a->rects != nullptr) PPFree(a->rects);
    *a = *result;
    PPFree(result);
  } else {
    RectListDestroy(result);
  }
  return changed;
}

// Grows the shapes, takes the complement, grows that by the same amounts and cuts it from the
// original bounding box. Columns 0..4 and 8..12 with dx = 2 grow to -2..6 and 6..14, which closes
// the gap; the complement's rim at -3 and 15 grows to -5..-1 and 13..17, so 0..12 survives whole.
// A gap too wide to be closed is restored to its former width.
RectList* RectListClose(const RectList* list, int16_t dx, int16_t dy) {
  RectI16 box, grown;
  if (RectListBounds(list, &box) != 0) return NewList(0);
  RectList* inflated = RectListInflate(list, dx, dy);
  RectListBounds(inflated, &grown);
  RectList* complement = NewSingle(RectsInflate(grown, 1, 1));
  RectListSubtract(complement, inflated);
  RectList* reach = RectListInflate(complement, dx, dy);
  RectList* closed = NewSingle(box);
  RectListSubtract(closed, reach);
  RectListDestroy(inflated);
  RectListDestroy(complement);
  RectListDestroy(reach);
  return closed;
}

// Returns true when the rectangles fall into more than one touching group. Mode 1 stops at that
// answer and leaves clusters empty. Fewer than two rectangles return false before clusters is
// cleared.
bool RectListGroupTouching(RectList* list, std::vector<RectList*>* clusters, int mode) {
  if (list == nullptr || list->count < 2 || list->rects == nullptr) return false;
  clusters->clear();
  RectListSort(list);
  const int32_t n = list->count;
  // The work list is a chain over the sorted rectangles; kEnd closes it.
  constexpr int32_t kEnd = -1;
  std::vector<int32_t> next(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) next[i] = i + 1 < n ? i + 1 : kEnd;
  int32_t head = 0;
  std::vector<int32_t> members;
  std::vector<std::vector<int32_t>> groups;
  while (head != kEnd) {
    members.assign(1, head);
    // Lowest bottom edge in the group so far. The chain is ordered by top, so once a top lies
    // beyond reach + 1, neither that rectangle nor a later one can touch the current member.
    int32_t reach = list->rects[head].bottom;
    head = next[head];
    // members grows during this loop, so rectangles that touch only through others are found too.
    // With equal columns and rows 0..4, 5..9 and 20..24, the first two form a group with reach 9,
    // and the third, starting past 10, begins its own.
    for (size_t m = 0; m < members.size(); ++m) {
      const RectI16& member = list->rects[members[m]];
      // Points at the index that leads to the current rectangle, so a match can be unlinked in the
      // same way at the head and further along.
      int32_t* link = &head;
      while (*link != kEnd) {
        const RectI16& r = list->rects[*link];
        if (RectsTouch(member, r)) {
          reach = std::max<int32_t>(reach, r.bottom);
          members.push_back(*link);
          *link = next[*link];
        } else if (r.top > reach + 1) {
          break;
        } else {
          link = &next[*link];
        }
      }
    }
    // If the first group took the whole list there is nothing to split, and clusters stays empty.
    if (groups.empty() && static_cast<int32_t>(members.size()) == n) return false;
    if (mode == 1) return true;
    groups.push_back(members);
  }
  for (const auto& g : groups) {
    RectList* cluster = NewList(static_cast<int32_t>(g.size()));
    if (cluster == nullptr) continue;
    for (int32_t index : g) cluster->rects[cluster->count++] = list->rects[index];
    // The caller receives these lists and has to release each with RectListDestroy.
    clusters->push_back(cluster);
  }
  return true;
}

}  // namespace tvk
