// Line degradations.
#include "tools/glyphgen/degrade.h"

#include <algorithm>
#include <cmath>

namespace tvkglyph {

namespace {

// Each call advances the generator, so adding, removing or reordering draws changes everything
// that follows for the same seed.
double Uniform(std::mt19937& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Rotation about the centre: bilinear coverage, nearest owner.
void Rotate(GreyLine& g, double degrees) {
  if (degrees == 0) return;
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double cx = g.width / 2.0, cy = g.height / 2.0;
  // The result goes to a copy because every target pixel reads up to four source pixels that must
  // still hold their old values.
  GreyLine out = g;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      // This maps backwards, from the target pixel to its source point, so the turned image has no
      // holes. At 90 degrees c = 0 and s = 1, and the pixel one right of the centre reads the one
      // just above it.
      const double sx = c * (x - cx) + s * (y - cy) + cx, sy = -s * (x - cx) + c * (y - cy) + cy;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      auto at = [&](int u, int v) {
        // Outside the image the coverage counts as 0, so corners turned in from beyond the edge
        // come out white.
        return u >= 0 && v >= 0 && u < g.width && v < g.height ? g.At(u, v) : 0.0f;
      };
      const size_t k = static_cast<size_t>(y) * g.width + x;
      out.ink[k] = static_cast<float>((1 - fx) * (1 - fy) * at(x0, y0) + fx * (1 - fy) * at(x0 + 1, y0) +
                                      (1 - fx) * fy * at(x0, y0 + 1) + fx * fy * at(x0 + 1, y0 + 1));
      // An owner is an index and cannot be blended like coverage, so it is taken whole from the
      // nearest source pixel.
      const int nx = static_cast<int>(std::lround(sx)), ny = static_cast<int>(std::lround(sy));
      out.owner[k] = nx >= 0 && ny >= 0 && nx < g.width && ny < g.height
                         ? g.owner[static_cast<size_t>(ny) * g.width + nx]
                         : -1;
    }
  g = std::move(out);
}

// Separable Gaussian blur of the coverage.
void Blur(GreyLine& g, double sigma) {
  // Besides skipping a blur too small to matter, this keeps a zero sigma out of the division
  // below.
  if (sigma <= 0.05) return;
  // Three sigmas hold nearly all of the bell curve: sigma 0.8 gives r = 3 and seven weights.
  const int r = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> k(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-i * i / (2 * sigma * sigma));
  // With weights that add up to 1, evenly covered areas keep their value and the threshold keeps
  // its meaning.
  for (double& v : k) v /= sum;
  std::vector<float> tmp(g.ink.size());
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      double v = 0;
      // The edge pixel repeats beyond the border, so the line does not fade there. The second pass
      // treats columns alike, reading tmp so that it works on rows already blurred.
      for (int i = -r; i <= r; ++i) v += k[i + r] * g.At(std::clamp(x + i, 0, g.width - 1), y);
      tmp[static_cast<size_t>(y) * g.width + x] = static_cast<float>(v);
    }
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      double v = 0;
      for (int i = -r; i <= r; ++i)
        v += k[i + r] * tmp[static_cast<size_t>(std::clamp(y + i, 0, g.height - 1)) * g.width + x];
      g.ink[static_cast<size_t>(y) * g.width + x] = static_cast<float>(v);
    }
}

// One pass of 4-neighbour erosion (value 0) or dilation (value 1).
void Morph(BinaryLine& b, uint8_t value) {
  // Neighbours are read from b.ink while changes go to the copy; in place, one change would feed
  // the next and spread across the line in a single pass.
  std::vector<uint8_t> out = b.ink;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const size_t k = static_cast<size_t>(y) * b.width + x;
      if (b.ink[k] == value) continue;
      // Positions beyond the border are no neighbours, so erosion does not eat into ink merely
      // because it touches the edge.
      const bool near = (x > 0 && b.ink[k - 1] == value) || (x + 1 < b.width && b.ink[k + 1] == value) ||
                        (y > 0 && b.ink[k - b.width] == value) ||
                        (y + 1 < b.height && b.ink[k + b.width] == value);
      if (near) out[k] = value;
    }
  b.ink = std::move(out);
}

// Pixels without an owner take a 4-neighbour's, twice.
void SpreadOwners(BinaryLine& b) {
  // Each pass reads the owners left by the one before, so ownership grows by one pixel a pass.
  // White pixels gain owners too, as the ink is not consulted.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int32_t> out = b.owner;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        const size_t k = static_cast<size_t>(y) * b.width + x;
        if (out[k] >= 0) continue;
        // The order left, right, above, below settles which glyph wins a pixel lying between two.
        if (x > 0 && b.owner[k - 1] >= 0) out[k] = b.owner[k - 1];
        else if (x + 1 < b.width && b.owner[k + 1] >= 0) out[k] = b.owner[k + 1];
        else if (y > 0 && b.owner[k - b.width] >= 0) out[k] = b.owner[k - b.width];
        else if (y + 1 < b.height && b.owner[k + b.width] >= 0) out[k] = b.owner[k + b.width];
      }
    b.owner = std::move(out);
  }
}

}  // namespace

