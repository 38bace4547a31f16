// The zone access table over the region registry: user-zone regions
// (kRegionKindUserZone) are the zones, picture-area regions
// (kRegionKindPicture) the areas, page
// preparation's ruling-line boxes the rules. Values the registry does not
// hold live in each zone's layout record (kRpLayoutRecord), table values
// in a table descriptor (kRpTable). The registry keeps pixels, the table
// speaks 0.1 mm: x with the horizontal resolution, y with the vertical.
// The walks' state is module-level: one walk of each kind at a time.
#include <algorithm>
#include <vector>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "layout/layout_hooks.h"
#include "layout/layout_records.h"
#include "layout/zone_access_fields.h"
#include "layout/zone_access_regions.h"
#include "layout/zone_access_table.h"

namespace tvk {

namespace {

// Implements the slots of a zone access table on top of region properties. ZoneAccessFill clears
// the table, sets the slots and then runs ObjZoneStatesPrepare, which gives each user zone the
// layout record that most zone slots look up by id. Getters convert pixels to 0.1 mm and setters
// convert back, using the page geometry hook. A walk is a begin call followed by next calls until
// one returns a negative value, and its position lives in g_walks or in the registry's iterator.
// Setting a kind or a flag can also change the region's type, which later walks and getters read.
constexpr int32_t kKindRetyped = 3512;
constexpr int32_t kTypeNotText = 13;
constexpr int32_t kTypeKind4 = 3;  // a zone of layout kind 4
constexpr int32_t kTypeKind3 = 4;  // a zone of layout kind 3
constexpr int32_t kTypeSpecial = 15;
constexpr int32_t kTypeTable = 2;
constexpr int32_t kTypeRuled = 1;

struct PageUnits {
  int32_t width, height, xRes, yRes;
};

// Asks the hook on each call, so a change of page takes effect at once. A resolution below 1 is
// replaced by 300, which keeps the conversions meaningful when no page is known.
PageUnits Units() {
  PageUnits u{};
  LayoutHooksGet().pageGeometry(&u.width, &u.height, &u.xRes, &u.yRes);
  if (u.xRes < 1) u.xRes = 300;
  if (u.yRes < 1) u.yRes = 300;
  return u;
}

// Module-level walks.
struct Walks {
  // ruleId runs on across both orientations, while ruleIndex starts again for the vertical rules.
  int ruleOrientation = 0, ruleIndex = 0, ruleId = 0;
  // Holds the current zone's lines until the next ObjZoneLinesBegin, so the cursor indexes a list
  // that the next calls do not alter.
  std::vector<LayLineBox> lines;
  size_t lineCursor = 0;
  int32_t lineNumber = 0, blockNumber = 0;
  int32_t orderCounter = 1;
} g_walks;

// Null for an id below 1 and for a region that has no record yet. Most zone slots turn that into
// -1, and the flag getters into 0.
LayoutRecord* Record(int32_t id) {
  return id > 0 ? static_cast<LayoutRecord*>(RegionPropGetPtr(id, kRpLayoutRecord)) : nullptr;
}

TableDescriptor* Table(int32_t id) {
  return id > 0 ? static_cast<TableDescriptor*>(RegionPropGetPtr(id, kRpTable)) : nullptr;
}

int32_t TypeOf(int32_t id) { return RegionPropGet(id, kRpType); }

// These types make a zone a table zone: ObjZoneStatesPrepare sets kZfbTableZone for them, and
// ObjZoneMerge refuses them.
bool IsRecognizableType(int32_t type) { return type == 1 || type == 2 || type == 17; }

bool RegionBox(int32_t id, RectI16* box) {
  PointList outline{};
  // RegionPropsGet is expected to return the id it was given; any other answer leaves the box
  // untouched.
  if (id < 1 || RegionPropsGet(id, 0, nullptr, &outline) != id) return false;
  *box = outline.box;
  return true;
}

// Returns 0 in all cases so that the box slots can pass its result straight on.
int BoxInDecimm(const RectI16& b, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const PageUnits u = Units();
  *top = PixelsToDecimm(u.yRes, b.top), *bottom = PixelsToDecimm(u.yRes, b.bottom);
  *left = PixelsToDecimm(u.xRes, b.left), *right = PixelsToDecimm(u.xRes, b.right);
  return 0;
}

int RegionBoxDecimm(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  RectI16 b;
  return RegionBox(id, &b) ? BoxInDecimm(b, top, left, right, bottom) : -1;
}

RectI16 BoxInPixels(int32_t top, int32_t left, int32_t right, int32_t bottom) {
  const PageUnits u = Units();
  // RectI16 is filled as left, top, right, bottom, while the slot arguments come as top, left,
  // right, bottom. Horizontal edges use xRes and vertical edges yRes.
  return RectI16{DecimmToPixels(left, static_cast<int16_t>(u.xRes)),
                 DecimmToPixels(top, static_cast<int16_t>(u.yRes)),
                 DecimmToPixels(right, static_cast<int16_t>(u.xRes)),
                 DecimmToPixels(bottom, static_cast<int16_t>(u.yRes))};
}

// Zones.

int ObjZoneMerge(int32_t a, int32_t b) {
  LayoutRecord* ra = Record(a);
  LayoutRecord* rb = Record(b);
  // -1 stands for a missing record or a merge that failed in the hook, and -2 for a pair that the
  // rules below refuse.
  if (!ra || !rb) return -1;
  if (RegionPropGet(a, kRpInversion) != RegionPropGet(b, kRpInversion)) return -2;
  const int32_t ta = TypeOf(a), tb = TypeOf(b);
  // When exactly one of the two has type kTypeKind4, that one takes over the type and layout kind
  // of the other, so the pair agrees before it is merged. The setting in the next line turns such
  // mixed pairs away instead.
  if ((ta == kTypeKind4 || tb == kTypeKind4) && ta != tb) {
    if (SettingGet(kSettingMSwitch) == 1) return -2;
    const bool aTakes = ta == kTypeKind4;
    RegionPropSet(aTakes ? a : b, kRpType, aTakes ? tb : ta);
    (aTakes ? ra : rb)->layoutKind = (aTakes ? rb : ra)->layoutKind;
  }
  // The types are read again because the step above may have changed one. If a was kTypeKind4 and
  // b is a table, a is now a table as well and the merge is refused.
  if (IsRecognizableType(TypeOf(a)) || IsRecognizableType(TypeOf(b))) return -2;
  // The hook merges its first argument into its second, so a is the region that remains.
  return LayoutHooksGet().zonesMergePair(b, a) == 0 ? 0 : -1;
}

int ObjZoneMergeList(const int32_t* ids, int32_t n) {
  return ids && n > 0 && LayoutHooksGet().zonesMergeList(ids, n) == 0 ? 0 : -1;
}

// Regions cannot be split through this table; the slot exists and reports failure.
int ObjZoneSplit(int32_t, int32_t, int32_t) { return -1; }
int ObjReportError(int32_t) { return 0; }

int ObjRetypeZone(int32_t id) {
  RegionPropSet(id, kRpKind, kKindRetyped);
  RegionPropSet(id, kRpType, kTypeNotText);
  return 0;
}

int ObjGetZoneProp20(int32_t id, int32_t* v) {
  *v = RegionPropGet(id, kRpHeaderFooter);
  // Any negative property value is reported to the caller as -1 together with a failure status.
  if (*v >= 0) return 0;
  *v = -1;
  return -1;
}

int ObjRecognizeZone(int32_t id, int32_t out[4]) {
  return LayoutHooksGet().recognizeRegion(id, out) ? 0 : -1;
}

int ObjZoneFirst() { return RegionIterReset(kRegionKindUserZone) < 0 ? -1 : 0; }

int ObjZoneNext(int32_t* id, int32_t* layoutKind, int32_t* tableId) {
  for (int h; (h = RegionIterNext(kRegionKindUserZone)) > 0;) {
    const int32_t type = TypeOf(h);
    // Types 11 and 12 stay out of the walk and get their place in the reading order from
    // ObjEndZoneOrder instead. Protected regions are the table members and are passed over too.
    if (type == 11 || type == 12 || type == kRegionTypeProtected) continue;
    *id = h;
    *layoutKind = type == kTypeKind3 ? 3 : type == kTypeKind4 ? 4 : 1;
    *tableId = -1;
    return 0;
  }
  return -2;
}

int ObjRuleFirst() {
  g_walks.ruleOrientation = 0, g_walks.ruleIndex = 0, g_walks.ruleId = 0;
  return 0;
}

int ObjRuleNext(int32_t* id, int32_t* valid, int32_t* horizontal, int32_t* xCentre, int32_t* yCentre,
                int32_t* thickness, int32_t* length, int32_t* flagA, int32_t* flagB) {
  RectI16 box;
  // Horizontal rules come first; when they run out, the walk switches to vertical ones and asks
  // again. With two horizontal rules and one vertical, the ids are 0, 1 and 2, and the fourth call
  // returns -1.
  while (!LayoutHooksGet().ruleBox(g_walks.ruleOrientation, g_walks.ruleIndex, &box)) {
    if (g_walks.ruleOrientation == 1) return -1;
    g_walks.ruleOrientation = 1, g_walks.ruleIndex = 0;
  }
  // The box is {x0, y0, x1, y1}.
  const int32_t x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
  // The length is measured along the rule, so it takes the horizontal resolution for a horizontal
  // rule and the vertical one otherwise. Thickness is reported as 1 whatever the box holds. flagA
  // marks a rule inside a user zone, which LayAddRule then drops.
  const bool h = g_walks.ruleOrientation == 0;
  const PageUnits u = Units();
  *id = g_walks.ruleId++;
  *valid = 1;
  *horizontal = h ? 1 : 0;
  *xCentre = PixelsToDecimm(u.xRes, (x0 + x1) >> 1);
  *yCentre = PixelsToDecimm(u.yRes, (y0 + y1) >> 1);
  *thickness = 1;
  *length = h ? PixelsToDecimm(u.xRes, x1 - x0) : PixelsToDecimm(u.yRes, y1 - y0);
  *flagA = LayoutHooksGet().ruleInUserZone(box, h ? 'H' : 'V') ? 1 : 0;
  *flagB = 0;
  // Advanced after the hook calls above have used the current index and box.
  ++g_walks.ruleIndex;
  return 0;
}

int ObjAreaFirst() { return RegionIterReset(kRegionKindPicture) < 0 ? -1 : 0; }

int ObjAreaNext(int32_t* id, int32_t* valid, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  for (int h; (h = RegionIterNext(kRegionKindPicture)) > 0;) {
    // A picture whose box cannot be read is skipped, so it does not end the walk for those after
    // it.
    if (RegionBoxDecimm(h, top, left, right, bottom) != 0) continue;
    *id = h, *valid = 1;
    return 0;
  }
  return -1;
}

int ObjSetAreaBox(int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom) {
  // The hook's result is not passed on; the slot reports 0 even when the reshape was refused.
  LayoutHooksGet().reshapeToBox(id, BoxInPixels(top, left, right, bottom));
  return 0;
}

// Tables.

int ObjTableGetBox(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const TableDescriptor* t = Table(id);
  // The descriptor stores left, right, top, bottom, so the edges are reordered here to match
  // RectI16.
  return t ? BoxInDecimm(RectI16{t->left, t->top, t->right, t->bottom}, top, left, right, bottom) : -1;
}

int ObjTableGetStyle(int32_t id, int32_t* style) {
  const TableDescriptor* t = Table(id);
  if (!t) return -1;
  *style = TableStyleOf(t->style);
  return 0;
}

int ObjTableGetRowCount(int32_t id, int32_t* n) {
  const TableDescriptor* t = Table(id);
  // A count that was never set reads as 65535, not as 0.
  return t ? (*n = t->rowCount, 0) : -1;
}

int ObjTableGetColumnCount(int32_t id, int32_t* n) {
  const TableDescriptor* t = Table(id);
  return t ? (*n = t->columnCount, 0) : -1;
}

// Copies up to n pairs of a pixel pair array into 0.1 mm; pairs beyond the
// array's stay as they were.
void PairsToDecimm(const std::vector<int32_t>& pairs, int32_t n, int32_t* out) {
  const int32_t res = Units().xRes;
  // The limit is in pairs: for n 3 and an array of four values, two pairs are written and out[4]
  // and out[5] keep what they held. Callers have ruled out a negative n.
  const int32_t have = std::min<int32_t>(n, static_cast<int32_t>(pairs.size() / 2));
  for (int32_t i = 0; i < 2 * have; ++i) out[i] = PixelsToDecimm(res, pairs[i]);
}

int ObjTableGetColumnBounds(int32_t id, int32_t n, int32_t* out) {
  const TableDescriptor* t = Table(id);
  if (!t || n < 0 || !out) return -1;
  PairsToDecimm(t->columnBounds, n, out);
  return 0;
}

int ObjTableSetBox(int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom) {
  TableDescriptor* t = Table(id);
  if (!t) return -1;
  const RectI16 b = BoxInPixels(top, left, right, bottom);
  // The box is kept in 16-bit pixels, so reading it back in 0.1 mm can differ slightly through
  // rounding.
  t->top = b.top, t->left = b.left, t->right = b.right, t->bottom = b.bottom;
  return 0;
}

int ObjTableSetRowCount(int32_t id, int32_t n) {
  TableDescriptor* t = Table(id);
  return t ? (t->rowCount = static_cast<uint16_t>(n), 0) : -1;
}

int ObjTableSetColumnCount(int32_t id, int32_t n) {
  TableDescriptor* t = Table(id);
  return t ? (t->columnCount = static_cast<uint16_t>(n), 0) : -1;
}

int ObjTableSetStyle(int32_t id, int32_t style) {
  TableDescriptor* t = Table(id);
  if (!t) return -1;
  // Adds to the styles already set. After 4 and then 1 the getter reports 1, and after 1 and then
  // 4 it still reports 1.
  TableStyleAdd(t->style, style);
  return 0;
}

// The caller hands n + 1 column positions; the table keeps the n columns
// as (x0, x1) pairs in pixels, in an array of their own size.
int ObjTableSetColumnBounds(int32_t id, int32_t n, const int32_t* positions) {
  TableDescriptor* t = Table(id);
  if (!t || n < 0 || !positions) return -1;
  const int32_t res = Units().xRes;
  t->columnBounds.resize(2 * static_cast<size_t>(n));
  // Neighbouring columns share an edge. At 300 dpi, n 2 with positions 0, 254, 508 gives the pairs
  // (0, 300) and (300, 600). For n above 0 the loop reads positions[n], so n + 1 entries must be
  // there.
  for (int32_t i = 0; i < n; ++i) {
    t->columnBounds[2 * i] = ObjDecimmToPixels(res, positions[i]);
    t->columnBounds[2 * i + 1] = ObjDecimmToPixels(res, positions[i + 1]);
  }
  return 0;
}

// Zone values.

int ObjGetZoneTextStyle(int32_t id, int32_t* size, int32_t* height, int32_t* bold, int32_t* italic,
                        int32_t* pitch, int32_t* stroke, int32_t* family, int32_t* resolution) {
  int32_t v[5];
  // The record test comes first, so a region that is no prepared user zone never reaches the
  // statistics hook. Size and bold are then reported as -1, which makes ReadStyle derive the size
  // from the height and BoldVote judge by the stroke. A value of 50 pixels at 300 dpi gives height
  // 42 and so size 21.
  if (!Record(id) || !LayoutHooksGet().imageStats(id, v)) return -1;
  const PageUnits u = Units();
  *size = -1;
  *height = PixelsToDecimm(u.yRes, v[0]);
  *bold = -1;
  *stroke = v[2];
  *italic = v[3] >= 41 && v[4] >= 50 ? 1 : 0;
  *pitch = 65535;
  *family = 65535;
  *resolution = u.xRes;
  return 0;
}

int ObjGetZoneLineCount(int32_t id, int32_t* n) {
  int32_t v[5];
  // A count below 1 is treated like missing statistics; the caller then gets 1 along with -1, so
  // the output is usable either way.
  if (Record(id) && LayoutHooksGet().imageStats(id, v) && v[1] >= 1) {
    *n = v[1];
    return 0;
  }
  *n = 1;
  return -1;
}

int ObjGetZoneTableId(int32_t id, int32_t* t) {
  // Reports the id stored in the descriptor, which need not be the id of the region that carries
  // it.
  const TableDescriptor* d = Table(id);
  *t = d ? d->id : -1;
  return d ? 0 : -1;
}

int ObjGetZoneKind(int32_t id, int32_t* k) {
  LayoutRecord* r = Record(id);
  if (!r) return -1;
  const int32_t type = TypeOf(id);
  // Reading also brings the record up to date with the region's type. The numbers cross over: type
  // 3 is layout kind 4, and type 4 is layout kind 3.
  if (type == kTypeKind4) r->layoutKind = 4;
  if (type == kTypeKind3) r->layoutKind = 3;
  *k = r->layoutKind;
  return 0;
}

int ObjGetZoneColumnCount(int32_t id, int32_t* n) {
  const LayoutRecord* r = Record(id);
  return r ? (*n = r->columnCount, 0) : -1;
}

int ObjGetZoneColumns(int32_t id, int32_t n, int32_t* pairs) {
  const LayoutRecord* r = Record(id);
  if (!r || n < 0 || !pairs) return -1;
  // Succeeds even when fewer than n pairs are stored, so a caller should size n by the column
  // count.
  PairsToDecimm(r->columns, n, pairs);
  return 0;
}

int ObjSetZoneColumnCount(int32_t id, int32_t n) {
  LayoutRecord* r = Record(id);
  return r ? (r->columnCount = static_cast<uint16_t>(n), 0) : -1;
}

int ObjSetZoneColumns(int32_t id, int32_t n, const int32_t* pairs) {
  LayoutRecord* r = Record(id);
  // Unlike the table's bounds, these arrive as n ready pairs. A null pointer is accepted for n 0,
  // which empties the list.
  if (!r || n < 0 || (n > 0 && !pairs)) return -1;
  const int32_t res = Units().xRes;
  r->columns.resize(2 * static_cast<size_t>(n));
  for (int32_t i = 0; i < 2 * n; ++i) r->columns[i] = ObjDecimmToPixels(res, pairs[i]);
  return 0;
}

// 16-bit record values by field.
int16_t& TableIndexOf(LayoutRecord& r) { return r.tableIndex; }
// These accessors return references so that one function serves both ZatGetField, which reads
// through it, and ZatSetField, which assigns through it with a cast to the field's type.
int16_t& ColumnIndexOf(LayoutRecord& r) { return r.columnIndex; }
uint16_t& ParamBOf(LayoutRecord& r) { return r.paramB; }
template <int i>
uint16_t& CellPosOf(LayoutRecord& r) {
  return r.cellPos[i];
}

// Binds the generic slot functions to Record, so what is left is a plain function that fits a
// table slot.
template <auto field>
constexpr auto GetValue = ZatGetField<Record, field>;
template <auto field>
constexpr auto SetValue = ZatSetField<Record, field>;
template <int bit>
constexpr auto GetFlag = ZatGetFlagBit<Record, bit, 0>;
template <int bit>
constexpr auto SetFlag = ZatSetFlagBit<Record, bit>;

// Answered from the region's type, not from the record's flag word.
int ObjGetZoneFlagBit9(int32_t id) { return TypeOf(id) == kTypeKind4 ? 1 : 0; }
int ObjTestZoneMode(int32_t id) { return RegionPropGet(id, kRpInversion) == 1 ? 1 : 0; }

int ObjGetZoneFlagBit4(int32_t id) {
  LayoutRecord* r = Record(id);
  if (!r) return 0;
  // A set bit is trusted without a look at the type. Otherwise a table type sets it here, and the
  // answer then stays 1 even if the type changes later, until the bit is cleared.
  if (r->flags & (1u << kZfbTableZone)) return 1;
  if (!IsRecognizableType(TypeOf(id))) return 0;
  r->flags |= 1u << kZfbTableZone;
  return 1;
}

int ObjSetZoneFlagBit2(int32_t id, int32_t on) {
  // The record is checked and changed first, so an unknown id leaves the region's type alone. The
  // type written next is one that ObjZoneNext passes over.
  if (SetFlag<kZfbTableMember>(id, on) != 0) return -1;
  RegionPropSet(id, kRpType, kRegionTypeProtected);
  return 0;
}

int ObjSetZoneFlagBit4(int32_t id, int32_t on) {
  if (SetFlag<kZfbTableZone>(id, on) != 0) return -1;
  // Clearing the flag also sets the type back to 0; otherwise ObjGetZoneFlagBit4 would set the bit
  // again from a table type.
  RegionPropSet(id, kRpType, on ? kTypeRuled : 0);
  return 0;
}

int ObjLinkZoneToTable(int32_t id, int32_t t) {
  LayoutRecord* r = Record(id);
  return r ? (r->tableId = t, 0) : -1;
}

int ObjZoneSetKind(int32_t id, int32_t k) {
  LayoutRecord* r = Record(id);
  if (!r) return -1;
  // The record takes the kind as given; what follows decides whether the region's type changes
  // with it.
  r->layoutKind = static_cast<uint16_t>(k);
  const int32_t type = TypeOf(id);
  // A protected region keeps its type whatever the kind, and is marked as a table member.
  if (type == kRegionTypeProtected) {
    r->flags |= 1u << kZfbTableMember;
    return 0;
  }
  if (IsRecognizableType(type)) {
    r->flags |= 1u << kZfbTableZone;
    // For a zone that is already a table, only kind 2 goes further: it sets the table type and
    // passes kind 2 down the child chain. The children's types stay as they are.
    if (k != 2) return 0;
    RegionPropSet(id, kRpType, kTypeTable);
    // The child chain ends at a link of 0 or less; a chain longer than the
    // registry must have closed on itself.
    int steps = kRegionMaxSlot;
    // The step limit ends the loop on a chain that closes on itself; children without a record are
    // passed over but still followed.
    for (int32_t c = RegionPropGet(id, kRpChild); c > 0 && steps-- > 0; c = RegionPropGet(c, kRpChild))
      if (LayoutRecord* rc = Record(c)) rc->layoutKind = 2;
    return 0;
  }
  if (k == 2) {
    // Reads the table index at this moment, so the index has to be stored before the kind. An
    // index of 2 or more gives type 8; lower values, including the initial -2, give 7.
    RegionPropSet(id, kRpType, r->tableIndex > 1 ? 8 : 7);
    return 0;
  }
  // Stays -1 for kinds outside the switch, such as 1, and the type is then left alone.
  int32_t newType = -1;
  switch (k) {
    case 4: newType = kTypeKind4; break;
    case 3: newType = kTypeKind3; break;
    case 5:
    case 6:
    case 7: newType = 10; break;
    case 8:
    case 9:
    case 10: newType = 9; break;
    case 3000: newType = kTypeSpecial; break;
    default: break;
  }
  if (newType >= 0) RegionPropSet(id, kRpType, newType);
  return 0;
}

// Reading order.

int ObjBeginZoneOrder() {
  // Numbering starts at 1, so ObjBeginZoneOrder has to come before the first ObjAppendZoneToOrder
  // of an order.
  g_walks.orderCounter = 1;
  return 0;
}

int ObjAppendZoneToOrder(int32_t id) {
  // RegionPropSet returns the id on success. The counter moves on even when the write fails, which
  // leaves a gap but gives no number twice.
  return RegionPropSet(id, kRpHostZoneIndex, g_walks.orderCounter++) == id ? 0 : -1;
}

// The regions of an iterator, gathered first: writing a property refreshes
// the registry's lists and with them its iterators.
std::vector<int> RegionsOf(int iterator) {
  std::vector<int> out;
  RegionIterReset(iterator);
  for (int h; (h = RegionIterNext(iterator)) > 0;) out.push_back(h);
  return out;
}

int ObjEndZoneOrder() {
  const std::vector<int> zones = RegionsOf(kRegionKindUserZone);
  int32_t n = 0;
  // Finds the highest number in use, so what follows is placed after the ordered zones. With zones
  // at 1 to 5, two pictures get 6 and 7 and a zone of type 11 gets 8.
  for (int h : zones) n = std::max(n, RegionPropGet(h, kRpHostZoneIndex));
  ++n;
  for (int h : RegionsOf(kRegionKindPicture)) RegionPropSet(h, kRpHostZoneIndex, n++);
  for (int h : zones) {
    const int32_t type = TypeOf(h);
    // These are two of the types ObjZoneNext leaves out, so they are numbered here. A failed write
    // ends the step with -1, whereas failures on pictures are ignored.
    if ((type == 11 || type == 12) && RegionPropSet(h, kRpHostZoneIndex, n++) != h) return -1;
  }
  return 0;
}

// The lines of a zone's blocks.

int ObjZoneLinesBegin(int32_t id) {
  // Emptied before the hook runs, so lines of the previous zone cannot turn up in this walk.
  g_walks.lines.clear();
  g_walks.lineCursor = 0;
  if (!LayoutHooksGet().lineBoxes(id, &g_walks.lines) || g_walks.lines.empty()) return -1;
  g_walks.blockNumber = g_walks.lines[0].block;
  g_walks.lineNumber = 1;
  return 0;
}

int ObjZoneLinesNext(int32_t* block, int32_t* line, int32_t* y1, int32_t* y0, int32_t* x0, int32_t* x1,
                     int32_t* y2) {
  if (g_walks.lineCursor >= g_walks.lines.size()) return -2;
  const LayLineBox& b = g_walks.lines[g_walks.lineCursor++];
  // Line numbers start again with each change of block: lines in blocks 1, 1, 2 are numbered 1, 2,
  // 1.
  if (b.block != g_walks.blockNumber) g_walks.blockNumber = b.block, g_walks.lineNumber = 1;
  const PageUnits u = Units();
  // An empty line reports 0 for its vertical edges but keeps its horizontal ones; it still uses up
  // a line number.
  const bool empty = b.bottom < b.top;
  *block = b.block;
  *line = g_walks.lineNumber++;
  *y1 = empty ? 0 : PixelsToDecimm(u.yRes, b.bottom);
  *y0 = empty ? 0 : PixelsToDecimm(u.yRes, b.top);
  *x0 = PixelsToDecimm(u.xRes, b.left);
  *x1 = PixelsToDecimm(u.xRes, b.right);
  *y2 = *y1;
  return 0;
}

int ObjPageBounds(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  // The page starts at 0, 0. Without an installed geometry hook its size is 0, so right and bottom
  // are 0 as well.
  const PageUnits u = Units();
  *left = 0, *top = 0;
  *right = PixelsToDecimm(u.xRes, u.width);
  *bottom = PixelsToDecimm(u.yRes, u.height);
  return 0;
}

}  // namespace

// An inch is 254 tenths of a millimetre; adding half the resolution rounds to nearest. 300 pixels
// at 300 dpi give (76200 + 150) / 300 = 254. The resolution comes first here but second in
// DecimmToPixels.
int32_t PixelsToDecimm(int32_t res, int32_t v) { return res > 0 ? (v * 254 + res / 2) / res : 0; }
int32_t ObjDecimmToPixels(int32_t res, int32_t v) { return (res * v + 127) / 254; }
// The result must fit 16 bits, as box edges do. ObjDecimmToPixels keeps 32 bits and is used for
// column positions.
int16_t DecimmToPixels(int32_t v, int16_t res16) { return static_cast<int16_t>((v * res16 + 127) / 254); }

void ObjZoneStatesPrepare() {
  // Registered before any record is attached, so the registry knows how to free them.
  RegionPropSetDestructor(kRpLayoutRecord, LayoutRecordFree);
  RegionPropSetDestructor(kRpTable, TableRelease);
  RegionIterState saved;
  // RegionsOf resets the user-zone iterator; saving and restoring it lets a walk in progress at
  // the caller go on.
  RegionIterSave(&saved);
  for (int h : RegionsOf(kRegionKindUserZone)) {
    // An existing record is kept with its values, so repeated calls add missing records and set
    // flags but clear none. If memory fails, the zone goes without a record and its slots report
    // failure.
    LayoutRecord* r = Record(h);
    if (!r) {
      r = LayoutRecordNew();
      if (!r) continue;
      RegionPropSetPtr(h, kRpLayoutRecord, r);
    }
    const int32_t type = TypeOf(h);
    if (type == kRegionTypeProtected) {
      r->flags |= 1u << kZfbTableMember;
      // A protected region belongs to the table that is its parent.
      r->tableId = RegionPropGet(h, kRpParent);
    }
    if (type == kTypeKind4) r->flags |= 1u << kZfbKind3Region;
    if (IsRecognizableType(type)) r->flags |= 1u << kZfbTableZone;
  }
  RegionIterRestore(&saved);
}

// Slots not named here stay unset, among them SetZoneBox and SetZoneBoxB, for which the Zat
// helpers then return 0 without doing anything.
void ZoneAccessFillRegions(ZoneAccessTable* t) {
  *t = ZoneAccessTable{};
  t->MergeZones = ObjZoneMerge;
  t->MergeZoneList = ObjZoneMergeList;
  t->SplitZone = ObjZoneSplit;
  t->ReportError = ObjReportError;
  t->RetypeZone = ObjRetypeZone;
  t->GetZoneProp20 = ObjGetZoneProp20;
  t->RecognizeZone = ObjRecognizeZone;
  t->BeginZones = ObjZoneFirst;
  t->BeginRules = ObjRuleFirst;
  t->BeginAreas = ObjAreaFirst;
  t->NextZone = ObjZoneNext;
  t->NextRule = ObjRuleNext;
  t->NextArea = ObjAreaNext;
  t->GetAreaBox = RegionBoxDecimm;
  t->SetAreaBox = ObjSetAreaBox;
  t->GetTableBox = ObjTableGetBox;
  t->GetTableStyle = ObjTableGetStyle;
  t->GetTableRowCount = ObjTableGetRowCount;
  t->GetTableColumnCount = ObjTableGetColumnCount;
  t->GetTableColumnBounds = ObjTableGetColumnBounds;
  // The zone, its second box slot and the areas share one function, since a region has a single
  // outline box.
  t->GetZoneBox = RegionBoxDecimm;
  t->GetZoneTextStyle = ObjGetZoneTextStyle;
  t->GetZoneLineCount = ObjGetZoneLineCount;
  t->GetZoneBoxC = RegionBoxDecimm;
  t->GetZoneTableId = ObjGetZoneTableId;
  t->GetZoneKind = ObjGetZoneKind;
  t->GetZoneColumnCount = ObjGetZoneColumnCount;
  t->GetZoneColumns = ObjGetZoneColumns;
  t->GetZoneTableIndex = GetValue<TableIndexOf>;
  t->GetZoneParamB = GetValue<ParamBOf>;
  t->GetZoneCellPos0 = GetValue<CellPosOf<0>>;
  t->GetZoneCellPos1 = GetValue<CellPosOf<1>>;
  t->GetZoneCellPos2 = GetValue<CellPosOf<2>>;
  t->GetZoneCellPos3 = GetValue<CellPosOf<3>>;
  t->GetZoneColumnIndex = GetValue<ColumnIndexOf>;
  t->GetZoneFlagBit9 = ObjGetZoneFlagBit9;
  t->TestZoneMode = ObjTestZoneMode;
  t->GetZoneFlagBit0 = GetFlag<0>;
  t->GetZoneFlagBit1 = GetFlag<1>;
  t->GetZoneFlagBit2 = GetFlag<2>;
  t->GetZoneFlagBit4 = ObjGetZoneFlagBit4;
  t->GetZoneFlagBit5 = GetFlag<5>;
  t->GetZoneFlagBit7 = GetFlag<7>;
  t->GetZoneFlagBit6 = GetFlag<6>;
  t->GetZoneFlagBit8 = GetFlag<8>;
  t->GetZoneFlagBit16 = GetFlag<16>;
  t->GetZoneFlagBit10 = GetFlag<10>;
  t->GetZoneFlagBit11 = GetFlag<11>;
  t->GetZoneFlagBit12 = GetFlag<12>;
  t->GetZoneFlagBit13 = GetFlag<13>;
  t->GetZoneFlagBit14 = GetFlag<14>;
  t->SetTableBox = ObjTableSetBox;
  t->SetTableRowCount = ObjTableSetRowCount;
  t->SetTableColumnCount = ObjTableSetColumnCount;
  t->SetTableStyle = ObjTableSetStyle;
  t->SetTableColumnBounds = ObjTableSetColumnBounds;
  t->BeginZoneOrder = ObjBeginZoneOrder;
  t->EndZoneOrder = ObjEndZoneOrder;
  t->AppendZoneToOrder = ObjAppendZoneToOrder;
  t->LinkZoneToTable = ObjLinkZoneToTable;
  t->SetZoneKind = ObjZoneSetKind;
  t->SetZoneColumnCount = ObjSetZoneColumnCount;
  t->SetZoneColumns = ObjSetZoneColumns;
  t->SetZoneTableIndex = SetValue<TableIndexOf>;
  t->SetZoneParamB = SetValue<ParamBOf>;
  t->SetZoneCellPos0 = SetValue<CellPosOf<0>>;
  t->SetZoneCellPos1 = SetValue<CellPosOf<1>>;
  t->SetZoneCellPos2 = SetValue<CellPosOf<2>>;
  t->SetZoneCellPos3 = SetValue<CellPosOf<3>>;
  t->SetZoneColumnIndex = SetValue<ColumnIndexOf>;
  t->SetZoneFlagBit9 = SetFlag<9>;
  t->SetZoneFlagBit0 = SetFlag<0>;
  t->SetZoneFlagBit1 = SetFlag<1>;
  t->SetZoneFlagBit2 = ObjSetZoneFlagBit2;
  t->SetZoneFlagBit4 = ObjSetZoneFlagBit4;
  t->SetZoneFlagBit5 = SetFlag<5>;
  t->SetZoneFlagBit7 = SetFlag<7>;
  t->SetZoneFlagBit6 = SetFlag<6>;
  t->SetZoneFlagBit8 = SetFlag<8>;
  t->SetZoneFlagBit16 = SetFlag<16>;
  t->SetZoneFlagBit10 = SetFlag<10>;
  t->SetZoneFlagBit11 = SetFlag<11>;
  t->SetZoneFlagBit12 = SetFlag<12>;
  t->SetZoneFlagBit13 = SetFlag<13>;
  t->SetZoneFlagBit14 = SetFlag<14>;
  t->BeginZoneLines = ObjZoneLinesBegin;
  t->NextZoneLine = ObjZoneLinesNext;
  t->GetPageBounds = ObjPageBounds;
}

int ZoneAccessFill(ZoneAccessTable* table, int flavour) {
  if (!table) return -1;
  if (flavour == kZatDocumentZones) {
    *table = ZoneAccessTable{};
    // The hook may leave the slots null, and 0 is returned even so; callers have to test a slot
    // before using it.
    LayoutHooksGet().fillDocumentZones(table);
    return 0;
  }
  if (flavour != kZatRegions) return -1;
  ZoneAccessFillRegions(table);
  // Runs on each fill, so zones created since the last one get their records here; a zone added
  // afterwards has none until the next fill.
  ObjZoneStatesPrepare();
  return 0;
}

}  // namespace tvk
