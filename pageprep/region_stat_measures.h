// The measures behind a region's image statistics: the median run of a
// bitmap, the line estimate over bands of a turned region image, the
// typical stroke run picked from a run histogram, and the texture values
// from three erosion counts.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"

namespace tvk {

// Median horizontal run of the bitmap's image area over lengths 1 to its
// width (mode 0 white runs, 1 black runs; runs at the row ends count with
// their inside length): the first length whose cumulative count reaches
// half the total; 1 for no runs, -1 when the bitmap has no 32-pixel frame.
int32_t RegionMedianRun(RastImage* bitmap, int32_t mode);

// Line estimate of a turned region image: bands of min(height,
// 5 * (median << ys) / 2^xs) rows, at most 20; each band's value is the
// median, over its rows with any, of the row's black runs at least
// max(median / 3, 1) long; the largest band value (0 without a band).
int32_t RegionBandRunMeasure(const RastImage* turned, int32_t median, int32_t xs, int32_t ys);

// Typical run from a histogram of run lengths 1 .. n - 1 (histogram[0]
// unused), bins grouped by g: with the peak group p and the median group
// m, p * g when p < m and the peak holds more than a quarter of all runs,
// else m * g when |p - m| * 100 >= 10 * m, else p * g; -1 for no runs.
int32_t RegionRunModePick(const uint32_t* histogram, int32_t n, int32_t g);

// Texture values from the black pixels left after the two erosions (e1,
// e2) and after the third (e3).
struct RegionTexture {
  int32_t d;  // 100 * e2 / (e1 + e2), 0 when e2 = 0
  int32_t e;  // score 0 .. 100
  int32_t f;  // e3
};
RegionTexture RegionTextureScore(int64_t e1, int64_t e2, int64_t e3);

}  // namespace tvk
