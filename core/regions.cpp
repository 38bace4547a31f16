// Region registry: slot table, handle resolution and iterators, adding and
// changing regions through the region property table, the derived lists and
// counts, deletion with child chains, the scale rule and the half turn.
#include "core/regions.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/memory.h"
#include "core/point_list.h"
#include "core/rect_list.h"
#include "core/region_hooks.h"
#include "core/run_list.h"
#include "core/state_vars.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Captureless lambdas serve as defaults, so every hook can be called without a null test. The
// default page is all zeros, and its depth of 0 makes RegionPrepRun return before it paints.
RegionHooks g_hooks = {[] {}, [] { return 0; }, [] { return uint32_t{0}; }, [] {},
                       [] { return RegionPageInfo{}; }};

constexpr int kKinds = kRegionKindLast - kRegionAll + 1;  // 3511..3519
// Entry 0 stays unused because iterator position 0 means "before the first". A list ends at its
// first zero entry, and the extra entry keeps such a zero even when every slot is taken.
constexpr int kListEntries = kRegionMaxSlot + 2;

// Change-set bits of RegionPropsSet.
enum ChangeBits : int { kChLists = 1, kChKind = 2, kChOutline = 4, kChLanguage = 16 };

// How RegionIterNext judges a slot: kPlain takes it filled or empty, kNew wants an empty one, kAll
// and kOrdered a filled one, and kKind a filled one of the kind asked for.
enum class ResolveMode { kPlain, kNew, kAll, kKind, kOrdered };

// The page record is a member, not a pool block, and slot kRegionPage points at it. Loops over
// regions therefore start at slot 1, and RegionRemove never hands the page to PoolFree.
struct Registry {
  int pool = 0;
  RegionRecord page{};
  RegionRecord* slots[kRegionMaxSlot + 1] = {};
  int kindCount[kKinds] = {};
  int addedByKind[kKinds] = {};  // index 0: all caller-added regions
  // Never below the last filled slot, but it may lie above it after deletions until
  // RegionListsRebuild lowers it again.
  int highest = 0;
  int32_t maxOutline = 0;        // the point count of the largest outline
  bool maxOutlineStale = false;  // a region went since it was counted
  uint64_t generation = 0;       // RegionsGeneration
  uint16_t list3520[kListEntries] = {};
  uint16_t list3521[kListEntries] = {};
  RegionIterState iter{};
  // Set while RegionAdd and RegionDelete run. RegionIterNext then stops at kRegionMaxApiSlot and
  // passes over page-mask regions.
  bool busy = false;
  bool listsStale = false;  // the lists and counts wait for their next reader
};

Registry g;
// The box is inside out (left and top 32767, right and bottom -1), so ordinary page coordinates
// never test as lying within it.
const RegionOutline kEmptyOutline{0, 32767, 32767, -1, -1, nullptr};

// Accepts the negative codes of a failed resolution as well and answers null for them, as it does
// for an empty slot.
RegionRecord* RecordOf(int slot) { return slot >= 0 && slot <= kRegionMaxSlot ? g.slots[slot] : nullptr; }

// The view shares the region's point array; nothing is copied, and the receiver must not free it.
PointList OutlineView(const RegionOutline& o) {
  return PointList{o.count, RectI16{o.left, o.top, o.right, o.bottom}, reinterpret_cast<PointI16*>(o.points)};
}

// Takes over p's array and does not free the one it replaces; RegionOutlineSet does that
// beforehand.
void OutlineStore(RegionOutline* o, const PointList& p) {
  *o = RegionOutline{p.count,     p.box.left,   p.box.top,
                     p.box.right, p.box.bottom, reinterpret_cast<int16_t*>(p.points)};
}

// Gives -1 for kRegionAll itself, since index 0 of the count arrays is the total over all kinds.
// Callers therefore test for k > 0 before counting by kind.
int KindIndex(int32_t kind) { return kind > kRegionAll && kind <= kRegionKindLast ? kind - kRegionAll : -1; }

// The list order of RegionKeyCompare10 and RegionKeyCompare3: difference of the keys.
int RegionKeyCompare10(uint16_t a, uint16_t b) { return g.slots[a]->prop10 - g.slots[b]->prop10; }
int RegionKeyCompare3(uint16_t a, uint16_t b) { return g.slots[a]->prop3 - g.slots[b]->prop3; }

// Sorts entries 1 to n and leaves entry 0 alone. The sort is stable, so regions with equal keys
// stay in slot order, the order in which the rebuild enters them.
void SortList(uint16_t* list, int n, int (*compare)(uint16_t, uint16_t)) {
  std::stable_sort(list + 1, list + 1 + n, [compare](uint16_t a, uint16_t b) { return compare(a, b) < 0; });
}

