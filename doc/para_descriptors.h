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
inline constexpr uint16_t kJruleJustified = 1;
inline constexpr uint16_t kJruleRagged = 2;
inline constexpr int16_t kTpdFontUnset = -2;

// Slots of a paragraph descriptor, each holding a descriptor of its own type.
enum PpdSlot : int {
  kSlotSpacing = 0,
  kSlotFirstLeft = 1,
  kSlotNextLeft = 2,
  kSlotHanging = 3,
  kSlotJustified = 4,
  kSlotRagged = 5,
};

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

// A record with no links, slots or stops: a paragraph descriptor of the
// type with its font, space below and rule unset; a tab layout with its
// font unset; a tab stop of unset type whose between-column arrays are -1.
void PpdInit(Ppd* ppd, int type);
void TpdInit(Tpd* tpd);
void TpdColInit(TpdCol* col);
// Appends a record at the end of its permanent list (the layout reader
// keeps the file's order).
void PpdAppendPermanent(Ppd* ppd);
void TpdAppendPermanent(Tpd* tpd);
// The first permanent tab layout of that id, or null.
Tpd* TpdFindByCompid(int id);
// The shared id counter rises to id when id is larger; the Next form
// answers the counter's next value (the counter stops at the largest id).
void DescriptorIdRaise(int id);
int DescriptorIdNext();
// A private paragraph descriptor of the type with the page's next
// private id; null when memory fails.
Ppd* PpdNewLocal(int type);
// Adds a value to slot s, replacing a descriptor that cannot take it.
void PpdAddValue(int value, Ppd* ppd, int s);
// Slot 5: right widens the range, companion lowers u.
void PpdAddRagged(int right, int companion, Ppd* ppd);
// Drops one user of slot s (permanent for a permanent record).
void PpdReleaseSlot(Ppd* ppd, int s);
// Keeps the right-edge slot of the rule and drops the other.
void PpdSetJrule(Ppd* ppd, int rule);
// A private copy with a new private id: private slot descriptors copied,
// shared ones gain a private user. Null when memory fails.
Ppd* PpdCopy(const Ppd* ppd);
// Similar paragraphs: same type, similar slots, compatible first-line
// indents and space below.
int PpdSimilar(const Ppd* a, const Ppd* b);
int PpdSameKind(const Ppd* a, const Ppd* b);
// The first permanent descriptor of the same primary font that is similar.
Ppd* PpdFindEqual(const Ppd* ppd);
// Interns the slots and makes the record permanent with the next id.
void PpdIntern(Ppd* ppd);
// Merges src into the permanent dst, which moves to the list head; the
// Into form also frees src.
void PpdMerge(Ppd* src, Ppd* dst);
void PpdMergeInto(Ppd* src, Ppd* dst);
// An unset primary font, space below or rule takes the other record's.
void PpdShareUnset(Ppd* a, Ppd* b);
// Unlinks a permanent descriptor and frees it.
void PpdUnlinkFree(Ppd* ppd);
// One paragraph fewer uses the descriptor; at none it is freed (a
// permanent one unlinked first). The caller has let go of its pointer.
void PpdDropUse(Ppd* ppd);
// The head of the permanent paragraph-descriptor list.
Ppd* PpdPermanentHead();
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
// The permanent tab-layout list: its head, a push at the head and an unlink.
Tpd* TpdPermanentHead();
void TpdPushPermanent(Tpd* tpd);
void TpdUnlinkPermanent(Tpd* tpd);
// Empties the permanent lists and the id counter without freeing (engine start).
void DescriptorListsForget();

}  // namespace tvk
