// The document model: one document record, one page record and under the
// page its zones with their lines and characters, the picture areas, the
// ruling lines and the tables, plus the 1001-entry font table. The PLYX
// receiver builds it, the formatting analysis rebuilds paragraphs on it and
// the writers read it. Lengths are 1/254 inch; character boxes stay in page
// pixels. Records come zeroed from the formatting pools and are released
// with MemFree; every free tolerates null.
#pragma once

#include <cstdint>

#include "doc/doc_services.h"
#include "doc/fa_pools.h"

namespace tvk {

struct ColumnEntry;
struct DocZone;
struct ParaNode;
struct PieceList;

inline constexpr int kMaxZoneId = 2500;
inline constexpr int kMaxFontIndex = 1000;
inline constexpr int kFontCount = kMaxFontIndex + 1;
inline constexpr int kZoneLanguages = 90;
inline constexpr int kZoneStringMax = 59;
inline constexpr int kTitleMax = 255;
inline constexpr int32_t kFreePitch = -3;
inline constexpr uint16_t kSpacingProportional = 65532;
inline constexpr uint16_t kFontDefined = 2;
inline constexpr uint8_t kCharUnreadable = 2;
// Layout kinds of the zones the layout analysis centres on the page: a
// centred running header and a centred footer.
inline constexpr uint16_t kLayoutHeaderCentre = 6;
inline constexpr uint16_t kLayoutFooterCentre = 9;

// Zone flag bits.
enum ZoneFlagBits : uint32_t {
  kZfGroupStart = 0x1,
  kZfTableMember = 0x4,
  kZfRecognised = 0x10,
  kZfMergeCarried = 0x100,    // carried over, with kZfNoBreakAfter, when another zone merges in
  kZfNoBreakAfter = 0x10000,  // the 'G' record's flag: the zone's text ends here
};
// Zone formatting-analysis flag bits.
enum ZoneFaFlagBits : uint16_t {
  kZfaMerged = 0x1,  // another zone was merged into this one
  kZfaDone = 0x2,
  kZfaReshaped = 0x4,  // merged or split: its lines changed
  kZfaLeftObstacle = 0x8,
  kZfaRightObstacle = 0x10,
  kZfaInterruption = 0x20,
  kZfaNumberColumn = 0x80,
};
// Line flag bits.
enum DocLineFlagBits : uint32_t {
  kLfNumericStart = 0x1,
  kLfLabelStart = 0x2,
  kLfSkipped = 0x4,
  kLfBlockContinues = 0x8,
  kLfKeepBreak = 0x10,
  kLfSecondExtent = 0x40 | 0x80,
  kLfDemotedPiece = 0x100,
  kLfCentred = 0x200,
  kLfUnderlined = 0x400,
  kLfItalic = 0x800,
  kLfBold = 0x1000,
  kLfWritten = 0x2000,
  kLfObstacleLeft = 0x4000,
  kLfObstacleRight = 0x8000,
  kLfBeforeInterruption = 0x10000,
  kLfAfterInterruption = 0x20000,
  kLfParagraphEnd = 0x40000,
};

struct InlineMarker {
  InlineMarker* next;
  int32_t position;
  uint8_t letter;
  char* text;  // 'i' only
};

struct DocLineAttr {
  int32_t value;
  int32_t unused;
  uint16_t left, right, top, bottom;
  int32_t lineCount;  // drop-capital lines, set by the zone geometry
};

struct DocChar {
  uint16_t confidence;
  uint8_t code;
  int32_t top, left, right, bottom;
};

struct FontChange {
  FontChange* next;
  uint16_t font;
  DocLine* line;
  int32_t position;
};

struct ZoneRefChange {
  ZoneRefChange* next;
  uint16_t zone;
  DocLine* line;
  int32_t position;
};

// The order of a table's box values.
enum DocTableBox { kTableLeft = 0, kTableRight = 1, kTableTop = 2, kTableBottom = 3 };

struct DocTable {
  DocTable* next;
  DocTable* previousCurrent;
  uint16_t box[4];   // indexed by DocTableBox
  int32_t* columns;  // columnCount + 1 boundaries
  int32_t* rows;     // rowCount + 1 boundaries
  int32_t columnCapacity, rowCapacity;
  int32_t id;
  uint16_t columnCount, rowCount;
  uint32_t style;  // bit 0 style 1, bit 1 style 2, bit 2 style 4, bit 3 style 8; none reads as 8
};

struct DocArea {
  DocArea* next;
  char* title;
  uint16_t id;
  int16_t left, right, top, bottom;
  int16_t workLeft, workRight, workTop, workBottom;
  uint16_t valueB;
  int32_t valid;
  int32_t valueA;
};

struct DocRule {
  DocRule* next;
  int32_t id;
  int32_t detected;
  int16_t xCentre, yCentre, length, thickness, secondWidth;
  uint16_t style, horizontal, flagA, flagB;
};

// The part of a line that falls into one column: its characters (an
// empty span has last = first - 1), edges and the gaps around it.
struct LineSpan {
  const ColumnEntry* column;
  const DocLine* line;
  int32_t first, last;
  uint16_t flags;  // the low 16 bits of the line's flags
  int16_t left, right;
  WhiteMarkup* gapBefore;
  WhiteMarkup* gapAfter;
};

struct DocLine {
  DocLine* next;
  DocLine* prev;
  WhiteMarkup* gapHead;
  WhiteMarkup* gapTail;
  WhiteMarkup* markedGaps;
  InlineMarker* markerHead;
  InlineMarker* markerTail;
  FontChange* fontHead;
  FontChange* fontTail;
  DocZone* zone;
  uint16_t lineNumber;
  int32_t valueV;
  int16_t ordinal;
  int32_t firstChar, lastChar;
  int32_t receivedFirst, receivedLast;
  int16_t lineFont;
  int16_t dominantFont, largestFont;
  uint16_t singleFont;
  int16_t left, right;
  int16_t savedLeft, savedRight;  // the zone-relative indent copies
  int16_t baseline;
  uint16_t obstacleHeight;
  uint32_t flags;
  uint16_t valueW, wZero, vUnset;
  DocLineAttr* attr;
  int16_t boxLeft, boxRight, boxTop, boxBottom;
  int32_t boxFoot;
  int16_t paragraphId;
  WhiteMarkup* labelGap;
  uint16_t centredMark;
  // Scratch of the column analysis: the line's last column span, its
  // decimal position and the gutter scan's margin bits.
  LineSpan span;
  int16_t decimalPos;
  uint16_t scanBits;
};

struct DocZone {
  DocZone* next;
  char* string16;
  char* string17;
  char* string18;
  int32_t languages[kZoneLanguages];
  int32_t codePage;
  DocChar* chars;
  DocLine* lineHead;
  DocLine* lineTail;
  DocLine* line2Head;
  DocLine* line2Tail;
  ParaNode* paragraphs;
  uint16_t firstFont, currentFont;
  FontChange* fontHead;
  FontChange* fontTail;
  uint16_t initialZoneRef;
  ZoneRefChange* refHead;
  ZoneRefChange* refTail;
  int16_t textLeft, textRight, textTop, textBottom;  // the text (computed) box
  int32_t boxLeft, boxRight, boxTop, boxBottom;      // the given bounds
  uint16_t borderLeft, borderRight, borderTop, borderBottom;
  PieceList* pieces;
  uint16_t kind;
  int16_t leftmostStart, largestEnd;
  int32_t charCount, charCapacity;
  int16_t id;
  uint16_t order;
  uint16_t faFlags;
  DocTable* table;
  int32_t tableId;
  uint16_t layoutKind;
  uint16_t pairCount;
  int32_t* pairs;
  int16_t tableIndex;
  int16_t paramB;
  int16_t cell[4];
  uint16_t modeCopy;
  uint32_t flags;
  int16_t columnIndex;
  int32_t layoutCode;
  int32_t groupTop, groupBottom;
  uint16_t mode;
  // Zone values of the paragraph analysis: justification mode (1 justified,
  // 2 ragged, 3 mostly centred, 4 mostly kept breaks, 65534 undecided) and
  // the first-line left, right-margin and spacing descriptors.
  uint16_t justifyMode;
  uint16_t cellHAlign, cellVAlign;  // table cells: 0 left / top, 2 centred, 3 right
  FzDesc* firstLeftDesc;
  FzDesc* rightMarginDesc;
  FzDesc* spacingDesc;
};

struct DocFont {
  char name[24];
  int32_t pitch;  // 1/25400 inch; -3 marks a free entry
  uint16_t lineHeight;
  int32_t metric[3];
  uint16_t spacing;
  uint16_t style;
  uint16_t family;
  uint16_t flags;
  uint16_t pointSize;
  int32_t widthPercent;
};

struct DocPage {
  uint16_t number;
  uint8_t orientation;
  DocZone* zoneHead;
  DocZone* zoneTail;
  DocArea* areaHead;
  DocArea* areaTail;
  DocRule* ruleHead;
  DocRule* ruleTail;
  DocTable* tableHead;
  DocTable* tableTail;
  uint16_t layoutMode;
  uint16_t slope;
  uint16_t layoutModeValue;
  uint16_t rotation;
  uint16_t endValues[4];
  // Page geometry of the formatting analysis.
  int16_t textLeft, textRight, textTop, textBottom;
  int16_t tableLeft, tableRight;
  int16_t zonesTop, zonesBottom, bodyTop, bodyBottom, headerTop, footerBottom;
  int16_t areasLeft, areasRight, areasTop, areasBottom;
  int16_t boxLeft, boxTop, boxRight, boxBottom;
  uint16_t relativeDone;
  uint16_t lastParagraph;
  int16_t privateIds;  // counter of the private descriptor ids
  uint16_t classValue;
  uint16_t flags;
  int32_t xResolution, yResolution;
};

struct DocRecord {
  char title[kTitleMax + 1];
  uint8_t titleSet;
  uint16_t documentOpen;
  uint16_t pageOpen;
  uint16_t pageStarted;
  uint16_t writerFlags;
  uint16_t outputFormat;
  uint16_t fontBase, fontMax;
  char engineVersion[16];
};

// Writer flag bits of the document record.
enum WriterFlagBits : uint16_t {
  kWfPageFormat3 = 0x2,
  kWfPageFormat4 = 0x4,
  kWfPageFormat1 = 0x8,
  kWfHeaderFormat3 = 0x20,
  kWfHeaderFormat4 = 0x40,
  kWfHeaderFormat1 = 0x80,
  kWfPsProlog = 0x100,
};
// Page flag bits.
enum PageFlagBits : uint16_t {
  kPfHeadersFirst = 0x4,
  kPfFormatted = 0x8,
};

DocRecord& Doc();
DocPage& DocCurrentPage();
DocFont* DocFontTable();

void FontTableInit();
// Frees one zone with everything it owns.
void DocZoneFree(DocZone* zone);
// Frees one line with its gaps, markers and attribute.
void DocLineFree(DocLine* line);
DocZone* ZoneFindById(int id);
DocArea* DocAreaFindById(int id);
DocRule* DocRuleFindById(int id);
DocTable* DocTableFindById(int id);
// An owned copy of text (at most max bytes) from "fa miscellaneous"; null on failure.
char* DocStringCopy(const char* text, int max);

}  // namespace tvk
