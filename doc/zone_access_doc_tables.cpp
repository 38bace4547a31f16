// Table, font, page-bounds and zone-line slots of the zone access table
// over the document model. Tables are the current page's table list; their
// ids share the zone id space.
#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "doc/doc_model.h"
#include "doc/zone_access_document.h"
#include "doc/zone_records.h"
#include "layout/layout_records.h"

namespace tvk {

namespace {

// Works on the tables, fonts, bounds and zone lines of the page that DocCurrentPage returns at the
// moment of the call. The table functions look their entry up by id each time and keep no pointer
// between calls. The line walk does keep state: ZoneLinesBegin sets one shared cursor, and
// ZoneLinesNext and ZoneLinesNextLine both advance it, so one walk runs at a time and the zone's
// lines must outlive it. ZoneAccessFillDocTables puts the functions into the access table.
constexpr int kWalkEnd = -2;
// This code and kItemEmptied mean the cursor has already moved on and the caller can call again;
// kWalkEnd alone ends the walk.
constexpr int kLineEmpty = -1;
constexpr int kItemEmptied = -3;

DocPage& Page() { return DocCurrentPage(); }

// Tables.

// A free id that no zone, area or table of the page uses.
int32_t FreeTableId() {
  // Indexed by id, hence the extra entry; ids outside 1..kMaxZoneId are passed over so that the
  // marking stays inside the array.
  std::vector<uint16_t> taken(kMaxZoneId + 1, 0);
  for (const DocTable* t = Page().tableHead; t; t = t->next)
    if (t->id >= 1 && t->id <= kMaxZoneId) taken[static_cast<size_t>(t->id)] = 1;
  return ZoneNewId(1, taken.data());
}

int NewTable() {
  // The id and the memory are both obtained before the list is touched, so a failure leaves the
  // page unchanged.
  const int32_t id = FreeTableId();
  if (id < 0) return -1;
  auto* t = static_cast<DocTable*>(FaAllocZero(sizeof(DocTable)));
  if (!t) return -1;
  t->id = id;
  // Counts not set yet: the count getters cast to 16-bit signed, so 65535 reads back as -1.
  t->columnCount = t->rowCount = 65535;
  t->style = 8;
  DocPage& page = Page();
  (page.tableTail ? page.tableTail->next : page.tableHead) = t;
  page.tableTail = t;
  return id;
}

// Unlinks and frees the first table of that id; zones linked to it lose
// their link.
int DeleteTable(int32_t id) {
  DocPage& page = Page();
  DocTable* before = nullptr;
  for (DocTable* t = page.tableHead; t; before = t, t = t->next) {
    if (t->id != id) continue;
    (before ? before->next : page.tableHead) = t->next;
    if (page.tableTail == t) page.tableTail = before;
    // The links go before the table is freed, since NextZone reads the id through this pointer.
    for (DocZone* z = page.zoneHead; z; z = z->next)
      if (z->table == t) z->table = nullptr;
    // The table owns both arrays, so they go with it.
    MemFree(t->columns);
    MemFree(t->rows);
    MemFree(t);
    return 0;
  }
  return -1;
}

// The table box is held as left, right, top, bottom.
int GetTableBox(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const DocTable* t = DocTableFindById(id);
  if (!t) return -1;
  *left = t->box[0], *right = t->box[1], *top = t->box[2], *bottom = t->box[3];
  return 0;
}

int SetTableBox(int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom) {
  DocTable* t = DocTableFindById(id);
  if (!t) return -1;
  // Each coordinate keeps its low 16 bits: 65537 is held as 1.
  t->box[0] = static_cast<uint16_t>(left), t->box[1] = static_cast<uint16_t>(right);
  t->box[2] = static_cast<uint16_t>(top), t->box[3] = static_cast<uint16_t>(bottom);
  return 0;
}

int GetTableStyle(int32_t id, int32_t* style) {
  const DocTable* t = DocTableFindById(id);
  // The comma expression stores the value and then yields 0; for an unknown id the output stays
  // untouched.
  return t ? (*style = TableStyleOf(t->style), 0) : -1;
}

int SetTableStyle(int32_t id, int32_t style) {
  DocTable* t = DocTableFindById(id);
  if (!t) return -1;
  TableStyleAdd(t->style, style);
  return 0;
}

int GetTableRowCount(int32_t id, int32_t* n) {
  const DocTable* t = DocTableFindById(id);
  return t ? (*n = static_cast<int16_t>(t->rowCount), 0) : -1;
}

int GetTableColumnCount(int32_t id, int32_t* n) {
  const DocTable* t = DocTableFindById(id);
  return t ? (*n = static_cast<int16_t>(t->columnCount), 0) : -1;
}

int SetTableRowCount(int32_t id, int32_t n) {
  DocTable* t = DocTableFindById(id);
  return t ? (t->rowCount = static_cast<uint16_t>(n), 0) : -1;
}

int SetTableColumnCount(int32_t id, int32_t n) {
  DocTable* t = DocTableFindById(id);
  return t ? (t->columnCount = static_cast<uint16_t>(n), 0) : -1;
}

// n + 1 positions, as far as the table holds them.
int GetTableColumnBounds(int32_t id, int32_t n, int32_t* out) {
  const DocTable* t = DocTableFindById(id);
  if (!t || n < 0 || !out) return -1;
  // n columns have n + 1 edges. If the table holds 4 positions and n is 5, 4 of the 6 wanted are
  // copied, the rest of out stays as it was and the answer is still 0.
  const int32_t have = t->columns ? std::min(n + 1, t->columnCapacity) : 0;
  std::copy(t->columns, t->columns + have, out);
  return 0;
}

int SetTableColumnBounds(int32_t id, int32_t n, const int32_t* values) {
  DocTable* t = DocTableFindById(id);
  if (!t || n < 0 || !values) return -1;
  // The new array is filled before the old one is freed, so a failed allocation keeps the old
  // positions. The column count is a separate field and does not change here.
  auto* array = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * (static_cast<size_t>(n) + 1)));
  if (!array) return -1;
  std::copy(values, values + n + 1, array);
  MemFree(t->columns);
  t->columns = array;
  t->columnCapacity = n + 1;
  return 0;
}

