#include "pageprep/run_measures.h"

#include <array>

#include "raster/count_vectors.h"
#include "raster/rast_stats.h"

namespace tvk {
namespace {

constexpr int32_t kBlackRuns = 1, kCountEdgeRuns = 1;

// Histogram of the black runs of length 0..n-1 (longer ones not counted);
// all zero when the kernel refuses the bitmap.
template <size_t n>
std::array<uint32_t, n> RunHistogram(RastImage* b, bool vertical) {
  std::array<uint32_t, n> h{};
  const int32_t last = static_cast<int32_t>(n) - 1;
  const int r = vertical ? RastRunHistV(b, h.data(), last, 1, kBlackRuns, kCountEdgeRuns, 0, 0)
                         : RastRunHistH(b, h.data(), last, 1, kBlackRuns, kCountEdgeRuns, 0, 0);
  if (r != 0) h.fill(0);
  return h;
}

// The k in first..last with the greatest v[k], the largest such k on ties.
template <typename T>
int32_t LastArgMax(const T& v, int32_t first, int32_t last) {
  int32_t best = first;
  for (int32_t k = first; k <= last; ++k)
    if (v[k] >= v[best]) best = k;
  return best;
}

}  // namespace

int32_t DominantRunV(RastImage* bitmap) {
  std::array<uint32_t, 19> h = RunHistogram<19>(bitmap, true);
  h[2] += h[1] / 10;
  h[1] = h[3];
  h[18] = h[16];
  std::array<uint32_t, 19> p{};
  ProfilePeakHeights(h.data() + 1, p.data() + 1, 18);
  p[1] = p[18] = 0;
  p[2] = 2 * p[2] / 3;
  return LastArgMax(p, 2, 18);
}

int32_t DominantRunH(RastImage* bitmap) {
  std::array<uint32_t, 16> h = RunHistogram<16>(bitmap, false);
  h[15] = h[13];
  h[1] = h[3];
  std::array<uint64_t, 16> s{};
  for (int32_t k = 2; k <= 13; ++k) s[k] = uint64_t{h[k - 1]} + h[k] + h[k + 1];
  return LastArgMax(s, 2, 15);
}

int32_t RunPercentile92V(RastImage* bitmap) {
  const std::array<uint32_t, 16> h = RunHistogram<16>(bitmap, true);
  uint64_t total = 0;
  for (int32_t k = 1; k <= 15; ++k) total += h[k];
  const uint64_t t = 92 * total / 100;
  if (t < 1) return 1;
  uint64_t sum = 0;
  for (int32_t k = 1; k <= 15; ++k)
    if ((sum += h[k]) >= t) return k;
  return 15;
}

}  // namespace tvk
