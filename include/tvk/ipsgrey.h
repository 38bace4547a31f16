// Imaging library: images with more than one bit per unit made from 1-bit
// images and back: 4-bit grey reduction, run-length byte maps and the
// comparison of two byte maps into a 1-bit image. The raster layer's
// wrappers call them on bitmaps and element images.
//
// Every image carries a frame of 32 units on every side: the pointers are
// the buffer's top-left corner and the width and height arguments include
// both frames (inner size + 64); only the inner area is worked on. Units
// follow the library's word order (see ipslib.h): the first unit of a
// 32-bit word lies in its most significant bits, so byte element i of a row
// lies at byte i XOR 3 of its group of four. Arguments below 64 do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk {

// ---- Grey reduction ----------------------------------------------------------

// Shrinks the 1-bit source by f = 2, 4, 8 into 4-bit cells of the grey image:
// cell = floor(15 x white pixels / f^2) of its f x f block (15 all white).
// greyWidth and greyHeight are the grey image's inner cells + 64; the source
// must hold f x as many inner pixels and rows. The cells after the inner
// width in a row's last word become 0. A null table makes the call build
// (and free) its own through the context's class-0 entries; a table passed
// in must come from the builder of the same factor. 1 (no context or memory).
IpsStatus IpsReduceToGrey2(IpsContext* ctx, void* grey, int32_t greyWidth, int32_t greyHeight,
                           int32_t greyPitch, const void* source, int32_t sourceStride,
                           const uint32_t* table);
IpsStatus IpsReduceToGrey4(IpsContext* ctx, void* grey, int32_t greyWidth, int32_t greyHeight,
                           int32_t greyPitch, const void* source, int32_t sourceStride,
                           const uint32_t* table);
IpsStatus IpsReduceToGrey8(IpsContext* ctx, void* grey, int32_t greyWidth, int32_t greyHeight,
                           int32_t greyPitch, const void* source, int32_t sourceStride,
                           const uint32_t* table);
// Bytes of a grey table: 1024.
IpsStatus IpsGreyTableSize(IpsContext* ctx, size_t* size);
// Fill a grey table of the factor (256 words); 2 when table is null or
// size is below 1024.
IpsStatus IpsGreyTable2(IpsContext* ctx, uint32_t* table, size_t size);
IpsStatus IpsGreyTable4(IpsContext* ctx, uint32_t* table, size_t size);
IpsStatus IpsGreyTable8(IpsContext* ctx, uint32_t* table, size_t size);

// ---- Run-length maps -----------------------------------------------------------

// Gives every inner pixel of the 1-bit source a byte of the map: the length
// of the horizontal (IpsRunMapH) or vertical (IpsRunMapV) black run holding
// it, capped at 255; 0 for white pixels. Runs are measured as the bitmap
// holds them (with a white frame they end at the inner area's edge). The
// map may also be written in its frame, up to the end of the row's last
// group of four elements (the vertical map: one group further) and, for the
// horizontal map, along a run that continues into the source frame. 0.
IpsStatus IpsRunMapH(IpsContext* ctx, const void* source, int32_t sourceStride, int32_t width, int32_t height,
                     void* map, int32_t mapPitch);
IpsStatus IpsRunMapV(IpsContext* ctx, const void* source, int32_t sourceStride, int32_t width, int32_t height,
                     void* map, int32_t mapPitch);

// ---- Map comparison ---------------------------------------------------------------

// Output pixel = 1 where B x factorB < A x factorA, tested by scaling the map
// with the smaller factor down by the ratio of the factors through a table
// (rounding down): factorA < factorB gives B < T[A], otherwise T[B] < A.
// Depth must be 8 (else 8) and factors 1 to 65535 (else 2); nothing is
// touched on failure. Bits after the inner width in a row's last word are 0.
IpsStatus IpsGreyCompare(IpsContext* ctx, const void* mapA, int32_t pitchA, int32_t factorA, const void* mapB,
                         int32_t pitchB, int32_t factorB, int32_t width, int32_t height, int32_t depth,
                         void* output, int32_t outputStride);
// T[i] = floor(i x s / 65536), s = floor(65536 x a / b) in unsigned 32-bit
// arithmetic, for 1 <= a <= b <= 65535: 256 bytes that scale by a / b.
void IpsScaleTable(IpsContext* ctx, uint32_t a, uint32_t b, uint8_t* table);

}  // namespace tvk