// The derived lists and counts, rebuilt from the slot table. A write only
// marks them stale (and resets the iterators, as a rebuild does), so that
// adding n regions costs one rebuild at the next read, not n.
void RegionListsRebuild() {
  const bool busy = g.busy;
  g.busy = false;
  g.listsStale = false;
  // The zeros behind the last entry are what ends an ordered iteration, so entries of an earlier,
  // longer list must not remain.
  std::memset(g.list3520, 0, sizeof g.list3520);
  std::memset(g.list3521, 0, sizeof g.list3521);
  std::fill(std::begin(g.kindCount), std::end(g.kindCount), 0);
  int n3520 = 0, n3521 = 0, last = 0;
  for (int slot = 1; slot <= kRegionMaxSlot; ++slot) {
    const RegionRecord* r = g.slots[slot];
    if (!r) continue;
    // Every region enters list3521, while list3520 takes the user zones alone.
    g.list3521[++n3521] = static_cast<uint16_t>(slot);
    if (r->prop1 == kRegionKindUserZone) g.list3520[++n3520] = static_cast<uint16_t>(slot);
    if (int k = KindIndex(r->prop1); k > 0) ++g.kindCount[k];
    ++g.kindCount[0];
    last = slot;
  }
  g.highest = last;
  SortList(g.list3520, n3520, RegionKeyCompare10);
  SortList(g.list3521, n3521, RegionKeyCompare3);
  g.busy = busy;
}

void RegionListsFresh() {
  if (g.listsStale) RegionListsRebuild();
}

// The reset also hits an iteration that a caller has under way. A loop that changes regions as it
// goes has to save its position before and restore it afterwards, as RegionDeleteAutoOfKind does.
void RegionListsChanged() {
  g.listsStale = true;
  RegionIterReset(kRegionEverything);
}

// The point count of the largest outline, counted over every slot (the
// highest in use is an upper bound of the slots taken, also while the
// lists are stale).
void RegionMaxOutlineUpdate() {
  int32_t most = 0;
  for (int slot = 1; slot <= g.highest; ++slot)
    if (g.slots[slot]) most = std::max(most, g.slots[slot]->outline.count);
  g.maxOutline = most;
  g.maxOutlineStale = false;
  StateVarSet(kStateMaxOutlinePoints, most);
}

// The largest outline after one region's outline went from before to its
// present count points: counted again only when the largest one shrank, so
// that adding n regions costs no pass over all of them each.
void RegionMaxOutlineAfterSet(int32_t before, int32_t points) {
  // With a maximum of 8 points, a region going from 6 to 4 leaves 8 standing. One going from 8 to
  // 4 forces a count, since the new maximum may be another region's 8 or anything down to 4. A
  // pending removal forces the count too.
  if (g.maxOutlineStale || (points < g.maxOutline && before >= g.maxOutline)) {
    RegionMaxOutlineUpdate();
    return;
  }
  g.maxOutline = std::max(g.maxOutline, points);
  StateVarSet(kStateMaxOutlinePoints, g.maxOutline);
}

// Follows removals: RegionRemove itself marks only the maximum as stale and leaves the lists
// alone. One call after a whole batch is enough.
void RegionRefresh() {
  RegionListsChanged();
  RegionMaxOutlineUpdate();
}

// Released fields become null, so a second call on the same record destroys nothing twice.
void RegionReleasePointers(RegionRecord* r) {
  for (int32_t type : {kPropPtr4, kPropPtr5, kPropPtr6}) PropTableReleaseType(RegionPropTable(), type, r);
}

// Pointers of types 5 and 6 are dropped along with the flags in kRfKindCleared, while those of
// type 4 survive a change of kind.
void RegionKindChanged(RegionRecord* r) {
  r->prop27 &= ~kRfKindCleared;
  PropTableReleaseType(RegionPropTable(), kPropPtr5, r);
  PropTableReleaseType(RegionPropTable(), kPropPtr6, r);
}

// PropTableDefaults nulls strings and pointers without freeing them, so whatever the page held
// must have been released before.
void RegionPageRecordReset() {
  PropTableDefaults(RegionPropTable(), &g.page);
  g.page.outline = kEmptyOutline;
  g.page.handle = kRegionPage;
  // New regions copy the page's integers, so this is also the shape kind they start with unless a
  // request changes it.
  g.page.prop33 = InitParamGet(kInitShapeKind);
  g.slots[kRegionPage] = &g.page;
}

