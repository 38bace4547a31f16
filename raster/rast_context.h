// The raster layer's link to the imaging library: the one library context of
// the process, whose allocations come from the engine allocator, and the
// raster code path (kStateRasterCodePath) that decides whether bitmaps
// are byte-swapped into word order around the library's kernels.
#pragma once

#include "raster/rast_status.h"
#include "tvk/ipslib.h"

namespace tvk {

// The process's imaging-library context, made on first use with class-0 and
// class-1 entries over MemAlloc, MemCalloc, MemRealloc and MemFree: a resize
// keeps the block's contents up to the smaller size, or answers null and
// leaves the block as it was.
IpsContext* RastIpsContext();

// The raster code path: 1 bitmaps rest in byte order and are converted to
// word order around kernels, 0 they already lie in word order; any other
// value is unsupported and makes the operations that must choose fail (kRastKernelFailed).
int RastCodePath();

}  // namespace tvk
