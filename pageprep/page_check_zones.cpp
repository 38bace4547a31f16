// The page checks over the zone access table. The neighbour tests are
// answered for all zones at once by a sweep, so that a page of many zones
// costs n log n rather than a walk of the others per zone.
#include "pageprep/page_check_zones.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "core/prop_tables.h"
#include "pageprep/zone_geometry_ops.h"

namespace tvk {
namespace {

constexpr int32_t kSmallWidth = 1017, kSmallHeight = 636;
constexpr int32_t kBorderInset = 25;
constexpr int32_t kNone = std::numeric_limits<int32_t>::min();

using TablePtr = std::unique_ptr<ZoneAccessTable>;

// A flavour-2 table, or null when it cannot be had.
TablePtr RegionsTable() {
  TablePtr table(new (std::nothrow) ZoneAccessTable{});
  if (table && ZoneAccessFill(table.get(), kZatRegions) != 0) table.reset();
  return table;
}

struct ZoneFacts {
  int32_t id = 0, tableId = -1;
  int32_t top = 0, left = 0, right = 0, bottom = 0;
};

// The zones of the walk with their boxes and table ids.
std::vector<ZoneFacts> ZonesOf(const ZoneAccessTable& t) {
  std::vector<ZoneFacts> zones;
  if (!t.BeginZones || !t.NextZone || t.BeginZones() != 0) return zones;
  ZoneFacts z;
  int32_t kind = 0;
  while (t.NextZone(&z.id, &kind, &z.tableId) == 0) {
    z.top = z.left = z.right = z.bottom = 0;
    if (t.GetZoneBoxC) t.GetZoneBoxC(z.id, &z.top, &z.left, &z.right, &z.bottom);
    zones.push_back(z);
  }
  return zones;
}

bool Flag(ZatFlagGet get, int32_t id) { return get && get(id) == 1; }

// For every zone: whether some candidate whose key is strictly greater
// than the zone's shares rows with it. Candidates are taken in falling key
// order into a prefix-maximum tree of their bottoms over their tops.
std::vector<bool> OverlapBeyond(const std::vector<ZoneFacts>& zones, const std::vector<bool>& candidate,
                                const std::vector<int32_t>& key) {
  const size_t n = zones.size();
  std::vector<int32_t> tops;
  for (const ZoneFacts& z : zones) tops.push_back(z.top);
  std::sort(tops.begin(), tops.end());
  tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
  std::vector<int32_t> tree(tops.size() + 1, kNone);
  auto insert = [&](const ZoneFacts& z) {
    for (size_t i = std::lower_bound(tops.begin(), tops.end(), z.top) - tops.begin() + 1; i < tree.size();
         i += i & (~i + 1))
      tree[i] = std::max(tree[i], z.bottom);
  };
  // The largest bottom of the candidates with top at most y.
  auto deepest = [&](int32_t y) {
    int32_t best = kNone;
    for (size_t i = std::upper_bound(tops.begin(), tops.end(), y) - tops.begin(); i > 0; i -= i & (~i + 1))
      best = std::max(best, tree[i]);
    return best;
  };
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] > key[b]; });
  std::vector<bool> found(n, false);
  for (size_t g = 0; g < n;) {
    size_t end = g;
    while (end < n && key[order[end]] == key[order[g]]) ++end;
    for (size_t i = g; i < end; ++i) {
      const ZoneFacts& z = zones[order[i]];
      found[order[i]] = deepest(z.bottom) >= z.top;
    }
    for (size_t i = g; i < end; ++i)
      if (candidate[order[i]]) insert(zones[order[i]]);
    g = end;
  }
  return found;
}

// Whether the flag getter answers 1 for some zone.
bool AnyZoneWith(ZatFlagGet ZoneAccessTable::*flag) {
  const TablePtr t = RegionsTable();
  if (!t) return false;
  for (const ZoneFacts& z : ZonesOf(*t))
    if (Flag((*t).*flag, z.id)) return true;
  return false;
}

}  // namespace

bool PageSizeSmall() {
  const TablePtr t = RegionsTable();
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (!t || !t->GetPageBounds || t->GetPageBounds(&left, &top, &right, &bottom) != 0) return false;
  return right - left < kSmallWidth && bottom - top < kSmallHeight;
}

