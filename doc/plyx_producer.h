// The PLYX producer: pulls the recognised words of a page from the word
// source and sends them as records to the receiver, with the page-level
// records (header, page, zones, areas, fonts, page end) around them.
#pragma once

#include <cstdint>

#include "doc/doc_services.h"

namespace tvk {

inline constexpr int kPlyxFontIds = 1001;
struct RuleBox;

// One per zone id that received a word on this page.
struct PlyxZoneEntry {
  uint16_t started;
  uint16_t lineOpen;
  const TextLineView* prevLine;  // text line of the last word sent
  int16_t prevRight;             // right edge of the last word sent
  int16_t prevBaseline;          // 65534: none
  uint16_t currentFont;
  uint16_t currentZoneRef;
};

void PlyxEmitHeader();
// 'p', the zones in reading order and the areas.
void PlyxEmitPageStart();
// 'f' for every font a 'c' record has named, after the font pass.
void PlyxEmitFonts();
// 'c' for a font the page has: marks it in use and makes it the zone's
// current font; nothing for an unknown font.
void PlyxEmitFontChange(PlyxZoneEntry& entry, int font);
// The source the producer pulls words and fonts from.
WordSource& PlyxWordSourceGet();
void PlyxEmitPageEnd();
// The page's ruling lines not crossed by a recognised segment and longer
// than a hundredth of the text extent, horizontal then vertical, as 'r'.
void PlyxEmitRules();
void PlyxEmitRule(const RuleBox& box, uint8_t orientation);
// 1 when a recognised user zone's box holds the rule's middle cross line
// and one of its ends ('H': the column at the rule's middle), else 0.
int RuleInUserZone(const RuleBox& box, uint8_t orientation);
// 'j' for a zone whose region holds a table descriptor.
void PlyxEmitTable(int zone);

// Shared with the page-record half of the producer.
struct ProducerPage {
  PlyxZoneEntry* entries[2501];
  int32_t recordNumber;
  int32_t ruleNumber;  // numbers the rule records
  int32_t slopeSum;
  uint16_t slopeCount;
  int32_t extentWidth, extentHeight;  // pixels
  bool fontInUse[kPlyxFontIds];       // by font id: named by a 'c' record
};
ProducerPage& ProducerPageState();
// Forgets the open underline, the current zone and the line's baseline points.
void PlyxProducerLoopReset();

}  // namespace tvk
