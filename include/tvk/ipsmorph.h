// The imaging library's morphology kernels: erosion and dilation of a 1-bit
// image by a byte template (hit, miss and ignored cells), and the run-length
// filter that keeps or repaints runs of one colour by their length, along
// rows or along columns.
//
// Every image here is a buffer in the library's row layout (ipslib.h) whose
// outer 32 columns and rows on each side are a margin; the kernels work on
// the interior of (w - 64) x (h - 64) pixels that starts 32 rows down and
// 4 bytes across. Source pixels outside the interior count as white.
#pragma once

#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk {

// Compiled code of a template: computes one 32-pixel word column of the
// destination from the source row at src to the destination row before
// dstEnd, using scratch of (rows + 64) x columns words. Strides in bytes.
using IpsStrelRoutine = void (*)(const uint8_t* src, uint8_t* dst, intptr_t srcStride,
                                 intptr_t dstStride, const uint8_t* dstEnd, uint32_t* scratch);

// Erosion (hit-or-miss with miss cells) and dilation of the source interior
// into the destination interior by a columns x rows template (cells row by
// row: 1 hit, 2 miss, other values ignored) with origin (anchorX, anchorY).
// Without code (null) one raster operation per cell; with code, one call per
// word column and 64-row strip (it then reads the margins, which must be
// white). code64 and step64 belong to a 64-bit code form the engine never
// makes: code64 must be null (2 otherwise). IpsDilate steps columnStep bytes
// between code calls. 0; 1 no scratch memory; 2 bad argument; 12 word size.
IpsStatus IpsErode(IpsContext* ctx, void* dstBits, const void* srcBits, IpsStrelRoutine code,
                   const void* code64, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                   int32_t columnStep, int32_t step64, int32_t columns, int32_t rows,
                   int32_t anchorX, int32_t anchorY, const uint8_t* cells);
IpsStatus IpsDilate(IpsContext* ctx, void* dstBits, const void* srcBits, IpsStrelRoutine code,
                    const void* code64, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                    int32_t columnStep, int32_t step64, int32_t columns, int32_t rows,
                    int32_t anchorX, int32_t anchorY, const uint8_t* cells);

// Work-buffer sizes of the run-length filters for a w x h buffer; direction
// 0 vertical, 1 horizontal, 2 both (the larger run buffer). 2 for another
// direction or an interior below 1 x 1.
IpsStatus IpsRunFilterSizes(IpsContext* ctx, int32_t w, int32_t h, int32_t direction,
                            int32_t* runBytes, int32_t* stripBytes, int32_t* stripStride);

// Run-length filter along rows. Runs of colour runColour (0 white, 1 black)
// are measured (a run touching a row end continues beyond it when
// outsideColour equals runColour); mode 0 keeps the lengths in [min, max],
// mode 1 those outside it; a run not kept takes the other colour. In place
// when dst == src; otherwise the destination interior must hold the colour
// opposite to runColour and only the kept runs are written. runs (pairs of
// int32, first pair reserved) may be null. 0; 1 no memory; 2 bad argument;
// 7 a row has more runs than the run buffer (rows above are filtered).
IpsStatus IpsRunFilterH(IpsContext* ctx, int32_t* runs, int32_t runBytes, const void* srcBits,
                        int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                        int32_t runColour, int32_t outsideColour, int32_t min, int32_t max,
                        int32_t mode, void* dstBits);
// The same along columns, through 32-column bands turned into a strip buffer
// (zero-filled, IpsRunFilterSizes direction 0; may be null). The destination
// needs no preparation; its right margin is cleared. Also the status of a
// failed quarter turn (14 when cancelled).
IpsStatus IpsRunFilterV(IpsContext* ctx, int32_t* runs, int32_t runBytes, uint8_t* strip,
                        int32_t stripStride, const void* srcBits, int32_t w, int32_t h,
                        int32_t srcStride, int32_t dstStride, int32_t runColour,
                        int32_t outsideColour, int32_t min, int32_t max, int32_t mode,
                        void* dstBits);

}  // namespace tvk
