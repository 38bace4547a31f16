// The PLYX producer: pulls the recognised words of a page from the word
// source and sends them as records to the receiver, with the page-level
// records (header, page, zones, areas, fonts, page end) around them.
#pragma once

#include <cstdint>

#include "doc/doc_services.h"

namespace tvk {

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
void PlyxEmitFonts();
void PlyxEmitPageEnd();

// Shared with the page-record half of the producer.
struct ProducerPage {
  PlyxZoneEntry* entries[2501];
  int32_t recordNumber;
  int32_t slopeSum;
  uint16_t slopeCount;
  int32_t extentWidth, extentHeight;  // pixels
};
ProducerPage& ProducerPageState();
// Forgets the open underline, the current zone and the line's baseline points.
void PlyxProducerLoopReset();

}  // namespace tvk
