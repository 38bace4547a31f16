// RastImage: the engine's 1-bit bitmap (1 = black) with white margins on
// every side. At rest a buffer row is in byte order: buffer pixel X is bit
// 7 - X % 8 of byte X / 8. Around the imaging library's kernels it is held
// in word order (every 32-bit word byte-reversed), recorded in `wordOrder`.
// This file holds the object itself: constructors and views, freeing,
// clearing and margin filling, pixel access, the black bounding box,
// bit-order conversion and the clipped rectangle raster operation. Header
// and bits come from the current lifetime pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/rast_status.h"
#include "tvk/types.h"

namespace tvk {

struct RastImage {
  uint8_t* block;         // memory this header allocated; null for views
  uint8_t* bits;          // buffer row 0, column 0
  uint16_t width;         // image pixels per row
  uint16_t stride;        // bytes per buffer row, a multiple of 4
  uint16_t height;        // image rows
  uint16_t rows;          // buffer rows: marginTop + height + marginBottom
  uint16_t marginTop;     // rows above the image
  uint16_t marginBottom;  // rows below the image
  uint16_t marginLeft;    // bits left of the image, a multiple of 32
  uint16_t marginRight;   // bits right of the image words, a multiple of 32
  uint16_t ownsBits;      // 1: freeing the header frees `block`
  uint32_t wordOrder;     // 1 while the buffer is held in word order
};

// {top rows, bottom rows, left bits, right bits}.
struct RastMargins {
  uint16_t top, bottom, left, right;
};

// ---- Constructors (null on bad sizes or no memory; buffers cleared) -------

// Width and height 0..65535; left and right margins multiples of 32. Rows are
// padded to 64 image bits and the first image byte 8-aligned when aligned is
// set, else to 32 bits. Null when a size does not fit the header's fields or
// a row or the buffer would be empty.
RastImage* RastCreateEx(int32_t width, int32_t height, const RastMargins& margins, bool aligned);
// RastCreateEx aligned: the ordinary constructor.
RastImage* RastCreate(int32_t width, int32_t height, const RastMargins& margins);
// A bitmap of the inclusive box's size with 32 on every margin; null for an
// empty box.
RastImage* RastCreateForBox(const Box& box);
// Aligned bitmap whose image rows get the first (width + 31) / 32 words of
// each of height source rows, pitch bytes apart.
RastImage* RastCreateFromRows(int32_t width, int32_t height, const RastMargins& margins,
                              const void* sourceRows, int32_t pitch);
// Aligned copy of the whole bytes holding columns x .. x + w - 1 of image rows
// y .. y + h - 1 of the source; its pixel 0 is source pixel x & ~7. Null when
// the rectangle is empty or leaves the source image.
RastImage* RastCreateFromRect(const RastImage* source, int32_t x, int32_t y, int32_t w, int32_t h,
                              const RastMargins& margins);
// New owning bitmap of the source's layout and wordOrder; copy: its buffer too.
RastImage* RastClone(const RastImage* source, bool copy);
// Header over the caller's memory (not cleared, not owned); checks as RastCreateEx.
RastImage* RastWrap(int32_t width, int32_t height, const RastMargins& margins, void* bits);
// View of buffer rows first .. first + n - 1 of the source; margins are what of
// the source's margins the band holds, rounded down to multiples of 32.
RastImage* RastBand(const RastImage* source, int32_t first, int32_t n);

// Frees *image (its bits too when it owns them) and nulls the pointer; a null
// pointer does nothing. A view must be freed before the memory it shows.
void RastFree(RastImage** image);
// True when every margin is at least 32 pixels: the frame that the library's
// whole-image kernels and the fast paths of the raster layer need.
bool RastHasFrame(const RastImage* image);
// Buffer row of image row y; its first image pixel; the corner of the
// 32-pixel frame around the image area (the address whole-image kernels take).
inline uint8_t* RastBufferRow(const RastImage* image, int32_t y) {
  return image->bits + static_cast<ptrdiff_t>(image->marginTop + y) * image->stride;
}
inline uint8_t* RastImageStart(const RastImage* image, int32_t y) {
  return RastBufferRow(image, y) + image->marginLeft / 8;
}
inline uint8_t* RastFrameCorner(const RastImage* image) {
  return RastBufferRow(image, -32) + (image->marginLeft - 32) / 8;
}
// True when the bitmap's buffer lies in word order: always on code path 0,
// per its wordOrder on path 1.
bool RastHeldInWords(const RastImage* image);
// True when both bitmaps have the same size, buffer stride, rows and margins.
bool RastSameLayout(const RastImage* a, const RastImage* b);

// ---- Whole buffer -----------------------------------------------------------

void RastClear(RastImage* image);   // every buffer byte 0
void RastSetAll(RastImage* image);  // every buffer byte 0xFF
// 1 when every buffer word, margins included, is 0; else 0.
int RastIsBlank(const RastImage* image);
// Sets margins and the row padding right of width to all ones (value != 0)
// or all zeros; image pixels are untouched.
void RastFillMargins(RastImage* image, int value);
// Reinterpret a view whose memory extends 32 rows and one word further on
// every side: all margins grow (shrink) by 32 and bits moves accordingly.
void RastMarginsGrow32(RastImage* image);
void RastMarginsShrink32(RastImage* image);

// ---- Pixels (byte order; coordinates must lie inside the buffer) ------------

int RastGetPixel(const RastImage* image, int32_t x, int32_t y);        // buffer pixel
int RastGetImagePixel(const RastImage* image, int32_t x, int32_t y);   // image pixel
void RastSetPixel(RastImage* image, int32_t x, int32_t y, int value);  // buffer pixel
// Sets buffer pixels x0 .. x1 of buffer row y; nothing when x1 < x0.
void RastSetRowSpan(RastImage* image, int32_t x0, int32_t x1, int32_t y);
// Copies byteCount bytes of rowCount rows between buffers (buffer coordinates,
// x in bytes). Returns 0.
int RastCopyBytesRect(const RastImage* source, RastImage* destination, int32_t sourceByteX, int32_t sourceRow,
                      int32_t destByteX, int32_t destRow, int32_t byteCount, int32_t rowCount);

// ---- Geometry ---------------------------------------------------------------

// box = {x0, y0, x1, y1} of the black pixels in image coordinates, all 0xFFFF
// when there is none. Pixel order within words follows the raster code path.
void RastBlackBox(const RastImage* image, uint16_t box[4]);
// Clamps x and y into the image and cuts w and h to it (at least 0). Returns 0.
int RastClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h, const RastImage* image);

