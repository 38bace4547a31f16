// Reference lines from the line's estimate (see ref_profile.h).
#include "recog/ref_profile.h"

#include <algorithm>

#include "core/prop_tables.h"
#include "recog/ref_estimates.h"
#include "records/chunk.h"

namespace tvk {

namespace {

// Entries counted only once leave their band empty; RefFinish can still supply that line from its
// partner.
constexpr int kMinEntryCount = 2;

int16_t Row(int v) { return static_cast<int16_t>(v); }

// The band of the list's first entry when it was counted often enough.
void BandFromEntry(const EstEntry* entry, int half, RefBand* band) {
  if (!entry || entry->count < kMinEntryCount) return;
  band->lowest = Row(entry->y - half);
  band->highest = Row(entry->y + half);
  band->count = static_cast<int16_t>(entry->count);
}

// `joint` takes both bands (counts summed, rows and heights widest) or
// copies whichever has samples; the bottoms band keeps its own height.
void JoinBands(const RefBand& a, const RefBand& b, RefBand* joint, bool keepHeight) {
  // Saved first because the single-band branch overwrites the whole struct, height included.
  const int16_t height = joint->largestHeight;
  if (a.count && b.count) {
    joint->count = static_cast<int16_t>(a.count + b.count);
    joint->lowest = std::min(a.lowest, b.lowest);
    joint->highest = std::max(a.highest, b.highest);
    joint->largestHeight = std::max(a.largestHeight, b.largestHeight);
  } else if (a.count || b.count) {
    *joint = a.count ? a : b;
  }
  if (keepHeight) joint->largestHeight = height;
}

}  // namespace

int WordProfileLines(WordChunk* w, WordRefRecord* record, ProfileEstimateFn callback) {
  RefRecordReset(record);
  Estimate* e = w->line ? static_cast<Estimate*>(w->line->estimate) : nullptr;
  // Runs before the null check, so the callback may receive a null estimate.
  if (callback) callback(w, e);
  if (!e) return 0;
  RefBand* band = record->band;
  // At least one row each side keeps the centre line off the band's edges, so RefFinish does not
  // respan the cap, x-height or baseline band. A box height of 40 gives 2, so an entry at row 100
  // spans 98 to 102.
  const int half = std::max(1, w->box.Height() / 16);
  BandFromEntry(e->lists[kEstBaseline], half, &band[kBandBaseline]);
  BandFromEntry(e->lists[kEstXHeight], half, &band[kBandX]);
  BandFromEntry(e->lists[kEstCap], half, &band[kBandCap]);
  BandFromEntry(e->lists[kEstDescender], half, &band[kBandDescender]);
  bool measured = true;
  const RefBand& base = band[kBandBaseline];
  // Without a baseline neither joint band is filled and the result is 0, even if other lines were
  // found.
  if (base.count) {
    RefBand& cap = band[kBandCap];
    RefBand& x = band[kBandX];
    if (cap.count) cap.largestHeight = Row(base.highest - cap.lowest + 1);
    if (x.count) {
      x.largestHeight = Row(base.highest - x.lowest + 1);
      // An x-height line below the baseline is dropped before joining, and the result becomes 0
      // whatever else was measured.
      if (x.largestHeight < 1) {
        x.count = 0;
        measured = false;
      }
    }
    JoinBands(cap, x, &band[kBandTops], false);
    JoinBands(base, band[kBandDescender], &band[kBandBottoms], true);
  }
  // RefLimits needs the lines set here and the tops height joined above.
  RefFinish(record, SettingGet(kSettingImageMode) == kImageModeLowResolution);
  RefLimits(record);
  return measured && band[kBandTops].count && band[kBandBottoms].count ? 1 : 0;
}

}  // namespace tvk
