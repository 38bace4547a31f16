// Public interface of the imaging library: the context passed first to every
// call, processor dispatch, byte swapping, fixed-point utilities and the
// kernels (blitter, pixel counts and run histograms, quarter turns).
//
// Row layout of every image handed to a kernel: a row is a sequence of 32-bit
// words in the processor's (little-endian) order; the first pixel of a word
// occupies its most significant bits. Bitmaps at rest in byte order (first
// pixel in the most significant bit of the first byte) are converted with
// IpsSwapRowBytes before and after the kernels. Strides are in bytes.
// Angles are in 1/16384 of a half-turn; fractions in 1/32768.
//
// The library allocates only through the context's class-0 entries and never
// calls anything else of the engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvk/ipserrs.h"

namespace tvk {

// The frame of the whole-image kernels: page images carry this many white
// pixels (rows above and below, bits left and right) around the image.
inline constexpr int32_t kIpsFrame = 32;

// Allocation entries; cls is always 0 from the kernels, user the class's user word.
using IpsAllocFn = void* (*)(size_t size, int cls, void* user);
using IpsCallocFn = void* (*)(size_t count, size_t size, int cls, void* user);
using IpsReallocFn = void* (*)(void* p, size_t size, int cls, void* user);
using IpsFreeFn = void (*)(void* p, int cls, void* user);
// Progress and cancel callback of the long-running kernels; non-zero stops the kernel.
using IpsProgressFn = int (*)(void* argument);

// The library's context: allocation entries of classes 0 and 1, settings kept
// for callers, the progress callback and the MMX enable flag. One per engine.
struct IpsContext {
  IpsAllocFn alloc[2];
  IpsCallocFn calloc[2];
  IpsReallocFn realloc[2];
  IpsFreeFn free[2];
  void* user[2];
  intptr_t reserved;   // always 0
  intptr_t setting11;  // settings stored for callers; no kernel reads them
  intptr_t setting12;
  intptr_t setting13a;
  intptr_t setting13b;
  IpsProgressFn progress;
  void* progressArgument;
  intptr_t mmx;  // 1: the processor-specific paths may be taken
  intptr_t setting18;
};

// ---- Context -------------------------------------------------------------

// Stores the context size in bytes (sizeof(IpsContext)).
IpsStatus IpsContextSize(size_t* size);
// Fills a context: class-1 then class-0 entries (null entries fall back to the
// process heap), settings, progress callback; MMX flag 1. 121 for a null
// context, 2 when size is below IpsContextSize.
IpsStatus IpsContextInit(IpsContext* ctx, IpsAllocFn alloc1, IpsCallocFn calloc1, IpsReallocFn realloc1,
                         IpsFreeFn free1, void* user1, IpsAllocFn alloc0, IpsCallocFn calloc0,
                         IpsReallocFn realloc0, IpsFreeFn free0, void* user0, intptr_t setting11,
                         intptr_t setting12, intptr_t setting13, IpsProgressFn progress,
                         void* progressArgument, size_t size);
// Stores the entries of class 0 or 1 (null entries: process heap). 2 for another
// class (nothing changes), 121 for a null context.
IpsStatus IpsSetAllocator(IpsContext* ctx, int cls, IpsAllocFn alloc, IpsCallocFn calloc,
                          IpsReallocFn realloc, IpsFreeFn free, void* user);
// Setters; each returns 0, or 121 for a null context.
IpsStatus IpsSetWords11And12(IpsContext* ctx, intptr_t a, intptr_t b);
IpsStatus IpsSetProgress(IpsContext* ctx, intptr_t value, IpsProgressFn callback, void* argument);
IpsStatus IpsSetMmx(IpsContext* ctx, intptr_t flag);
IpsStatus IpsSetWord18(IpsContext* ctx, intptr_t value);
// Error hook called by the library's error sites (unit name, line, status
// about to be returned); does nothing and returns 0.
IpsStatus IpsReportError(IpsContext* ctx, const char* unit, int line, IpsStatus status);

// ---- Dispatch ------------------------------------------------------------

// Word size of the processor-specific path: 4 when the MMX flag is 0 (or the
// context is null) or the processor lacks MMX, else 8 (after an EMMS). Also
// stored through wordSize when it is not null.
int IpsProbeWordSize(IpsContext* ctx, int* wordSize);
// The probe's result, lowered from 8 to 4 unless all four values (pointers
// and strides a kernel will touch) are multiples of 8.
int IpsChooseWordSize(IpsContext* ctx, intptr_t a, intptr_t b, intptr_t c, intptr_t d, int* wordSize);
// Capability hooks of the matrix-vector and 2x2 reduction modules; always 1.
int IpsMmxAllowed(IpsContext* ctx);
int IpsMmxAllowed2(IpsContext* ctx);
// Leaves the MMX state (EMMS); called after every MMX kernel.
void IpsEndMmx(IpsContext* ctx);

// ---- Processor and byte order --------------------------------------------

// Processor family: 4 when CPUID has no leaf above 0, otherwise the family
// field of CPUID leaf 1 (EAX bits 8 to 11). 2 for a null out pointer.
IpsStatus IpsCpuFamily(IpsContext* ctx, int* family);

// Writes each of count source words byte-reversed (the inverting variants
// also complement every bit) to the destination; the two may be the same.
using IpsSwapRoutine = void (*)(IpsContext* ctx, const void* source, void* destination, size_t count);
void IpsSwapWordsMove(IpsContext* ctx, const void* source, void* destination, size_t count);
void IpsSwapWordsMoveInvert(IpsContext* ctx, const void* source, void* destination, size_t count);
void IpsSwapWordsBswap(IpsContext* ctx, const void* source, void* destination, size_t count);
void IpsSwapWordsBswapInvert(IpsContext* ctx, const void* source, void* destination, size_t count);
// Chooses the swap routine for this processor (byte moves on family 3, the
// byte-swap instruction otherwise; invert selects the complementing variant)
// and stores it through out1 (selector 1), out2 (selector 0) or out3 (other).
// 2 when that out pointer is null.
IpsStatus IpsGetSwapRoutine(IpsContext* ctx, int invert, int selector, IpsSwapRoutine* out1,
                            IpsSwapRoutine* out2, IpsSwapRoutine* out3);
// Byte-reverses in place the stride / 4 words of each row; rows below 1 do nothing.
IpsStatus IpsSwapRowBytes(IpsContext* ctx, void* bits, int32_t stride, int32_t rows);

// ---- Utilities -----------------------------------------------------------

// result = 32768 x sine of angle (16384 = 180 degrees), within 2 units.
// 2 (result untouched) when angle lies outside -32768..32768.
IpsStatus IpsSinFx(IpsContext* ctx, int32_t angle, int32_t* result);
// Angle of the vector (x, y), -16384..16384, within 2 units. 2 with result
// 32769 when |x| or |y| is 32768 or more; 2 with result 0 when both are 0.
IpsStatus IpsAtan2Fx(IpsContext* ctx, int32_t x, int32_t y, int32_t* result);
// Clears in every row the bits after the last pixel inside that pixel's word.
// Depth 1, 2, 4 or 8 (2 otherwise).
IpsStatus IpsClearRowTails(IpsContext* ctx, void* bits, int32_t width, int32_t rows, int32_t stride,
                           int32_t depth);

// ---- Raster-operation blitter ----------------------------------------------

// Combines a width x height rectangle of the source with the destination
// through truth table (code >> 1) & 15 (result bit 2s + d). Bit 0 of code:
// 0 clips against both images' sizes, 1 cuts only before the destination
// buffer's first column and row. Without a source (null sourceBits) the
// source is 0, or 1 when any code bit above bit 4 is set. Depths 1, 2, 4, 8,
// 16. Returns 0, 2 (negative size after the cut) or 8 (depth). Buffers are
// the caller's: rectangles outside them are not checked.
IpsStatus IpsRasterOp(IpsContext* ctx, void* destBits, int32_t destWidth, int32_t destHeight,
                      int32_t destOriginX, int32_t destOriginY, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t destDepth, int32_t destStride, int32_t code,
                      const void* sourceBits, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceX,
                      int32_t sourceY, int32_t sourceOriginX, int32_t sourceOriginY, int32_t sourceDepth,
                      int32_t sourceStride);

// ---- Pixel counting and run histograms --------------------------------------

// Set bits in bit columns x*bpp .. (x+w)*bpp - 1 of rows y .. y+h-1 (black
// pixels of a 1-bit image). w or h below 1 counts 0. 2 for a null pointer or
// bpp below 1.
IpsStatus IpsCountPixels(IpsContext* ctx, const void* bits, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t bitsPerPixel, int32_t stride, int64_t* count);

// Run-length histograms of a 1-bit rectangle, added into histogram[length]
// (histLength counters; never cleared). colourMode 0 white runs, 1 black
// runs, 2 spacings (black run plus the white run after it). edgeFlag 0
// ignores runs touching the rectangle's ends, 1 counts them with their inside
// length (not with mode 2). foldFlag adds lengths >= histLength into the last
// entry; weightFlag adds length x count. IpsRunHistH samples every step-th
// row; IpsRunHistV every step-th byte column (8 pixel columns, restricted to
// the rectangle). 1 no context or no work memory, 2 bad mode or argument.
IpsStatus IpsRunHistH(IpsContext* ctx, const void* bits, int32_t stride, int32_t x, int32_t y, int32_t w,
                      int32_t h, uint32_t* histogram, int32_t histLength, int32_t rowStep, int32_t colourMode,
                      int32_t edgeFlag, int32_t foldFlag, int32_t weightFlag);
IpsStatus IpsRunHistV(IpsContext* ctx, const void* bits, int32_t stride, int32_t x, int32_t y, int32_t w,
                      int32_t h, uint32_t* histogram, int32_t histLength, int32_t columnStep,
                      int32_t colourMode, int32_t edgeFlag, int32_t foldFlag, int32_t weightFlag);

// ---- Quarter-turn rotation --------------------------------------------------

// Rotates the inner (width - 64) x (height - 64) pixels of the source (both
// pointers at the top-left corner of a 32-pixel frame) by a quarter turn into
// the destination's inner area: clockwise, destination (X, Y) = source
// (Y, H-1-X); counter-clockwise, (W-1-Y, X). Depths 1, 2, 4, 8 (else 8).
// Source frame pixels may land in the destination's frame (right and bottom
// for clockwise, right and top for counter-clockwise). The progress callback
// is asked after each 32-bit destination word column; non-zero gives 14.
// 121 null context, 2 null pointer or negative inner size.
IpsStatus IpsRotate90Cw(IpsContext* ctx, void* destination, const void* source, int32_t width, int32_t height,
                        int32_t sourceStride, int32_t destStride, int32_t depth);
IpsStatus IpsRotate90Ccw(IpsContext* ctx, void* destination, const void* source, int32_t width,
                         int32_t height, int32_t sourceStride, int32_t destStride, int32_t depth);

// ---- Reduction of 1-bit images ------------------------------------------------

// Images are given by their first pixel (no margin), width, height and stride.
// Each 2 x 2 stage sets a pixel when at least t of its four pixels are set
// (t 1, 2, 3; any other value acts as 4); IpsReduceF chains log2(F) stages,
// the first threshold for the stage that reads the source. Destination pixel
// (x, y) depends only on source block f*x.., f*y..; bits after the destination
// width are cleared. The destination must be at most floor(source / f) in each
// direction. 0, 1 (no memory or no context for a cascade), 12 (word size).
IpsStatus IpsReduce2(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                     const void* srcBits, int32_t srcWidth, int32_t srcStride, int32_t threshold);
IpsStatus IpsReduce4(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                     const void* srcBits, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, int32_t t1,
                     int32_t t2);
IpsStatus IpsReduce8(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                     const void* srcBits, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, int32_t t1,
                     int32_t t2, int32_t t3);
IpsStatus IpsReduce16(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                      const void* srcBits, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, int32_t t1,
                      int32_t t2, int32_t t3, int32_t t4);
// Size of a compaction table: 1024 for factors 2, 4, 8 at depths 1, 2, 4 (0
// for factor 8 at depth 4); 2 otherwise, size untouched.
IpsStatus IpsReduceTableSize(IpsContext* ctx, int32_t factor, int32_t depth, int32_t reserved, size_t* size);
// Fill the compaction table of the factor, allocating it (class-0 calloc) when
// *table is null; 1 when it cannot be had. The caller frees it.
IpsStatus IpsReduceTableBuild2(IpsContext* ctx, uint32_t** table);
IpsStatus IpsReduceTableBuild4(IpsContext* ctx, uint32_t** table);
IpsStatus IpsReduceTableBuild8(IpsContext* ctx, uint32_t** table);

// ---- Enlargement by 2, 4, 8 and 16 --------------------------------------------

// Every source pixel becomes an f x f block. Both pointers address the
// top-left corner of a 32-pixel margin; width and height are the source's
// plus 64; depth 1, 2, 4 or 8. Writes f x height destination rows of
// ceil(f x width x depth / 32) words, the last word possibly holding the
// expansion of the source margin after the row. 2 (no inner pixels),
// 1 (no table memory; destination untouched), 8 (depth).
IpsStatus IpsExpand2(IpsContext* ctx, void* dst, int32_t dstStride, const void* src, int32_t width,
                     int32_t height, int32_t depth, int32_t srcStride);
IpsStatus IpsExpand4(IpsContext* ctx, void* dst, int32_t dstStride, const void* src, int32_t width,
                     int32_t height, int32_t depth, int32_t srcStride);
IpsStatus IpsExpand8(IpsContext* ctx, void* dst, int32_t dstStride, const void* src, int32_t width,
                     int32_t height, int32_t depth, int32_t srcStride);
IpsStatus IpsExpand16(IpsContext* ctx, void* dst, int32_t dstStride, const void* src, int32_t width,
                      int32_t height, int32_t depth, int32_t srcStride);
// Table bytes of a factor: 512, 1024, 2048, 4096 for 2, 4, 8, 16; 2 otherwise.
IpsStatus IpsExpandTableSize(IpsContext* ctx, int32_t factor, int32_t depth, size_t* size);
// Fill (clearing first) or, when *table is null, allocate and fill the
// factor's table; 1 without memory. A bad depth frees *table, sets it null, 8.
IpsStatus IpsExpandTable2(IpsContext* ctx, int32_t depth, void** table);
IpsStatus IpsExpandTable4(IpsContext* ctx, int32_t depth, void** table);
IpsStatus IpsExpandTable8(IpsContext* ctx, int32_t depth, void** table);
IpsStatus IpsExpandTable16(IpsContext* ctx, int32_t depth, void** table);

// ---- Row subsampling of 1-bit images --------------------------------------------

// Destination pixel x of row y = OR of source pixels f*x .. f*x + f - 1 of row
// y, f = 2, 4, 8, 16 or 32 (other factors and widths below 1: 0, nothing
// written). Images start at their first pixel; only the first dstWidth pixels
// of a row are the result. 1 (no memory), 12 (word size).
IpsStatus IpsSubsample(IpsContext* ctx, void* dstBits, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                       const void* srcBits, int32_t srcStride, int32_t factor);
// Allocates (class-0 calloc, 256 x 2) and fills the factor-2 table; 1 without
// memory or context. The caller frees it.
IpsStatus IpsSubsampleTable2(IpsContext* ctx, uint16_t** table);

// ---- Matrix-vector product --------------------------------------------------------

// out[r] = sum over c < columns of matrix[r * stride + c] x vector[c] in
// wrapping 32-bit arithmetic, stride = columns rounded up to a multiple of 8
// (padding bytes never enter a sum). The MMX path (all pointers 8-byte
// aligned) saturates vector entries to 16 bits, so the paths agree while
// every entry lies in -32768..32767. Rows or columns below 1: nothing
// written, 0. 12 (word size).
IpsStatus IpsMatVecS8(IpsContext* ctx, const int8_t* matrix, const int32_t* vector, int32_t* out,
                      int32_t rows, int32_t columns);

// ---- Deskew rotation and skew detection ----------------------------------------------

// Skew of a 1-bit page (width and height include a 32-pixel frame, bits at
// the frame's corner) in library angle units (lines going down to the right
// give negative angles) with a confidence 0..100; sampling is the row step of
// the measure (the engine passes 4). Too little content: 0 with angle and
// confidence 0. 2 (a zero resolution where they differ), 1, 14 (cancelled).
IpsStatus IpsSkewDetect(IpsContext* ctx, const void* bits, int32_t width, int32_t height, int32_t stride,
                        int32_t sampling, int32_t* angle, int32_t* confidence, int32_t xres, int32_t yres);
// Coarse slope (1/1024 row per pixel, positive going down to the right) from
// tracked ink edges of the inner width x height; 3 with slope 999 when there
// is too little edge.
IpsStatus IpsSkewCoarse(IpsContext* ctx, const void* bits, int32_t width, int32_t height, int32_t stride,
                        int32_t repeat, int32_t* slope);
// Best slope in [lo, hi] by the shear measure, as angle and confidence.
// 3 (too few rows), 1, 14 (cancelled: work arrays freed, angle and
// confidence 0).
IpsStatus IpsSkewRefine(IpsContext* ctx, const void* bits, int32_t width, int32_t height, int32_t stride,
                        int32_t sampling, int32_t lo, int32_t hi, int32_t* angle, int32_t* confidence,
                        int32_t xres, int32_t yres);
// Rotates the inner image in place by angle (-910..910, else 9) at depth 1,
// 2, 4 or 8 (else 8), keeping the centre; positive angles move the right half
// down. An angle whose doubled sine is below 3/65536 changes nothing. 1, 2,
// 14 (cancelled: rows already written are rotated, the rest unchanged).
IpsStatus IpsDeskewRotate(IpsContext* ctx, void* bits, int32_t width, int32_t height, int32_t stride,
                          int32_t angle, int32_t depth, int32_t mode, int32_t xres, int32_t yres);

}  // namespace tvk
