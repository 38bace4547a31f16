// Shape drawing: polygons (point lists), run lists, rectangle lists and
// component boxes drawn into 1-bit bitmaps, and polygons into 16-bit label
// Pixmaps. A shape may be given at a power-of-two finer or coarser scale than
// the target and with an origin offset; everything is clipped to the
// target's image area. The run-list walker also counts the black pixels a
// run list covers. Span coordinates are image coordinates of the target and
// row pointers point at the first image byte of a row.
#pragma once

#include <cstdint>

#include "core/rect_list.h"
#include "core/run_list.h"
#include "raster/pixmap.h"
#include "raster/rast_image.h"
#include "raster/rast_status.h"
#include "tvk/types.h"

namespace tvk {

// Span fill and count on one row: pixels x0 .. x1 (x0 <= x1). The plain forms
// take a row in byte order, the swapped ones a row in word order.
// The count forms add the black pixels to *(int64_t*)counter.
void RowFillSpan(int32_t x0, int32_t x1, uint8_t* row);
void RowFillSpanSwapped(int32_t x0, int32_t x1, uint8_t* row);
// Reverses the four bytes of the word at word; reverses the word holding
// pixel x0 and, when another one, the word holding x1.
void SwapWordBytes(uint8_t* word);
void SwapWordsAround(uint8_t* row, int32_t x0, int32_t x1);
void RowCountSpan(int32_t x0, int32_t x1, const uint8_t* row, int64_t* counter);
void RowCountSpanSwapped(int32_t x0, int32_t x1, const uint8_t* row, int64_t* counter);

// A row writer: the span function and its state, which the writer makes
// from the memory manager and RowWriterFree gives back. Consecutive rows
// move the cached row pointer by one stride; other rows recompute it from
// the origin.
struct RowWriterState {
  int32_t row;       // row of the cached pointer, -1 none
  uint8_t* pointer;  // start of that row
  uint8_t* origin;   // image row 0
  int32_t stride;    // bytes between rows
  uint16_t label;    // label-map writers: the value stored
};
struct RowWriter {
  void (*span)(int32_t x0, int32_t x1, int32_t row, RowWriterState* state);
  RowWriterState* state;
};
// Writers into a bitmap's image area (byte order) and into a 16-bit label
// Pixmap storing label in cells x0 .. x1: 0, kRastNoMemory without state,
// and for a map of another type than 2 or 3 kRastBadArgument. A writer that
// could not be made writes nothing; every writer is given to RowWriterFree.
int RowWriterBitmap(RowWriter* writer, RastImage* bitmap);
int RowWriterPixmap(RowWriter* writer, Pixmap* map, uint16_t label);
// Frees the writer's state; the writer writes nothing afterwards.
void RowWriterFree(RowWriter* writer);

// PolygonFillRows' answer when its work memory cannot be had.
inline constexpr int kPolygonNoMemory = 3;

// Scan fill of the closed polygon points[0 .. count - 1]; polygon point (x, y)
// maps to target pixel ((x >> xShift) - xOffset, (y >> yShift) - yOffset).
// Non-horizontal edges fill rows from their top vertex down to the row above
// their bottom vertex; horizontal edges are written as spans. Scan spans are
// written on target rows 1 .. height - 1 when they end at column 1 or later.
// 0, or kPolygonNoMemory when the work memory cannot be had.
int PolygonFillRows(const PointI16* points, int32_t count, RowWriter* writer, int32_t xShift, int32_t yShift,
                    int32_t xOffset, int32_t yOffset, int32_t width, int32_t height);
// PolygonFillRows of the list into the bitmap; kRastBadArgument for a null
// list, kRastNoMemory without the writer's state.
int RastFillPolygon(const PointList* polygon, RastImage* bitmap, int32_t xShift, int32_t yShift,
                    int32_t xOffset, int32_t yOffset);

// Span function of the run-list walker: (x0, x1, row pointer, row, argument).
using RunSpanFn = void (*)(int32_t x0, int32_t x1, uint8_t* row, int32_t y, void* argument);
// Calls span for every run of the list mapped to the bitmap: a shift s > 0
// makes a list unit 2^s bitmap pixels, s < 0 merges 2^-s units into one;
// the origin is subtracted after scaling; spans are clipped to the image and
// runs wholly outside are skipped. 0, or kRastBadArgument for a null list.
int RastRunsDrawScaled(const RunList* list, RastImage* bitmap, int32_t originX, int32_t originY,
                       int32_t xShift, int32_t yShift, RunSpanFn span, void* argument);
// Sets every run in the bitmap (word order when the bitmap is held so on code
// path 1). 0, or kRastBadArgument for a null list.
int RastDrawRuns(const RunList* list, RastImage* bitmap, int32_t originX, int32_t originY, int32_t xShift,
                 int32_t yShift);
// The number of black bitmap pixels under the runs, each counted once where
// merging scales make runs overlap (0 for a null list, kRastNoMemory without work memory).
int64_t RastCountRunPixels(const RunList* list, RastImage* bitmap, int32_t originX, int32_t originY,
                           int32_t xShift, int32_t yShift);
// Fills every rectangle of the list, scaled and shifted like the runs; 0.
int RastDrawBoxes(const RectList* rects, RastImage* bitmap, int32_t originX, int32_t originY, int32_t xShift,
                  int32_t yShift);
// Fills the box of every non-null component record (u16 x, y, width, height
// after the record's leading u32); 0.
int RastDrawBoxPtrs(const void* const* records, int32_t count, RastImage* bitmap, int32_t originX,
                    int32_t originY, int32_t xShift, int32_t yShift);
// Fills columns x0 .. x1 of rows y0 .. y1 (byte order) from a row origin.
void RastFillRowsSpan(int32_t y0, int32_t y1, int32_t x0, int32_t x1, uint8_t* rowOrigin, int32_t stride);

}  // namespace tvk
