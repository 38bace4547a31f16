// The format 1/4 PLYX writer: header, page, zone, area, rule and font
// records, the order of zones by layout kind, each zone's language and
// paragraph records and the line-end records. Lines themselves are written
// by the line part (plyx_line_writer.cpp). A zone's lines are written as
// paragraphs; a line without a paragraph node gets one on the way.
#include "doc/plyx_writer.h"

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "doc/doc_helpers.h"
#include "doc/fa_pools.h"
#include "doc/output_buffer.h"
#include "doc/para_nodes.h"
#include "doc/plyx_text.h"
#include "doc/plyx_writer_state.h"
#include "doc/table_grid.h"

namespace tvk {

namespace {

// Bit 0 of a font's flags. WritePlyxB sets it on font 0, the font PlyxWriteFonts writes even when
// it is not marked as defined.
constexpr uint16_t kFontUsed = 1;

// One state for the whole process, also reached by the line part through PlyxWriter(), so two
// writes cannot overlap. page has to be set before the page, zone and rule records, and zone
// before any line end is written.
PlyxWriterState g_w{};

// A missing descriptor is normal, so callers pass the value to fall back on, such as the line's
// own left edge.
int32_t MeanOr(const FzDesc* d, int32_t otherwise) { return d ? FzMean(d) : otherwise; }

// Writes the 'a' and 'd' records. The line end has to be chosen before the first PlyxLineEnd.
void WriteHeader() {
  PlyxLineEndChoose();
  PlyxLineEnd();
  PlyxPutRecord('a', {PStr("PLYX.12.0"), PChar(g_w.format4 ? 'P' : 'E'), PStr(kVersionString)});
  PlyxLineEnd();
  DocRecord& d = Doc();
  PlyxPutRecord('d', {PStr(d.titleSet ? d.title : "")});
  // Clears the flag of the current format only, so a header still pending for the other format
  // stays pending. The cast is needed because ~ widens the value to int.
  d.writerFlags &= static_cast<uint16_t>(~(g_w.format4 ? kWfHeaderFormat4 : kWfHeaderFormat1));
}

}  // namespace

// Copies the settings into the state. WritePlyxB gets here only through the page record, so a
// write with no page record pending goes on with the values read last.
void PlyxReadSwitches() {
  g_w.wordValues = SettingGet(kSettingWordValues);
  g_w.confidences = SettingGet(kSettingConfidences);
  g_w.wordBoxes = SettingGet(kSettingWordBoxes);
  g_w.charBoxes = SettingGet(kSettingCharBoxes);
  g_w.pixelUnits = SettingGet(kSettingPixelUnits);
  g_w.confUpper = SettingGet(kSettingConfidenceHigh);
  g_w.confLower = SettingGet(kSettingConfidenceLow);
  g_w.mSwitch = SettingGet(kSettingMSwitch);
}

// The switches are read first because the last argument depends on pixelUnits: 1 is written as 2,
// any other value as 1.
void PlyxPutPageRecord(int third) {
  PlyxReadSwitches();
  const DocPage& p = *g_w.page;
  PlyxLineEnd();
  PlyxPutRecord('p', {PInt(p.number), PChar(p.orientation == 'L' ? 'L' : 'P'), PInt(third),
                      PChar(p.classValue == 2 ? 'F' : 'S'), PInt(p.rotation), PInt(p.layoutModeValue),
                      PInt(p.xResolution), PInt(p.yResolution), PInt(p.endValues[0]), PInt(p.endValues[1]),
                      PInt(p.endValues[2]), PInt(p.endValues[3]), PInt(SettingGet(kSettingSimpleLayout) == 1),
                      PInt(SettingGet(kSettingSegmentationFlag) == 1), PInt(g_w.pixelUnits == 1 ? 2 : 1)});
}

namespace {

// The third argument of 'p' tells a reader whether the header passes come first. The 'm' record
// with the page's extents belongs to format 4 alone.
void WritePage(bool headersFirst) {
  PlyxPutPageRecord(headersFirst ? 1 : 0);
  const DocPage& p = *g_w.page;
  if (g_w.format4) {
    PlyxLineEnd();
    PlyxPutRecord('m', {PInt(p.areasTop), PInt(p.areasBottom), PInt(p.areasLeft), PInt(p.areasRight),
                        PInt(p.zonesTop), PInt(p.zonesBottom), PInt(p.tableLeft), PInt(p.tableRight),
                        PInt(p.bodyTop), PInt(p.bodyBottom)});
  }
  // Like the header flag: the page record is not repeated in this format until the flag is set
  // again.
  Doc().writerFlags &= static_cast<uint16_t>(~(g_w.format4 ? kWfPageFormat4 : kWfPageFormat1));
}

// Recognition is tested first, so a recognised table cell is 'T' and not 'c'.
uint8_t ZoneKindLetter(const DocZone& z) {
  if (z.flags & kZfRecognised) return 'T';
  return (z.flags & kZfTableMember) ? 'c' : 'C';
}

}  // namespace

// Changes the zone as well as writing it: unset text edges take the page's edges for good, and the
// line-end records later compute with them. An index of 0 or more replaces the zone's own order.
void PlyxWriteZoneRecord(DocZone& z, int index) {
  if (z.textLeft == kUnsetI16) z.textLeft = g_w.page->textLeft;
  if (z.textRight == kUnsetI16) z.textRight = g_w.page->textRight;
  PlyxLineEnd();
  // The fourth value is a plain difference: top 100 and bottom 400 give 300. The 'D' record counts
  // both ends and would give 301.
  PlyxPutRecord(
      't', {PInt(z.id), PInt(index >= 0 ? index : z.order), PInt(z.textTop), PInt(z.textBottom - z.textTop),
            PChar(ZoneKindLetter(z)), PStr(z.string17), PStr(z.string18), PStr(z.string16), PInt(z.boxTop),
            PInt(z.boxLeft), PInt(z.boxRight), PInt(z.boxBottom), PInt(z.borderTop), PInt(z.borderLeft),
            PInt(z.borderBottom), PInt(z.borderRight), PInt(z.mode)});
}

// As with zones, an index of 0 or more is the place in the selection, and -1 keeps the area's own
// valueA.
void PlyxWriteAreaRecord(const DocArea& a, int index) {
  PlyxLineEnd();
  PlyxPutRecord('x', {PInt(a.id), PInt(index >= 0 ? index : a.valueA), PInt(a.valueB), PInt(a.left),
                      PInt(a.top), PInt(a.right), PInt(a.bottom), PStr(a.title), PInt(a.workLeft),
                      PInt(a.workTop), PInt(a.workRight), PInt(a.workBottom)});
}

// Writes the rules in list order. A style other than 2 or 3 becomes 's'.
void PlyxWriteRules() {
  for (const DocRule* r = g_w.page->ruleHead; r; r = r->next) {
    PlyxLineEnd();
    PlyxPutRecord('r', {PInt(r->xCentre), PInt(r->yCentre), PChar(r->horizontal ? 'H' : 'V'), PInt(r->length),
                        PChar(r->style == 2   ? 'd'
                              : r->style == 3 ? 't'
                                              : 's'),
                        PInt(r->thickness), PInt(r->secondWidth), PInt(r->id), PChar(r->detected ? 'I' : 'R'),
                        PInt(r->flagA)});
  }
}

namespace {

// Values outside 2 to 4 fall back to 'R' here and to 's' in FamilyLetter, so an unknown font still
// gives a complete record.
uint8_t StyleLetter(uint16_t style) { return style == 2 ? 'B' : style == 3 ? 'I' : style == 4 ? 'T' : 'R'; }
uint8_t FamilyLetter(uint16_t family) {
  return family == 2 ? 't' : family == 3 ? 'q' : family == 4 ? 'r' : 's';
}

void WriteFont(int index) {
  const DocFont& f = DocFontTable()[index];
  PlyxLineEnd();
  // A negative pitch is replaced by 2540 for font 0 only; other fonts write theirs unchanged. The
  // metrics lose their remainder in the division, so 1250 is written as 12.
  PlyxPutRecord('f',
                {PInt(index), PStr(f.name), PChar(StyleLetter(f.style)), PChar(FamilyLetter(f.family)),
                 PInt(index == 0 && f.pitch < 0 ? 2540 : f.pitch),
                 PChar(f.spacing == kSpacingProportional ? 'V' : 'F'), PInt(f.metric[0] / 100),
                 PInt(f.metric[1] / 100), PInt(f.metric[2] / 100), PInt(f.pointSize), PInt(f.widthPercent)});
}

}  // namespace

// The array has one place more than the zone has languages, for the code page in front. The list
// stops at the first 0 or when all places are used.
void PlyxWriteLanguages(const DocZone& z) {
  PlyxOut languages[kZoneLanguages + 1];
  int n = 0;
  languages[n++] = PInt(z.codePage);
  for (int i = 0; i < kZoneLanguages && z.languages[i] != 0; ++i) languages[n++] = PInt(z.languages[i]);
  // With no language at all a single 0 is written, so the record has at least two arguments.
  if (n == 1) languages[n++] = PInt(0);
  PlyxPutRecord('O', languages, n);
}

// Font 0 is written without looking at its flags, since text without a usable font falls back on
// it. The loop includes kMaxFontIndex itself.
void PlyxWriteFonts() {
  WriteFont(0);
  for (int i = 1; i <= kMaxFontIndex; ++i)
    if (DocFontTable()[i].flags & kFontDefined) WriteFont(i);
}

namespace {

// Line spacing of a descriptor in lines (1..3).
int DescriptorSpacingLines(const FzDesc* d) {
  const int font = d->font;
  const int h = font <= kMaxFontIndex ? DocFontTable()[font].lineHeight : 0;
  // An index past the table or an unset line height gives single spacing; this also keeps the
  // division below from dividing by 0.
  if (h <= 0 || h == kUnsetU16) return 1;
  // Rounds to the nearest whole line: with a height of 20, a mean of 29 gives 1 and a mean of 30
  // gives 2. The result is then held within 1 to 3.
  const int n = (FzMean(d) + h / 2) / h;
  return n < 1 ? 1 : n > 3 ? 3 : n;
}

// The descriptor that bounds the paragraph on the right, chosen by its justification rule. It may
// be null, and callers test for that.
const FzDesc* RightEdgeSlot(const Ppd& ppd) {
  return ppd.slot[ppd.jrule == 2 ? kSlotRagged : kSlotJustified];
}

// A list starts when the paragraph's following lines lie further right than the margin noted from
// an earlier paragraph, while the right edge is the very same descriptor. biLmarg and biRmarg may
// be overwritten even when the answer is false, so call this only while no list is open.
bool ListStarts(const Ppd& ppd) {
  FaStatics& s = FaPageStatics();
  if (!s.mrnpnbiLmarg || !s.mrnpnbiRmarg) return false;
  s.biLmarg = ppd.slot[kSlotNextLeft];
  if (!s.biLmarg || FzMean(s.biLmarg) <= FzMean(s.mrnpnbiLmarg)) return false;
  s.biRmarg = const_cast<FzDesc*>(RightEdgeSlot(ppd));
  return s.biRmarg && s.biRmarg == s.mrnpnbiRmarg;
}

// Looks ahead to the next paragraph to decide whether the open list goes on. Descriptors are
// compared by address, so an equal mean in another descriptor still ends the list; a missing one
// does not.
bool ListEnds(const ParaNode* node, const DocZone* zone) {
  const ParaNode* next = node->next;
  // When the zone has no further paragraph, the search goes on through the following zones and
  // passes over those without paragraphs.
  for (const DocZone* z = zone->next; !next && z; z = z->next) next = z->paragraphs;
  if (!next || !next->cands || !next->cands->ppd) return true;
  const Ppd& ppd = *next->cands->ppd;
  const FaStatics& s = FaPageStatics();
  if (ppd.type != kPpdLeftAligned) return true;
  if (ppd.slot[kSlotNextLeft] && ppd.slot[kSlotNextLeft] != s.biLmarg) return true;
  const FzDesc* right = RightEdgeSlot(ppd);
  return right && right != s.biRmarg;
}

// Counts the characters of the visible lines and those that stand for the gaps between words. A
// gap at or before a line's first character is left out.
int ParaCharCount(const ParaNode* node) {
  int n = 0;
  const DocLine* last = node->cands->current;
  for (const DocLine* l = node->first; l; l = ZoneNextVisibleLine(l)) {
    n += l->lastChar - l->firstChar + 1;
    for (const WhiteMarkup* g = l->gapHead; g; g = g->next)
      if (g->position > l->firstChar)
        n += SpanCharCount(g->left, g->right, true, ZoneFontAt(l->zone, g->position));
    // Tested after counting, so the last line is included. Characters 10 to 19 of a line add 10.
    if (l == last) break;
  }
  return n;
}

void WriteLineEndRecord(const DocLine* line, int spacing, uint8_t breakLetter) {
  const DocZone& z = *g_w.zone;
  if (g_w.format4) {
    PlyxPutRecord('N', {PChar(breakLetter)});
  } else {
    // line->right is measured from the zone's left edge, so the second value is the room left
    // after the line: edges 200 and 2000 with a right end of 1500 give 300. The baseline is turned
    // into a page position.
    PlyxPutRecord('y', {PInt(z.textRight), PInt(z.textRight - z.textLeft - line->right),
                        PInt(z.textTop + line->baseline), PInt(spacing), PChar(breakLetter)});
  }
  PlyxLineEnd();
}

// The records that open a paragraph: a left-aligned one opens a list
// ('K') or notes its margins for the next one, and is a 'P' (format 4);
// another is a 'C' with its character count; a zone of mode 1 opens its
// region ('R'); an open underline carries into the first run.
void WriteParagraphStart(const ParaNode* node, const Ppd& ppd) {
  FaStatics& s = FaPageStatics();
  if (ppd.type == kPpdLeftAligned) {
    // The order of the test matters: while a list is open ListStarts is not called, so the margins
    // ListEnds compares with stay those of the list's first paragraph.
    if (!s.bi && ListStarts(ppd)) {
      if (g_w.format4) PlyxPutRecord('K', {});
      // Set in format 1 too, where no 'K' is written, so both formats follow the same margins.
      s.bi = 1;
    } else if (!s.bi) {
      // Margins are noted only outside a list; otherwise an indented item would become the
      // reference for the next list. A missing descriptor leaves the earlier one in place.
      if (ppd.slot[kSlotNextLeft]) s.mrnpnbiLmarg = ppd.slot[kSlotNextLeft];
      if (const FzDesc* right = RightEdgeSlot(ppd)) s.mrnpnbiRmarg = const_cast<FzDesc*>(right);
    }
    if (g_w.format4) PlyxPutRecord('P', {PInt(ppd.compid)});
  } else if (g_w.format4) {
    PlyxPutRecord('C', {PInt(ppd.compid), PInt(ParaCharCount(node))});
  }
  // WriteZoneText clears modeRegionOpen, so the region is opened by whichever paragraph or column
  // piece comes first in the zone.
  if (g_w.zone->mode == 1 && !g_w.modeRegionOpen) {
    PlyxPutRecord('R', {PInt(1)});
    g_w.modeRegionOpen = true;
  }
  if (g_w.underlineOn) g_w.carried = true;
}

// One line of the paragraph and its line end: a soft break ('S') with the
// description's spacing, the next line's reference left taken; the last
// line a hard break ('H') with its own spacing, closing its underline and,
// at a mode-1 zone's last text, the region.
void WriteParagraphLine(DocLine* line, const Ppd& ppd, bool isLast, int* referenceLeft) {
  // The mark keeps a later walk from writing the line again, unless rewriteLines is set.
  line->flags |= kLfWritten;
  PlyxWriteLineB(line, nullptr, *referenceLeft, ppd.type);
  int spacing = 1;
  uint8_t breakLetter = 'S';
  if (!isLast) {
    *referenceLeft = ppd.type == kPpdLeftAligned ? MeanOr(ppd.slot[kSlotNextLeft], line->left) : line->left;
    // Without a spacing descriptor the lines count as single spaced.
    if (ppd.slot[kSlotSpacing]) spacing = DescriptorSpacingLines(ppd.slot[kSlotSpacing]);
  } else {
    spacing = LineSpacingLines(line);
    breakLetter = 'H';
    // underlineOn itself is left set, so the next paragraph start turns it into carried and the
    // underline can go on there.
    if (g_w.underlineOn && !g_w.suspended) PlyxPutRecord('U', {});
    g_w.suspended = false;
  }
  // This steps through hidden lines as well. A following line with firstChar -1 holds no text, so
  // the region is closed before it.
  const DocLine* next = ZoneNextLine(line);
  if (g_w.zone->mode == 1 && g_w.modeRegionOpen && isLast && (!next || next->firstChar == -1))
    PlyxPutRecord('R', {PInt(0)});
  WriteLineEndRecord(line, spacing, breakLetter);
}

// Needs a first candidate with a descriptor, as both are used untested. The paragraph runs from
// node->first to the candidate's current line.
void WriteParagraph(const ParaNode* node) {
  const ParaCand* cand = node->cands;
  const Ppd& ppd = *cand->ppd;
  const DocLine* last = cand->current;
  FaStatics& s = FaPageStatics();
  ParaSpacingRecord(node->first);
  WriteParagraphStart(node, ppd);
  // The first line is measured against the first-line margin; WriteParagraphLine then moves the
  // reference to the margin of the following lines.
  int referenceLeft =
      ppd.type == kPpdLeftAligned ? MeanOr(ppd.slot[kSlotFirstLeft], node->first->left) : node->first->left;
  for (DocLine* line = node->first; line; line = ZoneNextVisibleLine(line)) {
    const bool isLast = line == last;
    // A line already written is passed over, but the loop still walks on to the last one.
    if (g_w.rewriteLines || !(line->flags & kLfWritten))
      WriteParagraphLine(line, ppd, isLast, &referenceLeft);
    if (isLast) break;
  }
  // Decided after the lines are out, because 'L' has to follow the last item. The flag is cleared
  // in both formats, though only format 4 writes the record.
  if (s.bi && ListEnds(node, g_w.zone)) {
    if (g_w.format4) PlyxPutRecord('L', {});
    s.bi = 0;
  }
}

// A column piece: its spacing and layout records, then every line at the
// piece's tab stops, each ending with a hard break in format 1.
void WriteTabEntry(ColumnPiece& piece) {
  ParaSpacingRecord(piece.first);
  if (g_w.format4) PlyxPutRecord('F', {PInt(piece.tpd ? piece.tpd->compid : 0)});
  if (g_w.zone->mode == 1 && !g_w.modeRegionOpen) {
    PlyxPutRecord('R', {PInt(1)});
    g_w.modeRegionOpen = true;
  }
  int spacing = piece.tpd && piece.tpd->ivspfz ? DescriptorSpacingLines(piece.tpd->ivspfz) : 1;
  if (g_w.underlineOn) g_w.carried = true;
  // The end is found by ordinal and not by address, and hidden lines inside the piece are visited
  // too.
  for (DocLine* line = piece.first; line && line->ordinal <= piece.last->ordinal; line = ZoneNextLine(line)) {
    if (!g_w.rewriteLines && (line->flags & kLfWritten)) continue;
    line->flags |= kLfWritten;
    const bool isLast = line == piece.last;
    // The last line takes its own measured spacing; the lines before it share the piece's.
    if (isLast) spacing = LineSpacingLines(line);
    PlyxWriteLineB(line, &piece, line->left, 3);
    // Every line of a piece closes its underline, whereas a paragraph does so on its last line
    // only.
    if (g_w.underlineOn && !g_w.suspended) PlyxPutRecord('U', {});
    g_w.suspended = false;
    const DocLine* next = ZoneNextLine(line);
    if (g_w.zone->mode == 1 && g_w.modeRegionOpen && isLast && (!next || next->firstChar == -1))
      PlyxPutRecord('R', {PInt(0)});
    WriteLineEndRecord(line, spacing, g_w.format4 && !isLast ? 'S' : 'H');
  }
}

// Fills unset text edges again, since a cell reached through TableWriteCellsAfter need not have
// had a 't' record. Sizes count both ends, so edges 200 and 1999 give 1800, and a negative top or
// bottom is written as -2.
void WriteZoneStartD(DocZone& z, int index) {
  if (z.textLeft == kUnsetI16) z.textLeft = g_w.page->textLeft;
  if (z.textRight == kUnsetI16) z.textRight = g_w.page->textRight;
  PlyxLineEnd();
  const int32_t values[9] = {index >= 0 ? index : z.order,
                             z.textLeft,
                             z.textTop < 0 ? -2 : z.textTop,
                             z.textRight - z.textLeft + 1,
                             z.textBottom < 0 ? -2 : z.textBottom - z.textTop + 1,
                             z.boxLeft,
                             z.boxTop,
                             z.boxRight,
                             z.boxBottom};
  // Built by hand because the four border flags share one argument with no ';' between them: 1, 0,
  // 1, 0 come out as 1010.
  OutPutByte('[');
  OutPutByte('D');
  for (int32_t v : values) {
    OutPutByte(';');
    PlyxPutInt(v);
  }
  OutPutByte(';');
  for (uint16_t flag : {z.borderTop, z.borderLeft, z.borderBottom, z.borderRight}) PlyxPutInt(flag);
  OutPutByte(']');
  PlyxLineEnd();
}

// Resets all zone and underline state before writing, so nothing carries over from the zone
// before. The -2 values stand for no previous line.
void WriteZoneText(DocZone& z, int index) {
  g_w.zone = &z;
  g_w.firstLine = true;
  g_w.underlineOn = g_w.suspended = g_w.carried = false;
  g_w.prevBaseline = g_w.prevSpacing = -2;
  g_w.modeRegionOpen = false;
  g_w.fontCursor = z.fontHead;
  const bool mRecords = g_w.format4 && z.layoutKind == 4 && g_w.mSwitch;
  if (mRecords) PlyxPutRecord('M', {});
  PlyxLineEndChoose();
  if (g_w.format4) WriteZoneStartD(z, index);
  else PlyxPutRecord('e', {PInt(z.id)});
  PlyxWriteLanguages(z);

  // Column pieces and paragraphs interleaved in line order.
  ParaNode* node = z.paragraphs;
  const int pieces = z.pieces ? z.pieces->count : 0;
  int next = 0;
  for (DocLine* line = ZoneFirstVisibleLine(&z); line || next < pieces;) {
    const DocLine* last = nullptr;
    // A piece goes first when it starts at or before the current line, and the remaining pieces
    // follow once the lines have run out.
    if (next < pieces && (!line || z.pieces->pieces[next]->first->ordinal <= line->ordinal)) {
      ColumnPiece& piece = *z.pieces->pieces[next++];
      WriteTabEntry(piece);
      last = piece.last;
      g_w.prevSpacing = piece.tpd ? MeanOr(piece.tpd->ivspfz, -2) : -2;
      if (line && line->ordinal <= last->ordinal) line = ZoneNextVisibleLine(last);
    } else {
      // Lines left over after the last paragraph node get a new left-aligned one. If none can be
      // made, the rest of the zone's text is not written.
      if (!node) node = ParaListInsert(line, kPpdLeftAligned);
      if (!node) break;
      // The node is moved to the current line, so it does not start on a hidden line or inside a
      // piece just written.
      node->first = line;
      WriteParagraph(node);
      last = node->cands->current;
      g_w.prevSpacing = MeanOr(node->cands->ppd->slot[kSlotSpacing], -2);
      line = ZoneNextVisibleLine(last);
      node = node->next;
    }
    g_w.prevBaseline = last->baseline;
    FaPageStatics().pvPrimFont = last->lineFont;
  }
  if (mRecords) PlyxPutRecord('M', {});
  // The break record stands only between ordinary text zones: none after a table cell, after the
  // last zone or before the start of a new group.
  if (z.next && !(z.next->flags & kZfGroupStart) && z.layoutKind == 1 && !(z.flags & kZfTableMember))
    PlyxPutRecord('X', {PInt((z.flags & kZfNoBreakAfter) ? 1 : 2)});
}

bool KindIn(int kind, int lo, int hi) { return kind >= lo && kind <= hi; }

// Writes the zones whose layout kind lies in [lo, hi] or equals alt; with
// tables, a table's cell zones between its table record and end record.
void WritePass(int lo, int hi, int alt, bool tables) {
  // prev moves on over zones this pass skips, so the table tests see the real neighbour in the
  // page list.
  const DocZone* prev = nullptr;
  for (DocZone* z = g_w.page->zoneHead; z; prev = z, z = z->next) {
    if (!KindIn(z->layoutKind, lo, hi) && z->layoutKind != alt) continue;
    const bool cell = tables && (z->flags & kZfTableMember);
    // The grid has to be built at the table's first cell, before any cell is opened.
    if (cell && TableStartsAt(*z, prev)) TableGridBuild(*z);
    if (cell) TableCellOpen(*z);
    WriteZoneText(*z, -1);
    if (cell) TableCellClose(*z, TableEndsAt(*z, z->next));
  }
}

// Both orders cover the layout kinds 1 to 10 exactly once; a zone of another kind is not written.
// Kind 4 shares the pass of kind 1, so the two keep their page order.
void WalkZones(bool headersFirst) {
  constexpr int kNone = -1;
  if (headersFirst) {
    WritePass(2, 2, kNone, true);
    WritePass(5, 7, kNone, false);
    WritePass(8, 10, kNone, false);
    WritePass(3, 3, kNone, false);
    WritePass(1, 1, 4, true);
  } else {
    WritePass(5, 7, kNone, false);
    WritePass(3, 3, kNone, false);
    WritePass(1, 1, 4, true);
    WritePass(2, 2, kNone, true);
    WritePass(8, 10, kNone, false);
  }
}

// Entries that are not zones and ids that are not found are skipped, but they still count in the
// index given to the later ones.
void WalkSelection(int count, const ZoneSelectionEntry* selection) {
  for (int i = 0; i < count; ++i) {
    if (selection[i].kind != 1) continue;
    DocZone* z = ZoneFindById(selection[i].id);
    if (!z) continue;
    if (z->flags & kZfRecognised) {
      WriteZoneText(*z, i);
      // Cells that belong with the zone follow it at once, under their own order instead of the
      // selection's index.
      TableWriteCellsAfter(*z, [](DocZone& cell) { WriteZoneText(cell, -1); });
    } else if (!(StateWord() & kStOutputAbort)) {
      WriteZoneText(*z, i);
    }
  }
}

}  // namespace

PlyxWriterState& PlyxWriter() { return g_w; }

// Sets up the state, writes the pending header and page records, then the zone, area, rule and
// font records, and last the text zone by zone. The records come first because the text refers to
// zones and fonts by number.
void WritePlyxB(DocPage& page, int selectionCount, const ZoneSelectionEntry* selection) {
  const bool format4 = Doc().outputFormat == kFormatPlyxP;
  g_w.format4 = format4;
  g_w.page = &page;
  g_w.rewriteLines = SettingGet(kSettingRewriteLines);
  // -1 differs from any real half-line count, so a value from an earlier page cannot pass for the
  // current one.
  g_w.lastHalfLines = -1;
  FaStatics& s = FaPageStatics();
  s.cfzBpvsp = nullptr;
  s.cfont = 0;
  DocFontTable()[0].flags |= kFontUsed;
  PlyxLineEndChoose();
  // A selection sets its own order, so the page's headers-first flag does not apply to it.
  const bool headersFirst = (page.flags & kPfHeadersFirst) && !selection;
  const uint16_t flags = Doc().writerFlags;
  if (flags & (format4 ? kWfHeaderFormat4 : kWfHeaderFormat1)) WriteHeader();
  if (flags & (format4 ? kWfPageFormat4 : kWfPageFormat1)) WritePage(headersFirst);

  // Two passes put all zones before all areas. The index is the place in the whole selection:
  // zone, area, zone gives the zones 0 and 2 and the area 1.
  if (selection) {
    for (int i = 0; i < selectionCount; ++i)
      if (DocZone* z = selection[i].kind == 1 ? ZoneFindById(selection[i].id) : nullptr)
        PlyxWriteZoneRecord(*z, i);
    for (int i = 0; i < selectionCount; ++i)
      if (const DocArea* a = selection[i].kind == 2 ? DocAreaFindById(selection[i].id) : nullptr)
        PlyxWriteAreaRecord(*a, i);
  } else {
    for (DocZone* z = page.zoneHead; z; z = z->next) PlyxWriteZoneRecord(*z, -1);
    for (const DocArea* a = page.areaHead; a; a = a->next) PlyxWriteAreaRecord(*a, -1);
  }
  if (!format4) PlyxWriteRules();
  PlyxWriteFonts();

  if (selection) WalkSelection(selectionCount, selection);
  else WalkZones(headersFirst);
  // Closes a list still open after the last zone, and clears the flag so the next page does not
  // start inside it.
  if (s.bi && format4) PlyxPutRecord('L', {});
  s.bi = 0;
  PlyxLineEnd();
  PlyxPutRecord('g',
                {PInt(page.slope), PInt(page.endValues[0]), PInt(page.endValues[1]), PInt(page.endValues[2]),
                 PInt(page.endValues[3]), PChar(page.lastParagraph ? 'R' : 'O')});
  PlyxLineEnd();
}

}  // namespace tvk