// ---- Bit order --------------------------------------------------------------

// Byte-reverses every word of the image rows (whole stride); leaves wordOrder.
void RastSwapOrder(RastImage* image);
// To word order: converts (and returns 1) only on code path 1 with wordOrder
// 0; wordOrder is 1 afterwards in every case.
int RastToAsmOrder(RastImage* image);
// Back to byte order: converts (returns 1) only on path 1 with wordOrder 1;
// wordOrder is 0 afterwards.
int RastToCOrder(RastImage* image);
// Holds a bitmap in word order for a scope (RastToAsmOrder) and hands it
// back in the order it came in.
class RastWordOrderScope {
 public:
  explicit RastWordOrderScope(RastImage* image)
      : image_(image), was_(image->wordOrder), converted_(RastToAsmOrder(image)) {}
  ~RastWordOrderScope() {
    if (converted_) RastToCOrder(image_);
    image_->wordOrder = was_;
  }
  RastWordOrderScope(const RastWordOrderScope&) = delete;
  RastWordOrderScope& operator=(const RastWordOrderScope&) = delete;

 private:
  RastImage* image_;
  uint32_t was_;
  int converted_;
};
// Byte-reverses, in rows y .. y + height - 1, the words covering buffer
// columns x .. x + width - 1.
void RastSwapRectWords(uint8_t* bits, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height);

// ---- Rectangle raster operations ---------------------------------------------

// Truth table op (bits 1..4, result bit 2s + d) of the source rectangle at
// image (x, y) onto the destination at image (dx, dy), clipped to both images
// (positions may lie outside either). -1 when nothing remains, -8 for an
// unsupported code path, else 0.
int RastBlitRect(RastImage* source, int32_t x, int32_t y, int32_t w, int32_t h, RastImage* destination,
                 int32_t dx, int32_t dy, int32_t op);
// RastBlitRect with copy (24): 0, or kRastKernelFailed for an unsupported code path.
int RastCopyRect(RastImage* source, int32_t x, int32_t y, int32_t w, int32_t h, RastImage* destination,
                 int32_t dx, int32_t dy);

}  // namespace tvk