Profile DrawProfile(std::mt19937& rng) {
  // A single draw is held against running totals, so a share is the gap between two limits: broken
  // is 0.90 - 0.75 = 15 %, and u = 0.70 gives speckle. Changing one limit alters two shares.
  const double u = Uniform(rng, 0, 1);
  if (u < 0.30) return Profile::kClean;
  if (u < 0.55) return Profile::kLight;
  if (u < 0.67) return Profile::kHeavy;
  if (u < 0.75) return Profile::kSpeckle;
  if (u < 0.90) return Profile::kBroken;
  return Profile::kTouching;
}

Degradation DrawDegradation(Profile p, int dpi, std::mt19937& rng) {
  Degradation d;
  // Sigma is in pixels, so it grows with the resolution to blur the same distance on paper: at 600
  // dpi the light range 0.3..0.8 becomes 0.6..1.6.
  const double blurScale = dpi / 300.0;
  // About one line in five is turned, whatever its profile.
  if (Uniform(rng, 0, 1) < 0.2) d.rotateDegrees = Uniform(rng, -0.4, 0.4);
  switch (p) {
    case Profile::kClean: d.threshold = Uniform(rng, 0.45, 0.55); break;
    case Profile::kLight:
      d.blurSigma = Uniform(rng, 0.3, 0.8) * blurScale;
      d.threshold = Uniform(rng, 0.35, 0.6);
      d.noise = Uniform(rng, 0, 0.04);
      break;
    case Profile::kHeavy:
      d.blurSigma = Uniform(rng, 0.8, 1.8) * blurScale;
      d.threshold = Uniform(rng, 0.3, 0.65);
      d.noise = Uniform(rng, 0, 0.08);
      break;
    case Profile::kSpeckle:
      d.threshold = Uniform(rng, 0.4, 0.6);
      d.speckle = Uniform(rng, 1e-4, 1e-3);
      break;
    case Profile::kBroken:  // a scan blurred then cut high: hairlines and joins break
      d.blurSigma = Uniform(rng, 0.4, 1.0) * blurScale;
      // A high cut turns partly covered pixels white, which is what opens gaps in thin strokes.
      d.threshold = Uniform(rng, 0.6, 0.78);
      d.noise = Uniform(rng, 0, 0.04);
      d.stroke = Uniform(rng, 0, 1) < 0.15 ? -1 : 0;
      break;
    case Profile::kTouching:
      // A low cut does the reverse: faint edge pixels turn black, and neighbouring glyphs can
      // meet.
      d.threshold = Uniform(rng, 0.25, 0.35);
      d.stroke = Uniform(rng, 0, 1) < 0.5 ? 1 : 0;
      break;
  }
  return d;
}

// Rotation and blur need grey values and so come before the cut; stroke changes and speckle work
// on the bits. Speckle follows Morph, which would otherwise wipe out single specks or grow them.
// The input line is left as it was.
BinaryLine Degrade(const GreyLine& line, const Degradation& d, std::mt19937& rng) {
  GreyLine g = line;
  Rotate(g, d.rotateDegrees);
  Blur(g, d.blurSigma);
  BinaryLine b;
  b.width = g.width;
  b.height = g.height;
  b.ink.resize(g.ink.size());
  // The owners are copied after the rotation, so they match the turned ink.
  b.owner = g.owner;
  // The distribution requires a positive deviation, so 1 stands in when there is no noise; it is
  // not sampled then.
  std::normal_distribution<double> noise(0, d.noise > 0 ? d.noise : 1);
  for (size_t k = 0; k < g.ink.size(); ++k) {
    const double v = g.ink[k] + (d.noise > 0 ? noise(rng) : 0);
    b.ink[k] = v >= d.threshold;
  }
  if (d.stroke < 0) Morph(b, 0);
  if (d.stroke > 0) Morph(b, 1);
  if (d.speckle > 0) {
    std::bernoulli_distribution flip(d.speckle);
    for (uint8_t& v : b.ink)
      if (flip(rng)) v ^= 1;
  }
  // Specks farther than two pixels from an owned pixel keep owner -1, so they count for no glyph.
  SpreadOwners(b);
  return b;
}

}  // namespace tvkglyph
