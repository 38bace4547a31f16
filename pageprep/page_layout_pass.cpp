// The layout options and the run orders of the page layout pass.
#include "pageprep/page_layout_pass.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "layout/layout_services.h"
#include "layout/zone_access_table.h"

namespace tvk {

namespace {

// The defaults are the simple layout: all passes off, headers and footers only grouped.
struct LayoutOptions {
  int16_t listPass = 0, frameMerge = 0, mergeNeighbours = 0, groupHeadersFooters = 1;
  int16_t mergeHeadersFooters = 0, clearHeadersFooters = 0, keepKind8Apart = 0;
};

// Set by PageFlagsInit and read by PageLayoutPass; until the first PageFlagsInit the simple-layout
// defaults hold.
LayoutOptions g_options;

LayoutOptions OptionsFromSettings() {
  LayoutOptions o;
  if (SettingGet(kSettingSimpleLayout) == 1) return o;
  const bool margins = SettingGet(kSettingLayoutMergeMargins) == 1;
  o.listPass = o.frameMerge = o.mergeNeighbours = 1;
  // Margins choose one treatment: either headers and footers are grouped, or they are merged and
  // cleared, never both.
  o.groupHeadersFooters = margins ? 0 : 1;
  o.mergeHeadersFooters = o.clearHeadersFooters = margins ? 1 : 0;
  // The setting is cut to 16 bits before the test, so 40000 turns negative and counts as off.
  o.keepKind8Apart = static_cast<int16_t>(SettingGet(kSettingMSwitch)) > 0 ? 1 : 0;
  return o;
}

}  // namespace

// The options are refreshed first because the pass reads them from g_options, all but the one
// passed as its argument.
void PageFlagsInit() {
  g_options = OptionsFromSettings();
  PageLayoutPass(g_options.keepKind8Apart);
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStLayoutDone));
}

void PageLayoutPass(int16_t k) {
  const LayoutOptions& o = g_options;
  auto table = std::unique_ptr<ZoneAccessTable>(new (std::nothrow) ZoneAccessTable{});
  if (!table || ZoneAccessFill(table.get(), kZatRegions) != 0) return;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (table->GetPageBounds) table->GetPageBounds(&left, &top, &right, &bottom);
  // Bounds are inclusive: 0 to 2479 gives 2480. Without GetPageBounds the zeros give a 1 by 1
  // page.
  const int32_t width = std::max(right - left + 1, 1), height = std::max(bottom - top + 1, 1);
  int16_t shortPage = 0;
  LayRunBasic(table.get(), width, height, &shortPage, o.listPass, o.frameMerge, o.groupHeadersFooters,
              o.mergeHeadersFooters, o.clearHeadersFooters, k);
  // Declared after the table it is built on, so it is freed first on every return. If it cannot be
  // made, the basic run's outcome stands.
  const std::unique_ptr<LayAnalyzer, void (*)(LayAnalyzer*)> analyser(
      LayAnalyzerNew(width, height, table.get()), LayAnalyzerFree);
  if (!analyser) return;
  const int32_t frames = SettingGet(kSettingFrameGrouping);
  const bool simple = SettingGet(kSettingSimpleLayout) == 1;
  const int16_t wantScore = !simple && frames <= 0 ? 1 : 0;
  const int16_t groupFramesIfWanted = simple ? 0 : 1;
  // The run that measures the score leaves neighbours unmerged; the merging is left to whichever
  // run follows.
  const int16_t m = wantScore ? 0 : o.mergeNeighbours;
  const auto groupFrames = static_cast<int16_t>(std::clamp(frames, 0, 32767));
  int32_t score = 0;
  LayRunScored(table.get(), width, height, m, o.frameMerge, o.clearHeadersFooters, groupFrames,
               groupFramesIfWanted, 0, k, wantScore, &score, analyser.get());
  if (wantScore && score > 0) {
    LayRunFull(table.get(), 0, width, height, o.listPass, o.frameMerge, o.groupHeadersFooters,
               o.mergeHeadersFooters, o.clearHeadersFooters, k, o.mergeNeighbours, groupFrames,
               groupFramesIfWanted, 0, analyser.get());
    return;
  }
  // Reached with a difference only when a score was wanted, came out at 0 or less, and merging is
  // on: m is 0 against 1, so the scored run is repeated with merging.
  if (m != o.mergeNeighbours)
    LayRunScored(table.get(), width, height, o.mergeNeighbours, o.frameMerge, o.clearHeadersFooters,
                 groupFrames, groupFramesIfWanted, 0, k, 1, nullptr, nullptr);
}

}  // namespace tvk
