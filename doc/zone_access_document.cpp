// Zone, area, rule and reading-order slots of the zone access table over
// the document model. A zone id names the first zone of the current page's
// list with that id; an unknown id answers -1 (flag getters 65535) and
// changes nothing.
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/memory.h"
#include "doc/doc_helpers.h"
#include "doc/doc_model.h"
#include "doc/zone_access_document.h"
#include "doc/zone_merge.h"
#include "doc/zone_records.h"
#include "doc/zone_split.h"
#include "layout/zone_access_fields.h"

namespace tvk {

namespace {

// Serves the zone, area, rule and reading-order calls of a zone access table from the current
// page's lists; ZoneAccessFillDocZones puts the functions into its slots. Most calls look a record
// up by id and read or change it in place, and the getters write their outputs only after the
// lookup succeeds. Walks go through the shared g_cursor: a Begin call sets it to the list head and
// each Next call hands out one record and steps on. A new reading order is collected in g_order
// between BeginZoneOrder and EndZoneOrder, and merges and splits made meanwhile keep its count in
// step.
constexpr int kUnknownFlag = 65535;
constexpr int kRefused = -2;
// Only the zone walk ends with this value; NextRule and NextArea end with -1.
constexpr int kWalkEnd = -2;

// Each cursor points at the record to hand out next, null at the end of the walk. The page's lists
// own the records.
struct Cursors {
  DocZone* zone = nullptr;
  DocRule* rule = nullptr;
  DocArea* area = nullptr;
} g_cursor;

// The reading order being built: the zones appended so far, and the zone
// count when it began.
struct ZoneOrder {
  bool active = false;
  // The number of zones the finished order has to hold, adjusted by MergeZones and SplitZone while
  // the order is open.
  size_t expected = 0;
  std::vector<DocZone*> zones;
  // Holds the same zones as the vector, for a quick test for repeats; a change to one has to be
  // made to the other.
  std::unordered_set<const DocZone*> named;
} g_order;

DocPage& Page() { return DocCurrentPage(); }

// Zones and areas.

int BeginZones() {
  g_cursor.zone = Page().zoneHead;
  return 0;
}

int BeginRules() {
  g_cursor.rule = Page().ruleHead;
  return 0;
}

int BeginAreas() {
  g_cursor.area = Page().areaHead;
  return 0;
}

int NextZone(int32_t* id, int32_t* layoutKind, int32_t* tableId) {
  DocZone* z = g_cursor.zone;
  if (!z) return kWalkEnd;
  *id = z->id;
  *layoutKind = z->layoutKind;
  *tableId = z->table ? z->table->id : -1;
  g_cursor.zone = z->next;
  return 0;
}

// Only a stored horizontal value of 1 is reported as 1; other values come out as 0.
int NextRule(int32_t* id, int32_t* detected, int32_t* horizontal, int32_t* xCentre, int32_t* yCentre,
             int32_t* thickness, int32_t* length, int32_t* flagA, int32_t* flagB) {
  const DocRule* r = g_cursor.rule;
  if (!r) return -1;
  *id = r->id, *detected = r->detected, *horizontal = r->horizontal == 1 ? 1 : 0;
  *xCentre = r->xCentre, *yCentre = r->yCentre, *thickness = r->thickness, *length = r->length;
  *flagA = r->flagA, *flagB = r->flagB;
  g_cursor.rule = r->next;
  return 0;
}

// The cursor's area is looked up again by its id, so a walk sees the first
// area of that id.
int NextArea(int32_t* id, int32_t* valid, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const DocArea* at = g_cursor.area;
  if (!at) return -1;
  // The walk advances by list position, not by the area found: two areas with id 7 give two steps,
  // both reporting the first one's values.
  g_cursor.area = at->next;
  const DocArea* a = DocAreaFindById(at->id);
  if (!a) a = at;
  *id = a->id, *valid = a->valid;
  *top = a->top, *left = a->left, *right = a->right, *bottom = a->bottom;
  return 0;
}

// Reads the work box, which is separate from the box that NextArea reports. The geometry pass uses
// the work box for obstacles and page extents.
int GetAreaBox(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const DocArea* a = DocAreaFindById(id);
  if (!a) return -1;
  *top = a->workTop, *left = a->workLeft, *right = a->workRight, *bottom = a->workBottom;
  return 0;
}

// The coordinates are cut to 16 bits, so they have to lie within -32768 to 32767.
int SetAreaBox(int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom) {
  DocArea* a = DocAreaFindById(id);
  if (!a) return -1;
  a->workTop = static_cast<int16_t>(top), a->workLeft = static_cast<int16_t>(left);
  a->workRight = static_cast<int16_t>(right), a->workBottom = static_cast<int16_t>(bottom);
  return 0;
}

// Refuses without looking at its arguments; zones are joined two at a time through MergeZones.
int MergeZoneList(const int32_t*, int32_t) { return kRefused; }

// A zone merged away leaves the zone walk and the reading order being
// built; a zone split off joins the order's count.
int MergeZones(int32_t idA, int32_t idB) {
  // The successor is read before the merge, because afterwards b is no longer in the list and its
  // next link must not be followed. From then on b serves only as a pointer value to compare.
  const DocZone* b = ZoneFindById(idB);
  DocZone* after = b ? b->next : nullptr;
  if (ZoneMergePair(idA, idB) != 0) return -1;
  // A walk that was about to hand out b continues with the zone that followed it.
  if (g_cursor.zone == b) g_cursor.zone = after;
  if (g_order.active) {
    // The page has one zone fewer, whether or not b had been named. If it was named, it leaves
    // both the set and the vector.
    --g_order.expected;
    if (g_order.named.erase(b)) g_order.zones.erase(std::find(g_order.zones.begin(), g_order.zones.end(), b));
  }
  return 0;
}

int SplitZone(int32_t id, int32_t direction, int32_t position) {
  const int n = ZoneSplitAt(id, direction, position);
  // The new zone is not named by this; if the caller does not append it, EndZoneOrder adds it with
  // the other unnamed zones.
  if (n > 0 && g_order.active) ++g_order.expected;
  return n;
}

// Zone boxes.

int GetZoneBox(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  *top = z->boxTop, *left = z->boxLeft, *right = z->boxRight, *bottom = z->boxBottom;
  return 0;
}

// Returns the four border values rather than a box; the table grid reads the same fields as the
// borders of a cell.
int GetZoneBoxB(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  *top = z->borderTop, *left = z->borderLeft, *right = z->borderRight, *bottom = z->borderBottom;
  return 0;
}

// The text bounds, which the geometry pass derives from the zone's lines.
int GetZoneBoxC(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  *top = z->textTop, *left = z->textLeft, *right = z->textRight, *bottom = z->textBottom;
  return 0;
}

// Changes the given box only. The text bounds follow it when the geometry pass next runs over a
// zone of mode 1 or one without lines and characters.
int SetZoneBox(int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom) {
  DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  z->boxTop = top, z->boxLeft = left, z->boxRight = right, z->boxBottom = bottom;
  return 0;
}

int SetZoneBoxB(int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom) {
  DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  z->borderTop = static_cast<uint16_t>(top), z->borderLeft = static_cast<uint16_t>(left);
  z->borderRight = static_cast<uint16_t>(right), z->borderBottom = static_cast<uint16_t>(bottom);
  return 0;
}

// Zone fonts and lines.

int GetZoneFontIndex(int32_t id, int32_t* font) {
  const DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  *font = ZoneFontIndex(z);
  return 0;
}

// Votes of the zone's most frequent font: 0 no, 1 yes; the height and the
// stroke width are unknown (-1).
int GetZoneTextStyle(int32_t id, int32_t* size, int32_t* height, int32_t* bold, int32_t* italic,
                     int32_t* pitch, int32_t* stroke, int32_t* family, int32_t* resolution) {
  const DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  const int font = ZoneFontIndex(z);
  if (font < 0 || font >= kFontCount) return -1;
  // Styles 2 and 4 count as bold, 3 and 4 as italic, so style 4 reports both. The pitch vote is 1
  // for every spacing but the proportional one.
  const DocFont& f = DocFontTable()[font];
  *size = f.pointSize;
  *height = -1, *stroke = -1;
  *bold = f.style == 2 || f.style == 4 ? 1 : 0;
  *italic = f.style == 3 || f.style == 4 ? 1 : 0;
  *pitch = f.spacing != kSpacingProportional ? 1 : 0;
  *family = f.family != 1 ? 1 : 0;
  *resolution = Page().xResolution;
  return 0;
}

int GetZoneLineCount(int32_t id, int32_t* n) {
  const DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  int32_t count = 0;
  for (const DocLine* l = z->lineHead; l; l = l->next) ++count;
  *n = count;
  return 0;
}

// Zone values. The column pairs are held as an array of at least the pair
// count's pairs, so that every reader of the count stays inside it.

int GetZoneTableId(int32_t id, int32_t* v) {
  const DocZone* z = ZoneFindById(id);
  // This is the zone's own tableId field, while NextZone reports the id of the linked table.
  // LinkZoneToTable sets both.
  return z ? (*v = z->tableId, 0) : -1;
}

int GetZoneColumns(int32_t id, int32_t n, int32_t* pairs) {
  const DocZone* z = ZoneFindById(id);
  if (!z || n < 0 || (n > 0 && !pairs)) return -1;
  // Asking for more pairs than the zone has is no error: with n = 5 and two pairs, four values are
  // written and the other six stay as the caller left them.
  const int32_t have = z->pairs ? std::min<int32_t>(n, z->pairCount) : 0;
  std::copy(z->pairs, z->pairs + 2 * have, pairs);
  return 0;
}

// A new array of n pairs: the first from values (when given), the rest from
// the old array's pairs, then zeros. False when memory fails.
bool ReplacePairs(DocZone* z, int32_t n, int32_t given, const int32_t* values) {
  // Example: old pairs (10, 90) and (100, 200), n = 3, given = 1 with values (5, 95) yield (5,
  // 95), (100, 200), (0, 0). The given values are copied last, so they win over the old ones.
  int32_t* array = nullptr;
  if (n > 0) {
    array = static_cast<int32_t*>(MemCalloc(2 * static_cast<size_t>(n), sizeof(int32_t)));
    if (!array) return false;
    const int32_t kept = z->pairs ? std::min<int32_t>(n, z->pairCount) : 0;
    std::copy(z->pairs, z->pairs + 2 * kept, array);
    std::copy(values, values + 2 * std::min(given, n), array);
  }
  // The old array is freed only after the new one is filled, so a failed allocation leaves the
  // zone as it was. For n = 0 the zone ends up with a null array. The pair count is left to the
  // caller.
  MemFree(z->pairs);
  z->pairs = array;
  return true;
}

int SetZoneColumnCount(int32_t id, int32_t n) {
  DocZone* z = ZoneFindById(id);
  // The upper limit is what the 16-bit pairCount can hold.
  if (!z || n < 0 || n > 65535) return -1;
  if (n != z->pairCount && !ReplacePairs(z, n, 0, nullptr)) return -1;
  // Stored only once the array has the new size, so the count does not run ahead of it.
  z->pairCount = static_cast<uint16_t>(n);
  return 0;
}

int SetZoneColumns(int32_t id, int32_t n, const int32_t* pairs) {
  DocZone* z = ZoneFindById(id);
  if (!z || n < 0 || (n > 0 && !pairs)) return -1;
  // The count does not change here, and the array never gets shorter than it. Set the count first:
  // pairs beyond it are stored, but a later SetZoneColumnCount carries over only as many pairs as
  // the old count says.
  return ReplacePairs(z, std::max<int32_t>(n, z->pairCount), n, pairs) ? 0 : -1;
}

// These accessors return references, so one function per field serves both the getter and the
// setter template.
uint16_t& LayoutKindOf(DocZone& z) { return z.layoutKind; }
int16_t& TableIndexOf(DocZone& z) { return z.tableIndex; }
int16_t& ParamBOf(DocZone& z) { return z.paramB; }
int16_t& ColumnIndexOf(DocZone& z) { return z.columnIndex; }
uint16_t& PairCountOf(DocZone& z) { return z.pairCount; }
int32_t& LayoutCodeOf(DocZone& z) { return z.layoutCode; }
// Positions 0 to 3 are first column, last column, first row and last row, as the table grid reads
// them.
template <int i>
int16_t& CellPosOf(DocZone& z) {
  return z.cell[i];
}

DocZone* Zone(int32_t id) { return ZoneFindById(id); }

// Each instance is an ordinary function pointer with the field or bit fixed at compile time, which
// is what a table slot takes.
template <auto field>
constexpr auto GetValue = ZatGetField<Zone, field>;
template <auto field>
constexpr auto SetValue = ZatSetField<Zone, field>;
template <int bit>
constexpr auto GetFlag = ZatGetFlagBit<Zone, bit, kUnknownFlag>;
template <int bit>
constexpr auto SetFlag = ZatSetFlagBit<Zone, bit>;

int TestZoneMode(int32_t id) {
  const DocZone* z = ZoneFindById(id);
  return z ? (z->mode == 1 ? 1 : 0) : kUnknownFlag;
}

// Links the zone to the last table of the page with that id; without one
// the zone leaves its table.
int LinkZoneToTable(int32_t id, int32_t tableId) {
  DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  DocTable* last = nullptr;
  // The loop runs to the end of the list on purpose: of several tables with the same id the last
  // one counts.
  for (DocTable* t = Page().tableHead; t; t = t->next)
    if (t->id == tableId) last = t;
  if (!last) {
    // Only the member flag is cleared; the table pointer and the id keep their values.
    z->flags &= ~(1u << kZfbTableMember);
    return -1;
  }
  z->table = last;
  z->tableId = tableId;
  return 0;
}

int SetRuleFlags(int32_t id, int32_t first, int32_t second) {
  DocRule* r = DocRuleFindById(id);
  if (!r) return -1;
  // The first value goes into flagB and the second into flagA, whereas NextRule hands out flagA
  // first.
  r->flagB = static_cast<uint16_t>(first);
  r->flagA = static_cast<uint16_t>(second);
  return 0;
}

// Answers 0 for an unknown id as well.
int DeleteZone(int32_t id) {
  ZoneDeleteById(id);
  return 0;
}

// Reading order.

size_t ZoneCount() {
  size_t n = 0;
  for (const DocZone* z = Page().zoneHead; z; z = z->next) ++n;
  return n;
}

int BeginZoneOrder() {
  // Starting again discards an order that was not finished.
  g_order = ZoneOrder{};
  const size_t n = ZoneCount();
  g_order.zones.reserve(n);
  g_order.expected = n;
  g_order.active = true;
  return 0;
}

// A zone named again keeps its first place.
int AppendZoneToOrder(int32_t id) {
  DocZone* z = ZoneFindById(id);
  if (!g_order.active || !z) return -1;
  if (g_order.named.insert(z).second) g_order.zones.push_back(z);
  return 0;
}

// Completes the order with the zones never named, in list order, and
// relinks the page's zone list in it.
int EndZoneOrder() {
  if (!g_order.active) return -1;
  std::vector<DocZone*>& order = g_order.zones;
  // Example: in a page list A, B, C, D with C and A appended, the order becomes C, A, B, D.
  if (order.size() < g_order.expected)
    for (DocZone* z = Page().zoneHead; z; z = z->next)
      if (g_order.named.insert(z).second) order.push_back(z);
  // On a mismatch the page's list has not been touched yet, and the order stays open.
  if (order.size() != g_order.expected) return -1;
  DocPage& page = Page();
  page.zoneHead = order.empty() ? nullptr : order.front();
  page.zoneTail = order.empty() ? nullptr : order.back();
  // Every next link is rewritten, and the last one set to null, so nothing of the old sequence
  // remains.
  for (size_t i = 0; i < order.size(); ++i) order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
  g_order = ZoneOrder{};
  return 0;
}

}  // namespace

// Assigns only the slots named here; other slots keep what the table already holds. Getters and
// setters cover the same flag bits: 0 to 2, 4 to 14 and 16.
void ZoneAccessFillDocZones(ZoneAccessTable* t) {
  t->MergeZones = MergeZones;
  t->MergeZoneList = MergeZoneList;
  t->SplitZone = SplitZone;
  t->BeginZones = BeginZones;
  t->BeginRules = BeginRules;
  t->BeginAreas = BeginAreas;
  t->NextZone = NextZone;
  t->NextRule = NextRule;
  t->NextArea = NextArea;
  t->GetAreaBox = GetAreaBox;
  t->SetAreaBox = SetAreaBox;
  t->GetZoneBox = GetZoneBox;
  t->GetZoneBoxB = GetZoneBoxB;
  t->GetZoneFontIndex = GetZoneFontIndex;
  t->GetZoneTextStyle = GetZoneTextStyle;
  t->GetZoneLineCount = GetZoneLineCount;
  t->GetZoneBoxC = GetZoneBoxC;
  t->GetZoneTableId = GetZoneTableId;
  t->GetZoneKind = GetValue<LayoutKindOf>;
  t->GetZoneColumnCount = GetValue<PairCountOf>;
  t->GetZoneColumns = GetZoneColumns;
  t->GetZoneTableIndex = GetValue<TableIndexOf>;
  t->GetZoneParamB = GetValue<ParamBOf>;
  t->GetZoneCellPos0 = GetValue<CellPosOf<0>>;
  t->GetZoneCellPos1 = GetValue<CellPosOf<1>>;
  t->GetZoneCellPos2 = GetValue<CellPosOf<2>>;
  t->GetZoneCellPos3 = GetValue<CellPosOf<3>>;
  t->GetZoneColumnIndex = GetValue<ColumnIndexOf>;
  t->GetZoneFlagBit9 = GetFlag<9>;
  t->TestZoneMode = TestZoneMode;
  t->GetZoneFlagBit0 = GetFlag<0>;
  t->GetZoneFlagBit1 = GetFlag<1>;
  t->GetZoneFlagBit2 = GetFlag<2>;
  t->GetZoneFlagBit4 = GetFlag<4>;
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
  t->SetRuleFlags = SetRuleFlags;
  t->BeginZoneOrder = BeginZoneOrder;
  t->EndZoneOrder = EndZoneOrder;
  t->AppendZoneToOrder = AppendZoneToOrder;
  t->LinkZoneToTable = LinkZoneToTable;
  t->SetZoneBox = SetZoneBox;
  t->SetZoneBoxB = SetZoneBoxB;
  t->SetZoneKind = SetValue<LayoutKindOf>;
  // The count and the pairs have setters of their own because the array has to be resized with
  // them; reading the count needs only the field.
  t->SetZoneColumnCount = SetZoneColumnCount;
  t->SetZoneColumns = SetZoneColumns;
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
  t->SetZoneFlagBit2 = SetFlag<2>;
  t->SetZoneFlagBit4 = SetFlag<4>;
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
  t->DeleteZone = DeleteZone;
  t->SetZoneLayoutCode = SetValue<LayoutCodeOf>;
  t->GetZoneLayoutCode = GetValue<LayoutCodeOf>;
}

}  // namespace tvk
