// The zone label map of the page, its levels, and its conversion into the
// regions' map-level run lists.
#include "pageprep/zone_label_map.h"

#include <vector>

#include "core/lifetime_pools.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "pageprep/inverted_mask.h"
#include "pageprep/lifetime_scope.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "pageprep/prep_state.h"
#include "pageprep/resolution.h"

namespace tvk {
namespace {

constexpr int kMapMargin = 1;
constexpr uint32_t kLabelType = 3;

ZoneLabelMap* g_map = nullptr;
// Scale of the map-level run lists: the map's shifts and extent.
int32_t g_runsYShift = 0;
// Width sits in the low 16 bits and height in the high 16, so a map of 300 by 416 units reads 416
// * 65536 + 300. Only ZoneMapToRegionRuns sets it; until then it is 0.
uint32_t g_runsExtent = 0;

// The result points past the left margin: index 0 is the first map column and -1 is the margin's.
// The stride counts 16-bit elements, not bytes.
uint16_t* LabelRow(const ZoneLabelMap* map, int32_t y) {
  const Pixmap* p = map->labels;
  return static_cast<uint16_t*>(p->data) + static_cast<size_t>(y + p->margin) * p->stride + p->margin;
}

// Calls visit(label, x0, x1, y) for every maximal run of one non-zero label,
// row by row, x in map units.
template <typename Visit>
void LabelRunsWalk(const ZoneLabelMap* map, Visit visit) {
  // Both run ends are inclusive, and runs come in ascending y, then ascending x.
  // ZoneMapToRegionRuns counts in one walk and fills in a second, so it relies on this order and
  // on the map staying unchanged in between.
  for (int32_t y = 0; y < map->height; ++y) {
    const uint16_t* row = LabelRow(map, y);
    for (int32_t x = 0; x < map->width;) {
      const uint16_t label = row[x];
      int32_t end = x;
      while (end + 1 < map->width && row[end + 1] == label) ++end;
      if (label != 0) visit(label, x, end, y);
      x = end + 1;
    }
  }
}

// The list and its arrays come from the permanent pool, so that lifetime has to be current here.
// RunListFree goes first because it needs the struct that PPFree releases.
void RunListSlotFree(void* stored) {
  auto* list = static_cast<RunList*>(stored);
  LifetimeScope perm(kLifePerm);
  RunListFree(list);
  PPFree(list);
}

}  // namespace

ZoneLabelMap* ZoneLabelMapCreate(int32_t width, int32_t height, int32_t xShift, int32_t yShift,
                                 int32_t maxLabel, int32_t secondCapacity) {
  if (width < 1 || height < 1) return nullptr;
  LifetimeScope perm(kLifePerm);
  auto* map = static_cast<ZoneLabelMap*>(PPAlloc(sizeof(ZoneLabelMap)));
  if (!map) return nullptr;
  *map = ZoneLabelMap{nullptr,
                      static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height),
                      static_cast<int16_t>(xShift),
                      static_cast<int16_t>(yShift),
                      kZoneExtentEmpty,
                      kZoneExtentEmpty,
                      static_cast<int16_t>(maxLabel),
                      0,
                      0,
                      static_cast<int16_t>(secondCapacity),
                      0};
  map->labels = PixmapCreate(width, height, kMapMargin, kLabelType);
  if (!map->labels) {
    PPFree(map);
    return nullptr;
  }
  return map;
}

void ZoneLabelMapFreeImage(ZoneLabelMap* map) {
  LifetimeScope perm(kLifePerm);
  if (map) PixmapFree(&map->labels);
}

void ZoneLabelMapFree(ZoneLabelMap** map) {
  if (!map || !*map) return;
  ZoneLabelMapFreeImage(*map);
  LifetimeScope perm(kLifePerm);
  PPFree(*map);
  *map = nullptr;
}

int ZoneLabelMapReset(ZoneLabelMap* map, uint16_t value) {
  if (!map->labels) {
    // ZoneMapToRegionRuns frees the image, so a reset after it needs a new one; the map's width
    // and height outlive the image and give its size.
    LifetimeScope perm(kLifePerm);
    map->labels = PixmapCreate(map->width, map->height, kMapMargin, kLabelType);
    if (!map->labels) return 3;
  }
  map->extent = map->zoneExtent = kZoneExtentEmpty;
  map->highestLabel = map->zoneCount = map->secondUsed = 0;
  PixmapFill(map->labels, value);
  return 0;
}

ZoneLabelMap* ZoneMapGet() { return g_map; }

void ZoneMapReset() {
  g_map = nullptr;
  InvertedMaskForget();
  PageMasksForget();
  RegionRunsValidMark();
}

void ZoneMapFree() {
  ZoneLabelMapFree(&g_map);
  RegionDeleteKind(kRegionKindPageMask);
}

int ZoneMapCreate() {
  ZoneMapFree();
  const PrepPageImage& page = PrepPage();
  if (ResolutionNormalize(page.xResolution, page.yResolution) != 0) {
    // A refused resolution keeps the coarsest map; the pipeline refuses the page.
  }
  int32_t xs = 0, ys = 0;
  ResolutionReduction(&xs, &ys);
  // The width covers the padded bytes of a row, and the height is rounded up to a multiple of 32
  // rows before the shift. With 3300 rows and a shift of 3, 3328 >> 3 gives 416 map rows.
  const int32_t width = (page.bytesPerRow * 8) >> xs;
  const int32_t height = ((page.rows + 31) / 32 * 32) >> ys;
  g_map = ZoneLabelMapCreate(width, height, xs, ys, kZoneMapLabels, kZoneMapSecondRecords);
  g_runsYShift = ys;
  return g_map ? kPrepOk : kPrepNoMemory;
}

