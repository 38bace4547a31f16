// The table of operations through which the layout analyser and page
// preparation read and change zones, picture areas, ruling lines and
// tables. A null slot is an operation the flavour does not offer; callers
// test the optional slots first. Ids are zone, area, rule or table ids
// (region handles over the region registry); lengths in 0.1 mm. Unless
// said otherwise a slot that takes an id answers 0, or -1 when the id is
// unknown or the operation failed (the out values then stay as they were),
// and -2 when it refuses or a walk has ended; flag getters answer 0 or 1.
// Votes (bold, italic, pitch): 0 no, 1 unknown, 2 yes; -1 unknown as read.
#pragma once

#include <cstdint>

namespace tvk {

// Bits of a zone's layout flag word, the same in every flavour.
enum ZoneFlagBit : int {
  kZfbColumnStart = 0,  // the zone starts a column of its band
  kZfbRuledColumns = 1,
  kZfbTableMember = 2,
  kZfbTableZone = 4,
  kZfbBit5 = 5,
  kZfbBit6 = 6,
  kZfbBit7 = 7,
  kZfbColumnEnd = 8,
  kZfbKind3Region = 9,
  kZfbTableRef = 10,  // set: the table reference's flag is 0
  kZfbShape11 = 11,
  kZfbShape12 = 12,
  kZfbBit13 = 13,
  kZfbRightMargin = 14,
  kZfbShortColumn = 16,
};

using ZatBoxGet = int (*)(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom);
using ZatBoxSet = int (*)(int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom);
using ZatValueGet = int (*)(int32_t id, int32_t* v);
using ZatValueSet = int (*)(int32_t id, int32_t v);
using ZatFlagGet = int (*)(int32_t id);
using ZatFlagSet = int (*)(int32_t id, int32_t on);
using ZatPairsGet = int (*)(int32_t id, int32_t n, int32_t* values);
using ZatPairsSet = int (*)(int32_t id, int32_t n, const int32_t* values);
using ZatWalk = int (*)();
using ZatIdOp = int (*)(int32_t id);

struct ZoneAccessTable {
  int (*MergeZones)(int32_t idA, int32_t idB);  // B into A
  int (*MergeZoneList)(const int32_t* ids, int32_t n);
  int (*SplitZone)(int32_t id, int32_t direction, int32_t position);
  int (*ReportError)(int32_t code);
  int (*RetypeZone)(int32_t id);
  ZatValueGet GetZoneProp20;
  // out: two recognition counters, horizontal and vertical rule counts.
  int (*RecognizeZone)(int32_t id, int32_t out[4]);
  ZatWalk BeginZones;
  ZatWalk BeginRules;
  ZatWalk BeginAreas;
  int (*NextZone)(int32_t* id, int32_t* layoutKind, int32_t* tableId);
  int (*NextRule)(int32_t* id, int32_t* valid, int32_t* horizontal, int32_t* xCentre, int32_t* yCentre,
                  int32_t* thickness, int32_t* length, int32_t* flagA, int32_t* flagB);
  int (*NextArea)(int32_t* id, int32_t* valid, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom);
  void (*Unused13)();
  void (*Unused14)();
  ZatBoxGet GetAreaBox;
  ZatBoxSet SetAreaBox;
  int (*NewTable)();
  int (*DeleteTable)(int32_t id);
  ZatBoxGet GetTableBox;
  ZatValueGet GetTableStyle;
  ZatValueGet GetTableRowCount;
  ZatValueGet GetTableColumnCount;
  ZatPairsGet GetTableColumnBounds;
  ZatBoxGet GetZoneBox;
  ZatBoxGet GetZoneBoxB;
  ZatValueGet GetZoneFontIndex;
  int (*GetZoneTextStyle)(int32_t id, int32_t* size, int32_t* height, int32_t* bold, int32_t* italic,
                          int32_t* pitch, int32_t* stroke, int32_t* family, int32_t* resolution);
  int (*GetFontStyle)(int32_t font, int32_t* italic, int32_t* pitch, int32_t* bold, int32_t* family,
                      int32_t* size);
  ZatValueGet GetZoneLineCount;
  ZatBoxGet GetZoneBoxC;
  ZatValueGet GetZoneTableId;
  ZatValueGet GetZoneKind;
  ZatValueGet GetZoneColumnCount;
  ZatPairsGet GetZoneColumns;
  ZatValueGet GetZoneTableIndex;
  ZatValueGet GetZoneParamB;
  ZatValueGet GetZoneCellPos0, GetZoneCellPos1, GetZoneCellPos2, GetZoneCellPos3;
  ZatValueGet GetZoneColumnIndex;
  ZatFlagGet GetZoneFlagBit9;
  ZatFlagGet TestZoneMode;
  ZatFlagGet GetZoneFlagBit0, GetZoneFlagBit1, GetZoneFlagBit2, GetZoneFlagBit4, GetZoneFlagBit5,
      GetZoneFlagBit7, GetZoneFlagBit6, GetZoneFlagBit8, GetZoneFlagBit16, GetZoneFlagBit10, GetZoneFlagBit11,
      GetZoneFlagBit12, GetZoneFlagBit13, GetZoneFlagBit14;
  int (*SetRuleFlags)(int32_t id, int32_t flagA, int32_t flagB);
  ZatBoxSet SetTableBox;
  ZatValueSet SetTableRowCount;
  ZatValueSet SetTableColumnCount;
  ZatValueSet SetTableStyle;
  ZatPairsSet SetTableColumnBounds;
  ZatWalk BeginZoneOrder;
  ZatWalk EndZoneOrder;
  ZatIdOp AppendZoneToOrder;
  ZatValueSet LinkZoneToTable;
  ZatBoxSet SetZoneBox;
  ZatBoxSet SetZoneBoxB;
  ZatValueSet SetZoneKind;
  ZatValueSet SetZoneColumnCount;
  ZatPairsSet SetZoneColumns;
  ZatValueSet SetZoneTableIndex;
  ZatValueSet SetZoneParamB;
  ZatValueSet SetZoneCellPos0, SetZoneCellPos1, SetZoneCellPos2, SetZoneCellPos3;
  ZatValueSet SetZoneColumnIndex;
  ZatFlagSet SetZoneFlagBit9, SetZoneFlagBit0, SetZoneFlagBit1, SetZoneFlagBit2, SetZoneFlagBit4,
      SetZoneFlagBit5, SetZoneFlagBit7, SetZoneFlagBit6, SetZoneFlagBit8, SetZoneFlagBit16, SetZoneFlagBit10,
      SetZoneFlagBit11, SetZoneFlagBit12, SetZoneFlagBit13, SetZoneFlagBit14;
  int (*BeginZoneLines)(int32_t id);
  int (*NextZoneLine)(int32_t* lineNo, int32_t* value, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4,
                      int32_t* c5);
  ZatWalk ResetOutputZones;
  int (*AddLinesToOutputZone)(int32_t zoneId, int32_t n, int32_t from, int32_t to);
  int (*DeleteZone)(int32_t id);
  ZatWalk CommitOutputZones;
  int (*NextLineSummary)(int32_t* lineNo, int32_t* start, int32_t* end);
  ZatValueSet SetZoneLayoutCode;
  ZatValueGet GetZoneLayoutCode;
  int (*GetPageBounds)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
};

// Flavours of ZoneAccessFill.
enum ZoneAccessFlavour : int { kZatDocumentZones = 1, kZatRegions = 2 };

// Fills the slots of a flavour: 1 over the document model's current page,
// 2 over the region registry (which also prepares the user-zone regions'
// layout records). 0, or -1 for another flavour (the table unchanged).
int ZoneAccessFill(ZoneAccessTable* table, int flavour);

// Helpers over optional slots (each does nothing without the table or slot).
bool ZatMergeZones(const ZoneAccessTable* table, int32_t idA, int32_t idB);
bool ZatMergeZoneList(const ZoneAccessTable* table, const int32_t* ids, int32_t n);
bool ZatRecognizeZone(const ZoneAccessTable* table, int32_t id, int32_t out[4]);
void ZatRetypeZone(const ZoneAccessTable* table, int32_t id);
int ZatSetZoneBox(const ZoneAccessTable* table, int32_t id, int32_t top, int32_t left, int32_t right,
                  int32_t bottom);
int ZatSetZoneBoxB(const ZoneAccessTable* table, int32_t id, int32_t top, int32_t left, int32_t right,
                   int32_t bottom);
void ZatSetZoneKindOne(const ZoneAccessTable* table, int32_t id);
void ZatExtendAreaLeft(const ZoneAccessTable* table, int32_t id, int32_t x);
void ZatExtendAreaRight(const ZoneAccessTable* table, int32_t id, int32_t x);
void ZatGrowArea(const ZoneAccessTable* table, int32_t id, int32_t left, int32_t top, int32_t right,
                 int32_t bottom);

}  // namespace tvk
