// Components of block decomposition: the connected components of a
// region's black pixels (SpanObject), the counted references every holder
// keeps (SpanRef), the collections they travel in (SpanVector, SpanList),
// and the labelling that finds them: the allocator holding the imaging
// library's incremental labeller and the bitmap, and the source saying what
// to label (a window of the bitmap, or the pixels under a region's runs).
// Also the raster bridge that builds components over a bitmap and draws one
// component's runs.
//
// Coordinates are page pixels, row 0 at the top of the bitmap; boxes and
// runs are inclusive. The labelled bitmap rests in byte order (first pixel
// in the top bit of the first byte) on the raster code path 1, in word order
// on path 0; rows are turned into the labeller's word order one at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <list>
#include <new>
#include <vector>

#include "core/run_list.h"
#include "raster/rast_image.h"
#include "tvk/ipsruns.h"

namespace tvk {

// Inclusive rectangle {top, bottom, left, right}; the empty form is (1, -1, 0, 0).
struct SpanRect {
  int16_t top = 1, bottom = -1, left = 0, right = 0;
  void SetEmpty() { *this = SpanRect{}; }
  // Stores the values when bottom >= top and right >= left, else the empty form.
  void Set(int32_t t, int32_t b, int32_t l, int32_t r);
  void Assign(const SpanRect& other) { *this = other; }
  bool IsEmpty() const { return top > bottom || left > right; }
  // Readers: 0 for a box whose bottom is above its top; Width is judged on
  // the row pair alone.
  int32_t Top() const { return bottom >= top ? top : 0; }
  int32_t Bottom() const { return bottom >= top ? bottom : 0; }
  int32_t Height() const { return bottom >= top ? bottom - top + 1 : 0; }
  int32_t Width() const { return bottom >= top ? right - left + 1 : 0; }
};

class SpanSource;
class SpanRef;
class SpanCollection;

enum SpanOrigin : uint32_t { kSpanOriginPiece = 0, kSpanOriginRegion = 2 };
inline constexpr uint8_t kHoleClassUnknown = 15;
inline constexpr uint16_t kSpanSeparated = 0x80;

// One connected component. Heap components (made through SpanObjectCreate)
// are destroyed by their last reference; embedded ones by their owner.
class SpanObject {
 public:
  // Empty box first; with outRef the object is a heap object held by
  // outRef, else an owned one with no reference. Then Init.
  SpanObject(SpanRef* outRef, SpanSource* source, int32_t x, int32_t y, int32_t width, int32_t height,
             uint32_t pixelCount, uint32_t runCount, uint16_t anchorX, uint16_t anchorY, uint32_t originTag);
  ~SpanObject();
  SpanObject(const SpanObject&) = delete;
  SpanObject& operator=(const SpanObject&) = delete;
  // Box (y, y + height - 1, x, x + width - 1) or empty; counts, anchor,
  // source and tag; flags, shift and runs cleared, hole class unknown.
  void Init(SpanSource* source, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pixelCount,
            uint32_t runCount, uint16_t anchorX, uint16_t anchorY, uint32_t originTag);
  // Drops the cached runs; the next GetRuns labels the bitmap again.
  void FreeRuns();
  // The runs (rows from the box top), built on first use; null when they
  // cannot be found again (more runs than a run list holds), which is
  // remembered until FreeRuns, so a large picture component is labelled
  // again at most once.
  const RunList* GetRuns();
  // The cached hole count, min(ComputeClass(1), 14).
  int GetClass();
  // The number of holes at least yDpi / 100 rows tall touching no side of
  // the box (0 without runs).
  int ComputeClass(int connectivity);
  // Appends the 4-connected pieces of rows fromRow .. toRow made of the
  // runs at least minRunLength long (heap pieces with runs, tag 0).
  void Rescan(SpanCollection* collection, int32_t fromRow, int32_t toRow, int32_t minRunLength);
  // Takes ownership of a built run list's arrays (an empty list is none).
  void AdoptRuns(const RunList& runs) { runs_ = runs; }

