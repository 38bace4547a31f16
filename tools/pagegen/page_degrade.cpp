// Degradation in floating-point coverage: rotation by bilinear resampling
// (paper outside the page), a separable Gaussian blur, then per pixel a
// threshold against coverage plus Gaussian noise; speckles are square blobs
// of 1 to 3 pixels, half ink and half paper, placed after thresholding.
#include "tools/pagegen/page_degrade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvkpagegen {
namespace {

// SplitMix64: small, fast and the same everywhere, unlike the standard
// library's distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // The state moves by a fixed odd step and the mixing works on a copy, so the n-th value depends
  // only on the seed and n. Unsigned overflow wraps by definition.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, which a double holds exactly, so the result is at least 0 and below 1.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Box-Muller; the 1 - u keeps the logarithm finite.
  double Normal() {
    // Takes two values per call, u before v. Swapping or skipping a draw would shift every later
    // number and change the page for a given seed.
    const double u = 1.0 - Uniform(), v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
  }
  // A value from 0 to n - 1; n must be above 0.
  int32_t Below(int32_t n) { return static_cast<int32_t>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

// Coverage as floats from 0 to 1, so rotation and blur do not round to 8 bits between steps.
struct Plane {
  int32_t width = 0, rows = 0;
  std::vector<float> v;
  // Outside the page there is paper, which lets the filters read past the edges without checks.
  float At(int32_t x, int32_t y) const {
    return x < 0 || y < 0 || x >= width || y >= rows ? 0.0f : v[static_cast<size_t>(y) * width + x];
  }
};

Plane ToPlane(const Greymap& page) {
  Plane p{page.width, page.rows, std::vector<float>(page.cover.size())};
  for (size_t i = 0; i < page.cover.size(); ++i) p.v[i] = static_cast<float>(page.cover[i]) / 255.0f;
  return p;
}

Plane Rotate(const Plane& src, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  // The centre lies between pixels when the size is even: a width of 4 gives 1.5.
  const double cx = (src.width - 1) / 2.0, cy = (src.rows - 1) / 2.0;
  Plane dst{src.width, src.rows, std::vector<float>(src.v.size())};
  for (int32_t y = 0; y < src.rows; ++y)
    for (int32_t x = 0; x < src.width; ++x) {
      // Works backwards from each target pixel to its source, so no target is left unfilled. At 90
      // degrees the pixel right of the centre reads the one above it, a clockwise turn.
      const double sx = cx + (x - cx) * c + (y - cy) * s, sy = cy - (x - cx) * s + (y - cy) * c;
      // Floor, not a cast: -0.3 must become -1 with a weight of 0.7 for the next pixel, while a
      // cast would give 0.
      const double fx = std::floor(sx), fy = std::floor(sy);
      const auto x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
      const auto tx = static_cast<float>(sx - fx), ty = static_cast<float>(sy - fy);
      const float top = src.At(x0, y0) * (1 - tx) + src.At(x0 + 1, y0) * tx;
      const float bottom = src.At(x0, y0 + 1) * (1 - tx) + src.At(x0 + 1, y0 + 1) * tx;
      dst.v[static_cast<size_t>(y) * src.width + x] = top * (1 - ty) + bottom * ty;
    }
  return dst;
}

std::vector<float> GaussianKernel(double sigma) {
  // Three sigmas each way: a sigma of 1 gives radius 3 and 7 weights. Sigma must be above 0, as it
  // is a divisor below.
  const auto radius = static_cast<int32_t>(std::ceil(3 * sigma));
  std::vector<float> k(static_cast<size_t>(2 * radius + 1));
  double sum = 0;
  for (int32_t i = -radius; i <= radius; ++i) sum += std::exp(-0.5 * i * i / (sigma * sigma));
  // Dividing by the sum makes the weights add up to 1, so evenly covered areas keep their level.
  for (int32_t i = -radius; i <= radius; ++i)
    k[static_cast<size_t>(i + radius)] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)) / sum);
  return k;
}

// One pass of the separable blur, along rows (dx = 1) or columns (dx = 0).
Plane BlurPass(const Plane& src, const std::vector<float>& k, bool alongRows) {
  // The kernel has an odd length, so 7 / 2 = 3 is both its radius and its middle index.
  const auto radius = static_cast<int32_t>(k.size() / 2);
  Plane dst{src.width, src.rows, std::vector<float>(src.v.size())};
  for (int32_t y = 0; y < src.rows; ++y)
    for (int32_t x = 0; x < src.width; ++x) {
      float sum = 0;
      for (int32_t i = -radius; i <= radius; ++i)
        sum += k[static_cast<size_t>(i + radius)] * (alongRows ? src.At(x + i, y) : src.At(x, y + i));
      dst.v[static_cast<size_t>(y) * src.width + x] = sum;
    }
  return dst;
}

// Does no bounds check; callers keep x and y on the page. Both branches leave the other seven
// pixels of the byte alone.
void SetPixel(Bitmap& page, int32_t x, int32_t y, bool ink) {
  uint8_t& byte = page.bits[static_cast<size_t>(y) * page.BytesPerRow() + static_cast<size_t>(x / 8)];
  const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
  byte = ink ? byte | bit : byte & static_cast<uint8_t>(~bit);
}

