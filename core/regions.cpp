// Region registry stand-in: records with integer properties and a copied
// outline in slots 1..2510, the page record in slot 0.
#include "core/regions.h"

#include <map>
#include <vector>

#include "tvk/defines.h"

namespace tvk {

namespace {
constexpr int kMaxSlot = 2510;

struct Region {
  std::map<int, int32_t> props;
  std::vector<PointI16> points;
  RectI16 box{};
};

std::map<int, Region> g_regions;  // slot -> region; slot 0 is the page record
}  // namespace

int RegionsInit() {
  g_regions.clear();
  g_regions[kRegionPage] = Region{};
  return 0;
}

int RegionAdd(int handle, int count, const PropRecord* requests, const PointList* outline) {
  int slot = handle;
  if (handle == kRegionNew) {
    slot = 1;
    while (slot <= kMaxSlot && g_regions.count(slot)) ++slot;
    if (slot > kMaxSlot) return kErrRegionHandle;
    g_regions[slot] = Region{};
  } else if (!g_regions.count(handle)) {
    return kErrRegionHandle;
  }
  Region& r = g_regions[slot];
  for (int i = 0; i < count; ++i)
    if (requests[i].id != 0) r.props[requests[i].id] = requests[i].value;
  if (outline && outline->count > 0) {
    r.points.assign(outline->points, outline->points + outline->count);
    r.box = outline->box;
  }
  return slot;
}

int RegionPropsGet(int handle, int count, PropRecord* requests, PointList* outlineOut) {
  auto it = g_regions.find(handle);
  if (it == g_regions.end()) return kErrRegionHandle;
  for (int i = 0; i < count; ++i) {
    auto p = it->second.props.find(requests[i].id);
    requests[i].value = p == it->second.props.end() ? 0 : p->second;
  }
  if (outlineOut)
    *outlineOut = PointList{static_cast<int32_t>(it->second.points.size()), it->second.box,
                            it->second.points.data()};
  return handle;
}

int RegionKindCount(int kind) {
  if (kind < kRegionAll || kind > 3519) return kErrRegionHandle;
  int n = 0;
  for (const auto& [slot, r] : g_regions) {
    if (slot == kRegionPage) continue;
    auto k = r.props.find(kRpKind);
    if (kind == kRegionAll || (k != r.props.end() && k->second == kind)) ++n;
  }
  return n;
}

int RegionDelete(int handle) {
  if (handle == kRegionPage) return kErrRegionHandle;
  if (handle == kRegionEverything) {
    RegionDeleteKind(kRegionAll);
    return 0;
  }
  return g_regions.erase(handle) ? 0 : kErrRegionHandle;
}

void RegionDeleteKind(int kind) {
  if (kind == kRegionEverything) kind = kRegionAll;
  if (kind < kRegionAll || kind > 3519) return;
  for (auto it = g_regions.begin(); it != g_regions.end();) {
    auto k = it->second.props.find(kRpKind);
    bool match = it->first != kRegionPage &&
                 (kind == kRegionAll || (k != it->second.props.end() && k->second == kind));
    it = match ? g_regions.erase(it) : std::next(it);
  }
}

void RegionDeleteAll() {
  RegionDeleteKind(kRegionAll);
  g_regions[kRegionPage] = Region{};
}

int RegionPrepRun() { return 0; }

}  // namespace tvk