// Fonts and the page.

int GetFontStyle(int32_t font, int32_t* italic, int32_t* pitch, int32_t* bold, int32_t* family,
                 int32_t* size) {
  if (font < 0 || font >= kFontCount) return -1;
  // Pitch comes out as 1 for proportional and 2 for other spacing, a different coding from the 0
  // and 1 of GetZoneTextStyle.
  const DocFont& f = DocFontTable()[font];
  *pitch = f.spacing == kSpacingProportional ? 1 : 2;
  *italic = f.style == 3 || f.style == 4 ? 1 : 0;
  *bold = f.style == 2 || f.style == 4 ? 1 : 0;
  *family = f.family != 1 ? 1 : 0;
  *size = static_cast<int16_t>(f.pointSize);
  return 0;
}

int GetPageBounds(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  const DocPage& p = Page();
  *left = static_cast<int16_t>(p.endValues[0]), *top = static_cast<int16_t>(p.endValues[1]);
  *right = static_cast<int16_t>(p.endValues[2]), *bottom = static_cast<int16_t>(p.endValues[3]);
  return 0;
}

// Zone lines: the lines of one zone and, within each, its white-space items.

struct LineCursor {
  const DocLine* line = nullptr;
  // Null means the line itself is reported next; otherwise this is the line's next white-space
  // item.
  const WhiteMarkup* item = nullptr;
} g_lines;

