// The measures behind a region's image statistics.
#include "pageprep/region_stat_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "raster/rast_stats.h"

namespace tvk {
namespace {

// Turns run lengths and erosion counts into single figures for a region. Run histograms are
// reduced to a median or a typical length, a turned image is cut into bands whose long runs are
// counted, and three erosion counts become a texture score. The functions share no state and leave
// their results to the caller.
constexpr int32_t kMaxBands = 20;

// The first index whose cumulative count reaches half the total; -1 for
// an empty histogram.
int32_t HistogramMedian(const uint32_t* histogram, int32_t first, int32_t n) {
  // For counts 2, 1, 3 at indices 1 to 3 the total is 6, and the sum reaches 3 at index 2, which
  // is returned.
  uint64_t total = 0;
  for (int32_t i = first; i < n; ++i) total += histogram[i];
  if (total == 0) return -1;
  uint64_t sum = 0;
  for (int32_t i = first; i < n; ++i) {
    sum += histogram[i];
    if (2 * sum >= total) return i;
  }
  return n - 1;
}

// Black runs of image row y at least minLength long.
int32_t RowLongRuns(const RastImage* image, int32_t y, int32_t minLength) {
  const uint8_t* row = RastImageStart(image, y);
  int32_t runs = 0, run = 0;
  // Goes one step past the last pixel so that a run touching the right edge is closed and counted.
  for (int32_t x = 0; x <= image->width; ++x) {
    if (x < image->width && ((row[x >> 3] >> (7 - (x & 7))) & 1)) {
      ++run;
      continue;
    }
    if (run >= minLength) ++runs;
    run = 0;
  }
  return runs;
}

}  // namespace

int32_t RegionMedianRun(RastImage* bitmap, int32_t mode) {
  if (bitmap == nullptr) return -1;
  std::vector<uint32_t> histogram(static_cast<size_t>(bitmap->width) + 1, 0);
  if (RastRunHistH(bitmap, histogram.data(), bitmap->width, 1, mode, 1, 0, 0) != 0) return -1;
  const int32_t median = HistogramMedian(histogram.data(), 1, bitmap->width + 1);
  // A bitmap without runs yields 1, which keeps -1 for a missing bitmap or a failed histogram.
  return median < 0 ? 1 : median;
}

int32_t RegionBandRunMeasure(const RastImage* turned, int32_t median, int32_t xs, int32_t ys) {
  if (turned == nullptr || median <= 0) return 0;
  const int32_t height = turned->height;
  // A median of 12 with ys = 1 and xs = 2 gives 5 * 24 >> 2 = 30 rows per band; the 64-bit product
  // avoids overflow.
  const int32_t bandRows = std::min<int64_t>(height, (5LL * (static_cast<int64_t>(median) << ys)) >> xs);
  if (bandRows <= 0) return 0;
  const int32_t bands = std::min(height / bandRows, kMaxBands);
  const int32_t minLength = std::max(median / 3, 1);
  int32_t best = 0;
  std::vector<int32_t> counts;
  for (int32_t b = 0; b < bands; ++b) {
    counts.clear();
    for (int32_t y = b * bandRows; y < (b + 1) * bandRows; ++y) {
      const int32_t runs = RowLongRuns(turned, y, minLength);
      // Rows without a long run are left out, so blank rows do not pull the band's middle count
      // down.
      if (runs > 0) counts.push_back(runs);
    }
    if (counts.empty()) continue;
    const auto middle = counts.begin() + static_cast<ptrdiff_t>(counts.size() / 2);
    std::nth_element(counts.begin(), middle, counts.end());
    best = std::max(best, *middle);
  }
  return best;
}

int32_t RegionRunModePick(const uint32_t* histogram, int32_t n, int32_t g) {
  if (histogram == nullptr || n < 2 || g < 1) return -1;
  const int32_t groups = (n - 1 + g - 1) / g + 1;
  std::vector<uint32_t> grouped(static_cast<size_t>(groups), 0);
  uint64_t total = 0;
  for (int32_t i = 1; i < n; ++i) {
    // With g = 4, lengths 4 to 7 share group 1, and the result is that group's lower edge, 4.
    grouped[static_cast<size_t>(i / g)] += histogram[i];
    total += histogram[i];
  }
  if (total == 0) return -1;
  const int32_t peak =
      static_cast<int32_t>(std::max_element(grouped.begin(), grouped.end()) - grouped.begin());
  const int32_t median = HistogramMedian(grouped.data(), 0, groups);
  // A peak below the median wins if it holds more than a quarter of the runs: 30 of 100 passes, 25
  // does not.
  if (peak < median && 4ULL * grouped[static_cast<size_t>(peak)] > total) return peak * g;
  // Otherwise a gap of a tenth of the median or more selects the median: groups 9 and 10 give 10,
  // but 10 and 11 give the peak, 10.
  if (std::abs(peak - median) * 100 >= 10 * median) return median * g;
  return peak * g;
}

RegionTexture RegionTextureScore(int64_t e1, int64_t e2, int64_t e3) {
  RegionTexture texture{};
  texture.d = e2 == 0 ? 0 : static_cast<int32_t>(100 * e2 / (e1 + e2));
  const double d = std::abs(40 - texture.d);
  const double t = static_cast<double>(std::min<int64_t>(e3, 21));
  // The score rises with e3, capped at 21, and with the distance of d from 40. At d = 40 and e3 =
  // 21 the exponent is 0 and the score 50; at d = 100 it is 99.
  texture.e = static_cast<int32_t>(100.0 / (1.0 + std::exp(210.0 / (d + 10.0) - t)));
  texture.f = static_cast<int32_t>(std::min<int64_t>(e3, INT32_MAX));
  return texture;
}

}  // namespace tvk