void Speckle(Bitmap& page, double density, Random& random) {
  // A density of 1e-4 on 2000 by 3000 pixels gives 600 blobs. Starting with the double keeps the
  // product out of int range limits.
  const auto count = static_cast<int64_t>(std::llround(density * page.width * page.rows));
  for (int64_t n = 0; n < count; ++n) {
    const int32_t x = random.Below(page.width), y = random.Below(page.rows);
    const int32_t size = 1 + random.Below(3);
    const bool ink = random.Next() & 1;
    // The corner is always on the page, so only the right and lower edges need clipping.
    for (int32_t dy = 0; dy < size && y + dy < page.rows; ++dy)
      for (int32_t dx = 0; dx < size && x + dx < page.width; ++dx) SetPixel(page, x + dx, y + dy, ink);
  }
}

// The page's coverage rotated and blurred as the degradation asks.
Plane Smeared(const Greymap& page, const Degradation& d) {
  Plane p = ToPlane(page);
  // At zero degrees the step is skipped, which leaves the coverage exactly as rendered.
  if (d.rotateDegrees != 0) p = Rotate(p, d.rotateDegrees);
  if (d.blurSigma > 0) {
    const std::vector<float> k = GaussianKernel(d.blurSigma);
    p = BlurPass(BlurPass(p, k, true), k, false);
  }
  return p;
}

// Calls each(x, y, coverage with noise) in row order, drawing the noise as
// the threshold does, so one seed gives the same noise to both outputs.
template <typename Each>
void ForEachNoisy(const Plane& p, const Degradation& d, Random& random, Each each) {
  for (int32_t y = 0; y < p.rows; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      // Without noise no numbers are drawn, so the speckles then start from the generator's first
      // value.
      const double noise = d.noiseSigma > 0 ? d.noiseSigma * random.Normal() : 0.0;
      each(x, y, p.v[static_cast<size_t>(y) * p.width + x] + noise);
    }
}

}  // namespace

Bitmap Degrade(const Greymap& page, const Degradation& d) {
  Random random(d.seed);
  const Plane p = Smeared(page, d);
  Bitmap out{page.width, page.rows, {}};
  out.bits.assign(static_cast<size_t>(out.rows) * static_cast<size_t>(out.BytesPerRow()), 0);
  ForEachNoisy(p, d, random, [&](int32_t x, int32_t y, double v) {
    // Coverage equal to the threshold counts as ink. The value is not clamped, so noise may have
    // taken it below 0 or above 1.
    if (v >= d.threshold) SetPixel(out, x, y, true);
  });
  // Continues the generator that made the noise, so speckles must come after it to stay the same
  // for a seed.
  if (d.speckle > 0) Speckle(out, d.speckle, random);
  return out;
}

Greymap DegradeCoverage(const Greymap& page, const Degradation& d) {
  Random random(d.seed);
  const Plane p = Smeared(page, d);
  Greymap out{page.width, page.rows, std::vector<uint8_t>(page.cover.size())};
  ForEachNoisy(p, d, random, [&](int32_t x, int32_t y, double v) {
    // Noise can leave the range, so values are clamped before the cast: 1.2 becomes 255 and -0.1
    // becomes 0 instead of wrapping.
    out.cover[static_cast<size_t>(y) * p.width + x] =
        static_cast<uint8_t>(std::lround(255 * std::clamp(v, 0.0, 1.0)));
  });
  return out;
}

Bitmap TurnPage(const Bitmap& page, int quarters) {
  // One or three quarter turns exchange width and height; two keep them.
  const bool swap = quarters % 2 == 1;
  Bitmap out;
  out.width = swap ? page.rows : page.width;
  out.rows = swap ? page.width : page.rows;
  out.bits.assign(static_cast<size_t>(out.BytesPerRow()) * out.rows, 0);
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      if (!((page.bits[static_cast<size_t>(y) * page.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1)) continue;
      int32_t tx = x, ty = y;
      // On a page 100 wide and 200 high, one turn takes the top left pixel to (199, 0), and three
      // take it to (0, 99).
      if (quarters == 1) tx = page.rows - 1 - y, ty = x;
      if (quarters == 2) tx = page.width - 1 - x, ty = page.rows - 1 - y;
      if (quarters == 3) tx = y, ty = page.width - 1 - x;
      out.bits[static_cast<size_t>(ty) * out.BytesPerRow() + tx / 8] |=
          static_cast<uint8_t>(0x80 >> (tx % 8));
    }
  return out;
}

void InvertPage(Bitmap& page) {
  const int tail = page.width % 8;
  for (int32_t y = 0; y < page.rows; ++y) {
    uint8_t* row = page.bits.data() + static_cast<size_t>(y) * page.BytesPerRow();
    for (int32_t i = 0; i < page.BytesPerRow(); ++i) row[i] = static_cast<uint8_t>(~row[i]);
    // Clears the unused bits that the inversion has set at the end of the row. A width of 10
    // leaves a tail of 2 and the mask 0xC0.
    if (tail) row[page.BytesPerRow() - 1] &= static_cast<uint8_t>(0xFF << (8 - tail));
  }
}

}  // namespace tvkpagegen
