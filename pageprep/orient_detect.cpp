/*
 * Reduces the merged-run histograms of both directions to five gains each and compares them pair
 * by pair, from the smallest gap limit up. The answer goes to the caller, the state variable and
 * the upright flag together, so they cannot disagree. Both histogram sets are released on success
 * and failure alike.
 */
#include "pageprep/orient_detect.h"

#include <array>

#include "core/state_vars.h"
#include "pageprep/prep_flags.h"
#include "pageprep/skew_correct.h"
#include "raster/rast_stats.h"
#include "raster/run_prof.h"

namespace tvk {
namespace {

constexpr int kGapLimits = 6;
constexpr std::array<int32_t, kGapLimits> kLimits{1, 2, 3, 4, 5, 6};
constexpr uint32_t kLongRun = 20;
constexpr int64_t kTurnMargin = 100;

// gain[i] = M(i + 2) - M(i + 1), M(g) the long-run mass with gap limit g.
std::array<int64_t, kGapLimits - 1> Gains(const RunProfHists* h) {
  std::array<int64_t, kGapLimits> mass{};
  for (int g = 0; g < kGapLimits; ++g)
    mass[g] = static_cast<int64_t>(HistWeightedSum(h->hists[g], h->bins, kLongRun, h->bins - 1));
  std::array<int64_t, kGapLimits - 1> gain{};
  for (int i = 0; i + 1 < kGapLimits; ++i) gain[i] = mass[i + 1] - mass[i];
  return gain;
}

// The first decisive pair wins. With h = 100, v = 49 means upright and v = 301 means turned, while
// 50 to 300 passes on to the next gap. If no pair decides, the first must favour the vertical by
// at least 100.
bool TurnedByGains(const std::array<int64_t, kGapLimits - 1>& h,
                   const std::array<int64_t, kGapLimits - 1>& v) {
  for (size_t i = 0; i < h.size(); ++i) {
    if (2 * v[i] < h[i]) return false;
    if (v[i] > 2 * h[i] + kTurnMargin) return true;
  }
  return v[0] >= h[0] + kTurnMargin;
}

void OrientationSet(bool turned, int* out) {
  *out = turned ? 1 : 0;
  StateVarSet(kStateOrientation, turned ? -1 : 1);
  if (turned) PageUprightClear();
  else PageUprightSet();
}

}  // namespace

int OrientDetect(const RastImage* bitmap, int* turned) {
  if (RastCountBlack(bitmap) == 0) {
    OrientationSet(false, turned);
    return kPrepOk;
  }
  RunProfHists* h = nullptr;
  RunProfHists* v = nullptr;
  const bool made = RunProfMergedHistH(bitmap, kLimits.data(), kGapLimits, &h) == 0 &&
                    RunProfMergedHistV(bitmap, kLimits.data(), kGapLimits, &v) == 0;
  if (made) OrientationSet(TurnedByGains(Gains(h), Gains(v)), turned);
  RunProfFree(&h);
  RunProfFree(&v);
  return made ? kPrepOk : kPrepNoMemory;
}

}  // namespace tvk
