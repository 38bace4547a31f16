// The cover index: every rectangle of a region that may lie over another
// goes into a tree of bounding boxes (median splits of the rectangles'
// centres along the wider side), each node knowing the highest order key
// below it, so that a query visits only nodes that touch the rectangle
// asked about and may lie over it.
#include "pageprep/region_covers.h"

#include <algorithm>
#include <limits>

#include "core/regions.h"
#include "pageprep/pageprep_services.h"

namespace tvk {
namespace {

constexpr int32_t kTypeOverlay = 20;
constexpr int kLeafItems = 4;
// An overlay lies over every region, a region marked below over none.
constexpr int64_t kKeyAlways = std::numeric_limits<int64_t>::max();
constexpr int64_t kKeyNever = std::numeric_limits<int64_t>::min();

struct Item {
  RectI16 rect;
  int64_t key;
  int32_t cover;  // index into the covers, in the order of list 3521
};

struct Node {
  RectI16 box;
  int64_t maxKey;
  int32_t first, count;  // items of a leaf
  int32_t low, high;     // children of an inner node, -1 for a leaf
};

struct CoverIndex {
  uint64_t generation = ~uint64_t{0};
  std::vector<RegionCover> covers;
  std::vector<RectI16> rects;  // the covers' rectangles, region by region
  std::vector<Item> items;
  std::vector<Node> nodes;
};

CoverIndex g_index;

RectI16 Union(const RectI16& a, const RectI16& b) {
  return RectI16{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

int32_t NodeBuild(int32_t first, int32_t count) {
  Node node{g_index.items[first].rect, kKeyNever, first, count, -1, -1};
  for (int32_t i = first; i < first + count; ++i) {
    node.box = Union(node.box, g_index.items[i].rect);
    node.maxKey = std::max(node.maxKey, g_index.items[i].key);
  }
  const auto at = static_cast<int32_t>(g_index.nodes.size());
  g_index.nodes.push_back(node);
  if (count <= kLeafItems) return at;
  const bool across = node.box.right - node.box.left >= node.box.bottom - node.box.top;
  auto centre = [across](const Item& item) {
    return across ? item.rect.left + item.rect.right : item.rect.top + item.rect.bottom;
  };
  const auto begin = g_index.items.begin() + first;
  std::nth_element(begin, begin + count / 2, begin + count,
                   [&](const Item& a, const Item& b) { return centre(a) < centre(b); });
  const int32_t low = NodeBuild(first, count / 2);
  const int32_t high = NodeBuild(first + count / 2, count - count / 2);
  g_index.nodes[at].low = low, g_index.nodes[at].high = high;
  return at;
}

// The order key a region lies over others with.
int64_t CoverKey(int handle) {
  if (RegionPropGet(handle, kRpType) == kTypeOverlay) return kKeyAlways;
  return RegionPropGet(handle, kRpBelowFlag) == 0 ? RegionPropGet(handle, kRpOrder) : kKeyNever;
}

void CoverIndexBuild() {
  g_index.covers.clear(), g_index.rects.clear(), g_index.items.clear(), g_index.nodes.clear();
  std::vector<int64_t> keys;
  std::vector<int32_t> starts;
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionOrderedB);
  for (int g = RegionIterNext(kRegionOrderedB); g > 0; g = RegionIterNext(kRegionOrderedB)) {
    PointList outline;
    if (RegionPropGet(g, kRpType) == kRegionTypeProtected || RegionPropsGet(g, 0, nullptr, &outline) <= 0)
      continue;
    RectList* own = RegionRectList(g, true);  // null unless a list of rectangles
    if (!own) continue;
    starts.push_back(static_cast<int32_t>(g_index.rects.size()));
    g_index.rects.insert(g_index.rects.end(), own->rects, own->rects + own->count);
    g_index.covers.push_back(RegionCover{g, outline.box, RectList{0, own->count, own->count, nullptr}});
    keys.push_back(CoverKey(g));
    RectListDestroy(own);
  }
  RegionIterRestore(&saved);
  // The views are pointed into the rectangles once their array holds still.
  for (size_t c = 0; c < g_index.covers.size(); ++c) {
    RectList& view = g_index.covers[c].rects;
    view.rects = g_index.rects.data() + starts[c];
    for (int32_t i = 0; i < view.count; ++i)
      g_index.items.push_back(Item{view.rects[i], keys[c], static_cast<int32_t>(c)});
  }
  if (!g_index.items.empty()) NodeBuild(0, static_cast<int32_t>(g_index.items.size()));
  g_index.generation = RegionsGeneration();
}

void CoversTouching(const RectI16& rect, int64_t order, std::vector<int32_t>* found) {
  std::vector<int32_t> stack{0};
  while (!stack.empty()) {
    const Node& node = g_index.nodes[stack.back()];
    stack.pop_back();
    if (node.maxKey <= order || !RectsOverlap(node.box, rect)) continue;
    if (node.low >= 0) {
      stack.push_back(node.low), stack.push_back(node.high);
      continue;
    }
    for (int32_t i = node.first; i < node.first + node.count; ++i)
      if (g_index.items[i].key > order && RectsOverlap(g_index.items[i].rect, rect))
        found->push_back(g_index.items[i].cover);
  }
}

}  // namespace

std::vector<const RegionCover*> RegionCoversOver(int handle, int32_t order, const RectI16& box,
                                                 const RectList& own) {
  if (g_index.generation != RegionsGeneration()) CoverIndexBuild();
  std::vector<const RegionCover*> over;
  if (g_index.nodes.empty()) return over;
  std::vector<int32_t> found;
  for (int32_t i = 0; i < own.count; ++i) CoversTouching(own.rects[i], order, &found);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (int32_t c : found) {
    const RegionCover& cover = g_index.covers[static_cast<size_t>(c)];
    if (cover.handle != handle && RectsOverlap(cover.box, box)) over.push_back(&cover);
  }
  return over;
}

}  // namespace tvk