bool PageAreasAtBorder() {
  const TablePtr t = RegionsTable();
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (!t || !t->GetPageBounds || t->GetPageBounds(&left, &top, &right, &bottom) != 0) return true;
  const int32_t w = right - left, h = bottom - top;
  if (!t->BeginAreas || !t->NextArea || t->BeginAreas() != 0) return true;
  int32_t id = 0, valid = 0, aTop = 0, aLeft = 0, aRight = 0, aBottom = 0;
  while (t->NextArea(&id, &valid, &aTop, &aLeft, &aRight, &aBottom) == 0)
    if (aRight <= w - kBorderInset && aBottom <= h - kBorderInset && aLeft >= kBorderInset &&
        aTop >= kBorderInset)
      return false;
  return true;
}

int32_t ZoneLineStats(int32_t zone, const ZoneAccessTable& t, int32_t* mean) {
  *mean = 0;
  if (!t.BeginZoneLines || !t.NextZoneLine || t.BeginZoneLines(zone) != 0) return 0;
  int32_t entries = 0, blocks = 0, sum = 0, addend = 0;
  int32_t block = 0, line = 0, bottom = 0, top = 0, left = 0, right = 0, bottom2 = 0;
  int32_t current = 0, firstLeft = 0, firstTop = 0, firstBottom = 0, lastRight = 0;
  while (t.NextZoneLine(&block, &line, &bottom, &top, &left, &right, &bottom2) == 0) {
    if (entries == 0 || block != current) {
      // The block that ends adds its width over height, or the last addend
      // again when it has no height.
      if (entries > 0) {
        if (firstBottom != firstTop) addend = (lastRight - firstLeft + 1) / (firstBottom - firstTop) + 1;
        sum += addend;
      }
      current = block, ++blocks;
      firstLeft = left, firstTop = top, firstBottom = bottom;
    }
    lastRight = right;
    ++entries;
  }
  if (entries == 0) return 0;
  blocks = std::max(blocks, 1);
  *mean = sum / blocks;
  return entries / blocks;
}

bool PageHasColumnEvidence() {
  const TablePtr t = RegionsTable();
  if (!t) return false;
  const std::vector<ZoneFacts> zones = ZonesOf(*t);
  const size_t n = zones.size();
  if (n == 0) return false;
  std::vector<int32_t> left(n), negRight(n);
  std::vector<bool> free(n);
  for (size_t i = 0; i < n; ++i) {
    left[i] = zones[i].left, negRight[i] = -zones[i].right;
    free[i] = zones[i].tableId == -1;
  }
  const std::vector<bool> right = OverlapBeyond(zones, free, left);
  const std::vector<bool> leftSide = OverlapBeyond(zones, free, negRight);
  for (size_t i = 0; i < n; ++i) {
    const int32_t id = zones[i].id;
    if (Flag(t->GetZoneFlagBit4, id) && (right[i] || leftSide[i])) return true;
    // Any zone to the right of a zone of full lines counts, not only one
    // of text: merging the two would interleave their lines. The lines
    // are read only for a zone with one to its right.
    if (!right[i]) continue;
    int32_t lines = 1, mean = 0;
    if (t->GetZoneLineCount) t->GetZoneLineCount(id, &lines);
    if (lines <= 3) continue;
    // Lines that cannot be walked are taken as full ones: side-by-side
    // zones are never merged on no evidence.
    if (const int32_t n = ZoneLineStats(id, *t, &mean); n == 0 || n > 2 || mean >= 13) return true;
  }
  return false;
}

bool AnyTableZone() { return AnyZoneWith(&ZoneAccessTable::GetZoneFlagBit4); }
bool AnyInvertedZone() { return AnyZoneWith(&ZoneAccessTable::TestZoneMode); }

void PageMergeZones() {
  TablePtr t = RegionsTable();
  if (!t) return;
  std::vector<int32_t> ordinary;
  for (const ZoneFacts& z : ZonesOf(*t))
    if (!Flag(t->TestZoneMode, z.id) && !Flag(t->GetZoneFlagBit4, z.id) && z.tableId < 0)
      ordinary.push_back(z.id);
  t.reset();
  if (ordinary.empty()) return;
  ZonesMergeList(ordinary.data(), static_cast<int32_t>(ordinary.size()), true, false);
  ZoneOverlapResolve();
  ZonesSplitDisjoint();
}

void PageCheckZones() {
  if (PageSizeSmall() || !PageAreasAtBorder() || PageHasColumnEvidence()) return;
  if (AnyTableZone() || AnyInvertedZone()) {
    SettingSet(kSettingFrameGrouping, 1);
    return;
  }
  PageMergeZones();
}

}  // namespace tvk
