// The PLYX producer: pulls the recognised words of a page from the word
// source and sends them as records to the receiver, with the page-level
// records (header, page, zones, areas, fonts, page end) around them.
#pragma once

#include <cstdint>

#include "doc/doc_services.h"

namespace tvk {

inline constexpr int kPlyxFontIds = 1001;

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

// Shared with the page-record half of the producer.
struct ProducerPage {
  PlyxZoneEntry* entries[2501];
  int32_t recordNumber;
  int32_t slopeSum;
  uint16_t slopeCount;
  int32_t extentWidth, extentHeight;  // pixels
  bool fontInUse[kPlyxFontIds];       // by font id: named by a 'c' record
};
ProducerPage& ProducerPageState();
// Forgets the open underline, the current zone and the line's baseline points.
void PlyxProducerLoopReset();

}  // namespace tvk
