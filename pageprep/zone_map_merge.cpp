// Zone map merge passes over traced outline regions.
#include "pageprep/zone_map_merge.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
#include "core/point_list.h"
#include "core/regions.h"
#include "pageprep/prep_state.h"

namespace tvk {

namespace {

constexpr int32_t kKindZone = kRegionKindUserZone;
constexpr int32_t kKindArea = kRegionKindPicture;
constexpr int32_t kKindVerticalRule = 3515, kKindHorizontalRule = 3516;
constexpr int32_t kTypeRuledBlock = 1, kTypeTableCandidate = 17;

// One entry per label, shared by all passes: a label's own number marks a root, another number the
// region it went into, 0 a dropped region. The merges edit this table and the regions; the map's
// elements change only in ZoneMapRelabel.
uint16_t g_parents[kZoneParentEntries];

// Sizes are plain differences of the box's sides, so coinciding sides measure 0. That matters
// because an area of 0 in a merge record, or a height of 0 in a neighbour record, means it is out
// of the pass.
int32_t BoxWidth(const PointList& o) { return o.box.right - o.box.left; }
int32_t BoxHeight(const PointList& o) { return o.box.bottom - o.box.top; }

bool ReadOutline(int h, PointList* outline) { return RegionPropsGet(h, 0, nullptr, outline) == h; }

bool BoxesOverlap(const PointList& a, const PointList& b) {
  return a.box.left <= b.box.right && b.box.left <= a.box.right && a.box.top <= b.box.bottom &&
         b.box.top <= a.box.bottom;
}

// j's region goes into i's: the joined outline becomes i's, j is deleted
// and its entry follows i's. 0 or the failure's code.
int Absorb(ZoneMergeRecord& i, ZoneMergeRecord& j) {
  // The join is built before anything changes, so a failure here leaves both regions and the
  // parent table as they were.
  PointList joined{};
  const int r = PolygonJoin(&j.outline, &i.outline, &joined, false);
  if (r != 0) return r;
  ZoneParentFollow(j.handle, i.handle);
  const bool stored = RegionPropsSet(i.handle, 0, nullptr, &joined) == i.handle;
  MemFree(joined.points);
  if (!stored) return kZpStoreFailed;
  ReadOutline(i.handle, &i.outline);
  if (ZoneLabelMap* map = ZoneMapGet()) --map->zoneCount;
  RegionDeleteTree(j.handle);
  j.area = 0;
  return 0;
}

// Drops j: its elements end with label 0.
void Drop(ZoneMergeRecord& j) {
  g_parents[j.handle] = 0;
  if (ZoneLabelMap* map = ZoneMapGet()) --map->zoneCount;
  RegionDeleteTree(j.handle);
  j.area = 0;
}

// The zone-by-kind rule: whether i takes j in (both live, j large enough).
bool ByKindMerges(const ZoneMergeRecord& i, const ZoneMergeRecord& j, int32_t x, int32_t y) {
  const int32_t ti = RegionPropGet(i.handle, kRpType), tj = RegionPropGet(j.handle, kRpType);
  if (ti == kRegionTypeProtected || tj == kRegionTypeProtected || tj == kTypeTableCandidate ||
      tj == kTypeRuledBlock || !BoxesOverlap(i.outline, j.outline))
    return false;
  const PointList &a = i.outline, &b = j.outline;
  // A table candidate takes only rules, and tests how far they stick out along their own
  // direction: with y at 300 and a candidate from row 600 to 1500, a vertical rule must stay
  // within rows 563 to 1537. The other direction is left to the box overlap above.
  if (ti == kTypeTableCandidate) {
    if (j.kind == kKindVerticalRule)
      return b.box.bottom <= a.box.bottom + y / 8 && b.box.top >= a.box.top - y / 8;
    if (j.kind == kKindHorizontalRule)
      return b.box.left >= a.box.left - x / 8 && b.box.right <= a.box.right + x / 8;
    return false;
  }
  if (PolygonContainsAll(&b, &a)) return true;
  // From here i must be a zone and cover more than 70 percent of j's box: for an area of 10000, an
  // overlap of 7000 is refused and 7001 goes on.
  if (i.kind != kKindZone || BoxOverlapArea(&a, &b) * 100 <= 70 * int64_t{j.area}) return false;
  const int32_t wj = BoxWidth(b), hj = BoxHeight(b);
  if (wj <= 3 * x / 4 && 3 * wj <= BoxWidth(a) && hj <= y / 3) return true;
  // With an outline filling at most 80 percent of i.area, the boxes may overlap where the outline
  // does not reach, so the rule tightens. A j at least x / 2 wide must be a horizontal rule; a
  // narrower one must be that or be tall: at 300 by 300, a j 100 wide needs more than 150 rows.
  if (100 * int64_t{PolygonArea(&a)} <= 80 * int64_t{i.area} && BoxHeight(a) > y) {
    if (wj < x / 2) return !(2 * int64_t{hj} * x <= 3 * int64_t{wj} * y && j.kind != kKindHorizontalRule);
    return j.kind == kKindHorizontalRule;
  }
  return true;
}

bool BitAt(const RastImage* b, int32_t x, int32_t y) {
  // x and y count from the corner of the margins, while RastBufferRow takes rows counted from
  // below the top margin, hence the subtraction. Positions outside read as unset, so an outline
  // may leave the mask.
  if (x < 0 || y < 0 || x >= b->width + b->marginLeft + b->marginRight || y >= b->rows) return false;
  return (RastBufferRow(b, y - b->marginTop)[x >> 3] >> (7 - (x & 7))) & 1;
}

// Working record of the neighbour pass.
struct NeighbourRecord {
  int handle;
  int32_t height, width, top, bottom;
  PointList outline;
};

NeighbourRecord NeighbourOf(int h, const PointList& o) {
  return NeighbourRecord{h, BoxHeight(o), BoxWidth(o), o.box.top, o.box.bottom, o};
}

constexpr int32_t kFar = 32767;

// The nearest edge of t's outline from x at the rows that lie strictly
// inside t's rows; kFar when none.
int32_t EdgeDistance(int32_t x, const std::vector<int32_t>& rows, const NeighbourRecord& t, int direction) {
  int32_t best = kFar;
  for (int32_t y : rows)
    if (y > t.top && y < t.bottom)
      best = std::min<int32_t>(
          best, PolygonEdgeDistance(static_cast<int16_t>(x), static_cast<int16_t>(y), &t.outline, direction));
  return best;
}

enum class Side { kNone, kLeft, kRight };

// Where a small zone joins, from its nearest distances on either side.
Side JoinSide(int32_t dR, int32_t dL, bool narrow, bool tall, bool alt, int32_t x) {
  // The left distance weighs one and a half times, so the right wins near ties. With x at 300 and
  // a zone that is not held, dR 40 and dL 20 give dl 30: dR is within 100 but above dl, and dl is
  // within 30, so the answer is left. With dR 30 it is right.
  const int64_t dl = 3 * int64_t{dL} / 2;
  const bool held = tall && alt;
  if (dR > x / 3) {
    if (!narrow) return dl <= x / 10 ? Side::kLeft : Side::kNone;
    if (dl <= x / 10 && !held) return Side::kLeft;
    return dR < x / 2 && !held ? Side::kRight : Side::kNone;
  }
  if (dR <= dl && (!narrow || !held)) return Side::kRight;
  return dl > x / 10 || (narrow && held) ? Side::kNone : Side::kLeft;
}

constexpr int32_t kTypeBlockCell = kRegionTypeProtected;

// Follows the parent entries from label to its root.
uint16_t RootOf(uint16_t label) {
  // The step count ends the walk if entries form a loop; labels past the table come back
  // unchanged.
  for (int steps = 0; label < kZoneParentEntries && g_parents[label] != label && steps < kZoneParentEntries;
       ++steps)
    label = g_parents[label];
  return label;
}

bool NeighboursJoin(int a, int b, int32_t x) {
  const int32_t ta = RegionPropGet(a, kRpType), tb = RegionPropGet(b, kRpType);
  // a is the region above and b the one below. The exclusions by a's type count only when b is a
  // rule; a ruled block below passes on to the box tests whatever a is.
  const bool ruleUnder = ta != kTypeTableCandidate && ta != kTypeBlockCell &&
                         RegionPropGet(b, kRpKind) == kKindHorizontalRule && tb != kTypeTableCandidate &&
                         tb != kTypeBlockCell;
  if (!ruleUnder && tb != kTypeRuledBlock) return false;
  PointList oa{}, ob{};
  if (!ReadOutline(a, &oa) || !ReadOutline(b, &ob)) return false;
  const RectI16 &A = oa.box, &B = ob.box;
  // With x at 300, b may stick out 50 pixels on either side, and the shared width must reach 75
  // percent of the narrower box: a from 200 to 1000 and b from 160 to 1040 share 800 of 800 and
  // pass.
  if (B.left + x / 6 < A.left || B.right > A.right + x / 6) return false;
  const int32_t shared = std::min(A.right, B.right) - std::max(A.left, B.left);
  return shared * 100 >= 75 * std::min(A.right - A.left, B.right - B.left);
}

// The zones the neighbour pass may join: all but ruled blocks, table
// candidates and protected cells.
std::vector<NeighbourRecord> NeighbourRecordsOf() {
  std::vector<NeighbourRecord> records;
  for (const ZoneMergeRecord& r : ZoneMergeRecordsOf({kKindZone})) {
    const int32_t type = RegionPropGet(r.handle, kRpType);
    if (type != kTypeRuledBlock && type != kTypeTableCandidate && type != kRegionTypeProtected)
      records.push_back(NeighbourOf(r.handle, r.outline));
  }
  return records;
}

// Whether s is small enough to join a neighbour beside it.
bool JoinsNeighbour(const NeighbourRecord& s, int32_t x, int32_t y) {
  const int32_t H = s.height, W = s.width;
  // At 300 by 300 this accepts up to 100 wide by 150 high, up to 225 wide by 100 high, and up to
  // 75 wide at whatever height.
  return H != 0 && ((W <= x / 3 && H <= y / 2) || (W <= 3 * x / 4 && (H <= y / 3 || W <= x / 4)));
}

// Whether t spans s's rows, within tol.
bool SpansRows(const NeighbourRecord& t, const NeighbourRecord& s, int32_t tol) {
  // The tolerance alone would accept zones that only meet end to end: with tol 10, s on rows 100
  // to 110 and t on 90 to 100 pass the first two tests. The last three demand that t has height
  // and reaches into s's rows.
  return t.top <= s.top + tol && t.bottom >= s.bottom - tol && t.top < t.bottom && t.bottom > s.top &&
         t.top <= s.bottom;
}

// The nearest zones on either side of a zone, with their edge distances.
struct Beside {
  int32_t right = kFar, left = kFar;
  NeighbourRecord *rightZone = nullptr, *leftZone = nullptr;
};

// The nearest live zones right and left of s among those spanning its rows.
Beside NearestBeside(const NeighbourRecord& s, std::vector<NeighbourRecord>& records, int32_t tol) {
  int16_t rMin, rMax, lMin, lMax;
  PolygonEdgeExtents(&s.outline, &rMin, &rMax, &lMin, &lMax);
  const int32_t middle = (s.top + s.bottom) / 2;
  const std::vector<int32_t> rightRows{(rMin + rMax) / 2, middle, s.top, s.bottom};
  const std::vector<int32_t> leftRows{(lMin + lMax) / 2, middle, s.top, s.bottom};
  Beside n;
  // A zone sticking out on both sides counts for both. The strict comparisons keep the earlier
  // record on a tie and never take kFar, so a side without a reachable zone keeps its null
  // pointer. The pointers go into records, which must not grow while they are held.
  for (NeighbourRecord& t : records) {
    if (&t == &s || t.height == 0 || !SpansRows(t, s, tol)) continue;
    if (t.outline.box.right > s.outline.box.right) {
      const int32_t d = EdgeDistance(s.outline.box.right, rightRows, t, 4);
      if (d < n.right) n.right = d, n.rightZone = &t;
    }
    if (t.outline.box.left < s.outline.box.left) {
      const int32_t d = EdgeDistance(s.outline.box.left, leftRows, t, 3);
      if (d < n.left) n.left = d, n.leftZone = &t;
    }
  }
  return n;
}

// s's region goes into t's unless the joined outline crosses a vertical
// rule; s takes no further part either way. 0 or the failure's code.
int JoinNeighbour(NeighbourRecord& s, NeighbourRecord& t, const RastImage* verticalRules, int32_t xs,
                  int32_t ys) {
  PointList joined{};
  if (const int r = PolygonJoin(&s.outline, &t.outline, &joined, false)) return r;
  // The outline is in page pixels and the mask at map scale, hence the shifts. A crossing gives s
  // up altogether; the zone on its other side is not tried.
  if (verticalRules && PolygonCrossesMask(xs, ys, &joined, verticalRules)) {
    MemFree(joined.points);
    s.height = 0;
    return 0;
  }
  ZoneParentFollow(s.handle, t.handle);
  if (ZoneLabelMap* m = ZoneMapGet()) --m->zoneCount;
  RegionDeleteTree(s.handle);
  const bool stored = RegionPropsSet(t.handle, 0, nullptr, &joined) == t.handle;
  MemFree(joined.points);
  if (!stored) return kZpStoreFailed;
  // t is read again so that later zones measure against the grown outline. If t's own turn is
  // still to come, its new size decides whether it joins in turn.
  PointList back{};
  ReadOutline(t.handle, &back);
  t = NeighbourOf(t.handle, back);
  s.height = 0;
  return 0;
}

// Each label's root; 0 for a zone's label whose root is a picture area.
std::vector<uint16_t> NeighbourRoots() {
  std::vector<uint16_t> t(kZoneParentEntries);
  for (int l = 0; l < kZoneParentEntries; ++l) {
    const uint16_t r = RootOf(static_cast<uint16_t>(l));
    const bool areaUnderZone =
        l != r && r != 0 && RegionPropGet(l, kRpKind) != kKindArea && RegionPropGet(r, kRpKind) == kKindArea;
    t[static_cast<size_t>(l)] = areaUnderZone ? 0 : r;
  }
  return t;
}

// a and b become one rectangle, their boxes' union, under b (which takes
// a's kind over a horizontal rule's); a is deleted and every root and
// parent entry of a follows b. 0 or the failure's code.
int JoinAsRectangle(uint16_t a, uint16_t b, std::vector<uint16_t>& roots) {
  PointList oa{}, ob{};
  ReadOutline(a, &oa);
  ReadOutline(b, &ob);
  const RectI16 u{std::min(oa.box.left, ob.box.left), std::min(oa.box.top, ob.box.top),
                  std::max(oa.box.right, ob.box.right), std::max(oa.box.bottom, ob.box.bottom)};
  PointI16 corners[4] = {{u.left, u.top}, {u.right, u.top}, {u.right, u.bottom}, {u.left, u.bottom}};
  const PointList rect{4, u, corners};
  const int32_t kindA = RegionPropGet(a, kRpKind);
  if (kindA != kKindHorizontalRule && RegionPropGet(b, kRpKind) == kKindHorizontalRule)
    RegionPropSet(b, kRpKind, kindA);
  RegionDeleteTree(a);
  if (ZoneLabelMap* m = ZoneMapGet()) --m->zoneCount;
  if (RegionPropsSet(b, 0, nullptr, &rect) != b) return kZpStoreFailed;
  // Both tables are rewritten rather than chained: with 7 and 4 both rooted at 4, joining 4 into 9
  // sets both to 9. The scan under way in ZoneMergeNeighbours thus sees b for a's remaining
  // elements.
  for (uint16_t& e : roots)
    if (e == a) e = b;
  for (uint16_t& e : g_parents)
    if (e == a) e = b;
  return 0;
}

}  // namespace

void ZoneMapResetParents() {
  // Before the first call the table is all 0, which reads as everything dropped; later, it still
  // holds the merges of the last use. So this has to run before a new set of passes.
  for (int l = 0; l < kZoneParentEntries; ++l) g_parents[l] = static_cast<uint16_t>(l);
}

void ZoneParentFollow(int32_t j, int32_t i) {
  // j takes i's entry, not i itself, so it lands on i's parent if i has one. Labels that followed
  // j earlier still hold j, which makes chains: 3 into 5, then 5 into 8, leaves 3 to 5 to 8 for
  // ZoneParentsResolve to flatten.
  if (j >= 0 && j < kZoneParentEntries && i >= 0 && i < kZoneParentEntries) g_parents[j] = g_parents[i];
}

uint16_t ZoneParentOf(int32_t label) {
  return label >= 0 && label < kZoneParentEntries ? g_parents[label] : 0;
}

bool ZoneParentsResolve() {
  bool changed = false;
  for (int l = 0; l < kZoneParentEntries; ++l) {
    uint16_t r = g_parents[l];
    // A chain is never longer than the table; a longer walk closed a loop.
    for (int steps = 0; r < kZoneParentEntries && g_parents[r] != r && steps < kZoneParentEntries; ++steps)
      r = g_parents[r];
    g_parents[l] = r;
    // The flag tells that some label is not its own root, not that this call altered the table, so
    // a second call returns true as well.
    changed |= r != l;
  }
  return changed;
}

void ZoneMapRelabel(ZoneLabelMap* map) {
  if (!map || !map->labels || map->extent.x1 < map->extent.x0 || map->extent.y1 < map->extent.y0) return;
  const Pixmap* p = map->labels;
  auto* v = static_cast<uint16_t*>(p->data);
  const int32_t y1 = std::min<int32_t>(map->extent.y1, p->height - 1);
  const int32_t x1 = std::min<int32_t>(map->extent.x1, p->width - 1);
  // Each element is looked up once, without following chains, so ZoneParentsResolve has to come
  // first: with 3 to 5 to 8, an element of 3 would otherwise become 5, a region already merged
  // away.
  for (int32_t y = std::max<int32_t>(map->extent.y0, 0); y <= y1; ++y) {
    uint16_t* row = v + static_cast<ptrdiff_t>(y + p->margin) * p->stride + p->margin;
    for (int32_t x = std::max<int32_t>(map->extent.x0, 0); x <= x1; ++x)
      if (row[x] != 0 && row[x] < kZoneParentEntries) row[x] = g_parents[row[x]];
  }
}

std::vector<ZoneMergeRecord> ZoneMergeRecordsOf(std::initializer_list<int32_t> kinds) {
  std::vector<ZoneMergeRecord> out;
  RegionIterState saved;
  // The iterator's position is shared state, so it is put back afterwards for a caller that is
  // itself walking the regions.
  RegionIterSave(&saved);
  for (int32_t kind : kinds) {
    RegionIterReset(kind);
    for (int h; (h = RegionIterNext(kind)) > 0;) {
      ZoneMergeRecord r{static_cast<uint16_t>(h), 0, kind, {}};
      if (!ReadOutline(h, &r.outline) || r.outline.count < 1) continue;
      r.area = BoxWidth(r.outline) * BoxHeight(r.outline);
      out.push_back(r);
    }
  }
  RegionIterRestore(&saved);
  return out;
}

void ZoneHeapSiftDown(std::vector<ZoneMergeRecord*>& heap, int32_t i, int32_t m) {
  // 1-based positions over the 0-based vector.
  const auto area = [&heap](int32_t k) { return heap[static_cast<size_t>(k - 1)]->area; };
  // The smaller child moves up, a min-heap, so a heap sort that moves the root to the end leaves
  // the largest area first. The walk runs to the bottom without an early stop and swaps equal
  // areas; the order among equals depends on both.
  for (int32_t c = 2 * i; c <= m; i = c, c = 2 * i) {
    if (c < m && area(c) >= area(c + 1)) ++c;
    if (area(i) >= area(c)) std::swap(heap[static_cast<size_t>(i - 1)], heap[static_cast<size_t>(c - 1)]);
  }
}

void ZoneRecordsSortByArea(std::vector<ZoneMergeRecord>& records, std::vector<ZoneMergeRecord*>& order) {
  order.clear();
  // The order holds pointers into records, so records must not be resized while it is in use.
  for (ZoneMergeRecord& r : records) order.push_back(&r);
  ZoneHeapSort(order, ZoneHeapSiftDown);
}

int ZoneMergeContained() {
  const ZoneLabelMap* map = ZoneMapGet();
  const int32_t columns = map ? map->zoneExtent.x1 - map->zoneExtent.x0 + 1 : 0;
  // The painted zones' width in page pixels, less one. With 300 columns and a shift of 3 it is
  // 2399, so an area 1600 or more wide takes nothing in. Without a map it is -1 and no area takes
  // another.
  const int32_t w = static_cast<int16_t>((columns << (map ? map->xShift : 0)) - 1);
  std::vector<ZoneMergeRecord> records = ZoneMergeRecordsOf({kKindArea});
  std::vector<ZoneMergeRecord*> order;
  ZoneRecordsSortByArea(records, order);
  for (size_t a = 0; a < order.size(); ++a) {
    ZoneMergeRecord& i = *order[a];
    if (i.area == 0 || 3 * BoxWidth(i.outline) >= 2 * w) continue;
    for (size_t b = a + 1; b < order.size(); ++b) {
      ZoneMergeRecord& j = *order[b];
      if (j.area == 0 || !BoxesOverlap(i.outline, j.outline)) continue;
      if (!PolygonContainsAll(&j.outline, &i.outline) &&
          BoxOverlapArea(&i.outline, &j.outline) * 100 < 75 * int64_t{j.area})
        continue;
      if (const int r = Absorb(i, j)) return r;
    }
  }
  return 0;
}

int ZoneMergeByKind() {
  const PrepPageImage& page = PrepPage();
  const int32_t x = page.xResolution, y = page.yResolution;
  // At 300 by 300 the limit is 150, so a box of 15 by 9, area 135, is dropped. Size is tested only
  // in the role of j, so the record sorted first is not dropped for it.
  const int32_t smallest = x * y / 600;
  std::vector<ZoneMergeRecord> records =
      ZoneMergeRecordsOf({kKindZone, kKindHorizontalRule, kKindVerticalRule});
  std::vector<ZoneMergeRecord*> order;
  ZoneRecordsSortByArea(records, order);
  for (size_t a = 0; a < order.size(); ++a) {
    ZoneMergeRecord& i = *order[a];
    if (i.area == 0) continue;
    for (size_t b = a + 1; b < order.size(); ++b) {
      ZoneMergeRecord& j = *order[b];
      if (j.area == 0) continue;
      if (j.area < smallest) {
        Drop(j);
        continue;
      }
      if (!ByKindMerges(i, j, x, y)) continue;
      if (const int r = Absorb(i, j)) return r;
    }
  }
  return 0;
}

int PolygonCrossesMask(int32_t xShift, int32_t yShift, const PointList* outline, const RastImage* bitmap) {
  const int32_t n = outline ? outline->count : 0;
  if (n < 1 || !bitmap) return 0;
  const auto at = [&](int32_t k) {
    const PointI16 p = outline->points[k];
    return std::pair<int32_t, int32_t>{(p.x >> xShift) + bitmap->marginLeft,
                                       (p.y >> yShift) + bitmap->marginTop};
  };
  // The closing edge first, then the others in order.
  for (int32_t e = 0; e < n; ++e) {
    // A single point gives one edge from itself to itself, which tests one pixel.
    auto [x0, y0] = at(e == 0 ? n - 1 : e - 1);
    const auto [x1, y1] = at(e == 0 ? 0 : e);
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int32_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    // Bresenham's line walk, with both step tests made on the same e2. From (0,0) to (2,1) it
    // tests (0,0) and (1,0), then on the diagonal step the corner (2,0), then (2,1). Without the
    // corner, an outline could slip diagonally between the pixels of a thin rule.
    int32_t err = dx - dy;
    for (;;) {
      if (BitAt(bitmap, x0, y0)) return 1;
      if (x0 == x1 && y0 == y1) break;
      const int32_t e2 = 2 * err;
      const bool stepX = e2 > -dy, stepY = e2 < dx;
      // A diagonal step tests the corner pixel it passes too.
      if (stepX && stepY && BitAt(bitmap, x0 + sx, y0)) return 1;
      if (stepX) err -= dy, x0 += sx;
      if (stepY) err += dx, y0 += sy;
    }
  }
  return 0;
}

int ZoneMapMergePass(const RastImage* verticalRules) {
  const PrepPageImage& page = PrepPage();
  const int32_t x = page.xResolution, y = page.yResolution;
  std::vector<NeighbourRecord> records = NeighbourRecordsOf();
  const ZoneLabelMap* map = ZoneMapGet();
  const int32_t xs = map ? map->xShift : 0, ys = map ? map->yShift : 0;
  const int32_t tol = y / 30;
  for (NeighbourRecord& s : records) {
    if (!JoinsNeighbour(s, x, y)) continue;
    const Beside n = NearestBeside(s, records, tol);
    const Side side = JoinSide(n.right, n.left, s.width <= x / 4, s.height > y / 4, PagePrepAltPasses(), x);
    NeighbourRecord* t = side == Side::kRight ? n.rightZone : side == Side::kLeft ? n.leftZone : nullptr;
    if (!t) continue;
    if (const int r = JoinNeighbour(s, *t, verticalRules, xs, ys)) return r;
  }
  return 0;
}

int ZoneMapConvertUserZones(int32_t kind) {
  const PrepPageImage& page = PrepPage();
  for (const ZoneMergeRecord& r : ZoneMergeRecordsOf({kind})) {
    PointList normal{};
    // A region that cannot be normalized keeps its outline and the pass goes on, whereas a failed
    // store ends it with earlier regions already changed.
    if (PolygonNormalize(&r.outline, &normal, page.xResolution / 2, page.yResolution / 2) != 0) continue;
    RegionIterState saved;
    RegionIterSave(&saved);
    const bool stored = RegionPropsSet(r.handle, 0, nullptr, &normal) == r.handle;
    RegionIterRestore(&saved);
    MemFree(normal.points);
    if (!stored) return kZpStoreFailed;
  }
  return 0;
}

int ZoneMergeNeighbours(const ZoneLabelMap* map) {
  if (!map || !map->labels || map->extent.y1 <= map->extent.y0) return 0;
  // Elements may still hold labels merged by earlier passes, so they are read through their roots;
  // JoinAsRectangle keeps this copy current during the scan.
  std::vector<uint16_t> t = NeighbourRoots();
  const int32_t x = PrepPage().xResolution;
  const Pixmap* p = map->labels;
  const auto* v = static_cast<const uint16_t*>(p->data);
  const auto row = [&](int32_t y) {
    return v + static_cast<ptrdiff_t>(y + p->margin) * p->stride + p->margin;
  };
  const int32_t x0 = std::max<int32_t>(map->extent.x0, 0),
                x1 = std::min<int32_t>(map->extent.x1, p->width - 1);
  const int32_t y1 = std::min<int32_t>(map->extent.y1, p->height - 1);
  // The scan starts at the second painted row because each element is compared with the one above
  // it. The upper region is passed as a and the lower as b, and NeighboursJoin depends on that
  // order.
  for (int32_t y = std::max<int32_t>(map->extent.y0, 0) + 1; y <= y1; ++y) {
    const uint16_t *up = row(y - 1), *here = row(y);
    for (int32_t col = x0; col <= x1; ++col) {
      const uint16_t la = up[col], lb = here[col];
      if (la == lb || la >= kZoneParentEntries || lb >= kZoneParentEntries) continue;
      const uint16_t a = t[la], b = t[lb];
      if (a == 0 || b == 0 || a == b || !NeighboursJoin(a, b, x)) continue;
      if (const int r = JoinAsRectangle(a, b, t)) return r;
    }
  }
  return 0;
}

}  // namespace tvk
