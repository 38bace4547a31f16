// Span objects of block decomposition in the form the raster layer builds
// them: connected components of a window of a bitmap, found by the imaging
// library's incremental labeller through a span allocator and a span
// source, each kept with its box and its runs. Also the raster bridge that
// builds them over a bitmap and draws one object's runs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/run_list.h"
#include "raster/rast_image.h"
#include "tvk/ipsruns.h"

namespace tvk {

// Inclusive rectangle; the empty form is (1, -1, 0, 0).
struct SpanRect {
  int16_t top, bottom, left, right;
  void Assign(const SpanRect& other) { *this = other; }
  void SetEmpty() { *this = {1, -1, 0, 0}; }
  bool IsEmpty() const { return top > bottom || left > right; }
};

// A reference-counted connected component: its box, pixel count and runs
// (image coordinates, rows from the box top). Made with one reference.
class SpanObject {
 public:
  SpanObject(const SpanRect& box, int64_t pixels, const RunList& runs);
  void AddRef() { ++references_; }
  // Drops a reference; the last one frees the object and its runs.
  void Release();
  const SpanRect& Box() const { return box_; }
  int64_t Pixels() const { return pixels_; }
  // The object's runs; null when it has none.
  const RunList* GetRuns() const { return runs_.runCount > 0 ? &runs_ : nullptr; }

 private:
  ~SpanObject();
  int32_t references_ = 1;
  SpanRect box_;
  int64_t pixels_;
  RunList runs_;
};

using SpanCollection = std::vector<SpanObject*>;

// Allocator of component objects held by its user; registers an incremental
// labeller whose pools come from the engine's memory manager. It keeps no
// pool of its own.
class SpanAllocator {
 public:
  SpanAllocator();
  ~SpanAllocator();
  SpanAllocator(const SpanAllocator&) = delete;
  SpanAllocator& operator=(const SpanAllocator&) = delete;
  // The bitmap objects are built from: first image byte, row stride, size,
  // resolution and whether the rows are in the imaging library's word order.
  void SetGeometry(const uint8_t* bits, int32_t stride, int32_t width, int32_t height,
                   int32_t xResolution, int32_t yResolution, int32_t wordOrder);
  IpsLabeler* Labeler() const { return labeler_; }
  const uint8_t* Bits() const { return bits_; }
  int32_t Stride() const { return stride_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t WordOrder() const { return wordOrder_; }

 private:
  IpsLabeler* labeler_ = nullptr;
  const uint8_t* bits_ = nullptr;
  int32_t stride_ = 0, width_ = 0, height_ = 0, xResolution_ = 0, yResolution_ = 0;
  int32_t wordOrder_ = 0;
};

// Source of component objects over a window of an allocator's bitmap, or
// over the bitmap's pixels under the runs of a run list.
class SpanSource {
 public:
  // Empty window; parent null makes the source its own parent.
  SpanSource(SpanAllocator* allocator, int32_t engineFlag, SpanSource* parent);
  ~SpanSource();
  SpanSource(const SpanSource&) = delete;
  SpanSource& operator=(const SpanSource&) = delete;
  // The window ({top, bottom} and {left, right}, inclusive, clipped to the
  // bitmap when built) and offsets added to the objects' coordinates.
  void SetWindow(const SpanRect& window, int16_t xOffset, int16_t yOffset);
  // Builds from the bitmap's pixels under the list's runs instead (the list
  // is not owned and must outlive the builds): run row r, columns a..b lie
  // on bitmap row (r >> yShift) + yOffset, columns (a >> xShift) + xOffset
  // to (b >> xShift) + xOffset. Empties the window.
  void SetImage(const RunList* runs, uint16_t xShift, uint16_t yShift, uint16_t xOffset,
                uint16_t yOffset);
  // Labels the window's (or the placed runs') black pixels (mode 1: 8-connected, else 4-connected)
  // and appends an object for each component at least minWidth by minHeight.
  // Nothing for an empty window or an allocator without labeller. 0, or -1
  // when labelling or an object's runs fail (objects made so far are kept).
  int BuildSpans(SpanCollection* collection, int32_t mode, int32_t minWidth, int32_t minHeight);

 private:
  int BuildFromRuns(SpanCollection* collection, int32_t mode, int32_t minWidth, int32_t minHeight);
  SpanAllocator* allocator_;
  int32_t engineFlag_;
  SpanSource* parent_;
  SpanRect window_;
  int16_t xOffset_ = 0, yOffset_ = 0;
  const RunList* runs_ = nullptr;
  uint16_t place_[4] = {};  // x shift, y shift, x offset, y offset of the runs
};

// Builds objects of the window of the bitmap into the collection through a
// stack-held allocator and source (see SpanSource::BuildSpans). The bitmap
// is handed back in its own order. 0 or -1.
int RastSpansBuildInRect(RastImage* bitmap, SpanRect window, SpanCollection* collection,
                         int32_t engineFlag, int32_t mode, int32_t minWidth, int32_t minHeight);
// As RastSpansBuildInRect, over the bitmap's pixels under the placed runs
// (see SpanSource::SetImage).
int RastSpansBuild(RastImage* bitmap, const RunList* runs, int32_t xShift, int32_t yShift,
                   int32_t xOffset, int32_t yOffset, SpanCollection* collection, int32_t engineFlag,
                   int32_t mode, int32_t minWidth, int32_t minHeight);
// RastSpansBuildInRect over the whole image (the empty window when it has no
// pixels).
int RastSpansFromImage(RastImage* bitmap, SpanCollection* collection, int32_t engineFlag,
                       int32_t mode, int32_t minWidth, int32_t minHeight);
// Draws the object's runs into the bitmap with RastDrawRuns: mode 1 with the
// object's box corner as origin, else with (x, y). 0, or -1 without runs.
int RastDrawSpanRuns(const SpanObject* object, RastImage* bitmap, int32_t mode, int32_t x,
                     int32_t y, int32_t xShift, int32_t yShift);

}  // namespace tvk
