// The HTML writer's pages and zones. A flowing page (107, 109, 110) merges
// the pictures into the zone order by their reading-order values; the
// positioned page (108) places the pictures first and every line at its
// place inside a page frame. The navigation bar links the page files named
// by the settings; the page number and the previous page's names live as
// long as the engine.
#include "doc/html_writer.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "doc/doc_helpers.h"
#include "doc/html_emitters.h"
#include "doc/html_state.h"
#include "doc/output_buffer.h"

namespace tvk {

namespace {

constexpr int kFormatPositioned = kFormatHtmlFirst + 1;
constexpr int kNameMax = 255;
constexpr int32_t kNavTop = 3;
constexpr int32_t kContentTop = 28;
constexpr int32_t kFrameMargin = 200;
constexpr uint16_t kLayoutKindUnbordered = 2;
constexpr const char* kAnchor = "wysiwyg";

struct HtmlDocState {
  int32_t pageNumber = 0;
  char previousFlowingName[kNameMax + 1] = {};
  char previousPositionedName[kNameMax + 1] = {};
};

HtmlDocState g_doc;
HtmlPageState g_page;

}  // namespace

HtmlPageState& HtmlState() { return g_page; }
bool HtmlPositioned() { return g_page.mode == kFormatPositioned && !g_page.inTable; }

namespace {

struct Names {
  const char *styleSheet, *folder, *firstFolder, *flowing, *positioned, *nextFlowing, *nextPositioned, *title,
      *index;
};

const char* Text(int setting) {
  const char* t = SettingGetPtr(setting);
  return t ? t : "";
}

bool Aborted() { return StateWord() & kStOutputAbort; }
bool Flowing() { return g_page.mode != kFormatPositioned; }
bool GroupTables() { return g_page.mode == kFormatHtmlFirst || g_page.mode == kFormatHtmlFirst + 2; }

void CopyName(char* to, const char* from) {
  std::strncpy(to, from, kNameMax);
  to[kNameMax] = '\0';
}

int32_t* AllocWidths(int n) {
  return static_cast<int32_t*>(MemCalloc(static_cast<size_t>(std::max(n, 1)), 4));
}

void FreeGroupWidths() {
  MemFree(g_page.groupWidths);
  g_page.groupWidths = nullptr;
  g_page.groupColumns = 0;
}

// Column widths of the zone's column group; null when memory fails.
int32_t* HtmlZoneColumnWidths(const DocZone& zone, int32_t& total, int& count) {
  count = zone.pairCount > 0 && zone.pairs ? zone.pairCount : 1;
  int32_t* w = AllocWidths(count);
  if (!w) return nullptr;
  if (count > 1 || (zone.pairCount > 0 && zone.pairs)) {
    for (int i = 0; i < count; ++i) w[i] = UnitsToPoints(zone.pairs[2 * i + 1] - zone.pairs[2 * i]);
    total = UnitsToPoints(zone.pairs[2 * count - 1] - zone.pairs[0]);
  } else {
    w[0] = total = UnitsToPoints(zone.textRight - zone.textLeft);
  }
  return w;
}

int32_t* HtmlTableColumnWidths(int count, const int32_t* bounds) {
  int32_t* w = AllocWidths(count);
  if (w)
    for (int i = 0; i < count; ++i) w[i] = UnitsToPoints(bounds[i + 1] - bounds[i]);
  return w;
}

// The cell positions of a table zone, held within its table.
struct Cell {
  int firstColumn, lastColumn, firstRow, lastRow;
};
Cell CellOf(const DocZone& zone) {
  const DocTable& t = *zone.table;
  const int columns = std::max<int>(t.columnCount, 1), rows = std::max<int>(t.rowCount, 1);
  Cell c{std::clamp<int>(zone.cell[0], 0, columns - 1), 0, std::clamp<int>(zone.cell[2], 0, rows - 1), 0};
  c.lastColumn = std::clamp<int>(zone.cell[1], c.firstColumn, columns - 1);
  c.lastRow = std::clamp<int>(zone.cell[3], c.firstRow, rows - 1);
  return c;
}

void CloseTableCell() {
  if (!g_page.tableCellOpen) return;
  HtmlCloseFontAndDiv();
  HtmlPutCellClose();
  g_page.tableCellOpen = false;
}

void OpenTableZone(const DocZone& zone) {
  const DocTable& t = *zone.table;
  const Cell cell = CellOf(zone);
  if (!g_page.inTable) {
    const int bordered = zone.layoutKind == kLayoutKindUnbordered ? 0 : 1;
    const int32_t top = UnitsToPoints(t.box[kTableTop]), left = UnitsToPoints(t.box[kTableLeft]);
    const int32_t width = UnitsToPoints(t.box[kTableRight] - t.box[kTableLeft]);
    if (Flowing()) HtmlPutTableOpen(bordered, top, left, 0, width, 0, 1);
    else HtmlPutTableOpen(bordered, g_page.verticalOffset + top, left, 0, width, 1, 1);
    g_page.tableRow = 0;
    int32_t* widths = t.columns ? HtmlTableColumnWidths(t.columnCount, t.columns) : nullptr;
    HtmlPutColGroup(widths ? t.columnCount : 1, widths);
    MemFree(widths);
    g_page.inTable = true;
  }
  if (g_page.rowKey == -1) {
    const int row = std::min<int>(g_page.tableRow, std::max<int>(t.rowCount, 1) - 1);
    const int32_t height = t.rows && row + 1 <= t.rowCount ? UnitsToPoints(t.rows[row + 1] - t.rows[row]) : 0;
    HtmlPutRowOpen(height, 0);
    ++g_page.tableRow;
    g_page.rowKey = cell.firstRow;
  }
  int32_t width = 0;
  if (t.columns)
    for (int c = cell.firstColumn; c <= cell.lastColumn && c < t.columnCount; ++c)
      width += UnitsToPoints(t.columns[c + 1] - t.columns[c]);
  CloseTableCell();
  g_page.tableCellOpen = true;
  HtmlPutCellOpen(cell.lastColumn - cell.firstColumn + 1, cell.lastRow - cell.firstRow + 1, 0, 0, 0, width);
}

void CloseTableAfter(const DocZone& zone) {
  if (!g_page.inTable || !zone.table) return;
  const DocZone* next = zone.next;
  if (next && next->table && next->tableId == zone.tableId) {
    if (CellOf(*next).firstRow == CellOf(zone).firstRow) return;
    HtmlCloseFontAndDiv();
    CloseTableCell();
    HtmlPutRowClose();
    g_page.rowKey = -1;
    return;
  }
  g_page.inTable = false;
  g_page.rowKey = -1;
  HtmlCloseFontAndDiv();
  CloseTableCell();
  HtmlPutRowClose();
  HtmlPutTableClose();
}

// Closes the open column group: its cell, row and table (only what is open).
void CloseGroup() {
  if (!g_page.groupWidths) return;
  HtmlCloseFontAndDiv();
  if (g_page.groupCellOpen) HtmlPutCellClose();
  g_page.groupCellOpen = false;
  HtmlPutRowClose();
  HtmlPutTableClose();
  FreeGroupWidths();
}

void OpenColumnGroup(const DocZone& zone) {
  if (!(zone.flags & kZfGroupStart)) return;
  CloseGroup();
  FreeGroupWidths();
  int32_t total = 0;
  int count = 0;
  g_page.groupWidths = HtmlZoneColumnWidths(zone, total, count);
  if (!g_page.groupWidths) return;
  g_page.groupColumns = count;
  HtmlPutTableOpen(0, 0, 0, 10, total, 0, 0);
  HtmlPutColGroup(count, g_page.groupWidths);
  HtmlPutRowOpen(0, 1);
  g_page.groupCellPending = true;
}

void OpenGroupCell(const DocZone& zone) {
  if (g_page.inTable || !g_page.groupCellPending || !g_page.groupWidths) return;
  g_page.groupCellPending = false;
  if (g_page.groupCellOpen) {
    HtmlCloseFontAndDiv();
    HtmlPutCellClose();
  }
  const int column = std::clamp<int>(zone.columnIndex, 0, g_page.groupColumns - 1);
  HtmlPutCellOpen(1, 1, 0, 0, 1, g_page.groupWidths[column]);
  g_page.groupCellOpen = true;
}

void HtmlWriteZone(const DocZone& zone) {
  g_page.fontCursor = zone.fontHead;
  g_page.currentFont = zone.firstFont;
  ProgressEvent(kEvWorkTick);
  if (Aborted()) return;
  const char* replacement = SettingGetPtr(kSettingUnreadableText);
  g_page.replacement = replacement && *replacement ? static_cast<uint8_t>(*replacement) : '~';
  if (GroupTables()) {
    OpenColumnGroup(zone);
    OpenGroupCell(zone);
  }
  if (zone.table) OpenTableZone(zone);
  HtmlWriteLines(zone, ZoneFirstLine(&zone));
  CloseTableAfter(zone);
  const DocZone* next = zone.next;
  if (GroupTables() && (!next || (next->flags & kZfGroupStart))) CloseGroup();
  if (!g_page.inTable && next && !(next->flags & kZfGroupStart) && next->columnIndex != zone.columnIndex)
    g_page.groupCellPending = true;
}

void HtmlWriteZonesAndPictures(const DocPage& page, const Names& n) {
  const DocZone* zone = page.zoneHead;
  const DocArea* area = page.areaHead;
  while (zone || area) {
    const bool pictureFirst =
        area && (!zone || (!(zone->flags & kZfTableMember) && zone->order > area->valueA));
    if (pictureFirst) {
      HtmlPutFlowImage(n.folder, area->title);
      area = area->next;
    } else {
      HtmlWriteZone(*zone);
      zone = zone->next;
    }
  }
}

void HtmlWritePictures(const DocPage& page, const Names& n) {
  for (const DocArea* a = page.areaHead; a; a = a->next) {
    const int32_t top = UnitsToPoints(a->top), left = UnitsToPoints(a->left);
    HtmlPutImage(g_page.verticalOffset + top, left, n.folder, a->title, UnitsToPoints(a->right) - left,
                 UnitsToPoints(a->bottom) - top);
  }
}

void NavBar(const Names& n, const DocPage& page, int32_t top) {
  if (Flowing())
    HtmlPutNavBar(g_doc.pageNumber, n.folder, n.firstFolder, n.nextFlowing, g_doc.previousFlowingName,
                  n.index, 1, 0, 0);
  else
    HtmlPutNavBar(g_doc.pageNumber, n.folder, n.firstFolder, n.nextPositioned, g_doc.previousPositionedName,
                  n.index, 0, top, UnitsToPoints(page.endValues[0]));
}

}  // namespace

void WriteHtml(DocPage& page) {
  g_page = HtmlPageState{};
  const Names n{
      Text(kSettingHtmlStyleSheet),     Text(kSettingHtmlFolder),         Text(kSettingHtmlFirstFolder),
      Text(kSettingHtmlFlowingName),    Text(kSettingHtmlPositionedName), Text(kSettingHtmlNextFlowing),
      Text(kSettingHtmlNextPositioned), Text(kSettingHtmlTitle),          Text(kSettingHtmlIndexName)};
  ProgressEvent(kEvWorkTick);
  if (Aborted()) return;
  g_page.mode = Doc().outputFormat;
  if (Flowing()) ++g_doc.pageNumber;
  g_page.codePage = page.zoneHead ? page.zoneHead->codePage : 1252;
  HtmlPutHtmlOpen();
  HtmlPutHeadOpen();
  HtmlPutHeader(g_page.codePage, n.folder, n.styleSheet);
  HtmlPutTitleOpen();
  OutPutString(HtmlEscape(n.title).c_str());
  HtmlPutTitleClose();
  HtmlPutHeadClose();
  HtmlPutBodyOpen();
  if (g_page.mode == kFormatHtmlFirst) HtmlRedirectScript(n.folder, n.positioned, kAnchor);
  if (g_page.mode == kFormatPositioned) HtmlFallbackScript(n.firstFolder, n.flowing);
  g_page.verticalOffset = kNavTop;
  NavBar(n, page, g_page.verticalOffset);
  g_page.verticalOffset = kContentTop;
  if (Flowing()) {
    HtmlWriteZonesAndPictures(page, n);
  } else {
    HtmlWritePictures(page, n);
    HtmlPutPageFrameOpen(UnitsToPoints(page.endValues[2]) + kFrameMargin);
    for (const DocZone* z = page.zoneHead; z; z = z->next) HtmlWriteZone(*z);
  }
  HtmlCloseFontAndDiv();
  CloseGroup();
  g_page.verticalOffset += UnitsToPoints(page.endValues[3]);
  if (!Flowing()) HtmlPutPageFrameClose();
  NavBar(n, page, g_page.verticalOffset + kNavTop);
  if (g_page.mode != kFormatHtmlFirst) {
    CopyName(g_doc.previousFlowingName, n.flowing);
    CopyName(g_doc.previousPositionedName, n.positioned);
  }
  HtmlPutBodyClose();
  HtmlPutHtmlClose();
  ProgressEvent(kEvWorkTick);
}

}  // namespace tvk
