// Reduction and enlargement of bitmaps by 2, 4, 8 or 16 through the imaging
// library's kernels. With the conversion flag 1 on raster code path 1 the
// wrapper converts the source to word order around the kernel and hands the
// destination back in byte order; any other flag leaves order to the caller.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/rast_status.h"

namespace tvk {

// Destination pixel = 1 when at least t of the 2 x 2 pixels below it are black
// (t 1..3, other values 4), one threshold per halving stage, the first for the
// stage reading the source. The destination's image is at most the source's
// divided by the factor. 0, kRastLayoutMismatch destination too large, kRastKernelFailed kernel failure or
// unsupported code path (the source is handed back either way).
int RastReduce2(RastImage* source, RastImage* destination, int32_t threshold, int convert);
int RastReduce4(RastImage* source, RastImage* destination, int32_t t1, int32_t t2, int convert);
int RastReduce8(RastImage* source, RastImage* destination, int32_t t1, int32_t t2, int32_t t3, int convert);
int RastReduce16(RastImage* source, RastImage* destination, int32_t t1, int32_t t2, int32_t t3, int32_t t4,
                 int convert);

// Destination pixel (x, y) = source pixel (x / f, y / f). Both bitmaps need
// margins of 32 or more (kRastBadArgument) and the destination at least f times the
// source's size (kRastLayoutMismatch). 0, or kRastKernelFailed as above.
int RastExpand2(RastImage* source, RastImage* destination, int convert);
int RastExpand4(RastImage* source, RastImage* destination, int convert);
int RastExpand8(RastImage* source, RastImage* destination, int convert);
int RastExpand16(RastImage* source, RastImage* destination, int convert);

}  // namespace tvk