// The page record is the template: an integer or string set on the page reaches regions created
// later, not those that exist already. Null when the pool has no record to give.
RegionRecord* RegionRecordNew(int slot) {
  auto* r = static_cast<RegionRecord*>(PoolAllocFixed(g.pool));
  if (!r) return nullptr;
  // Must come before the copies, because PropTableCopyField replaces the string it finds in the
  // destination and would otherwise meet leftover bytes there.
  std::memset(r, 0, sizeof *r);
  // Integers and strings come from the page record; pointers are not
  // shared, since each holder would hand them to the destructor.
  for (const PropTableRow* row = RegionPropTable(); row->id != kPropTableEnd; ++row)
    if (row->type == kPropInt || row->type == kPropString)
      PropTableCopyField(row->id, RegionPropTable(), &g.page, r);
  // These override the values copied from the page. With the slot as both order keys, regions sort
  // in slot order until a request sets another key.
  r->handle = r->prop3 = r->prop10 = slot;
  r->outline = kEmptyOutline;
  return r;
}

// An outline without points is accepted and leaves the present one as it is. The caller's box is
// ignored; the stored one is computed from the points.
int RegionOutlineSet(RegionRecord* r, const PointList& outline) {
  if (outline.count < 1) return kOk;
  PointList stored = outline;
  // RegionPropsGet hands out the region's own array. When a caller passes that same array back
  // after editing it, copying and freeing would destroy it, so only the count and box are renewed.
  if (reinterpret_cast<int16_t*>(outline.points) != r->outline.points) {
    // The copy is made before the old array is freed, so a failed allocation leaves the region
    // with its previous outline.
    auto* copy = static_cast<PointI16*>(MemAlloc(sizeof(PointI16) * static_cast<size_t>(outline.count)));
    if (!copy) return kErrNoMemory;
    std::memcpy(copy, outline.points, sizeof(PointI16) * static_cast<size_t>(outline.count));
    MemFree(r->outline.points);
    stored.points = copy;
  }
  PointListBounds(&stored);
  OutlineStore(&r->outline, stored);
  return kOk;
}

// -260 for a rectangle-list outline with an odd point count or a rectangle
// whose corners are out of order.
int RegionRectsCheck(const RegionRecord& r) {
  if (r.outline.count % 2 != 0 || !r.outline.points) return kErrRegionRects;
  // Two points, (left, top) and (right, bottom), make one rectangle, so 4 points are read as 2
  // rectangles. The view does not own the array and is never cleared.
  RectList view{0, r.outline.count / 2, r.outline.count / 2, reinterpret_cast<RectI16*>(r.outline.points)};
  return RectListIsValid(&view) ? kOk : kErrRegionRects;
}

// Runs before anything is changed. It applies to RegionAdd alone: RegionPropSet and RegionPropsSet
// can still store type 17, which RegionIsRecognizable accepts.
bool RegionRecordsValid(int count, const PropRecord* requests) {
  for (int i = 0; i < count; ++i) {
    if (requests[i].id == kRpType && requests[i].value >= 17) return false;
    if (requests[i].id == kRpScaleA && requests[i].value == 2) return false;
  }
  return true;
}

// Reads the stored record, so the requests must have been applied first, and values from an
// earlier call or from the page count as well. Without a scale request other than 1 it has nothing
// to check.
int RegionScaleCheck(int count, const PropRecord* requests, int slot) {
  bool applies = false;
  for (int i = 0; i < count; ++i)
    if (requests[i].id == kRpScale && requests[i].value != 1) applies = true;
  if (!applies) return kOk;
  const RegionRecord& r = *g.slots[slot];
  const RegionPageInfo page = g_hooks.pageInfo();
  const int32_t x = page.workXResolution, y = page.workYResolution;
  // The tests for zero also protect the divisions below.
  if (r.prop14 != 4 || r.prop11 != 100 || r.prop8 != 8 || r.prop12 == 0 || r.prop13 == 0)
    return kErrRegionHandle;
  // The work resolution must be the same whole multiple, 2, 4 or 8, on both axes. At 600 by 600, a
  // prop12 and prop13 of 150 give 4 and pass; 200 gives 3 and fails; 160 also gives 3, but 3 x 160
  // is 480, so it is not exact.
  const int32_t f = x / r.prop12;
  const bool exact = f == y / r.prop13 && x == f * r.prop12 && y == f * r.prop13;
  return exact && (f == 2 || f == 4 || f == 8) ? kOk : kErrRegionHandle;
}

void CountCallerAdded(const RegionRecord& r, int delta) {
  g.addedByKind[0] += delta;
  if (int k = KindIndex(r.prop1); k > 0) g.addedByKind[k] += delta;
}

// RegionRemove does not reset iterators, so the scan goes on behind the slot just emptied. Child
// chains are not followed, and the caller must call RegionRefresh afterwards.
void RemoveThrough(int iterator) {
  RegionIterReset(iterator);
  for (int slot; (slot = RegionIterNext(iterator)) > 0;) RegionRemove(slot);
  RegionIterReset(iterator);
}

