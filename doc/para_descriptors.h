// Paragraph descriptors (Ppd) and tab layouts (Tpd): what the formatting
// analysis learns about a paragraph or a column piece, held as fuzzy-average
// descriptors in fixed slots. Records start private to a zone and may be
// made permanent for the whole document.
#pragma once

#include <cstdint>

#include "doc/fuzzy_average.h"

namespace tvk {

struct DocLine;

inline constexpr int kPpdSlots = 6;
inline constexpr int kTpdStops = 24;
inline constexpr uint16_t kPpdLeftAligned = 1;
inline constexpr uint16_t kPpdCentred = 2;

struct TpdCol {
  FzDesc* ts;
  uint16_t tstype;
  uint16_t tsmxtancur, tsmxtacur, dtsmxccncur, dtsmxcccur, dtsmxrtncur, dtsmxrtcur;
  int16_t maxbetweencur[8];
  int16_t maxbetweenncur[8];
  uint16_t maxnextcol;
  int16_t lfcol, rtcol;
  uint8_t leader[2];
};

struct Tpd {
  Tpd* next;
  Tpd* prev;
  FzDesc* ivspfz;
  TpdCol* stops[kTpdStops];
  int16_t compid;
  uint16_t inst;
  int16_t primfont;
  uint16_t count;
};

struct Ppd {
  Ppd* next;
  Ppd* prev;
  FzDesc* slot[kPpdSlots];
  uint16_t inst;
  uint16_t primfont;
  int16_t mnspbelow;
  int16_t compid;
  uint16_t type;
  uint16_t jrule;
};

// A private paragraph descriptor of the type with the page's next
// private id; null when memory fails.
Ppd* PpdNewLocal(int type);
// Adds a value to slot s, replacing a descriptor that cannot take it.
void PpdAddValue(int value, Ppd* ppd, int s);
// primfont and the font of every slot descriptor become font.
void PpdSetFont(Ppd* ppd, int font);
// A private descriptor for a paragraph starting at line (inst 1), with the
// line's dominant font, its left edge (type 1) or centre (type 2) in slot
// 1, a label gap's right edge in slot 3, and the space to the next line.
Ppd* PpdNewForLine(const DocLine* line, int type);
// Releases the six slots and frees the record.
void PpdFree(Ppd* ppd);
// Frees every permanent paragraph descriptor.
void PpdFreeAll();
// Releases a tab layout's descriptors and stops and frees it.
void TpdFree(Tpd* tpd);
// Frees every permanent tab layout.
void TpdFreeAll();
// Empties the permanent lists and the id counter without freeing (engine start).
void DescriptorListsForget();

}  // namespace tvk
