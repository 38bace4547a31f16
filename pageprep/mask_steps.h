// Steps shared by the zoning-time mask passes: reconstruction that keeps its
// mask, closing on a 32-pixel pad, enlargement onto another geometry, the
// coarse vertical erosion at half or quarter height, and long-run filters
// with an inclusive length.
#pragma once

#include <cstdint>

#include "pageprep/owned_bitmap.h"
#include "raster/rast_image.h"

namespace tvk {

// Reconstruction codes of MorphReconstruct: 4- and 8-connected, and the two
// run-wise variants.
inline constexpr int kFill4 = 3, kFill8 = 4, kFillCode5 = 5, kFillCode6 = 6;

// A blank bitmap of like's geometry (null without memory).
RastImage* MaskLike(const RastImage* like);

// out = the reconstruction of seed inside mask; seed and mask are left as
// they were (out may be the seed). 0 or a raster result.
int ReconstructKept(const RastImage* seed, const RastImage* mask, RastImage* out, int code, int passes);

// Closing by a horizontal segment of nx and a vertical line of ny on a copy
// padded by 32 white pixels on every side, so shapes at the image edge keep
// their extent. Destination may be the source. 0 or a raster result.
int MorphClosePadded(RastImage* source, RastImage* destination, int32_t nx, int32_t ny);

// destination = source enlarged by factor (2, 4 or 8) and cut to the
// destination's image. 0 or a raster result.
int ExpandOnto(RastImage* source, int32_t factor, RastImage* destination);

// destination = source with its row pairs ANDed `halvings` times, eroded by a
// vertical line of n there and its rows doubled back (rows past the last
// whole pair white). 0 or a raster result.
int ErodeLineCoarse(const RastImage* source, int32_t halvings, int32_t n, RastImage* destination);

// destination = the black runs of source at least n long, along rows or
// columns (vertical). 0 or a raster result.
int KeepRunsAtLeast(RastImage* source, int32_t n, bool vertical, RastImage* destination);

}  // namespace tvk