// Coordinates are inclusive pixels, hence the -1: in a width of 100, x = 10 becomes 89 and x = 0
// becomes 99.
void RotatePoints(RegionRecord* r, int w, int h) {
  auto* p = reinterpret_cast<PointI16*>(r->outline.points);
  for (int32_t i = 0; i < r->outline.count; ++i)
    p[i] = PointI16{static_cast<int16_t>(w - 1 - p[i].x), static_cast<int16_t>(h - 1 - p[i].y)};
  if (r->prop33 != 2 || r->outline.count < 2) return;
  // The turn exchanges the corners of a rectangle. On a 100 by 100 page, (10, 20)-(30, 40) becomes
  // (89, 79)-(69, 59), and the swap restores (69, 59)-(89, 79).
  for (int32_t i = 0; i + 1 < r->outline.count; i += 2) std::swap(p[i], p[i + 1]);
  // What was topmost is now at the bottom, so the rectangles are put back in order by top, then
  // left.
  RectList rects{0, r->outline.count / 2, r->outline.count / 2, reinterpret_cast<RectI16*>(p)};
  RectListSort(&rects);
}

}  // namespace

// Has to precede the first region: RegionRecordNew draws from this pool and copies the defaults
// placed in the page record here.
int RegionsInit() {
  // Engine start follows a fresh memory manager: the pool is made anew.
  g.busy = false;
  g.slots[kRegionPage] = &g.page;
  RegionDeleteKind(kRegionAll);
  g.pool = PoolCreate("region", kPoolVariable, 0, sizeof(RegionRecord), 10, NoOpHook);
  if (g.pool == 0) return kErrNoMemory;
  RegionPageRecordReset();
  RegionIterReset(kRegionEverything);
  return kOk;
}

// Turns any handle into a slot number. A plain handle stands for itself, even when its slot is
// empty, which lets RegionPropsSet create a region at a chosen slot. Iterator handles move on by
// one match with each call, so resolving one twice skips a region. Gives -1 when nothing matches.
int RegionIterNext(int handle) {
  // Only the ordered lists wait for a rebuild: the slot table and the
  // highest slot (an upper bound while the lists are stale) serve the rest.
  if (handle == kRegionOrderedA || handle == kRegionOrderedB) RegionListsFresh();
  const int cut = g.busy ? kRegionMaxApiSlot : kRegionMaxSlot;
  int32_t* iter = nullptr;
  int first, last;
  ResolveMode mode;
  if (handle == kRegionNew) {
    // The first gap is reused before the table grows: with slots 1, 2 and 4 filled the search
    // covers 1 to 5 and yields 3. No position is kept, so the same slot comes back until it is
    // filled. A full table gives -1.
    first = 1, last = g.highest + 1, mode = ResolveMode::kNew;
  } else if (handle == kRegionOrderedA || handle == kRegionOrderedB) {
    iter = &g.iter.position[handle - kRegionAll];
    // Looks at a single list position per call; the zero entry behind the last region ends the
    // iteration.
    first = last = *iter + 1, mode = ResolveMode::kOrdered;
  } else if (handle >= kRegionAll && handle <= kRegionKindLast) {
    iter = &g.iter.position[handle - kRegionAll];
    first = *iter + 1, last = g.highest;
    mode = handle == kRegionAll ? ResolveMode::kAll : ResolveMode::kKind;
  } else {
    first = last = handle, mode = ResolveMode::kPlain;
  }
  last = std::min(last, cut);
  // Catches negative handles, handles beyond the table and iterators that have reached the limit.
  if (first < 0 || first > cut) return -1;
  for (int pos = first; pos <= last; ++pos) {
    const RegionRecord* r = nullptr;
    if (mode == ResolveMode::kOrdered) {
      const uint16_t slot = (handle == kRegionOrderedA ? g.list3520 : g.list3521)[pos];
      r = slot ? g.slots[slot] : nullptr;
    } else {
      r = g.slots[pos];
    }
    bool taken = false;
    switch (mode) {
      case ResolveMode::kPlain: taken = true; break;
      case ResolveMode::kNew: taken = r == nullptr; break;
      case ResolveMode::kAll:
      case ResolveMode::kOrdered: taken = r != nullptr; break;
      case ResolveMode::kKind: taken = r && r->prop1 == handle; break;
    }
    // This holds for plain handles as well: while busy is set, a page mask cannot be reached even
    // by its own number.
    if (taken && r && r->prop1 == kRegionKindPageMask && g.busy) taken = false;
    if (!taken) continue;
    // The position moves only on a match, so an iterator at its end keeps answering -1 until it is
    // reset, unless a matching region appears behind it.
    if (iter) *iter = pos;
    // In an ordered list pos is a place in the list, not a slot, so the record's handle is
    // returned. An empty slot has no record and gives its own number.
    return r ? r->handle : pos;
  }
  return -1;
}

