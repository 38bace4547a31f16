// The cell grid of the table being written by a PLYX writer: the border
// flags of every place (each border mirrored into the neighbouring place),
// the spans still running down from rows above, and the walk that writes
// the table record, one row record per row and one cell record per place
// as the writer reaches each cell zone, then the end record.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

// At the first cell zone of a table: builds the grid over it and the cell
// zones after it of the same table, and writes the table record. A table
// without columns or rows gets no grid, and its zones write no records.
void TableGridBuild(const DocZone& zone);
// Before a cell zone's text: the places before its cell, then its cell.
void TableCellOpen(const DocZone& zone);
// After a cell zone's text: the places its span covers; last (the table's
// last zone) also fills the grid to its end, writes the end record and
// frees the grid.
void TableCellClose(const DocZone& zone, bool last);
// After a selected table zone (its contents recognised): the zones that
// follow it with its id, each written by write between the table's
// records (the grid built at the first of them when it has a table).
void TableWriteCellsAfter(const DocZone& table, void (*write)(DocZone&));
// Whether the zone starts the cells of a table after prev (null: the
// page's first zone), and whether it is the last cell zone before next.
bool TableStartsAt(const DocZone& zone, const DocZone* prev);
bool TableEndsAt(const DocZone& zone, const DocZone* next);

}  // namespace tvk
