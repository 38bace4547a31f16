// Zone geometry over rectangle-list regions.
#include "pageprep/zone_geometry_ops.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/lifetime_pools.h"
#include "core/rect_list.h"
#include "core/regions.h"
#include "core/run_list.h"
#include "core/state_vars.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_state.h"
#include "pageprep/region_draw.h"
#include "pageprep/zone_label_map.h"
#include "pageprep/zone_mask_regions.h"
#include "raster/shape_draw.h"

namespace tvk {

namespace {

constexpr int32_t kKindZone = kRegionKindUserZone;
constexpr int32_t kKindArea = kRegionKindPicture;
constexpr int32_t kKindHeaderFooter = kRegionKindHeaderFooter;
constexpr int32_t kTypeRuledBlock = 1, kTypeTable = 2, kTypeTableCandidate = 17;
constexpr int32_t kTypeHorizontalRule = 12, kTypeNotText = 13, kTypeUserArea = 14;
constexpr RastMargins kFrame{32, 32, 32, 32};

// Shared by the functions below: ZoneMasksBuild fills it, and the merges draw into the masks and
// use up rule zones. Either mask can be null, so it is tested before drawing.
struct GeometryState {
  RastImage* maskA = nullptr;
  RastImage* maskB = nullptr;
  std::vector<int32_t> ruleZones;  // 0: absorbed
} g_geo;

bool RectangleMode() { return StateVarGet(kStateShapeKind) == kRegionShapeRectangles; }

int32_t KindOf(int h) { return RegionPropGet(h, kRpKind); }
int32_t TypeOf(int h) { return RegionPropGet(h, kRpType); }
// The range test comes first, so a handle outside the slots is never used for a property lookup.
bool Exists(int h) { return h >= 1 && h <= kRegionMaxSlot && KindOf(h) > 0; }
bool CallerAdded(int h) { return RegionFlagsTest(h, kRfCallerAdded) > 0; }

// On failure the box is left untouched, so a caller can skip the region and keep the box it has
// gathered so far.
bool BoxOf(int h, RectI16* box) {
  PointList outline{};
  if (RegionPropsGet(h, 0, nullptr, &outline) != h || outline.count < 1) return false;
  *box = outline.box;
  return true;
}

RectI16 Union(const RectI16& a, const RectI16& b) {
  return RectI16{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

// A region's rectangles as an owned list; null without.
struct Rects {
  RectList* list = nullptr;
  explicit Rects(int h) : list(RegionRectList(h, true)) {}
  explicit Rects(RectList* l) : list(l) {}
  Rects(const Rects&) = delete;
  Rects& operator=(const Rects&) = delete;
  ~Rects() { RectListDestroy(list); }
  RectList* Release() {
    RectList* l = list;
    list = nullptr;
    return l;
  }
};

void DrawIntoMasks(const RectList* rects, bool intoB = true) {
  const int32_t xs = ZoneMapShiftXAt(1), ys = ZoneMapShiftYAt(1);
  if (g_geo.maskA) RastDrawBoxes(rects, g_geo.maskA, 0, 0, -xs, -ys);
  if (g_geo.maskB && intoB) RastDrawBoxes(rects, g_geo.maskB, 0, 0, -xs, -ys);
}

// Stores the rectangles (sorted) as the region's outline, drawn into both
// masks. False when the store fails.
bool StoreRects(int h, RectList* rects) {
  // Sorts the caller's own list in place, so its order is changed after the call.
  RectListSort(rects);
  DrawIntoMasks(rects);
  PointList outline{};
  RectListToPointList(rects, &outline, true);
  const PropRecord shape{kRpShapeKind, kRegionShapeRectangles, 0, nullptr};
  const bool ok = RegionPropsSet(h, 1, &shape, &outline) == h;
  if (outline.points) PPFree(outline.points);
  return ok;
}

// A new region of the kind and type with the rectangles as its outline.
void NewRegionOf(int32_t kind, int32_t type, RectList* rects) {
  PointList outline{};
  RectListToPointList(rects, &outline, true);
  const PropRecord props[3] = {{kRpKind, kind, 0, nullptr},
                               {kRpType, type, 0, nullptr},
                               {kRpShapeKind, kRegionShapeRectangles, 0, nullptr}};
  RegionPropsSet(kRegionNew, 3, props, &outline);
  if (outline.points) PPFree(outline.points);
}

// Subtracts from result the rectangles of every listed region (other than
// skip) that touches it, each grown by grow pixels.
void SubtractTouching(RectList*& result, const std::vector<int>& regions, const std::vector<int>& skip,
                      int16_t grow) {
  for (int g : regions) {
    if (std::find(skip.begin(), skip.end(), g) != skip.end()) continue;
    Rects other(g);
    if (!other.list || other.list->count < 1 || result->count < 1) continue;
    if (!RectListsTouch(result, other.list)) continue;
    // With grow 1, a neighbour from 100 to 200 is cut out as 99 to 201, which leaves a clear pixel
    // between the regions. With grow 0 they may end up directly side by side.
    Rects grown(grow ? RectListInflate(other.list, grow, grow) : RectListDup(other.list));
    bool changed = false;
    // The remainder is a new list that replaces the caller's pointer, which is why result is a
    // reference: a copy of the pointer taken earlier would dangle. A null remainder leaves the old
    // list in force.
    if (RectList* rest = RectListMinusList(result, grown.list, &changed)) {
      RectListDestroy(result);
      result = rest;
    }
  }
}

// Clusters of touching rectangles (mode 0 builds them); empty when the list
// is one piece.
struct Pieces {
  std::vector<RectList*> lists;
  // The clusters are separate lists owned here, so they stay usable after the source region is
  // deleted and are freed apart from the source list.
  explicit Pieces(RectList* rects) { RectListGroupTouching(rects, &lists, 0); }
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  ~Pieces() {
    for (RectList* l : lists) RectListDestroy(l);
  }
};

bool FallsApart(RectList* rects) {
  std::vector<RectList*> none;
  return RectListGroupTouching(rects, &none, 1);
}

bool RefusedType(int32_t type) {
  return type == kTypeRuledBlock || type == kTypeTableCandidate || type == kTypeTable;
}

// The horizontal-rule zones a merge of the box takes in: every listed rule
// zone overlapping it, unless the rule is at least 20 % wider than the box
// and off its centre by a quarter of its width or more. The box grows by
// each rule taken.
std::vector<int> RulesTaken(RectI16& m) {
  std::vector<int> taken;
  for (int32_t h : g_geo.ruleZones) {
    RectI16 r;
    if (h == 0 || !BoxOf(h, &r) || !RectsOverlap(r, m)) continue;
    const int32_t w = m.right - m.left;
    const RectI16 u = Union(m, r);
    // This is twice the distance between the centres, as it compares sums of edges; w <= 2 * c
    // therefore means off centre by w / 4 or more.
    const int32_t c = std::abs((r.left + r.right) - (m.left + m.right));
    // The width test measures the union, not the rule alone. For a box 100 to 300, a rule 60 to
    // 340 gives a union of 280 but c = 0 and is taken; a rule 250 to 550 gives a union of 450 and
    // c = 400 and is left.
    if (120 * w <= 100 * (u.right - u.left) && w <= 2 * c) continue;
    taken.push_back(h);
    // Later rules are tested against the grown box and rejected ones are not tried again, so the
    // outcome depends on the list order.
    m = u;
  }
  return taken;
}

// The merge of the members' shapes into the first; the first's handle or a
// ZoneMergeResult.
int ZonesMergeShapes(const std::vector<int>& members, bool absorb, bool check, int32_t kind) {
  RectI16 m;
  if (!BoxOf(members[0], &m)) return kZmFewer;
  for (int h : members) {
    RectI16 b;
    if (BoxOf(h, &b)) m = Union(m, b);
  }
  // RulesTaken widens m through its reference, so it has to run before the clip to m below, or the
  // absorbed rules would be cut off.
  const std::vector<int> rules = absorb && !g_geo.ruleZones.empty() ? RulesTaken(m) : std::vector<int>{};
  RectList* all = nullptr;
  for (const std::vector<int>* group : {&members, &rules})
    for (int h : *group) {
      Rects r(h);
      if (!r.list) continue;
      RectList* joined = RectListConcat(all, r.list);
      RectListDestroy(all);
      all = joined;
    }
  if (!all) return kZmFewer;
  const PrepPageImage& page = PrepPage();
  // Closing by the page's own size, capped to fit int16_t, bridges the gaps however far apart the
  // members lie; the clip then holds the result to their common box.
  RectList* result = RectListClose(all, static_cast<int16_t>(std::min(page.width, 32767)),
                                   static_cast<int16_t>(std::min(page.rows, 32767)));
  RectListDestroy(all);
  if (!result) return kZmFewer;
  RectListClip(result, m);
  if (kind) {
    // The members and absorbed rules are still listed as regions at this point. Without the skip
    // list the merge would subtract its own parts.
    std::vector<int> skip = members;
    skip.insert(skip.end(), rules.begin(), rules.end());
    SubtractTouching(result, RegionHandlesOf(kind), skip, 1);
    if (kind == kKindArea) SubtractTouching(result, RegionHandlesOf(kKindZone), skip, 0);
    if (kind == kKindZone) SubtractTouching(result, RegionHandlesOf(kKindArea), skip, 0);
  }
  // Ownership is taken only now because the subtractions above may replace the list; an earlier
  // owner would free a stale pointer.
  Rects owned(result);
  // The subtractions can cut the merged shape in two. Nothing has been stored or deleted yet, so a
  // refusal here leaves the regions as they were.
  if (check && FallsApart(owned.list)) return kZmFallsApart;
  if (!StoreRects(members[0], owned.list)) return kZmOutlineMode;
  // The other members go only after the store has succeeded, so a failed store does not lose them.
  for (size_t i = 1; i < members.size(); ++i) RegionDeleteTree(members[i]);
  for (int h : rules) {
    RegionDeleteTree(h);
    std::replace(g_geo.ruleZones.begin(), g_geo.ruleZones.end(), static_cast<int32_t>(h), 0);
  }
  g_geo.ruleZones.erase(std::remove(g_geo.ruleZones.begin(), g_geo.ruleZones.end(), 0),
                        g_geo.ruleZones.end());
  return members[0];
}

// Gathers the zones and then the areas (type 18 left out when asked) with
// their boxes.
struct Entry {
  int handle;
  RectI16 box;
  bool area;
};

std::vector<Entry> ZonesThenAreas(bool withoutCells) {
  // Handles and boxes are a snapshot, which lets callers delete or create regions while they walk
  // the result. The boxes do not follow later reshaping.
  std::vector<Entry> out;
  for (int32_t kind : {kKindZone, kKindArea})
    for (int h : RegionHandlesOf(kind)) {
      RectI16 b;
      if ((withoutCells && TypeOf(h) == kRegionTypeProtected) || !BoxOf(h, &b)) continue;
      out.push_back(Entry{h, b, kind == kKindArea});
    }
  return out;
}

// Of one touching group (key first), areas by handle then zones by handle
// each lose what the later members cover.
void ResolveGroup(std::vector<Entry> group) {
  // The order decides who gives way: for areas 7 and 9 and zone 3 it is 7, 9, 3. Area 7 yields to
  // both others, 9 yields to the zone, and zone 3 keeps its shape.
  std::stable_sort(group.begin(), group.end(), [](const Entry& a, const Entry& b) {
    return a.area != b.area ? a.area : a.handle < b.handle;
  });
  for (size_t i = 0; i < group.size(); ++i) {
    Rects own(group[i].handle);
    if (!own.list) continue;
    bool changed = false;
    for (size_t j = i + 1; j < group.size(); ++j) {
      Rects later(group[j].handle);
      if (!later.list) continue;
      Rects grown(RectListInflate(later.list, 1, 1));
      // The subtraction changes own.list in place and has to run for each later member; |= does
      // not short-circuit, so an earlier change cannot skip it.
      changed |= RectListSubtract(own.list, grown.list);
    }
    if (changed) StoreRects(group[i].handle, own.list);
  }
}

}  // namespace

// Starts from freed state, so a rebuild neither leaks the old masks nor lists a rule zone twice.
// Without a map size the masks stay null, but the rule zones are still gathered.
void ZoneMasksBuild() {
  ZoneMasksFree();
  const int32_t w = ZoneMapWidthAt(1), h = ZoneMapHeightAt(1);
  const int32_t xs = ZoneMapShiftXAt(1), ys = ZoneMapShiftYAt(1);
  if (w > 0 && h > 0) {
    g_geo.maskA = RastCreate(w, h, kFrame);
    g_geo.maskB = RastCreate(w, h, kFrame);
  }
  RegionIterState saved;
  // The region iterator's state is shared, so it is saved here and restored at the end to let a
  // caller's own iteration go on undisturbed.
  RegionIterSave(&saved);
  RegionIterReset(kRegionAll);
  for (int r; (r = RegionIterNext(kRegionAll)) > 0;) {
    const int32_t kind = KindOf(r), type = TypeOf(r);
    const bool a =
        kind == kKindZone || kind == kKindHeaderFooter || (kind == kKindArea && type != kTypeUserArea);
    // Mask B is drawn from a subset of mask A's regions: it differs only by the header and footer
    // regions typed as not text.
    const bool b = a && !(kind == kKindHeaderFooter && type == kTypeNotText);
    if (a && g_geo.maskA) RegionDrawImage(r, g_geo.maskA, xs, ys);
    if (b && g_geo.maskB) RegionDrawImage(r, g_geo.maskB, xs, ys);
    if (kind == kKindZone && type == kTypeHorizontalRule) g_geo.ruleZones.push_back(r);
  }
  RegionIterRestore(&saved);
}

void ZoneMasksFree() {
  RastFree(&g_geo.maskA);
  RastFree(&g_geo.maskB);
  g_geo.ruleZones.clear();
}

// Drops missing and repeated handles, then checks the rest against the first member, which
// supplies the kind and inversion and survives under its handle. Answers that handle, or a result
// below 1 when the merge is refused.
int ZonesMergeList(const int32_t* handles, int32_t n, bool absorb, bool check) {
  if (!RectangleMode()) return kZmOutlineMode;
  std::vector<int> members;
  for (int32_t i = 0; handles && i < n; ++i)
    if (Exists(handles[i]) && std::find(members.begin(), members.end(), handles[i]) == members.end())
      members.push_back(handles[i]);
  if (members.size() < 2) return kZmFewer;
  int32_t type = TypeOf(members[0]);
  const int32_t kind = KindOf(members[0]), inversion = RegionPropGet(members[0], kRpInversion);
  if (RefusedType(type) || (kind == kKindArea && CallerAdded(members[0]))) return kZmRefused;
  for (size_t i = 1; i < members.size(); ++i) {
    const int h = members[i];
    if (RefusedType(TypeOf(h)) || (kind == kKindArea && CallerAdded(h))) return kZmRefused;
    // Differing types fall back to 0: members typed 5, 5 stay 5, while 5, 6 become 0. The type is
    // written only once the shapes have merged.
    if (TypeOf(h) != type) type = 0;
    // Inversion is tested before kind, so a member differing in both reports the inversion.
    if (RegionPropGet(h, kRpInversion) != inversion) return kZmInversionDiffers;
    if (KindOf(h) != kind) return kZmKindsDiffer;
  }
  const int r = ZonesMergeShapes(members, absorb && kind == kKindZone, check, kind);
  if (r < 1) return r;
  RegionPropSet(r, kRpType, type);
  return r;
}

// Puts b first, so b keeps its handle and a is deleted.
int ZonesMergePair(int32_t a, int32_t b) {
  const int32_t members[2] = {b, a};
  return ZonesMergeList(members, 2, true, true);
}

// Extends the region to the union of its own box and the given one, then gives up whatever other
// areas and zones hold there, with a pixel to spare. If that leaves several pieces, the largest is
// stored.
int ZoneReshapeToBox(int32_t handle, const RectI16& box) {
  if (!Exists(handle)) return -1;
  if (!RectangleMode() || CallerAdded(handle)) return kZmOutlineMode;
  RectI16 own;
  if (!BoxOf(handle, &own)) return -1;
  const RectI16 b = Union(own, box);
  RectList* result = RectListFromArray(1, &b, true, true);
  if (!result) return -1;
  const std::vector<int> self{handle};
  SubtractTouching(result, RegionHandlesOf(kKindArea), self, 1);
  SubtractTouching(result, RegionHandlesOf(kKindZone), self, 1);
  Rects owned(result);
  Pieces pieces(owned.list);
  RectList* keep = owned.list;
  int64_t largest = -1;
  for (RectList* p : pieces.lists) {
    const int64_t area = RectListArea(p);
    // With >=, the last of equally large pieces wins. When the shape is in one piece the loop does
    // not run and keep stays the whole list.
    if (area >= largest) largest = area, keep = p;
  }
  // An empty remainder is not stored, so the region keeps its former outline.
  if (keep->count > 0) StoreRects(handle, keep);
  return 0;
}

// Replaces a region whose rectangles form separate clusters by one new region per cluster, under
// new handles. Answers true if any region was split, so handles held by the caller may be gone.
bool ZonesSplitDisjoint() {
  bool split = false;
  for (const Entry& e : ZonesThenAreas(false)) {
    Rects rects(e.handle);
    if (!rects.list) continue;
    Pieces pieces(rects.list);
    if (pieces.lists.empty()) continue;
    // Kind and type are read before the delete, since the handle no longer describes the region
    // afterwards.
    const int32_t kind = KindOf(e.handle), type = TypeOf(e.handle);
    RegionDeleteTree(e.handle);
    for (RectList* p : pieces.lists) NewRegionOf(kind, type, p);
    split = true;
  }
  return split;
}

// Takes each region in turn as key, gathers those further down the order that touch it, and lets
// ResolveGroup settle who yields. Boxes screen the candidates cheaply before the rectangle lists
// are compared.
void ZoneOverlapResolve() {
  std::vector<Entry> entries = ZonesThenAreas(true);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.box.top < b.box.top; });
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& key = entries[i];
    std::vector<Entry> group{key};
    Rects keyRects(key.handle);
    // The sort by top lets the scan stop early: with a key bottom of 200, an entry at top 201 is
    // still looked at, and one at 202 ends the loop.
    for (size_t j = i + 1; j < entries.size() && entries[j].box.top <= key.box.bottom + 1; ++j) {
      if (!RectsTouch(key.box, entries[j].box)) continue;
      Rects other(entries[j].handle);
      if (keyRects.list && other.list && RectListsTouch(keyRects.list, other.list))
        group.push_back(entries[j]);
    }
    if (group.size() >= 2) ResolveGroup(group);
  }
}

// Passes the rectangles through a run list and back, so that the same area gets a uniform division
// into rectangles. Regions with a single rectangle need no such pass, and a failed conversion
// leaves the outline alone.
void ZoneRectsNormalize() {
  for (const Entry& e : ZonesThenAreas(false)) {
    Rects rects(e.handle);
    if (!rects.list || rects.list->count < 2) continue;
    RunList* runs = RunListFromRectsNew(rects.list);
    if (!runs) continue;
    Rects canonical(RunListToRectListNew(runs, 0, 0, 0, 0));
    RunListFree(runs);
    PPFree(runs);
    if (canonical.list && canonical.list->count > 0) StoreRects(e.handle, canonical.list);
  }
}

}  // namespace tvk