// Unlike RegionIterNext, it refuses a slot without a region. An iterator handle is advanced here
// too.
int RegionIndexChecked(int handle) {
  const int slot = RegionIterNext(handle);
  return RecordOf(slot) ? slot : kErrRegionHandle;
}

// Position 0 makes the next call start at slot or list entry 1. Handles that are not iterators
// change nothing.
int RegionIterReset(int handle) {
  if (handle == kRegionEverything) {
    g.iter = RegionIterState{};
    return 0;
  }
  if (handle >= kRegionAll && handle <= kRegionOrderedB) g.iter.position[handle - kRegionAll] = 0;
  return handle;
}

// Saves the positions of all iterators together, so restoring also undoes moves made on the others
// in between.
void RegionIterSave(RegionIterState* buffer) { *buffer = g.iter; }
void RegionIterRestore(const RegionIterState* buffer) { g.iter = *buffer; }

// Creates the region if the resolved slot is empty, then applies the outline, the requests in
// order, and last the consequences of what changed. It stops at the first error, with everything
// applied up to then left in place. Success returns the slot, not kOk.
int RegionPropsSet(int handle, int count, const PropRecord* requests, const PointList* outline) {
  const int slot = RegionIterNext(handle);
  if (slot < 0) return kErrRegionHandle;
  // Counted before the work, so a call that fails later still counts; writes to the page do not.
  if (slot > 0) ++g.generation;
  int changes = outline ? kChOutline : 0;
  RegionRecord* r = g.slots[slot];
  if (!r) {
    r = RegionRecordNew(slot);
    if (!r) return kErrNoMemory;
    g.slots[slot] = r;
    // The iteration bound follows at once, so that a region whose requests
    // fail is still reached by deletion.
    g.highest = std::max(g.highest, slot);
    changes |= kChLists | kChKind;
  }
  // Taken before the outline is replaced, as RegionMaxOutlineAfterSet needs both counts.
  const int32_t pointsBefore = r->outline.count;
  if (outline)
    if (int e = RegionOutlineSet(r, *outline); e != kOk) return e;
  for (int i = 0; i < count; ++i) {
    if (int e = PropTableSet(requests[i], RegionPropTable(), r); e != kOk) return e;
    switch (requests[i].id) {
      case kRpKind: changes |= kChKind; break;
      case kRpLanguageSet: changes |= kChLanguage; break;
      case kRpOrder:
      case kRpHostZoneIndex:
      case kRpParent: changes |= kChLists; break;
      default: break;
    }
  }
  // Comes after the requests, so a type 5 or 6 pointer passed together with a kind, or while
  // creating a region, is released again at once. Set such pointers in a later call, for instance
  // with RegionPropSetPtr.
  if (changes & kChKind) RegionKindChanged(r);
  if (changes & (kChLists | kChKind)) RegionListsChanged();
  if (changes & (kChOutline | kChLanguage)) RegionMaxOutlineAfterSet(pointsBefore, r->outline.count);
  if (outline && r->prop2 != kRegionTypeProtected) g_hooks.shapesChanged();
  // The shape kind may arrive in the same requests, so the rectangles can be judged only now. A
  // rejected outline has already been stored.
  if (r->prop33 == 2 && outline) return RegionRectsCheck(*r) == kOk ? slot : kErrRegionRects;
  return slot;
}

// Does not pass through ApiGuard or mark the region as caller-added. Returns the slot on success.
int RegionPropSet(int handle, int id, int32_t value) {
  const PropRecord request{id, value, 0, nullptr};
  return RegionPropsSet(handle, 1, &request, nullptr);
}

// The guarded way in for callers, around RegionPropsSet. Despite its name it also changes an
// existing region when given that region's handle.
int RegionAdd(int handle, int count, const PropRecord* requests, const PointList* outline) {
  if (int e = ApiGuard(kGuardAdd); e != kOk) return e;
  if (count > 0 && !requests) return kErrInvalidArgument;
  if (!RegionRecordsValid(count, requests)) return kErrInvalidArgument;
  bool layoutChange = outline != nullptr;
  for (int i = 0; i < count; ++i)
    if (requests[i].id == kRpKind || requests[i].id == kRpType || requests[i].id == kRpHostZoneIndex)
      layoutChange = true;
  // The negated bit takes kStLayoutDone out of the state word, so a change of outline, kind, type
  // or host index makes the layout count as not done.
  if (layoutChange) StateVarSet(kStateWordVar, -static_cast<int32_t>(kStLayoutDone));
  g.busy = true;
  int result = RegionPropsSet(handle, count, requests, outline);
  if (result > 0) {
    RegionRecord* r = g.slots[result];
    // The flag makes each region count once, however often the caller changes it; RegionRemove
    // uses it to count down again.
    if (!(r->prop27 & kRfCallerAdded)) CountCallerAdded(*r, 1);
    r->prop27 |= kRfCallerAdded;
    // A failed check changes the result alone; the region stays in its slot with the requests
    // applied.
    if (int e = RegionScaleCheck(count, requests, result); e != kOk) result = e;
  }
  g.busy = false;
  return result;
}

