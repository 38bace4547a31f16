// The strip analyser's object, its component statistics and the strip grid:
// strip width from the median component width, boundaries moved into the
// whitest columns of a smoothed column profile.
#include <algorithm>
#include <cmath>

#include "blocks/block_set.h"
#include "blocks/component_skew.h"
#include "blocks/strip_analyzer.h"
#include "core/int_histogram.h"
#include "core/regions.h"

namespace tvk {
namespace {

// Limits what one component adds to a column of the profile, so a component broken into very many
// runs cannot outweigh its neighbours.
constexpr int32_t kMaxRunsPerRow = 4;
// Stays below UINT32_MAX, which PlaceStripCuts uses as the mark for a range where no column was
// examined.
constexpr uint32_t kSmoothedCap = 65535;

// Counts v clamped into the histogram's bins.
void CountClamped(IntHistogram* h, int32_t v) { h->Add(std::clamp(v, 0, h->counts.maxIndex - 1)); }

// The value is the smoothed profile at the cut; the index counts columns from bounds_.left, which
// is added back when the cut goes into cuts_.
struct Cut {
  uint32_t value;
  int32_t index;
};

}  // namespace

StripAnalyzer::StripAnalyzer(const BlockDecompParams& params, double skewAngle, int region,
                             SpanList* components, BlockSet* blockSet)
    : region_(region),
      components_(components),
      blockSet_(blockSet),
      xDpi_(params.xDpi()),
      yDpi_(params.yDpi()),
      skewAngle_(skewAngle),
      minHeight_(params.minHeight()),
      maxHeight_(params.maxHeight()) {}

StripAnalyzer::~StripAnalyzer() {
  ClearStrips();
  for (LinePiece* p : pieces_) delete p;  // only left by an interrupted split
  pieces_.clear();
}

// Records a skew the caller already knows. The flag makes TrySplitSections and GetLayoutScores
// skip ApplySkew; the components themselves are not touched here.
void StripAnalyzer::SetSkew(float tan, int32_t offset, int32_t top, int32_t bottom) {
  skewTan_ = tan, skewOffset_ = offset, shearedTop_ = top, shearedBottom_ = bottom;
  skewApplied_ = 1;
}

void StripAnalyzer::ApplySkew() {
  float tan = 0;
  ComponentSkewApply(components_, skewAngle_, &shearedTop_, &shearedBottom_, &tan, &skewOffset_);
  skewTan_ = tan;
  skewApplied_ = 1;
}

// Needs two passes: the first finds the median height and may lower minHeight_ from it, and the
// second measures widths and densities of the components that reach that limit.
void StripAnalyzer::ComponentStatistics() {
  manySmall_ = 0;
  flaggedRegion_ = region_ > 0 && RegionFlagsTest(region_, kRfTexture) > 0 ? 1 : 0;
  IntHistogram heights(2 * yDpi_);
  size_t small = 0;
  smallPixels_ = largePixels_ = 0;
  for (const SpanRef& c : components_->items) {
    const int32_t h = c->box.Height();
    // Small means under 1/25 inch: at 300 dpi 11 rows count as small (275 < 300), 12 do not.
    if (25 * h < yDpi_) {
      ++small;
      smallPixels_ += c->pixelCount;
    } else {
      CountClamped(&heights, h);
      largePixels_ += c->pixelCount;
    }
  }
  medianHeight_ = heights.Percentile(50);
  if (3 * small > components_->size()) manySmall_ = 1;
  // The limit can go down here but not up: a median of 20 gives 15, so a limit of 18 becomes 15
  // and one of 12 stays.
  if (!manySmall_ && !flaggedRegion_) minHeight_ = std::min(minHeight_, 3 * medianHeight_ / 4);
  bounds_ = components_->GetBounds();
  IntHistogram widths(2 * xDpi_), densities(2 * xDpi_);
  for (const SpanRef& c : components_->items) {
    const int32_t h = c->box.Height();
    if (h < minHeight_) continue;
    CountClamped(&widths, c->box.Width());
    if (h >= 1) {
      const int64_t px = c->pixelCount;
      // One and a half times the mean pixels per row, so 400 pixels over 20 rows count as 30.
      // FillRowProfiles builds its cap on the median of these.
      CountClamped(&densities, static_cast<int32_t>(std::min<int64_t>((px + px / 2) / h, INT32_MAX)));
    }
  }
  medianWidth_ = widths.Percentile(50);
  medianDensity_ = densities.Percentile(50);
}

// The sheared rows must be set before this call, by ApplySkew or SetSkew, because they give the
// length of the row profiles.
void StripAnalyzer::BuildStrips() {
  ComponentStatistics();
  // At 300 dpi a median width of 20 gives max(200, 75, 1) = 200. The 1 keeps the divisions below
  // valid.
  stripWidth_ = std::max({10 * medianWidth_, xDpi_ / 4, 1});
  if (manySmall_ || flaggedRegion_) stripWidth_ = std::max(stripWidth_, xDpi_);
  profileLength_ = shearedBottom_ - shearedTop_ + 1;
  const bool empty = bounds_.IsEmpty();
  const int32_t width = empty ? 0 : bounds_.Width();
  stripCount_ = (empty ? 0 : bounds_.right - bounds_.left) / stripWidth_ + 1;
  // Spreads the strips evenly: if right - left is 1000 and Width() gives 1001, a width of 200
  // makes 6 strips, each then (1001 + 5) / 6 = 167 wide.
  stripWidth_ = std::max((width + stripCount_ - 1) / stripCount_, 1);
  if (!empty) bounds_.right = static_cast<int16_t>(bounds_.left + stripWidth_ * stripCount_);
  PlaceStripCuts();
  // Cuts may have been dropped or inserted, so the count planned above no longer holds.
  stripCount_ = static_cast<int32_t>(cuts_.size());
  strips_.clear();
  strips_.reserve(cuts_.size());
  for (auto it = cuts_.begin(); it != cuts_.end(); ++it) {
    StripRecord r;
    r.startColumn = it->first;
    const auto next = std::next(it);
    r.endColumn = next != cuts_.end() ? next->first - 1 : bounds_.right;
    r.rowProfile.assign(static_cast<size_t>(std::max(profileLength_, 0)), 0);
    strips_.push_back(std::move(r));
  }
}

void StripAnalyzer::PlaceStripCuts() {
  cuts_.clear();
  const bool empty = bounds_.IsEmpty() || shearedBottom_ < shearedTop_;
  const int32_t n = bounds_.IsEmpty() ? 0 : bounds_.Width();
  // Both limits and the minimum of 3 are odd, so the window has a centre column and half is at
  // least 1, which the kernel divides by. A median width of 20 at 300 dpi gives 41 columns.
  const int32_t w = std::max(std::min(2 * medianWidth_ + 1, 2 * (xDpi_ / 8) + 1), 3);
  const int32_t half = w / 2;
  // Column profile: runs per row of every component over its columns.
  std::vector<int32_t> a(static_cast<size_t>(n + w), 0);
  if (!empty)
    for (const SpanRef& c : components_->items) {
      const int32_t t = ShearedTop(c), b = ShearedBottom(c);
      if (!(c->box.left < bounds_.right && c->box.right > bounds_.left && t < shearedBottom_ &&
            b > shearedTop_))
        continue;
      const int32_t h = std::max(c->box.Height(), 1);
      // Rounded runs per row: 50 runs over 20 rows give (50 + 10) / 20 = 3.
      const int32_t v = std::min<int32_t>((static_cast<int32_t>(c->runCount) + h / 2) / h, kMaxRunsPerRow);
      for (int32_t x = std::max<int32_t>(c->box.left, bounds_.left); x <= c->box.right; ++x)
        a[static_cast<size_t>(half + x - bounds_.left)] += v;
    }
  std::vector<float> kernel(static_cast<size_t>(w));
  for (int32_t d = -half; d <= half; ++d) {
    // Squared fall-off: weight 1 at the centre, 0.25 halfway out, 0 at both ends.
    const float k = static_cast<float>(half - std::abs(d)) / static_cast<float>(half);
    kernel[static_cast<size_t>(d + half)] = k * k;
  }
  std::vector<uint32_t> smooth(static_cast<size_t>(n), 0);
  for (int32_t k = 0; k < n; ++k) {
    float sum = 0;
    // The profile has half a window of zeros before its first column, and room after its last, so
    // the window needs no bounds test.
    for (int32_t d = -half; d <= half; ++d)
      sum += static_cast<float>(a[static_cast<size_t>(half + k + d)]) * kernel[static_cast<size_t>(d + half)];
    smooth[static_cast<size_t>(k)] =
        sum >= static_cast<float>(kSmoothedCap) ? kSmoothedCap : static_cast<uint32_t>(sum);
  }
  std::vector<Cut> cuts{{0, 0}};
  for (int32_t s = 1; s < stripCount_; ++s) {
    Cut best{UINT32_MAX, s * stripWidth_};
    // The strict comparison keeps the leftmost of equally white columns.
    for (int32_t i = s * stripWidth_; i < std::min((s + 1) * stripWidth_, n); ++i)
      if (smooth[static_cast<size_t>(i)] < best.value) best = {smooth[static_cast<size_t>(i)], i};
    if (best.value != UINT32_MAX) cuts.push_back(best);
  }
  // Cuts closer than four fifths of a strip: the higher one goes.
  const int32_t m = 4 * stripWidth_ / 5;
  std::vector<bool> dropped(cuts.size(), false);
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (dropped[i] || cuts[i + 1].index - cuts[i].index >= m) continue;
    // On a tie the left cut goes. With strips of 200 the limit is 160, so of cuts at 390 (value 5)
    // and 410 (value 3) the first is dropped. The cut at index 0 survives, since the next one lies
    // at least a full strip away; kept is therefore not empty.
    dropped[cuts[i].value >= cuts[i + 1].value ? i : i + 1] = true;
  }
  std::vector<Cut> kept;
  for (size_t i = 0; i < cuts.size(); ++i)
    if (!dropped[i]) kept.push_back(cuts[i]);
  // Gaps wider than two strips are halved until none is left.
  for (bool inserted = true; inserted;) {
    inserted = false;
    std::vector<Cut> next{kept.front()};
    for (size_t i = 1; i < kept.size(); ++i) {
      // With strips of 200, a gap from 0 to 410 gets a cut at 205; the next pass finds nothing
      // over 400 and the loop ends.
      if (kept[i].index - kept[i - 1].index > 2 * stripWidth_) {
        next.push_back({0, (kept[i].index + kept[i - 1].index) / 2});
        inserted = true;
      }
      next.push_back(kept[i]);
    }
    kept.swap(next);
  }
  int32_t ordinal = 0;
  // Ordinals follow column order, as does the map walk in BuildStrips, so an ordinal is also the
  // index into strips_.
  for (const Cut& c : kept) cuts_[bounds_.left + c.index] = ordinal++;
}

// Leaves cuts_ and stripCount_ as they are and deletes no line pieces, as the strips hold plain
// pointers to them.
void StripAnalyzer::ClearStrips() { strips_.clear(); }

// Finds the last cut at or before the column. With cuts at 0, 205 and 410, column 204 is in strip
// 0 and 205 in strip 1. Columns left of the first cut count as strip 0, those beyond the last cut
// as the last strip.
int32_t StripAnalyzer::StripOfColumn(int32_t column) const {
  auto it = cuts_.upper_bound(column);
  if (it == cuts_.begin()) return 0;
  return std::prev(it)->second;
}

}  // namespace tvk
