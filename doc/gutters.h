// White-space gutters: vertical bands of white that run through
// consecutive lines of a zone, through the gaps between words or the
// margins beside the text. A scan finds, from a start line, the next run of
// lines held together by at least one gutter inside the text, with the
// gutters of that run sorted by left edge.
#pragma once

#include <cstdint>

#include "doc/doc_model.h"

namespace tvk {

struct Gutter {
  Gutter* next;
  Gutter* prev;
  DocLine* first;
  DocLine* last;
  int16_t left, right;
  int16_t workLeft, workRight;  // the column stage's extent; workRight 0: dropped
  DocLine* workFirst;
  DocLine* workLast;
  uint16_t flags;  // gap flags of the gaps it runs through
  uint8_t leader[2];
  int32_t runLength;
  uint16_t margin;  // 1: between the zone's text edge and a line's text
};

inline constexpr int16_t kSpacingUnchecked = -1;
inline constexpr int16_t kSpacingUnseen = -2;

struct GutterScanState {
  DocLine* start;
  DocLine* end;
  Gutter* accepted;
  Gutter* candidates;
  int16_t spacingMark;  // -1 unchecked, -2 none seen yet, else the first spacing
  DocLine* limit;       // the last line a scan may reach; null: the zone's end
};

// The next run from state->start; 1 with the run's lines and accepted
// gutters in the state, 0 when none is left. The backward extension stops
// above backLimit; nested lets the spacing test look ahead with a scan.
int GutterScan(DocLine* backLimit, GutterScanState* state, bool nested);
void GutterFreeAccepted(GutterScanState* state);
// A copy of the template inserted by left edge; null when memory fails.
Gutter* GutterAddCopy(const Gutter& tmpl, Gutter** list);
void GutterFreeList(Gutter** list);
Gutter* GutterFirstLive(Gutter* list);
Gutter* GutterNextLive(Gutter* g);
Gutter* GutterPrevLive(Gutter* g);
// The line's gap spanning the gutter's work extent, or null; *passedIndent
// becomes 1 when a gap passed on the way carries the indentation flag.
WhiteMarkup* LineGapInGutter(const Gutter* gutter, const DocLine* line, int* passedIndent);

}  // namespace tvk