// Goes straight to the property table: the generation, the lists and the kind handling stay
// untouched. Returns 0 on success, not the slot, and also 0 without storing anything for the page
// or an empty slot.
int RegionPropSetPtr(int handle, int id, void* pointer) {
  const int slot = RegionIterNext(handle);
  if (slot < 1 || !g.slots[slot]) return slot < 1 ? slot : 0;
  return PropTableSet(PropRecord{id, 0, 0, pointer}, RegionPropTable(), g.slots[slot]);
}

// The row is shared, so the destructor applies to this property in all regions, including pointers
// already stored.
int RegionPropSetDestructor(int id, PropDestructor fn) {
  return PropTableSetDestructor(id, RegionPropTable(), fn);
}

// The sign chooses the action: 6 sets bits 2 and 4, while -2 clears bit 2, so flags of 6 become 4.
// The page is left unchanged.
int RegionFlagsSet(int handle, int32_t bits) {
  const int slot = RegionIterNext(handle);
  RegionRecord* r = RecordOf(slot);
  if (slot < 1 || !r) return slot < 1 ? slot : 0;
  if (bits >= 0) r->prop27 |= bits;
  else r->prop27 &= ~(-bits);
  return slot;
}

// One common bit is enough; the bits need not all be set.
int RegionFlagsTest(int handle, int32_t bits) {
  const int slot = RegionIterNext(handle);
  const RegionRecord* r = RecordOf(slot);
  if (slot < 1 || !r) return slot < 1 ? slot : 0;
  return (r->prop27 & bits) ? slot : 0;
}

int RegionAddPage(int32_t kind) {
  if (int e = ApiGuard(kGuardAddPage); e != kOk) return e;
  const RegionPageInfo page = g_hooks.pageInfo();
  const auto left = static_cast<int16_t>(page.xOffset), top = static_cast<int16_t>(page.yOffset);
  // Boxes are inclusive: offset 0 and width 100 end at column 99.
  const auto right = static_cast<int16_t>(page.xOffset + page.width - 1);
  const auto bottom = static_cast<int16_t>(page.yOffset + page.rows - 1);
  const int32_t shape = StateVarGet(kStateShapeKind);
  PointI16 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  // A rectangle list needs just the (left, top) and (right, bottom) corners, so the latter moves
  // up to second place and two points are passed.
  if (shape == 2) corners[1] = corners[2];
  PointList outline{shape == 2 ? 2 : 4, RectI16{left, top, right, bottom}, corners};
  const PropRecord requests[3] = {
      {kRpKind, kind, 0, nullptr}, {kRpOrder, -1, 0, nullptr}, {kRpShapeKind, shape, 0, nullptr}};
  const int slot = RegionPropsSet(kRegionNew, 3, requests, &outline);
  // This mark is what RegionDeleteAutoOfKind looks for. The region was made without RegionAdd, so
  // it does not count as caller-added.
  if (slot > 0) g.slots[slot]->prop27 |= kRfEngineMade;
  return slot;
}

// The outline handed out shares the region's array: it must not be freed, and it is stale once the
// region is removed or gets another outline.
int RegionPropsGet(int handle, int count, PropRecord* requests, PointList* outlineOut) {
  const int slot = RegionIndexChecked(handle);
  if (slot < 0) return slot;
  RegionRecord* r = g.slots[slot];
  for (int i = 0; i < count; ++i)
    if (int e = PropTableGet(requests[i], RegionPropTable(), r); e != kOk) return e;
  if (outlineOut) *outlineOut = OutlineView(r->outline);
  return slot;
}

// String and pointer properties give 0 here; read them through RegionPropGetPtr.
int32_t RegionPropGet(int handle, int id) {
  const int slot = RegionIndexChecked(handle);
  if (slot < 0) return slot;
  const PropTableRow* row = PropTableFind(id, RegionPropTable());
  if (!row) return kErrPropertyId;
  return row->type == kPropInt ? static_cast<int32_t>(PropTableRaw(id, RegionPropTable(), g.slots[slot])) : 0;
}

