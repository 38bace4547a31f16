// Scan-like degradation of a rendered page: the anti-aliased coverage is
// rotated, blurred and given grey noise, thresholded to 1 bit, and sprinkled
// with speckles. Seeded with the project's own generator, so a page is the
// same bytes on every run and every machine.
#pragma once

#include <cstdint>

#include "tools/pagegen/page_renderer.h"

namespace tvkpagegen {

struct Degradation {
  double rotateDegrees = 0;  // about the page centre, positive clockwise
  double blurSigma = 0;      // Gaussian blur, pixels
  double noiseSigma = 0;     // grey noise, in coverage units (0..1)
  double threshold = 0.5;    // coverage from which a pixel turns black
  double speckle = 0;        // speckle blobs per pixel (1e-4 is light)
  uint64_t seed = 1;
};

// The 1-bit page the degradation makes of a coverage page.
Bitmap Degrade(const Greymap& page, const Degradation& d);
// The coverage Degrade thresholds: rotated, blurred and with the same grey
// noise for the same seed, before the threshold and without speckles. A
// grey scan of the page that Degrade scans in 1 bit.
Greymap DegradeCoverage(const Greymap& page, const Degradation& d);
// The page turned clockwise by the given number of quarter turns (1 to 3).
Bitmap TurnPage(const Bitmap& page, int quarters);
// White print on black: every pixel of the page inverted.
void InvertPage(Bitmap& page);

}  // namespace tvkpagegen
