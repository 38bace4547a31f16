// A zone access table over plain in-memory zones, rules, areas and tables:
// the reference the bridge is checked against, and a second walk of the
// same page for the region-registry flavour. One fixture is live at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "layout/zone_access_table.h"

namespace tvk::testbench {

// The time any page may take, kept under sanitizers' slowdown too.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kPageBudgetMs = 8000;
#else
constexpr double kPageBudgetMs = 2000;
#endif

struct FixZone {
  int32_t id;
  int32_t top, left, bottom, right;  // 0.1 mm
  int32_t walkKind = 1;              // the layout kind NextZone gives
  int32_t tableId = -1;
  int32_t zoneKind = 1;  // GetZoneKind's answer; SetZoneKind writes it
  int32_t tableIndex = -2;
  uint32_t flags = 0;
  int32_t mode = 0;
  int32_t size = -1, height = 30, bold = -1, italic = 0, pitch = 0, stroke = -1;
  int32_t lines = 1;
  std::vector<std::array<int32_t, 2>> lineExtents;  // starts and ends for the line summary
  // Written back.
  int32_t order = 0, columnCount = 0, columnIndex = 0, paramB = 65535;
  std::vector<int32_t> columns;
  int32_t cellPos[4] = {65535, 65535, 65535, 65535};
  bool retyped = false;
  int32_t recognition[4] = {5, 5, 0, 0};
  bool recognisable = true;
};

struct FixRule {
  int32_t horizontal, xCentre, yCentre, thickness, length, flagA = 0;
};

struct FixArea {
  int32_t id, top, left, bottom, right;
  int32_t order = 0;
};

struct FixTable {
  int32_t id, top, left, bottom, right;
  int32_t rows = 65535, columns = 65535;
  std::vector<int32_t> bounds;
};

class ZoneFixture {
 public:
  ZoneFixture();
  ~ZoneFixture();
  ZoneAccessTable* Table() { return &table_; }
  FixZone& Zone(int32_t id);
  std::vector<FixZone> zones;
  std::vector<FixRule> rules;
  std::vector<FixArea> areas;
  std::vector<FixTable> tables;
  int32_t pageRight = 2099, pageBottom = 2969;
  // Offers the line-summary slots (the lines' extents of each zone).
  void OfferLineSummaries();
  int zoneOrderCalls = 0;  // BeginZoneOrder calls

  static ZoneFixture* live;
  size_t zoneCursor = 0, ruleCursor = 0, areaCursor = 0, lineCursor = 0;
  FixZone* lineZone = nullptr;
  int32_t orderCounter = 1;
  std::map<int32_t, size_t> index;

 private:
  ZoneAccessTable table_{};
};

}  // namespace tvk::testbench
