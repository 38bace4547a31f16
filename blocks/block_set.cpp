// Block sets, blocks and the per-region glue: parameters from the page
// resolution, the page allocator, the region's source and set built on first
// demand and cleared with the region's properties, and the decomposition
// driver.
#include "blocks/block_set.h"

#include <algorithm>
#include <new>

#include "blocks/block_services.h"
#include "blocks/component_skew.h"
#include "blocks/gap_finder.h"
#include "blocks/noise_cells.h"
#include "blocks/picture_exclusion.h"
#include "blocks/strip_analyzer.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/prep_hooks.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "core/state_vars.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

// Builds a region's text-line blocks when they are first asked for and caches them, with the
// component source they come from, as region properties. RegionGetBlockSet stores an empty set,
// filters noise and pictures out of the components and hands the rest to BlockDecomposeDriver,
// which runs the gap finder and strip analyser and measures the blocks. The parameters, the page
// allocator and the validity flag are shared by all regions, so BlockDecompParamsInit and
// PageSpanAllocatorCreate belong before the first request of a page.
constexpr int32_t kTypeSeparated = 1;

BlockDecompParams g_params{};
SpanAllocator* g_pageAllocator = nullptr;
bool g_objectsValid = false;

void BlockSetDelete(void* stored) {
  auto* set = static_cast<BlockSet*>(stored);
  if (!set) return;
  // The cursor has to let go first: the destructor below frees the blocks it may still be walking.
  BlockCursorForgetSet(set);
  set->~BlockSet();
  EngineDelete(set);
}

void SpanSourceDelete(void* stored) {
  auto* source = static_cast<SpanSource*>(stored);
  if (!source) return;
  source->~SpanSource();
  EngineDelete(source);
}

// Pairs with an explicit destructor call and EngineDelete, as in the deleters here, because the
// object is placed in EngNew memory; a failed allocation gives null and runs no constructor.
template <typename T, typename... Args>
T* EngCreate(Args&&... args) {
  void* memory = EngNew(sizeof(T));
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Sets kRpSpanSource and kRpBlockSet of the region (or of every region) to null.
void ClearObjects(int region) {
  RegionPropSetPtr(region, kRpSpanSource, nullptr);
  RegionPropSetPtr(region, kRpBlockSet, nullptr);
}

}  // namespace

void BlockDecompParamsFill(BlockDecompParams* p, int32_t x, int32_t y) {
  *p = BlockDecompParams{
      {x, y, 0, y * 2000 / 1000, x * 40 / 1000, y * 40 / 1000, x * 6 / 1000, y * 6 / 1000, 2000, 40, 6}};
}

const BlockDecompParams& BlockDecompParamsGet() { return g_params; }

Block::Block(int32_t s, int32_t e) : start(s), end(e) { box.SetEmpty(); }

Block::~Block() {
  extraMarks.clear();
  lineMarks.clear();
  box.SetEmpty();
}

Block* BlockCreate(int32_t start, int32_t end) { return EngCreate<Block>(start, end); }

void BlockDestroy(Block* block) {
  if (!block) return;
  block->~Block();
  EngineDelete(block);
}

BlockSet::~BlockSet() {
  // A temporary set clears ownsBlocks when its blocks move on to another set, so they are not
  // freed twice.
  if (ownsBlocks)
    for (Block* b : blocks) BlockDestroy(b);
  blocks.clear();
}

// ---- Per-region glue ----------------------------------------------------------

int BlockDecompParamsInit(int32_t xResolution, int32_t yResolution) {
  RegionObjectsClearAll();
  BlockDecompParamsFill(&g_params, xResolution, yResolution);
  const int result = RegionPropSetDestructor(kRpBlockSet, BlockSetDelete);
  g_objectsValid = true;
  return result;
}

int PageSpanAllocatorCreate(const uint8_t* bits, int32_t stride, int32_t width, int32_t height,
                            int32_t xResolution, int32_t yResolution) {
  PageSpanAllocatorDestroy();
  g_pageAllocator = EngCreate<SpanAllocator>(0);
  // Component boxes and row spans hold 16-bit coordinates and the labeller
  // takes columns below kIpsRunEnd: a larger page is labelled up to there.
  if (g_pageAllocator)
    g_pageAllocator->SetGeometry(bits, stride, std::min<int32_t>(width, kIpsRunEnd - 1),
                                 std::min<int32_t>(height, kIpsRunEnd - 1), xResolution, yResolution, 0);
  return RegionPropSetDestructor(kRpSpanSource, SpanSourceDelete);
}

