// Row joining of traced text zones.
#include "pageprep/zone_rows_join.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
#include "core/point_list.h"
#include "core/regions.h"
#include "pageprep/prep_state.h"
#include "pageprep/zone_label_map.h"
#include "pageprep/zone_map_merge.h"

namespace tvk {

namespace {

constexpr int32_t kKindHorizontalRule = 3516;
constexpr int32_t kTypeRuledBlock = 1, kTypeTableCandidate = 17;
constexpr int32_t kAbsorbed = 32767;

int32_t Left(const ZoneRowRecord* r) { return r->outline.box.left; }

void SiftDownByLeft(std::vector<ZoneRowRecord*>& heap, int32_t i, int32_t m) {
  const auto left = [&heap](int32_t k) { return Left(heap[static_cast<size_t>(k - 1)]); };
  for (int32_t c = 2 * i; c <= m; i = c, c = 2 * i) {
    if (c < m && left(c + 1) >= left(c)) ++c;
    if (left(i) <= left(c)) std::swap(heap[static_cast<size_t>(i - 1)], heap[static_cast<size_t>(c - 1)]);
  }
}

// The rule above (largest bottom) or below (smallest top) a zone, within a
// quarter inch and spanning it within a fortieth of an inch; 0 none.
int RuleNear(const PointList& z, const std::vector<ZoneMergeRecord>& rules, bool above, int32_t x,
             int32_t y) {
  int best = 0;
  int32_t bestRow = 0;
  for (const ZoneMergeRecord& r : rules) {
    const RectI16& b = r.outline.box;
    if (b.left > z.box.left + x / 40 || b.right + x / 40 < z.box.right) continue;
    if (above ? (b.top > z.box.top || z.box.top - b.bottom > y / 4)
              : (b.bottom < z.box.bottom || b.top - z.box.bottom > y / 4))
      continue;
    const int32_t row = above ? b.bottom : b.top;
    if (!best || (above ? row > bestRow : row < bestRow)) best = r.handle, bestRow = row;
  }
  return best;
}

// The text zones a row may join (all but ruled blocks, table candidates
// and protected cells), with their mean widths and the rules above and below.
std::vector<ZoneRowRecord> RowRecordsOf(int32_t x, int32_t y) {
  const std::vector<ZoneMergeRecord> rules = ZoneMergeRecordsOf({kKindHorizontalRule});
  std::vector<ZoneRowRecord> records;
  for (const ZoneMergeRecord& z : ZoneMergeRecordsOf({kRegionKindUserZone})) {
    const int32_t type = RegionPropGet(z.handle, kRpType);
    if (type == kTypeRuledBlock || type == kTypeTableCandidate || type == kRegionTypeProtected) continue;
    const int32_t h = z.outline.box.bottom - z.outline.box.top;
    const int32_t mean = h > 0 ? PolygonArea(&z.outline) / h : z.outline.box.right - z.outline.box.left;
    records.push_back(ZoneRowRecord{z.handle, h, mean, z.outline.box.top,
                                    RuleNear(z.outline, rules, true, x, y),
                                    RuleNear(z.outline, rules, false, x, y), z.outline});
  }
  return records;
}

// Whether zone i starts a row: live, not tall, and not both narrow and short.
bool StartsRow(const ZoneRowRecord& i, int32_t x, int32_t y) {
  return !(i.meanWidth == kAbsorbed || i.height > y / 3 || (i.meanWidth < x / 8 && i.height < y / 8));
}

// The page's resolutions, the row tolerance and the widest gap a row spans.
struct RowReach {
  int32_t x, y, tol, gapLimit;
};

enum class RowStep { kSkip, kStop, kJoin };

// What zone j, next by left edge, is to the row of i: joined, passed over,
// or the end of the row.
RowStep NextInRow(const ZoneRowRecord& i, const ZoneRowRecord& j, const RowReach& p) {
  if (j.meanWidth == kAbsorbed || j.ruleAbove != i.ruleAbove || j.ruleBelow != i.ruleBelow)
    return RowStep::kSkip;
  const int32_t topI = i.top, bottomI = i.outline.box.bottom;
  const int32_t topJ = j.top, bottomJ = j.outline.box.bottom;
  const int32_t tol = p.tol;
  if (std::abs(topJ - topI) >= tol) return RowStep::kSkip;
  if (!((topJ >= topI && topJ <= topI + i.height) || (bottomJ >= topI && bottomJ <= bottomI)))
    return RowStep::kSkip;
  if (topJ + tol < topI || bottomJ > bottomI + tol) return RowStep::kStop;
  const int32_t gap = j.outline.box.left - i.outline.box.right;
  const int32_t limit = std::min(std::max((4 * p.x / (3 * p.y)) * i.height, p.x / 4), p.gapLimit);
  if (gap > limit || gap > p.x / 15) return RowStep::kStop;
  if (topJ > topI + tol || bottomJ + tol < bottomI) return RowStep::kSkip;
  return RowStep::kJoin;
}

// j's region goes into i's: the joined outline becomes i's, j is deleted
// and its entry follows i's. 0 or the failure's code.
int JoinRow(ZoneRowRecord& i, ZoneRowRecord& j) {
  PointList joined{};
  if (const int r = PolygonJoin(&j.outline, &i.outline, &joined, false)) return r;
  ZoneParentFollow(j.handle, i.handle);
  if (ZoneLabelMap* m = ZoneMapGet()) --m->zoneCount;
  RegionDeleteTree(j.handle);
  j.meanWidth = kAbsorbed;
  const bool stored = RegionPropsSet(i.handle, 0, nullptr, &joined) == i.handle;
  MemFree(joined.points);
  if (!stored) return kZpStoreFailed;
  RegionPropsGet(i.handle, 0, nullptr, &i.outline);
  i.top = j.top;
  return 0;
}

}  // namespace

void ZoneRecordsSortByLeft(std::vector<ZoneRowRecord>& records, std::vector<ZoneRowRecord*>& order) {
  order.clear();
  for (ZoneRowRecord& r : records) order.push_back(&r);
  ZoneHeapSort(order, SiftDownByLeft);
}

int ZoneRowsJoin() {
  const PrepPageImage& page = PrepPage();
  const int32_t x = page.xResolution, y = page.yResolution;
  std::vector<ZoneRowRecord> records = RowRecordsOf(x, y);
  if (records.size() < 2) return 0;
  const ZoneLabelMap* map = ZoneMapGet();
  const int32_t g =
      map ? (((map->zoneExtent.x1 - map->zoneExtent.x0 + 1) << map->xShift) - 1) / 5 : kAbsorbed;
  std::vector<ZoneRowRecord*> order;
  ZoneRecordsSortByLeft(records, order);
  const RowReach reach{x, y, y / 12, g};
  for (size_t a = 0; a < order.size(); ++a) {
    ZoneRowRecord& i = *order[a];
    if (!StartsRow(i, x, y)) continue;
    for (size_t b = a + 1; b < order.size(); ++b) {
      const RowStep step = NextInRow(i, *order[b], reach);
      if (step == RowStep::kStop) break;
      if (step != RowStep::kJoin) continue;
      if (const int r = JoinRow(i, *order[b])) return r;
    }
  }
  return 0;
}

}  // namespace tvk
