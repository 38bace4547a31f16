// Zone map merge passes over traced outline regions: the union-find table
// over labels that records every merge, the heap sort of the working
// records by box area, the passes in which picture areas absorb the areas
// they hold and text and rule zones absorb smaller overlapping zones, and
// the test whether a joined outline would cross a rule. All lengths are
// page pixels at the declared page's resolution.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "pageprep/zone_label_map.h"
#include "raster/rast_image.h"
#include "tvk/types.h"

namespace tvk {

inline constexpr int kZoneParentEntries = 2501;

// Merge results besides 0.
enum ZoneMapPassResult : int { kZpNoMemory = -2, kZpStoreFailed = -4 };

// Working record of a merge pass: the region, its box area (0 once it was
// absorbed or dropped), its kind and its outline header as read.
struct ZoneMergeRecord {
  uint16_t handle;
  int32_t area;
  int32_t kind;
  PointList outline;
};

// Every entry of the parent table becomes its own label.
void ZoneMapResetParents();
// The table's entry for a label (0 for labels outside it).
uint16_t ZoneParentOf(int32_t label);
// A merge of j into i: entry j becomes the current entry of i.
void ZoneParentFollow(int32_t j, int32_t i);
// Every entry becomes its root (entries are followed until one names
// itself); true when any entry now differs from its label.
bool ZoneParentsResolve();
// Replaces every non-zero label inside the map's extents by its entry.
void ZoneMapRelabel(ZoneLabelMap* map);
// Records for the regions of the kinds, in kind order and iterator order
// within a kind.
std::vector<ZoneMergeRecord> ZoneMergeRecordsOf(std::initializer_list<int32_t> kinds);
// The heap sort of the merge passes over 1-based positions: builds the
// heap with sift (order, i, n), then moves the top to the end step by step.
template <typename Record, typename Sift>
void ZoneHeapSort(std::vector<Record*>& order, Sift sift) {
  const int32_t n = static_cast<int32_t>(order.size());
  for (int32_t i = n / 2; i >= 1; --i) sift(order, i, n);
  for (int32_t m = n - 1; m >= 1; --m) {
    std::swap(order[0], order[static_cast<size_t>(m)]);
    sift(order, 1, m);
  }
}

// Fills order with the records by box area, largest first, by the heap sort
// whose ties come out as its swaps on equal areas leave them.
void ZoneRecordsSortByArea(std::vector<ZoneMergeRecord>& records, std::vector<ZoneMergeRecord*>& order);
// Sifts position i (1-based) down within m positions.
void ZoneHeapSiftDown(std::vector<ZoneMergeRecord*>& heap, int32_t i, int32_t m);
// Picture areas absorb the picture areas inside them or mostly covered by
// them. 0, or the code of a failed join or store.
int ZoneMergeContained();
// The density mask at half the label map's resolution: the auxiliary mask
// with its white gaps filled (up to four inches), grown twice by the 6-pixel
// square, with the gap-filled picture mask added; null without either mask
// or memory.
RastImage* DensityMaskBuild(RastImage* aux, RastImage* pictures);
// True when more than a third of the density mask inside the box (page
// pixels) is black.
bool ZoneTestDensity(const RectI16& box, const RastImage* density);
// True when the page's components under the outline score as text on lines
// (layout scores of at least 76 and 51).
bool ZoneTestLayoutScores(const PointList& outline);
// Picture areas absorb the text and rule zones inside or mostly under them
// that are small, thin or sparse, unless the joined area would hold too much
// text ink or the zone looks like text (not dense and scoring as text). 0 or
// the code of a failed join or store.
int ZoneMergeTested(RastImage* aux, RastImage* pictures);
// Text and rule zones absorb the smaller zones they hold or mostly cover;
// zones smaller than (x resolution x y resolution) / 600 vanish. 0 or the
// code of a failed join or store.
int ZoneMergeByKind();
// Zones standing on one another in the label map, a horizontal rule under
// a zone or a ruled block above its rule, become one rectangle when the
// lower lies within the upper's columns (widened by a sixth of an inch)
// and they share three quarters of the narrower's width. 0, or -4 when a
// rectangle cannot be stored.
int ZoneMergeNeighbours(const ZoneLabelMap* map);
// Small text zones join their nearest side neighbour (right before left
// when about as near; a join whose outline would cross a black pixel of
// verticalRules, when given, at the map's shifts is not made). 0 or the
// code of a failed join or store.
int ZoneMapMergePass(const RastImage* verticalRules);
// Every region of the kind gets its outline with notches no deeper than
// half an inch filled. 0, or -4 when an outline cannot be stored.
int ZoneMapConvertUserZones(int32_t kind);
// 1 when an edge of the outline (shifted right by the shifts) touches a
// black pixel of the bitmap, else 0.
int PolygonCrossesMask(int32_t xShift, int32_t yShift, const PointList* outline, const RastImage* bitmap);

}  // namespace tvk