void* RegionPropGetPtr(int handle, int id) {
  const int slot = RegionIterNext(handle);
  // The second lookup gets the slot rather than the original handle, so an iterator advances only
  // once.
  return slot >= 1 ? RegionPropGetPtrAny(slot, id) : nullptr;
}

// Also reads the page's properties, for which RegionPropGetPtr gives null.
void* RegionPropGetPtrAny(int handle, int id) {
  const int slot = RegionIterNext(handle);
  const RegionRecord* r = RecordOf(slot);
  const PropTableRow* row = PropTableFind(id, RegionPropTable());
  if (!r || !row || row->type == kPropInt) return nullptr;
  return reinterpret_cast<void*>(PropTableRaw(id, RegionPropTable(), r));
}

intptr_t RegionPropRaw(int handle, int id) {
  const int slot = RegionIterNext(handle);
  const RegionRecord* r = slot >= 1 ? RecordOf(slot) : nullptr;
  return r ? PropTableRaw(id, RegionPropTable(), r) : 0;
}

// Asking for kRegionAll gives the number of all regions, page excluded, whatever their kind.
int RegionKindCount(int kind) {
  RegionListsFresh();
  return kind >= kRegionAll && kind <= kRegionKindLast ? g.kindCount[kind - kRegionAll] : kErrRegionHandle;
}

// The slot must hold a region; it is not checked here.
bool RegionIsRecognizable(int slot) {
  const int32_t type = g.slots[slot]->prop2;
  return type == 1 || type == 2 || type == 17;
}

// Yields 1 or 0, or a negative code when either handle fails, so test for > 0 rather than for
// non-zero.
int RegionLangSetDiffers(int handle1, int handle2) {
  const int a = RegionIndexChecked(handle1);
  if (a < 0) return a;
  const int b = RegionIndexChecked(handle2);
  if (b < 0) return b;
  return g.slots[a]->prop5 != g.slots[b]->prop5;
}

int RegionFindChildContaining(int slot, int top, int bottom, int left, int right) {
  int link = g.slots[slot]->prop28;
  // The step limit ends the walk when the links form a circle.
  for (int steps = 0; link > 0 && steps <= kRegionMaxSlot; ++steps) {
    const RegionRecord* c = RecordOf(link);
    if (!c) break;
    const RegionOutline& o = c->outline;
    if (o.top <= top && o.bottom >= bottom && o.left <= left && o.right >= right) return link;
    link = c->prop28;
  }
  return link;
}

// Does not take the region out of its parent's chain and does not refresh the lists; both are the
// caller's part. For the page, strings and pointers are released while the record and its outline
// stay.
int RegionRemove(int handle) {
  const int slot = RegionIndexChecked(handle);
  if (slot < 0) return slot;
  RegionRecord* r = g.slots[slot];
  g_hooks.shapesChanged();
  g.maxOutlineStale = true;
  ++g.generation;
  // Needs the kind, so it must happen before the record goes back to the pool.
  if (r->prop27 & kRfCallerAdded) CountCallerAdded(*r, -1);
  RegionReleasePointers(r);
  PropTableFreeStrings(RegionPropTable(), r);
  if (slot > 0) {
    MemFree(r->outline.points);
    r->outline = kEmptyOutline;
    PoolFree(g.pool, r);
    g.slots[slot] = nullptr;
  }
  return slot;
}

int RegionDeleteTree(int handle) {
  const int slot = RegionIndexChecked(handle);
  if (slot < 0) return slot;
  RegionRecord* r = g.slots[slot];
  // Such a region is kept, yet the slot is returned as for a deletion; a negative result means
  // only that the handle did not resolve.
  if (r->prop2 == kRegionTypeProtected && r->prop32) return slot;
  // Only a region without a parent takes its chain along; a child is removed alone.
  if (r->prop21 < 1) {
    // A chain that leads back into itself or to an empty slot ends there.
    for (int steps = 0; r->prop28 > 0 && steps <= kRegionMaxSlot; ++steps) {
      RegionRecord* child = RecordOf(r->prop28);
      if (!child || r->prop28 == slot) break;
      const int childSlot = r->prop28;
      // The link must be read before the child's record is freed, and moving it first keeps the
      // chain from pointing at an emptied slot.
      r->prop28 = child->prop28;
      RegionRemove(childSlot);
    }
  }
  RegionRemove(slot);
  RegionRefresh();
  return slot;
}

