// Table cell grid of the PLYX writers.
#include "doc/table_grid.h"

#include <algorithm>
#include <vector>

#include "doc/doc_services.h"
#include "doc/output_buffer.h"
#include "doc/plyx_text.h"

namespace tvk {

namespace {

// Lays the cell zones of a table onto a grid of places and writes them out as a table record, row
// records and cell records. TableGridBuild first fills the shared g_grid with the borders; then,
// zone by zone, TableCellOpen moves the write position to the zone's cell and TableCellClose
// finishes the cell's columns in that row. Zones have to come in row order, because the position
// only moves forward. Open and close write nothing while no grid is active or when the zone
// belongs to another table.
enum Side { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

// row and column are the place to write next; row stays -1 until the first row record. The two
// span arrays carry a cell's spans down into the rows below it.
struct Grid {
  bool active = false;
  int32_t tableId = 0;
  int n = 0, m = 0;
  int row = -1, column = 0;
  std::vector<uint16_t> rowSpanLeft;  // per column
  std::vector<uint16_t> columnSpan;   // per column
  std::vector<uint16_t> borders;      // m x n places of four flags
};

Grid g_grid;

// The zone's cell, held inside the grid.
struct Cell {
  int firstColumn, lastColumn, firstRow, lastRow;
};

// Each last index is clamped from its first one, so a cell covers at least one place: with n = 3,
// columns 2 to 7 become 2 to 2. Needs n and m of at least 1, which TableGridBuild checks before it
// activates the grid.
Cell CellOf(const DocZone& z) {
  Cell c{};
  c.firstColumn = std::clamp<int>(z.cell[0], 0, g_grid.n - 1);
  c.lastColumn = std::clamp<int>(z.cell[1], c.firstColumn, g_grid.n - 1);
  c.firstRow = std::clamp<int>(z.cell[2], 0, g_grid.m - 1);
  c.lastRow = std::clamp<int>(z.cell[3], c.firstRow, g_grid.m - 1);
  return c;
}

// Four flags per place, row by row: with n = 3, the bottom of row 1, column 2 is entry (1 * 3 + 2)
// * 4 + 2 = 22. The indices are not checked here.
uint16_t& Border(int r, int c, Side s) {
  return g_grid.borders[(static_cast<size_t>(r) * g_grid.n + c) * 4 + s];
}

bool SameTable(const DocZone& z, const DocTable* t) { return z.table && z.table->id == t->id; }

// Each place of the zone's cell takes the zone's outer sides; a set side
// is mirrored into the neighbouring place.
void MarkBorders(const DocZone& z) {
  const Cell c = CellOf(z);
  for (int r = c.firstRow; r <= c.lastRow; ++r) {
    for (int k = c.firstColumn; k <= c.lastColumn; ++k) {
      const bool left = k == c.firstColumn && z.borderLeft;
      Border(r, k, kLeft) = left;
      if (left && k > 0) Border(r, k - 1, kRight) = 1;
      const bool right = k == c.lastColumn && z.borderRight;
      Border(r, k, kRight) = right;
      if (right && k < g_grid.n - 1) Border(r, k + 1, kLeft) = 1;
      const bool top = r == c.firstRow && z.borderTop;
      Border(r, k, kTop) = top;
      if (top && r > 0) Border(r - 1, k, kBottom) = 1;
      const bool bottom = r == c.lastRow && z.borderBottom;
      Border(r, k, kBottom) = bottom;
      if (bottom && r < g_grid.m - 1) Border(r + 1, k, kTop) = 1;
    }
  }
}

// The horizontal origin of the column boundaries: the table's left edge,
// lowered to the left of the column pair the zone stands in (its own pairs
// or those of the last zone before it that has any); 0 outside the pairs.
int32_t HorizontalOrigin(const DocZone& zone, const DocTable& t) {
  const DocZone* source = zone.pairCount > 0 && zone.pairs ? &zone : nullptr;
  if (!source)
    for (const DocZone* z = DocCurrentPage().zoneHead; z && z != &zone; z = z->next)
      if (z->pairCount > 0 && z->pairs) source = z;
  if (!source || zone.columnIndex < 0 || zone.columnIndex >= source->pairCount) return 0;
  // Pairs hold left and right in turn, so column 1 starts at entry 2. A table left of 100 with a
  // pair left of 80 gives 80.
  return std::min<int32_t>(t.box[kTableLeft], source->pairs[2 * zone.columnIndex]);
}

void WriteTableRecord(const DocZone& zone, const DocTable& t) {
  const int32_t left = t.box[kTableLeft], right = t.box[kTableRight];
  const int32_t top = t.box[kTableTop], bottom = t.box[kTableBottom];
  const bool pageCoordinates = Doc().outputFormat == kFormatPlyxL;
  // Outside the page-coordinate format the boundaries are shifted while the box goes out as it is:
  // with top 500, a row boundary at 540 is written as 40.
  const int32_t dx = pageCoordinates ? 0 : HorizontalOrigin(zone, t) - left;
  const int32_t dy = pageCoordinates ? 0 : -top;
  std::vector<PlyxOut> args{PInt(t.id),   PInt(left),     PInt(top),      PInt(right),
                            PInt(bottom), PInt(g_grid.n), PInt(g_grid.m), PInt(1)};
  // columns holds n + 1 boundaries; an inner one is written twice, as the end of one column and
  // the start of the next.
  for (int i = 0; i < g_grid.n; ++i) {
    args.push_back(PInt(t.columns[i] + dx));
    args.push_back(PInt(t.columns[i + 1] + dx));
  }
  for (int i = 0; i < g_grid.m; ++i) {
    args.push_back(PInt(t.rows[i] + dy));
    args.push_back(PInt(t.rows[i + 1] + dy));
  }
  PlyxPutRecord('j', args.data(), static_cast<int>(args.size()));
}

// The next row and its record: 0, then each place's four border flags
// run together.
void TableRowStart() {
  ++g_grid.row;
  OutPutByte('[');
  OutPutByte('o');
  OutPutByte(';');
  PlyxPutInt(0);
  for (int k = 0; k < g_grid.n; ++k) {
    OutPutByte(';');
    for (Side s : {kTop, kLeft, kBottom, kRight}) PlyxPutInt(Border(g_grid.row, k, s));
  }
  OutPutByte(']');
  g_grid.column = 0;
}

enum PlaceKind { kEmptyOrCovered, kCellStart, kContinuation };

// One place of the current row and its cell record.
void TableCellEmit(PlaceKind kind, int rows, int columns, const DocZone* zone) {
  // Example: a 2 by 2 cell at column 0 writes spans 2 and 2 with flag 1, leaving one row. In the
  // next row the covered place writes the kept column span 2, row span 1 and flag 0. One row
  // further nothing is left, so the place counts as empty, with flag 1 and spans 0.
  const int c = g_grid.column;
  if (c >= g_grid.n || g_grid.row < 0) return;
  int flag = 0;
  if (kind != kEmptyOrCovered) {
    flag = kind == kCellStart ? 1 : 0;
    g_grid.rowSpanLeft[c] = static_cast<uint16_t>(std::max(rows, 0));
    g_grid.columnSpan[c] = static_cast<uint16_t>(std::max(columns, 0));
  } else if (g_grid.rowSpanLeft[c] < 1) {
    flag = 1;
    g_grid.columnSpan[c] = 0;
  }
  const int vertical = zone ? zone->cellVAlign : 0;
  const int horizontal = zone ? zone->cellHAlign : 0;
  PlyxPutRecord('n', {PInt(g_grid.tableId), PInt(c + 1), PInt(g_grid.columnSpan[c]),
                      PInt(g_grid.rowSpanLeft[c]), PInt(flag), PInt(horizontal), PInt(2), PInt(vertical)});
  // Counted down after the record, so that the record's row span still includes the current row.
  if (g_grid.rowSpanLeft[c] > 0) --g_grid.rowSpanLeft[c];
  ++g_grid.column;
}

// Needs an open row: with row at -1 TableCellEmit returns without advancing the column, and the
// loop would not end.
void FillRow(const DocZone* zone) {
  while (g_grid.column < g_grid.n) TableCellEmit(kEmptyOrCovered, 0, 0, zone);
}

}  // namespace

bool TableStartsAt(const DocZone& zone, const DocZone* prev) {
  return (zone.flags & kZfTableMember) && zone.table && (!prev || prev->table != zone.table);
}

bool TableEndsAt(const DocZone& zone, const DocZone* next) {
  return (zone.flags & kZfTableMember) && zone.table && (!next || next->table != zone.table);
}

// Membership goes by the table zone's id, not by the table pointer. write also runs for zones that
// have no grid.
void TableWriteCellsAfter(const DocZone& table, void (*write)(DocZone&)) {
  for (DocZone* z = table.next; z && z->tableId == table.id; z = z->next) {
    if (z == table.next && z->table) TableGridBuild(*z);
    TableCellOpen(*z);
    write(*z);
    TableCellClose(*z, !z->next || z->next->tableId != table.id);
  }
}

void TableGridBuild(const DocZone& zone) {
  g_grid = Grid{};
  const DocTable* t = zone.table;
  if (!t || t->columnCount < 1 || t->rowCount < 1 || !t->columns || !t->rows) return;
  g_grid.active = true;
  g_grid.tableId = t->id;
  g_grid.n = t->columnCount;
  g_grid.m = t->rowCount;
  g_grid.rowSpanLeft.assign(g_grid.n, 0);
  g_grid.columnSpan.assign(g_grid.n, 0);
  g_grid.borders.assign(static_cast<size_t>(g_grid.n) * g_grid.m * 4, 0);
  // The walk stops at the first zone of another table, so a table's zones have to be adjacent in
  // the list.
  for (const DocZone* z = &zone; z && SameTable(*z, t); z = z->next) MarkBorders(*z);
  WriteTableRecord(zone, *t);
}

void TableCellOpen(const DocZone& zone) {
  if (!g_grid.active || !zone.table || zone.table->id != g_grid.tableId) return;
  const Cell c = CellOf(zone);
  // Skipped rows are completed on the way: from row 0 to row 2 it fills row 0, writes and fills
  // row 1, then starts row 2.
  while (g_grid.row < c.firstRow) {
    if (g_grid.row >= 0) FillRow(&zone);
    TableRowStart();
  }
  while (g_grid.column < c.firstColumn) TableCellEmit(kEmptyOrCovered, 0, 0, &zone);
  TableCellEmit(kCellStart, c.lastRow - c.firstRow + 1, c.lastColumn - c.firstColumn + 1, &zone);
}

void TableCellClose(const DocZone& zone, bool last) {
  if (!g_grid.active || !zone.table || zone.table->id != g_grid.tableId) return;
  const Cell c = CellOf(zone);
  // TableCellOpen wrote only the first column. For columns 1 to 3 this writes places 2 and 3, with
  // column spans 2 and 1.
  while (g_grid.column <= c.lastColumn && g_grid.column < g_grid.n)
    TableCellEmit(kContinuation, c.lastRow - g_grid.row + 1, c.lastColumn - g_grid.column + 1, &zone);
  if (!last) return;
  if (g_grid.row >= 0) FillRow(&zone);
  // Rows that no zone reached still get a row record and their cell records.
  while (g_grid.row < g_grid.m - 1) {
    TableRowStart();
    FillRow(&zone);
  }
  PlyxPutRecord('A', {});
  g_grid = Grid{};
}

}  // namespace tvk
