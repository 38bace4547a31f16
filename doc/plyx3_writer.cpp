// The format-3 PLYX writer. Lines keep the page coordinates the receiver
// gave them; a line written once (line bit 13) is not written again. Zones
// of a table are written one after the other like the others, without the
// cell grid.
#include "doc/plyx3_writer.h"

#include <algorithm>
#include <vector>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "doc/doc_helpers.h"
#include "doc/fa_pools.h"
#include "doc/output_buffer.h"
#include "doc/plyx_text.h"
#include "doc/plyx_writer_state.h"
#include "doc/table_grid.h"

namespace tvk {

namespace {

constexpr uint16_t kFontUsed = 1;

PlyxWriterState& W() { return PlyxWriter(); }

// The title and the header flag are both cleared once written, so a later page repeats the header
// only if the flag has been set again.
void WriteHeaderA() {
  PlyxLineEndChoose();
  PlyxLineEnd();
  PlyxPutRecord('a', {PStr("PLYX.12.0"), PChar('L'), PStr(kVersionString)});
  PlyxLineEnd();
  DocRecord& d = Doc();
  PlyxPutRecord('d', {PStr(d.titleSet ? d.title : "")});
  d.titleSet = 0;
  d.writerFlags &= static_cast<uint16_t>(~kWfHeaderFormat3);
}

// The zone's font changes at position: a change to a usable font writes 'c'.
void FontChangesAt(int32_t position) {
  // The cursor lives in the writer state and moves only forward through the zone. Changes before
  // position are consumed silently: with changes at 5 and 9 and writing resumed at 7, the first is
  // skipped and the second is written just before character 9.
  while (W().fontCursor && W().fontCursor->position <= position) {
    const FontChange* c = W().fontCursor;
    W().fontCursor = c->next;
    if (c->position < position || !FontUsable(c->font)) continue;
    DocFontTable()[c->font].flags |= kFontUsed;
    PlyxPutRecord('c', {PInt(c->font)});
  }
}

// The caller's cursor is advanced, so a marker is written at most once; markers lying before
// position are passed over without output.
void MarkersAt(const InlineMarker*& cursor, int32_t position) {
  for (; cursor && cursor->position <= position; cursor = cursor->next)
    if (cursor->position == position) PlyxPutMarker(cursor);
}

void WriteCharsA(int32_t first, int32_t last, const InlineMarker*& markers) {
  const DocZone& z = *W().zone;
  // The range is clamped to the zone's character array. Markers and font changes at k go out
  // before the character, so they already apply to it.
  for (int32_t k = std::max(first, int32_t{0}); k <= last && k < z.charCount; ++k) {
    MarkersAt(markers, k);
    FontChangesAt(k);
    PlyxPutChar(z.chars[k]);
  }
}

void WriteGapA(const DocLine& line, const WhiteMarkup* gap) {
  if (!gap) return;
  // Only the start is clamped to the line; the width stays that of the whole gap.
  const int32_t x = std::max<int32_t>(gap->left, line.left);
  const int32_t width = gap->right - gap->left;
  if (gap->leader[0] == 0) {
    PlyxPutRecord('h', {PInt(x), PInt(width), PInt(gap->value)});
  } else {
    PlyxPutRecord('b', {PInt(gap->leaderBoxLeft), PInt(gap->leaderBoxTop), PInt(gap->leaderBoxRight),
                        PInt(gap->leaderBoxBottom), PInt(line.baseline), PInt(1)});
    const char leader[3] = {static_cast<char>(gap->leader[0]), static_cast<char>(gap->leader[1]), 0};
    PlyxPutRecord('l', {PStr(leader), PInt(x), PInt(width), PInt(gap->value)});
  }
  if (gap->wZero == 1) W().mask = true;
  // 65535 means the gap has no 'w' value, and then its 'v' and box records are left out as well.
  if (gap->valueW != 65535) {
    PlyxPutRecord('w', {PInt(gap->valueW)});
    if (gap->valueV > 0) PlyxPutRecord('v', {PInt(gap->valueV)});
    PlyxPutRecord('b', {PInt(gap->boxLeft), PInt(gap->boxTop), PInt(gap->boxRight), PInt(gap->boxBottom),
                        PInt(gap->boxFoot), PInt(0)});
  }
}

// Writes the line as runs between gaps, each gap before the run it introduces. With characters 10
// to 30 and gaps at 10 and 20, the first gap is leading and the runs are 10 to 19 and 20 to 30. A
// run may be replaced by an embedded line, which is written by recursion with its own marker
// cursor.
void WriteRunsA(DocLine& line, const InlineMarker*& markers) {
  WhiteMarkup leadingCopy;
  const WhiteMarkup* before = nullptr;
  const WhiteMarkup* gap = line.gapHead;
  if (gap && gap->position <= line.firstChar) {
    // A copy is changed so that the line's own gap keeps its left edge.
    leadingCopy = *gap;
    leadingCopy.left = W().zone->leftmostStart;
    before = &leadingCopy;
    gap = gap->next;
  }
  int32_t first = line.firstChar;
  for (;;) {
    WriteGapA(line, before);
    const int32_t last = gap ? gap->position - 1 : line.lastChar;
    // The run is looked up by the value of the gap before it, or by the line's own number when no
    // gap precedes. Empty runs are not looked up, so they take no line.
    const int key = before ? before->value : line.lineNumber;
    if (DocLine* embedded = last >= first ? OutputLineTakeByNumber(W().zone, key) : nullptr) {
      // The embedded line takes over the fonts of the line it is written into.
      embedded->lineFont = line.lineFont;
      embedded->dominantFont = line.dominantFont;
      const InlineMarker* inner = embedded->markerHead;
      WriteRunsA(*embedded, inner);
    } else {
      WriteCharsA(first, last, markers);
    }
    if (!gap) break;
    before = gap;
    first = gap->position;
    gap = gap->next;
  }
}

// Needs W().zone, which PlyxWriteZoneA sets. The start, attribute, value and box records precede
// the text.
void PlyxWriteLineA(DocLine& line) {
  DocZone& z = *W().zone;
  PlyxLineEnd();
  PlyxPutRecord('s', {PInt(z.id), PInt(z.textLeft), PInt(line.left - z.textLeft), PInt(line.lineNumber),
                      PInt(line.baseline)});
  if (const DocLineAttr* a = line.attr)
    PlyxPutRecord('u',
                  {PInt(a->top), PInt(a->left), PInt(a->right), PInt(a->bottom), PInt(a->value), PInt(-2)});
  // Reset for each line; a gap written later in the line can still turn the mask on.
  W().mask = line.wZero == 1;
  PlyxPutRecord('w', {PInt(line.valueW)});
  if (line.valueV > 0) PlyxPutRecord('v', {PInt(line.valueV)});
  // The zone's first line names its font outright, because a change that took effect before its
  // first character would be skipped by FontChangesAt.
  if (W().firstLine) {
    const int font = ZoneFontAt(&z, line.firstChar);
    DocFontTable()[font].flags |= kFontUsed;
    PlyxPutRecord('c', {PInt(font)});
    W().firstLine = false;
  }
  PlyxPutRecord('b', {PInt(line.boxLeft), PInt(line.boxTop), PInt(line.boxRight), PInt(line.boxBottom),
                      PInt(line.boxFoot), PInt(0)});
  const InlineMarker* markers = line.markerHead;
  while (markers && markers->position < line.firstChar) markers = markers->next;
  WriteRunsA(line, markers);
  // Markers behind the last character were not reached by the runs and are written at the end of
  // the line.
  for (; markers; markers = markers->next) PlyxPutMarker(markers);
}

// 'G': the zone's layout fields, then its column pairs.
void WriteZoneLayoutA(const DocZone& z) {
  std::vector<PlyxOut> args;
  // The values are widened to one type, as the braced list requires. Eleven fixed fields come
  // first, so a zone with three pairs sends 17 arguments.
  for (int32_t v : {z.tableId, int32_t{z.layoutKind}, int32_t{z.pairCount}, int32_t{z.tableIndex},
                    int32_t{z.paramB}, int32_t{z.cell[0]}, int32_t{z.cell[1]}, int32_t{z.cell[2]},
                    int32_t{z.cell[3]}, int32_t{z.columnIndex}, static_cast<int32_t>(z.flags)})
    args.push_back(PInt(v));
  for (int i = 0; z.pairs && i < 2 * z.pairCount; ++i) args.push_back(PInt(z.pairs[i]));
  PlyxPutRecord('G', args.data(), static_cast<int>(args.size()));
}

// Resets the per-zone state, then writes the zone. The layout record goes out even when the zone
// has no lines or characters.
void PlyxWriteZoneA(DocZone& z) {
  PlyxWriterState& w = W();
  w.zone = &z;
  w.firstLine = true;
  w.fontCursor = z.fontHead;
  PlyxLineEndChoose();
  PlyxLineEnd();
  PlyxWriteLanguages(z);
  WriteZoneLayoutA(z);
  if (!z.lineHead || !z.chars) return;
  for (DocLine* l = ZoneFirstLine(&z); l; l = ZoneNextLine(l)) {
    if (l->flags & kLfWritten) continue;
    // Set before the line is written, so any later visit to the zone passes over it.
    l->flags |= kLfWritten;
    PlyxWriteLineA(*l);
    // The end record holds the text's right edge and the line's distance from it: an edge of 2000
    // and a line ending at 1850 give 2000 and 150.
    PlyxPutRecord('y', {PInt(z.textRight), PInt(z.textRight - l->right), PInt(l->baseline)});
  }
}

}  // namespace

void WritePlyxA(DocPage& page, int selectionCount, const ZoneSelectionEntry* selection) {
  PlyxWriterState& w = W();
  // Clears what a previous page left behind, and so must come before anything else uses the writer
  // state.
  w = PlyxWriterState{};
  w.page = &page;
  FaStatics& s = FaPageStatics();
  s.cfzBpvsp = nullptr;
  s.cfont = 0;
  DocFontTable()[0].flags |= kFontUsed;
  PlyxReadSwitches();
  PlyxLineEndChoose();
  DocRecord& doc = Doc();
  if (doc.writerFlags & kWfHeaderFormat3) WriteHeaderA();
  if (doc.writerFlags & kWfPageFormat3) {
    PlyxPutPageRecord(0);
    doc.writerFlags &= static_cast<uint16_t>(~kWfPageFormat3);
  }
  // Zone, area, rule and font records all precede the text, whether or not there is a selection.
  for (DocZone* z = page.zoneHead; z; z = z->next) PlyxWriteZoneRecord(*z, -1);
  for (const DocArea* a = page.areaHead; a; a = a->next) PlyxWriteAreaRecord(*a, -1);
  PlyxWriteRules();
  PlyxWriteFonts();
  if (selection) {
    for (int i = 0; i < selectionCount; ++i) {
      // Entries of another kind, or whose id finds no zone, are skipped.
      DocZone* z = selection[i].kind == 1 ? ZoneFindById(selection[i].id) : nullptr;
      if (!z) continue;
      if (z->flags & kZfRecognised) {
        PlyxWriteZoneA(*z);
        // Table cells that follow a recognised zone are written through the same zone writer,
        // passed as a callback.
        TableWriteCellsAfter(*z, PlyxWriteZoneA);
      } else if (!(StateWord() & kStOutputAbort)) {
        PlyxWriteZoneA(*z);
      }
    }
  } else {
    const DocZone* prev = nullptr;
    // prev lets the table's first zone be told from its later ones. The grid is built there,
    // before that zone's cell is opened, and each cell is closed after its text with word of
    // whether the table ends.
    for (DocZone* z = page.zoneHead; z; prev = z, z = z->next) {
      const bool cell = z->flags & kZfTableMember;
      if (cell && TableStartsAt(*z, prev)) TableGridBuild(*z);
      PlyxPutRecord('e', {PInt(z->id)});
      if (cell) TableCellOpen(*z);
      PlyxWriteZoneA(*z);
      if (cell) TableCellClose(*z, TableEndsAt(*z, z->next));
    }
  }
  s.bi = 0;
  PlyxLineEnd();
  PlyxPutRecord('g', {PInt(page.slope), PInt(page.endValues[0]), PInt(page.endValues[1]),
                      PInt(page.endValues[2]), PInt(page.endValues[3])});
  PlyxLineEnd();
}

}  // namespace tvk
