/*
 * Measures horizontal black runs on sampled rows, collects their lengths in one shared histogram
 * and reduces that to a stroke class kept in the state variables. A reset must come first, because
 * bands are ignored while the bin count is zero; bands then accumulate until the class is taken.
 */
#include "pageprep/stroke_class.h"

#include <algorithm>
#include <array>

#include "core/state_vars.h"

namespace tvk {
namespace {

constexpr int kMaxBins = 21;
constexpr int kRowStep = 3;
constexpr int kThickPercent = 57;

struct StrokeHistogram {
  int bins = 0;
  std::array<uint32_t, kMaxBins + 1> counts{};
};
StrokeHistogram g_hist;

bool Black(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

}  // namespace

int StrokeHistBins(int32_t xResolution) { return std::clamp(xResolution / 100 + 2, 1, kMaxBins); }

void StrokeHistReset(int32_t xResolution) {
  g_hist.bins = StrokeHistBins(xResolution);
  g_hist.counts.fill(0);
}

void StrokeHistAddBand(const uint8_t* bits, int32_t bytesPerRow, int32_t width, int32_t rows) {
  if (!bits || g_hist.bins == 0 || width <= 0 || bytesPerRow * 8 < width) return;
  const int n = g_hist.bins;
  // The sampling starts again at row 0 of each band, so where the bands are cut decides which page
  // rows are counted.
  for (int32_t y = 0; y < rows; y += kRowStep) {
    const uint8_t* row = bits + static_cast<size_t>(y) * bytesPerRow;
    int32_t x = 0;
    while (x < width) {
      if (!Black(row, x)) {
        // Skip white bytes whole.
        if ((x & 7) == 0 && row[x >> 3] == 0) {
          x += 8;
          continue;
        }
        ++x;
        continue;
      }
      int32_t end = x;
      while (end < width && Black(row, end)) ++end;
      ++g_hist.counts[std::min(end - x, n)];
      x = end;
    }
  }
}

int StrokeClassSet() {
  const int n = g_hist.bins;
  uint64_t total = 0;
  for (int k = 1; k <= n; ++k) total += g_hist.counts[k];
  // The comparison is strict: of 100 runs, 57 in the last bin give class 1 and 58 give class 2. An
  // empty histogram compares 0 with 0 and gives 1.
  const int strokeClass = n > 0 && 100ull * g_hist.counts[n] > kThickPercent * total ? 2 : 1;
  StateVarSet(kStateStrokeClass, strokeClass);
  return strokeClass;
}

const uint32_t* StrokeHist() { return g_hist.counts.data(); }

}  // namespace tvk
