// The raster layer's wrappers over the imaging library's grey kernels:
// reduction of a bitmap to a 4-bit grey image with its 32-pixel border,
// byte maps of horizontal and vertical black-run lengths, and the
// comparison of two byte maps into a bitmap.
//
// Byte maps are type-1 Pixmaps with margins of at least 32; their elements
// are in the library's word order (image element x of a row lies at byte
// x XOR 3 from the row's first image element), as the kernels write them.
#pragma once

#include <cstdint>

#include "raster/pixmap.h"
#include "raster/rast_image.h"
#include "raster/rast_status.h"

namespace tvk {

// Reduces by factor 2, 4 or 8 into a new MemAlloc block of (width rounded up
// to 32) / factor + 64 columns and height / factor + 64 rows at two pixels a
// byte, pitch (columns / 2 + 3) & ~3 bytes; origin is its first image pixel
// (32 rows and 16 bytes in). The bitmap needs margins of at least 32 and is
// handed back in the order it came in. 0; kRastBadArgument bad factor or margins; kRastNoMemory no
// memory; kRastKernelFailed kernel failure (nothing allocated is left).
int RastReduceToGrey(RastImage* bitmap, int32_t* pitch, uint8_t** block, uint8_t** origin, int32_t factor);

// Fills the map's image elements with the length of the horizontal
// (RastRunMapH) or vertical (RastRunMapV) black run of the bitmap through the
// pixel, 255 for 255 or more, 0 on white. The map's margins may be written
// (the vertical map's row above the image is cleared first). The bitmap
// needs margins of at least 32 and the map's size, and is handed back in the
// order it came in. The kernel's status, or 2 (bad argument, nothing written).
int RastRunMapH(RastImage* bitmap, Pixmap* map);
int RastRunMapV(RastImage* bitmap, Pixmap* map);

// Sets the bitmap's image pixels to 1 where b x factorB < a x
// factorA (the map of the smaller factor scaled down, rounding down) and 0
// elsewhere. Map b and the bitmap (margins of at least 32) must have map a's
// size; the bitmap is handed back in the order it came in. The kernel's
// status (2 for factors outside 1..65535), or 2 for a bad argument.
int GreyCompareToRast(const Pixmap* a, const Pixmap* b, int32_t factorA, int32_t factorB, RastImage* bitmap);

}  // namespace tvk
