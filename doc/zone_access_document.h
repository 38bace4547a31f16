// The zone access table over the document model: the current page's zones,
// picture areas, ruling lines and tables, read and changed in their own
// units (1/254 inch, the table's 0.1 mm). The cursors and the reading-order
// buffer are module-level: one walk of each kind at a time.
#pragma once

#include "layout/zone_access_table.h"

namespace tvk {

// Fills the zone, area, rule, flag and reading-order slots (the others
// null).
void ZoneAccessFillDocZones(ZoneAccessTable* table);
// Fills the table, font, page-bounds and zone-line slots.
void ZoneAccessFillDocTables(ZoneAccessTable* table);

}  // namespace tvk