void PageSpanAllocatorDestroy() {
  if (!g_pageAllocator) return;
  g_pageAllocator->~SpanAllocator();
  EngineDelete(g_pageAllocator);
  g_pageAllocator = nullptr;
}

SpanAllocator* PageSpanAllocator() { return g_pageAllocator; }

void RegionObjectsClearAll() {
  RegionIterState saved;
  // A caller in the middle of its own region walk gets its place back at the end.
  RegionIterSave(&saved);
  RegionIterReset(kRegionAll);
  for (int r = RegionIterNext(kRegionAll); r > 0; r = RegionIterNext(kRegionAll)) ClearObjects(r);
  RegionIterRestore(&saved);
}

void RegionObjectsClear(int region) {
  RegionPropSetPtr(region, kRpBlockSet, nullptr);
  RegionPropSetPtr(region, kRpSpanSource, nullptr);
}

void RegionObjectsEnsureValid() {
  if (g_objectsValid) return;
  RegionObjectsClearAll();
  g_objectsValid = true;
}

void RegionObjectsInvalidate() { g_objectsValid = false; }
// Withdraws a pending invalidation without clearing: cached objects stay in use.
void RegionObjectsMarkValid() { g_objectsValid = true; }
bool RegionObjectsValid() { return g_objectsValid; }

SpanSource* SpanSourceCreateForRegion(int region, SpanAllocator* allocator) {
  const bool eight =
      StateVarGet(kStateStrokeClass) == 1 || SettingGet(kSettingImageMode) == kImageModeLowResolution;
  auto* source = EngCreate<SpanSource>(allocator, eight ? 1u : 0u, nullptr);
  if (!source) return nullptr;
  int previous = 0;
  PPSelectLifetime(kLifePerm, &previous);
  bool owned = false;
  int shift = 0;
  RunList* runs = PrepRegionRunList(region, &owned, &shift);
  // An owned list's header came from the lifetime pool: the source keeps a
  // header of its own so that it frees it with MemFree.
  if (runs && owned) {
    // The copied header shares the run storage, so after a copy only the old header is freed. When
    // no header can be had, the runs are freed too and runs becomes null.
    auto* own = static_cast<RunList*>(MemAllocNonFatal(sizeof(RunList)));
    if (own) *own = *runs;
    else RunListFree(runs);
    PPFree(runs);
    runs = own;
  }
  // Reached on every path after PPSelectLifetime, since the null return comes earlier; a return
  // added in between would leave the caller in kLifePerm.
  PPSetCurrent(previous);
  // With no runs the source is told it owns nothing, even if the list was owned.
  source->SetImage(runs, owned && runs, 0, static_cast<uint16_t>(shift), 0, 0);
  source->inverted = RegionPropGet(region, kRpInversion) == 1 ? 1 : 0;
  return source;
}

SpanSource* RegionGetSpanSource(int region) {
  if (auto* s = static_cast<SpanSource*>(RegionPropGetPtr(region, kRpSpanSource))) return s;
  SpanSource* s = SpanSourceCreateForRegion(region, g_pageAllocator);
  RegionPropSetPtr(region, kRpSpanSource, s);
  return s;
}

namespace {

// Whether the region's area can hold the smallest character at all: some
// square of the minimum character width lies inside it. An area of frame
// lines thinner than that (a zone nested in another one pixel inside it)
// holds no text, and its slivers of the page's print are not read.
bool RegionHoldsGlyph(const SpanSource& source) {
  if (!source.image || source.columnShift || source.rowShift) return true;
  const int32_t side = RecogLimitsGet().largeWidth;
  return RunListHoldsBox(source.image, side, side);
}

}  // namespace

