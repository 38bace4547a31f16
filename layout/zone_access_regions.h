// The zone access over the region registry and its unit conversions.
#pragma once

#include <cstdint>

#include "layout/zone_access_table.h"

namespace tvk {

// Pixels to 0.1 mm: (v x 254 + res / 2) / res, truncating.
int32_t PixelsToDecimm(int32_t res, int32_t v);
// 0.1 mm to pixels: (res x v + 127) / 254, truncating.
int32_t ObjDecimmToPixels(int32_t res, int32_t v);
int16_t DecimmToPixels(int32_t v, int16_t res16);
// Gives every user-zone region a layout record (with the flags its type
// implies) and registers the records' and tables' destructors.
void ObjZoneStatesPrepare();
// Fills the table's slots with the operations over the registry (the
// others null).
void ZoneAccessFillRegions(ZoneAccessTable* table);

}  // namespace tvk
