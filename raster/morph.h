// Binary morphology on RastImage bitmaps by structuring elements: erosion
// (hit-or-miss when the element has white cells) and dilation, opening and
// closing, the same by a horizontal segment of n pixels (a chain of
// two-point steps) and by a vertical line of n pixels.
//
// Each operation has two paths with the same image-area pixels: the fast
// path runs the imaging library's template kernels on bitmaps whose margins
// are all at least 32; the portable path accumulates shifted copies through
// RastBlit and is reached through two generic slots that MorphSelectImpl
// fills. Destination margins and row padding are white after every erosion
// and dilation. Source and destination share width, height, margins and
// stride; the destination may be the source. Results (raster/rast_status.h):
// kRastOk, kRastBadArgument (null bitmap or element, unset slots, n out of
// range), kRastNoMemory, kRastLayoutMismatch (layouts differ),
// kRastKernelFailed (a kernel failed or the raster code path is unsupported).
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/rast_status.h"
#include "raster/strel.h"

namespace tvk {

// Fills the two generic slots from the raster code path: 0 the portable
// operations, 1 their byte-swapping wrappers. 0, or kRastKernelFailed (slots untouched)
// for any other path.
int MorphSelectImpl();

// Erosion and dilation: the fast path when all margins of both bitmaps are
// at least 32 and they are different bitmaps, else the generic slot. Both
// bitmaps rest in byte order (code path 1) before and after.
int MorphErode(RastImage* source, RastImage* destination, Strel* element);
int MorphDilate(RastImage* source, RastImage* destination, Strel* element);

// The generic slot; a destination that is the source goes through a
// temporary bitmap.
int MorphErodeGeneric(RastImage* source, RastImage* destination, Strel* element);
int MorphDilateGeneric(RastImage* source, RastImage* destination, Strel* element);

// The library kernel over the buffers' interiors (32 in from every edge),
// with the element's compiled code when it has some. Both bitmaps in word
// order; every destination pixel outside the image area ends white. kRastBadArgument
// when a margin is below 32.
int MorphErodeFast(RastImage* source, RastImage* destination, Strel* element);
int MorphDilateFast(RastImage* source, RastImage* destination, Strel* element);

// Shifted-copy accumulation over whole buffers (source read as white
// outside its buffer), then margins and row padding whitened. Word order;
// source and destination must be different bitmaps.
int MorphErodePortable(RastImage* source, RastImage* destination, Strel* element);
int MorphDilatePortable(RastImage* source, RastImage* destination, Strel* element);
// The portable operations on bitmaps at rest in byte order: converted to
// word order around them, and back also on failure.
int MorphErodePortableSwapped(RastImage* source, RastImage* destination, Strel* element);
int MorphDilatePortableSwapped(RastImage* source, RastImage* destination, Strel* element);

// Erosion then dilation by the element; the first failure or 0.
int MorphOpen(RastImage* source, RastImage* destination, Strel* element);
// Dilation then erosion. The fast path works on copies padded by 32 white
// pixels on every side, so shapes at the image edge are not eaten; the
// portable path has no pad. The first failure or 0.
int MorphClose(RastImage* source, RastImage* destination, Strel* element);

// By a horizontal segment of n pixels (1 .. 62; more counts as 62, less
// than 1 is kRastBadArgument). rightAnchor starts the dilation chain with right-anchored
// steps. The first failure or 0.
int MorphErodeN(RastImage* source, RastImage* destination, int32_t n);
int MorphDilateN(RastImage* source, RastImage* destination, int32_t n, bool rightAnchor);
int MorphOpenN(RastImage* source, RastImage* destination, int32_t n);
// The fast path pads 32 white pixels left and right only.
int MorphCloseN(RastImage* source, RastImage* destination, int32_t n);

// One chain of the segment decomposition from the first bitmap towards the
// second, the two swapping roles after every step but the last (n >= 2).
// Fast: bitmaps in word order with 32 margins; portable: the generic slot.
// Returns the index of the last step; *result gets the first failure or 0.
int MorphErodeStepsFast(RastImage* first, RastImage* second, int32_t n, int step, int* result);
int MorphErodeStepsPortable(RastImage* first, RastImage* second, int32_t n, int step, int* result);
int MorphDilateStepsFast(RastImage* first, RastImage* second, int32_t n, int step, int* result);
int MorphDilateStepsPortable(RastImage* first, RastImage* second, int32_t n, int step, int* result);

// By the vertical line of n pixels: 0 counts as 1, above 39 as 39, a
// missing length as the next shorter line; negative n is kRastBadArgument. The result of
// the operation called.
int MorphErodeLine(RastImage* source, RastImage* destination, int32_t n);
int MorphDilateLine(RastImage* source, RastImage* destination, int32_t n);
int MorphOpenLine(RastImage* source, RastImage* destination, int32_t n);
int MorphCloseLine(RastImage* source, RastImage* destination, int32_t n);

}  // namespace tvk