  const SpanRect& Box() const { return box; }
  uint32_t Pixels() const { return pixelCount; }
  int32_t Kind() const { return flags & 0xF; }
  void SetKind(int32_t kind) { flags = static_cast<uint16_t>((flags & ~0xF) | (kind & 0xF)); }
  int32_t Role() const { return (flags >> 4) & 7; }
  void SetRole(int32_t role) { flags = static_cast<uint16_t>((flags & ~0x70) | ((role & 7) << 4)); }

  uint16_t flags = 0;
  SpanRect box;
  int32_t shift = 0;
  uint8_t onHeap = 0;
  SpanSource* source = nullptr;
  uint32_t runCount = 0, pixelCount = 0;
  uint16_t anchorX = 0, anchorY = 0;
  uint16_t refCount = 0;
  uint32_t originTag = 0;
  uint8_t holeClass = kHoleClassUnknown;

 private:
  uint8_t runsLost_ = 0;  // GetRuns found no runs
  // Held in the object: a page holds thousands of components, and a
  // record of its own would cost each one more block header.
  RunList runs_{};
};

// A counted reference to a component (or null).
class SpanRef {
 public:
  SpanRef() = default;
  explicit SpanRef(SpanObject* object) { Assign(object); }
  SpanRef(const SpanRef& other) { Assign(other.object_); }
  SpanRef& operator=(const SpanRef& other) {
    Assign(other.object_);
    return *this;
  }
  ~SpanRef() { Release(); }
  // Nothing when both name the same object; else releases the old one and
  // adds one reference to the new one.
  void Assign(SpanObject* object);
  // Drops the reference; the last reference destroys a heap component.
  void Release();
  SpanObject* get() const { return object_; }
  SpanObject* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  SpanObject* object_ = nullptr;
};

// A heap component held by exactly one reference, outRef; outRef stays
// null when memory fails.
void SpanObjectCreate(SpanRef* outRef, SpanSource* source, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t pixelCount, uint32_t runCount, uint16_t anchorX,
                      uint16_t anchorY, uint32_t originTag);

// The runs of row r (r rows below the box top) of a component with runs:
// first .. last - 1, empty for a row outside the list.
struct SpanRowRuns {
  const Run* first;
  const Run* last;
};
SpanRowRuns SpanRunsOfRow(const RunList* runs, int32_t r);

// Squared distance from (x, y) to the clamped point of the box; the far
// corner opposite the point's quadrant and its squared distance.
int32_t SpanBoxEdgesFromPoint(const SpanRect& box, int32_t x, int32_t y, int32_t* clampX, int32_t* clampY,
                              int32_t* farX, int32_t* farY, int32_t* farDistSq);
// Squared horizontal distance from column x to the nearest run of a row;
// -1 for a row without runs.
int32_t SpanRunsDistanceSq(int32_t x, SpanRowRuns row);
// Squared distance from (x, y) to the component's nearest black pixel, with
// the early answers of the box distance above upperBound and the far-corner
// distance at or below lowerBound.
int32_t SpanPointDistanceSq(SpanObject* component, int32_t x, int32_t y, int32_t lowerBound,
                            int32_t upperBound);

// Destroys every element of the references whatever its count, then
// forgets the references without releasing them.
template <typename Items>
void SpanDestroyAll(Items* items);

// Abstract collection of component references.
class SpanCollection {
 public:
  virtual ~SpanCollection() = default;
  // Bounding box of all elements, the empty form for none.
  virtual SpanRect GetBounds() const = 0;
  virtual uint32_t PixelTotal() const = 0;
  // Adds one element at the end (the collection keeps its own reference).
  virtual void Append(SpanRef component) = 0;
  virtual bool IsEmpty() const = 0;
  // When the collection owns its elements: FreeRuns on every element.
  virtual void FreeRuns() = 0;
  // When the collection owns its elements: destroys every element whatever
  // its references and empties the collection without releasing.
  virtual void DeleteElements() = 0;
  uint16_t ownsElements = 1;
};

// Bounding box of a range of references (the empty form for none).
template <typename It>
SpanRect SpanRangeBounds(It first, It last) {
  if (first == last) return SpanRect{};
  int32_t t = 32767, b = -32768, l = 32767, r = -32768;
  for (; first != last; ++first) {
    const SpanRect& x = (*first)->box;
    t = std::min(t, x.Top()), b = std::max(b, x.Bottom());
    l = std::min<int32_t>(l, x.left), r = std::max<int32_t>(r, x.right);
  }
  SpanRect box;
  box.Set(t, b, l, r);
  return box;
}

// A collection over a standard container of references (insertion order).
template <typename Items>
class SpanItems : public SpanCollection {
 public:
  SpanRect GetBounds() const override { return SpanRangeBounds(items.begin(), items.end()); }
  uint32_t PixelTotal() const override {
    uint32_t total = 0;
    for (const SpanRef& r : items) total += r->pixelCount;
    return total;
  }
  void Append(SpanRef component) override { items.push_back(std::move(component)); }
  bool IsEmpty() const override { return items.empty(); }
  void FreeRuns() override {
    if (ownsElements)
      for (SpanRef& r : items) r->FreeRuns();
  }
  void DeleteElements() override {
    if (ownsElements) SpanDestroyAll(&items);
  }
  size_t size() const { return items.size(); }
  Items items;
};

class SpanVector : public SpanItems<std::vector<SpanRef>> {
 public:
  SpanVector() = default;
  // A non-owning copy: every element gains one reference.
  SpanVector(const SpanVector& other) : SpanItems() {
    items = other.items;
    ownsElements = 0;
  }
  SpanVector& operator=(const SpanVector&) = delete;
  SpanObject* operator[](size_t i) const { return items[i].get(); }
};

class SpanList : public SpanItems<std::list<SpanRef>> {
 public:
  using Items = std::list<SpanRef>;
  // Stable sort by left edge (SpanRefLeftLess) when at least 2 elements.
  void SortByLeft();
};

// True when a's left edge is left of b's.
inline bool SpanRefLeftLess(const SpanRef& a, const SpanRef& b) { return a->box.left < b->box.left; }

// Destroys a component whatever its references (embedded ones are only
// destroyed, heap ones freed too).
void SpanObjectDestroy(SpanObject* object);

template <typename Items>
void SpanDestroyAll(Items* items) {
  std::vector<SpanObject*> objects;
  for (SpanRef& r : *items) objects.push_back(r.get());
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  for (SpanRef& r : *items) new (&r) SpanRef();  // forget without releasing
  items->clear();
  for (SpanObject* o : objects) SpanObjectDestroy(o);
}

// The labeller, a pool for component runs and the bitmap labelled.
class SpanAllocator {
 public:
  // Creates the labeller; without noPool also the pool "spanalloc:<address>"
  // (else runs come from the current lifetime pool).
  explicit SpanAllocator(int noPool);
  ~SpanAllocator();
  SpanAllocator(const SpanAllocator&) = delete;
  SpanAllocator& operator=(const SpanAllocator&) = delete;
  void SetGeometry(const uint8_t* bits, int32_t stride, int32_t width, int32_t height, int32_t xDpi,
                   int32_t yDpi, uint32_t readerOption);
  IpsLabeler* labeler = nullptr;
  int pool = 0;
  const uint8_t* bits = nullptr;
  int32_t stride = 0, width = 0, height = 0, xDpi = 0, yDpi = 0;
  uint32_t readerOption = 0;
};

// Column ranges of bitmap rows that labelling leaves out (picture areas).
class SpanRowExclusion {
 public:
  virtual ~SpanRowExclusion() = default;
  // The inclusive column pairs left out of the row, ordered and disjoint:
  // their count, the pairs at *pairs.
  virtual int32_t ExcludedRanges(int32_t row, const int32_t** pairs) const = 0;
};

// Filter of new components: bit 1 (2) appends, bit 0 (1) stops labelling.
using SpanFilter = int (*)(SpanObject* component, SpanCollection* target, void* argument);
enum SpanFilterBits : int { kSpanFilterStop = 1, kSpanFilterAppend = 2 };

// What to label and with which connectivity; the factory of components.
class SpanSource {
 public:
  // Empty window, no image; parent null makes the source its own parent.
  SpanSource(SpanAllocator* allocator, uint32_t connectivity, SpanSource* parent);
  ~SpanSource();
  SpanSource(const SpanSource&) = delete;
  SpanSource& operator=(const SpanSource&) = delete;
  // Labels the pixels under the runs: bitmap row = (image row + rowOffset)
  // << rowShift, column = (image column + columnOffset) << columnShift.
  void SetImage(RunList* image, bool ownsImage, uint16_t columnShift, uint16_t rowShift,
                uint16_t columnOffset, uint16_t rowOffset);
  // Labels a window: rows from the low to the high half of rowPair, columns
  // likewise of columnPair; the offsets are added to the rows and columns.
  void SetWindow(uint32_t rowPair, uint32_t columnPair, int16_t columnOffset, int16_t rowOffset);
  // Appends the source's components (mode 1: each with its runs). 0, or -1
  // when the labeller failed (components made so far stay).
  int BuildSpans(SpanCollection* collection, int mode, SpanFilter filter, void* filterArgument);

