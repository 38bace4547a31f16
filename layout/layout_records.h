// The records the zone access layer keeps per table and per zone: a
// table's descriptor, and the layout values of one user-zone region that
// the registry does not hold itself (kRpTable and kRpLayoutRecord).
// Their flag words use the zone flag bits of zone_access_table.h.
#pragma once

#include <cstdint>
#include <vector>

namespace tvk {

struct TableDescriptor {
  TableDescriptor* next = nullptr;
  TableDescriptor* previous = nullptr;
  int16_t left = 0, right = 0, top = 0, bottom = 0;
  // (x0, x1) pairs in pixels over regions, column count + 1 positions over
  // document zones.
  std::vector<int32_t> columnBounds;
  std::vector<int32_t> rowBounds, extra;
  int32_t id = 0;
  uint16_t columnCount = 65535, rowCount = 65535;
  int32_t reserved = 0;
  uint32_t style = 8;  // bit 0 style 1, bit 1 style 2, bit 2 style 4, bit 3 style 8
  int32_t useCount = 0;
};

struct LayoutRecord {
  std::vector<int32_t> spare;
  int32_t tableId = -2;
  uint16_t layoutKind = 1;
  uint16_t columnCount = 0;
  std::vector<int32_t> columns;  // (x0, x1) pairs in pixels
  int16_t tableIndex = -2;
  int32_t valuesA[2] = {-1, -1};
  uint16_t paramB = 65535;
  uint16_t cellPos[4] = {65535, 65535, 65535, 65535};
  uint16_t spareWord = 0;
  uint32_t flags = 0;
  int32_t valuesB[2] = {-1, -1};
  int16_t columnIndex = 0;
  int32_t valueC = -1;
  int32_t valuesD[4] = {};
};

// A new descriptor with the defaults; null when memory fails.
TableDescriptor* TableRecordNew(int32_t id);
// Drops one reference; the last (a use count of 1 or less) unlinks the
// descriptor from both neighbours and frees it. Destructor of kRpTable.
void TableRelease(void* descriptor);
// 1 style from the style bits: 1, 2 or 4 by the lowest of bits 0..2, else 8.
int32_t TableStyleOf(uint32_t bits);
// ORs the bit a style names into the style bits.
void TableStyleAdd(uint32_t& bits, int32_t style);
LayoutRecord* LayoutRecordNew();
// Destructor of kRpLayoutRecord.
void LayoutRecordFree(void* record);

}  // namespace tvk