BlockSet* RegionGetBlockSet(int region) {
  SpanVector plain, selected, dropped;
  // Must come before the property is read, or a set due for clearing would be returned.
  RegionObjectsEnsureValid();
  if (auto* set = static_cast<BlockSet*>(RegionPropGetPtr(region, kRpBlockSet))) return set;
  if (RegionPropGet(region, kRpKind) < 0) return nullptr;
  auto* set = EngCreate<BlockSet>();
  // Stored while still empty: when the region has no source, or no room for a character, this
  // empty set stays cached and the work is not repeated.
  RegionPropSetPtr(region, kRpBlockSet, set);
  if (!set) return nullptr;
  SpanSource* source = RegionGetSpanSource(region);
  if (!source || !RegionHoldsGlyph(*source)) return set;
  // Cells denser than text and the page's pictures are left out, and
  // solid blocks are no text either.
  NoiseCells cells;
  const bool dense = cells.Count(source, g_params.xDpi(), g_params.yDpi());
  RastImage *aux = nullptr, *pictures = nullptr;
  PrepPageMasks(&aux, &pictures);
  PictureExclusion left(dense ? &cells : nullptr, source->inverted ? nullptr : pictures, PrepMapShiftX(0),
                        PrepMapShiftY(0));
  left.noise = &cells;
  // The filter lives on this stack frame while the source stays cached, so the pointer is reset
  // after BuildSpans; a return in between would leave it dangling.
  if (left.Any()) source->exclusion = &left;
  source->BuildSpans(&plain, 1, PictureExclusion::Filter, &left);
  source->exclusion = nullptr;
  PageNoiseComponentsAdd(cells.dropped + cells.InDenseCells() + left.cut + (left.PictureLeftOut() ? 1 : 0));
  SpanVector* chosen = &plain;
  if (!plain.IsEmpty() && !source->inverted &&
      SelectComponents(source, region, &plain, &selected, &dropped, g_params.xDpi(), g_params.yDpi()))
    chosen = &selected;
  if (!chosen->IsEmpty()) BlockDecomposeDriver(g_params, region, chosen, source, set);
  return set;
}

// ---- Driver -------------------------------------------------------------------

void BlockDecomposeDriver(const BlockDecompParams& params, int region, SpanVector* components,
                          SpanSource* source, BlockSet* set) {
  const double angle = ComponentSkewEstimate(*components);
  GapFinder finder(params, angle, region, components, source, set);
  if (RegionPropGet(region, kRpType) == kTypeSeparated) finder.separatedRegion = 1;
  StripAnalyzer analyzer(params, angle, region, finder.Pending(), set);
  finder.AnalyzeRuns();
  int32_t top = 0, bottom = 0, offset = 0;
  float tan = 0;
  // Writes the shifts into the finder's pending components; the two SetSkew calls then give finder
  // and analyser the same sheared rows.
  ComponentSkewApply(finder.Pending(), angle, &top, &bottom, &tan, &offset);
  finder.SetSkew(tan, offset, top, bottom);
  analyzer.SetSkew(tan, offset, top, bottom);
  // When the analyser makes the blocks itself, the finder's band search is skipped and only its
  // profile is sized.
  if (analyzer.TrySplitSections()) {
    finder.InitProfile(analyzer.Bounds());
  } else {
    finder.FindBlocks();
    finder.MergeBlocks();
  }
  for (Block* b : set->blocks) {
    b->region = region;
    b->ComputeStats(set, static_cast<float>(angle));
  }
  // Follows ComputeStats, since the line pass empties the histograms.
  BlockSetLinePass(set, params.xDpi(), params.yDpi());
  finder.BlockPass();
  finder.PostProcess(0);
}

void RegionChildSeparatorsAt(int region, std::vector<int32_t>* positions, int32_t rowA, int32_t rowB) {
  positions->clear();
  const int32_t mid = (rowA + rowB) / 2;
  int guard = 0;
  // Each step follows the child link of the region just visited; guard ends the walk if the links
  // form a ring. With rows 100 and 140 the middle is 120, so a child on rows 110 to 130 adds its
  // right edge and one that starts at 120 does not.
  for (int h = RegionPropGet(region, kRpChild); h > 0 && guard < kRegionMaxSlot;
       h = RegionPropGet(h, kRpChild), ++guard) {
    PointList outline;
    if (RegionPropsGet(h, 0, nullptr, &outline) <= 0) break;
    if (outline.box.top < mid && mid < outline.box.bottom) positions->push_back(outline.box.right);
  }
  std::sort(positions->begin(), positions->end());
}

void BlockSetMarkSeparated(int region) {
  BlockSet* set = RegionGetBlockSet(region);
  if (!set) return;
  std::vector<int32_t> positions;
  for (Block* b : set->blocks) {
    RegionChildSeparatorsAt(region, &positions, b->stats.Top(), b->stats.Baseline());
    // Relies on the components' order by left edge, as p moves forward only. With separators at
    // 100 and 200, centres 50, 120, 150 and 250 are left plain, marked, marked and plain. A
    // separator left of the first component is stepped over without switching mark.
    size_t p = 0;
    bool mark = false, first = true;
    for (SpanRef& c : b->components.items) {
      const int32_t centre = (c->box.left + c->box.right) / 2;
      if (!first && p < positions.size() && centre > positions[p]) mark = !mark;
      while (p < positions.size() && positions[p] < centre) ++p;
      c->flags =
          static_cast<uint16_t>(mark && !first ? c->flags | kSpanSeparated : c->flags & ~kSpanSeparated);
      first = false;
    }
  }
}

}  // namespace tvk