int RegionDelete(int handle) {
  if (int e = ApiGuard(kGuardDelete); e != kOk) return e;
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStLayoutDone));
  g.busy = true;
  int result;
  if (handle == kRegionPage) {
    result = kErrRegionHandle;
  } else if (handle == kRegionEverything) {
    // As busy is set, page masks and slots above kRegionMaxApiSlot are not reached and survive.
    RemoveThrough(kRegionAll);
    RegionIterReset(kRegionEverything);
    RegionRefresh();
    result = kOk;
  } else {
    const int slot = RegionIndexChecked(handle);
    if (slot < 0) result = slot;
    else if (g.slots[slot]->prop2 == kRegionTypeProtected) result = kErrRegionInUse;
    else result = RegionDeleteTree(slot) < 0 ? kErrRegionHandle : kOk;
  }
  g.busy = false;
  return result;
}

// Works without the API guard, and outside a busy call it reaches page masks as well. Handles
// outside the kind range, such as the ordered lists, are ignored.
void RegionDeleteKind(int kind) {
  if (kind == kRegionEverything) kind = kRegionAll;
  if (kind < kRegionAll || kind > kRegionKindLast) return;
  RemoveThrough(kind);
  RegionRefresh();
}

void RegionDeleteAll() {
  // Slot by slot: a table cell that RegionDeleteTree keeps is passed over.
  for (int slot = 1; slot <= kRegionMaxSlot; ++slot)
    if (g.slots[slot]) RegionDeleteTree(slot);
  RegionIterReset(kRegionEverything);
  RegionDeleteTree(kRegionPage);
}

void RegionDeleteAutoOfKind(int32_t kind) {
  RegionIterReset(kRegionAll);
  for (int slot; (slot = RegionIterNext(kRegionAll)) > 0;) {
    const RegionRecord* r = g.slots[slot];
    if (!(r->prop27 & kRfEngineMade) || r->prop1 != kind) continue;
    RegionIterState saved;
    // RegionDeleteTree resets the iterators through RegionRefresh. Without the saved position,
    // every deletion would send the scan back to slot 1.
    RegionIterSave(&saved);
    RegionDeleteTree(slot);
    RegionIterRestore(&saved);
  }
  RegionIterReset(kRegionAll);
}

// Holders of derived data can compare this number to notice changes. Pointers and flags set
// through RegionPropSetPtr and RegionFlagsSet do not raise it.
uint64_t RegionsGeneration() { return g.generation; }

// Turns the regions from slot 1 up; the page's own outline is left alone. The caller's iterator
// positions are the same afterwards.
void RegionsRotate180() {
  ++g.generation;
  const RegionPageInfo page = g_hooks.pageInfo();
  const int w = page.width, h = page.rows;
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionEverything);
  for (int slot; (slot = RegionIterNext(kRegionAll)) > 0;) {
    RegionRecord* r = g.slots[slot];
    RegionOutline& o = r->outline;
    if (o.count > 0) {
      // Each new side comes from the opposite old one, so the old box must be kept: in a width of
      // 100, left 10 and right 30 become left 69 and right 89.
      const RegionOutline box = o;
      o.left = static_cast<int16_t>(w - 1 - box.right);
      o.right = static_cast<int16_t>(w - 1 - box.left);
      o.top = static_cast<int16_t>(h - 1 - box.bottom);
      o.bottom = static_cast<int16_t>(h - 1 - box.top);
    }
    RotatePoints(r, w, h);
    // The run lists lie at label-map level: they turn within the map's extent.
    if (r->prop30) {
      // Width is in the low 16 bits and height in the high ones: 0x00500064 is 100 wide and 80
      // high.
      const uint32_t extent = g_hooks.runsExtent();
      RunListRotate180(static_cast<RunList*>(r->prop30), static_cast<int>(extent & 0xFFFF),
                       static_cast<int>(extent >> 16));
    }
  }
  RegionIterRestore(&saved);
  g_hooks.imageStatsRefresh();
}

// Without a declared and acquired image there is nothing to paint, and that counts as success.
// kStRegionPrep is set only while the hook runs, and it is taken back whatever the hook returns.
int RegionPrepRun() {
  if (g_hooks.pageInfo().depth < 1 || !(StateWord() & kStImageAcquired)) return kOk;
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStRegionPrep));
  const int result = g_hooks.paintRegions();
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStRegionPrep));
  return result;
}

// A null entry leaves the hook that is in place, which is the do-nothing default until another one
// has been installed.
void RegionHooksSet(const RegionHooks& hooks) {
  if (hooks.shapesChanged) g_hooks.shapesChanged = hooks.shapesChanged;
  if (hooks.paintRegions) g_hooks.paintRegions = hooks.paintRegions;
  if (hooks.runsExtent) g_hooks.runsExtent = hooks.runsExtent;
  if (hooks.imageStatsRefresh) g_hooks.imageStatsRefresh = hooks.imageStatsRefresh;
  if (hooks.pageInfo) g_hooks.pageInfo = hooks.pageInfo;
}

RegionPageInfo RegionPageGet() { return g_hooks.pageInfo(); }

}  // namespace tvk
