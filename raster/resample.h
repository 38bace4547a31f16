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

// Table-driven resampling of byte-order image areas (needs the row tables
// that RasterStart builds).
// Destination row i = source row 2i combined with row 2i + 1 by the RowWordsOp
// code op; kRastLayoutMismatch when the rows differ in words or the source has fewer than
// twice the rows. 0.
int RastReduceRowPairs(const RastImage* source, RastImage* destination, int op);
// Halves each row through the OR (mode 2) or AND (mode 3) table; kRastKernelFailed other
// mode, kRastLayoutMismatch heights differ or destination rows too short. 0.
int RastHalveWidthByTable(const RastImage* source, RastImage* destination, int mode);
// Source row i into destination rows 2i and 2i + 1; kRastLayoutMismatch when the rows differ
// in words or the destination has fewer than twice the rows. 0.
int RastDoubleRows(const RastImage* source, RastImage* destination);
// Doubles each row through RowDoubleTable; kRastLayoutMismatch heights differ or source rows
// too short. 0.
int RastDoubleWidthByTable(const RastImage* source, RastImage* destination);

}  // namespace tvk