int ZoneLinesBegin(int32_t id) {
  const DocZone* z = ZoneFindById(id);
  if (!z) return -1;
  // A zone without lines leaves a null cursor, so the first step answers kWalkEnd.
  g_lines = LineCursor{z->lineHead, nullptr};
  return 0;
}

// Needs a current line; the callers test for null first.
void NextLine() {
  g_lines.line = g_lines.line->next;
  g_lines.item = nullptr;
}

// The five coordinates in the order bottom, top, left, right, foot; in
// 0.1 mm, converted from pixels when the boxes were kept in pixels.
template <typename Box>
void Coordinates(const Box& b, int32_t* value, int32_t* c) {
  *value = b.valueV;
  c[0] = b.boxBottom, c[1] = b.boxTop, c[2] = b.boxLeft, c[3] = b.boxRight, c[4] = b.boxFoot;
  if (SettingGet(kSettingPixelUnits) == 0) return;
  const DocPage& p = Page();
  // Indexes 0, 1 and 4 are vertical and use the vertical resolution, 2 and 3 the horizontal one.
  // The separate value is handed out unconverted.
  for (int i : {0, 1, 4}) c[i] = PixelsToDecimmSigned(c[i], p.yResolution);
  for (int i : {2, 3}) c[i] = PixelsToDecimmSigned(c[i], p.xResolution);
}

// Reports the line first and then its items one per call, all under the same line number: a line
// with two items takes three calls.
int ZoneLinesNext(int32_t* lineNo, int32_t* value, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4,
                  int32_t* c5) {
  const DocLine* l = g_lines.line;
  if (!l) return kWalkEnd;
  if (l->firstChar < 0) {
    NextLine();
    return kLineEmpty;
  }
  *lineNo = l->lineNumber;
  int32_t c[5];
  if (const WhiteMarkup* item = g_lines.item) {
    // A negative position ends this line: its remaining items are skipped too, and only the line
    // number has been written.
    if (item->position < 0) {
      NextLine();
      return kItemEmptied;
    }
    Coordinates(*item, value, c);
    g_lines.item = item->next;
    if (!g_lines.item) NextLine();
  } else {
    Coordinates(*l, value, c);
    g_lines.item = l->gapHead;
    if (!g_lines.item) NextLine();
  }
  *c1 = c[0], *c2 = c[1], *c3 = c[2], *c4 = c[3], *c5 = c[4];
  return 0;
}

// Takes whole lines, including those ZoneLinesNext reports as empty, with left and right
// unconverted. Because the cursor is shared, a call in the middle of a line drops its remaining
// items.
int ZoneLinesNextLine(int32_t* lineNo, int32_t* start, int32_t* end) {
  const DocLine* l = g_lines.line;
  if (!l) return kWalkEnd;
  *start = l->left, *end = l->right, *lineNo = l->lineNumber;
  NextLine();
  return 0;
}

}  // namespace

// Sets just the slots named here; the zone, area and rule slots come from ZoneAccessFillDocZones.
void ZoneAccessFillDocTables(ZoneAccessTable* t) {
  t->NewTable = NewTable;
  t->DeleteTable = DeleteTable;
  t->GetTableBox = GetTableBox;
  t->GetTableStyle = GetTableStyle;
  t->GetTableRowCount = GetTableRowCount;
  t->GetTableColumnCount = GetTableColumnCount;
  t->GetTableColumnBounds = GetTableColumnBounds;
  t->GetFontStyle = GetFontStyle;
  t->SetTableBox = SetTableBox;
  t->SetTableRowCount = SetTableRowCount;
  t->SetTableColumnCount = SetTableColumnCount;
  t->SetTableStyle = SetTableStyle;
  t->SetTableColumnBounds = SetTableColumnBounds;
  t->BeginZoneLines = ZoneLinesBegin;
  t->NextZoneLine = ZoneLinesNext;
  t->NextLineSummary = ZoneLinesNextLine;
  t->GetPageBounds = GetPageBounds;
}

}  // namespace tvk