  SpanRect window;
  SpanSource* parent;
  uint32_t connectivity;
  SpanAllocator* allocator;
  uint16_t inverted = 0;
  uint16_t ownsImage = 0;
  RunList* image = nullptr;
  uint16_t columnShift = 0, rowShift = 0, columnOffset = 0, rowOffset = 0;
  const SpanRowExclusion* exclusion = nullptr;  // BuildSpans leaves these pixels out
};

// Cuts the component below row (clamped into [Top() - 1, Bottom()]): the
// pieces of rows Top() .. row go to upper, the rest to lower (heap pieces
// with runs, tag 0). The component itself is unchanged; nothing without runs.
void SpanObjectSplit(SpanObject* component, SpanCollection* upper, SpanCollection* lower, int32_t row,
                     int connectivity);

// Labels the pixels of a run list in the source allocator's bitmap
// coordinates (runs whatever the bitmap holds) into pieces with runs, tag
// 0, made by the source; the filter decides as in BuildSpans. 0 or -1.
int SpanBuildFromRuns(SpanSource* source, const RunList* runs, SpanCollection* collection,
                      uint32_t connectivity, SpanFilter filter, void* filterArgument);

// ---- Raster bridge -----------------------------------------------------------

// Builds the components of the window of the bitmap (engineFlag is kept
// for callers; mode 1 is 8-connected and builds runs, else 4-connected) of
// at least minWidth by minHeight into the collection. 0 or -1.
int RastSpansBuildInRect(RastImage* bitmap, SpanRect window, SpanCollection* collection, int32_t engineFlag,
                         int32_t mode, int32_t minWidth, int32_t minHeight);
// As RastSpansBuildInRect, over the bitmap's pixels under the runs: run row
// r, columns a..b lie on bitmap row (r >> yShift) + yOffset, columns
// (a >> xShift) + xOffset to (b >> xShift) + xOffset.
int RastSpansBuild(RastImage* bitmap, const RunList* runs, int32_t xShift, int32_t yShift, int32_t xOffset,
                   int32_t yOffset, SpanCollection* collection, int32_t engineFlag, int32_t mode,
                   int32_t minWidth, int32_t minHeight);
// RastSpansBuildInRect over the whole image.
int RastSpansFromImage(RastImage* bitmap, SpanCollection* collection, int32_t engineFlag, int32_t mode,
                       int32_t minWidth, int32_t minHeight);
// Draws the component's runs with RastDrawRuns: mode 1 at the component's
// box corner, else at (x, y). 0, or -1 without runs.
int RastDrawSpanRuns(SpanObject* object, RastImage* bitmap, int32_t mode, int32_t x, int32_t y,
                     int32_t xShift, int32_t yShift);

}  // namespace tvk
