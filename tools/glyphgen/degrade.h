// Degradations of rendered lines, applied to the grey image before it is
// thresholded: slight rotation, blur, grey noise, threshold shifts, stroke
// thinning or thickening and speckle. The truth map follows the geometry.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tools/glyphgen/glyph_render.h"

namespace tvkglyph {

struct Degradation {
  double rotateDegrees = 0;
  double blurSigma = 0;    // pixels
  double noise = 0;        // grey noise sigma
  double threshold = 0.5;  // coverage from which a pixel is black
  int stroke = 0;          // -1 thin, +1 thicken by one pixel
  double speckle = 0;      // share of pixels flipped
};

// Named profiles: clean, light scan, heavy scan, speckle, broken, touching.
enum class Profile { kClean, kLight, kHeavy, kSpeckle, kBroken, kTouching };

// Parameters drawn for a profile at a resolution.
Degradation DrawDegradation(Profile profile, int dpi, std::mt19937& rng);
// A profile drawn by the usual shares (clean 30 %, light 25 %, heavy 12 %,
// speckle 8 %, broken 15 %, touching 10 %).
Profile DrawProfile(std::mt19937& rng);

// A 1-bit line (1 = black) with the owner of each pixel (-1 none); owners
// reach two pixels beyond the rendered coverage so thickened ink counts.
struct BinaryLine {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
  std::vector<int32_t> owner;
};

BinaryLine Degrade(const GreyLine& line, const Degradation& d, std::mt19937& rng);

}  // namespace tvkglyph