// A level up doubles the resolution, so the shift falls by one: with xShift 3, levels 0, 1 and 2
// give 4, 3 and 2.
int32_t ZoneMapShiftXAt(int level) { return g_map ? g_map->xShift - level + 1 : 0; }
int32_t ZoneMapShiftYAt(int level) { return g_map ? g_map->yShift - level + 1 : 0; }

int32_t ZoneMapWidthAt(int level) {
  if (!g_map) return 0;
  return level == 0 ? g_map->width / 2 : level == 1 ? g_map->width : g_map->width * 2;
}

int32_t ZoneMapHeightAt(int level) {
  if (!g_map) return 0;
  return level == 0 ? g_map->height / 2 : level == 1 ? g_map->height : g_map->height * 2;
}

int ZoneMapToRegionRuns(ZoneLabelMap* map) {
  // Old lists go before anything can fail, and even when the image is already gone, so a region
  // without a label in this map ends with no list rather than a stale one.
  for (int r = RegionIterNext(kRegionAll); r > 0; r = RegionIterNext(kRegionAll))
    if (RegionPropGet(r, kRpKind) != kRegionKindPageMask && RegionPropGetPtr(r, kRpRuns))
      RegionPropSetPtr(r, kRpRuns, nullptr);
  g_runsYShift = map->yShift;
  g_runsExtent = map->width | static_cast<uint32_t>(map->height) << 16;
  if (!map->labels) return kPrepOk;
  struct Count {
    int32_t runs = 0, firstRow = -1, lastRow = -1;
  };
  const int32_t labels = map->highestLabel > 0 ? map->highestLabel : map->maxLabel;
  std::vector<Count> counts(static_cast<size_t>(labels) + 1);
  LabelRunsWalk(map, [&](uint16_t label, int32_t, int32_t, int32_t y) {
    if (label > labels) return;
    Count& c = counts[label];
    if (c.runs++ == 0) c.firstRow = y;
    c.lastRow = y;
  });
  std::vector<RunList*> lists(counts.size(), nullptr);
  LifetimeScope perm(kLifePerm);
  int result = kPrepOk;
  for (size_t k = 1; k < counts.size() && result == kPrepOk; ++k) {
    const Count& c = counts[k];
    // A label with more runs than the limit gets no list and the conversion goes on, whereas a
    // failed allocation ends this loop with the error; lists made before it are still filled and
    // stored.
    if (c.runs == 0 || c.runs > kRunListMaxRuns) continue;
    auto* list = static_cast<RunList*>(PPAlloc(sizeof(RunList)));
    if (!list || RunListInit(list, c.lastRow - c.firstRow + 1, c.runs, c.firstRow) != 0) {
      PPFree(list);
      result = kPrepNoMemory;
      break;
    }
    list->runCount = 0;
    lists[k] = list;
  }
  // Second scan: each run goes to its label's list; the starts of rows
  // without runs are filled in as later rows arrive.
  const int32_t unit = 1 << map->xShift;
  // The first row of a list holds a run by construction, so filling begins at row 1. Runs on map
  // rows 5, 5 and 8 give four rows: the run on row 8 sets starts 1 to 3 to 2, and the loop after
  // the walk sets the closing start 4 to 3.
  std::vector<int32_t> nextRow(lists.size(), 1);
  LabelRunsWalk(map, [&](uint16_t label, int32_t x0, int32_t x1, int32_t y) {
    RunList* list = label < lists.size() ? lists[label] : nullptr;
    if (!list) return;
    const int32_t row = y - list->firstRow;
    for (int32_t& r = nextRow[label]; r <= row; ++r)
      list->rowStarts[r] = static_cast<uint16_t>(list->runCount);
    // Rows stay in map units but columns become page pixels: with xShift 3, elements 2 to 4 become
    // pixels 16 to 39.
    list->runs[list->runCount++] =
        Run{static_cast<uint16_t>(x0 * unit), static_cast<uint16_t>(x1 * unit + unit - 1)};
  });
  for (size_t k = 1; k < lists.size(); ++k) {
    RunList* list = lists[k];
    if (!list) continue;
    for (int32_t r = nextRow[k]; r <= list->rowCount; ++r)
      list->rowStarts[r] = static_cast<uint16_t>(list->runCount);
  }
  for (size_t k = 1; k < lists.size(); ++k) {
    RunList* list = lists[k];
    if (!list) continue;
    // A list no region took is freed here; one stored belongs to its region.
    RegionPropSetPtr(static_cast<int>(k), kRpRuns, list);
    if (RegionPropGetPtr(static_cast<int>(k), kRpRuns) != list) RunListSlotFree(list);
  }
  // The image goes whatever the result, so a second call without a reset and new painting only
  // clears the lists.
  ZoneLabelMapFreeImage(map);
  return result;
}

int32_t RegionRunsShift() { return g_runsYShift; }
uint32_t RegionRunsExtent() { return g_runsExtent; }

int RegionRunsSlotInit() { return RegionPropSetDestructor(kRpRuns, RunListSlotFree); }

}  // namespace tvk
