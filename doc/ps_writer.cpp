// The PostScript writer. Every word becomes one string shown at its place;
// with kSettingPsFitWords each is fitted to its recognised width by VarnShow. The
// proof overlay marks each zone's corners and labels it by layout kind,
// draws a mark after each paragraph with its descriptor's id, outlines the
// picture areas in yellow and frames the table zones. The writer reaches no
// page image, so picture areas and words of low value (kSettingPsPictures
// and kSettingPsWordPictures) are drawn as outlines and text.
#include "doc/ps_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/prop_tables.h"
#include "doc/doc_helpers.h"
#include "doc/html_emitters.h"
#include "doc/output_buffer.h"
#include "doc/para_descriptors.h"
#include "doc/para_nodes.h"

namespace tvk {

namespace {

// Marks a font as used in the shared font table; SelectFont sets it for each font the text
// switches to.
constexpr uint16_t kFontUsed = 1;
// Sizes in points for a sheet of 612 by 792. 532 leaves the margin of 40 on both sides, 752 leaves
// it once in the height.
constexpr int32_t kFitWidth = 532, kFitHeight = 752, kLetterHeight = 792, kMargin = 40;
constexpr const char* kBlack = "0.0 0.0 0.0";
constexpr const char* kRed = "1.0 0.0 0.0";
constexpr const char* kMagenta = "1.0 0.0 1.0";
constexpr const char* kGreen = "0.0 1.0 0.0";
constexpr const char* kYellow = "1.0 1.0 0.0";
// Sets the small label font. F is not a built-in PostScript operator, so the output relies on
// definitions sent ahead of it.
constexpr const char* kLabelFont = "\n9 /_Times-Roman F\n";

// A reduced copy of a font entry. The name holds up to 24 characters and its ending zero.
struct PsFont {
  char name[25];
  int16_t pointSize, style, fixed;
};

// Drawing state, replaced as a whole for every page. rightEnd and baseline are in points, while
// pageHeight, zoneLeft and zoneTop are in page units.
struct PsState {
  int32_t pageHeight = 0;
  const char* colour = kBlack;
  bool fitWords = false;
  PsFont fonts[kFontCount];
  // Text state.
  bool stringOpen = false, bracketWritten = false;
  // rightEnd is where the current word should end; CloseString passes it on when words are fitted.
  int32_t rightEnd = 0, baseline = 0;
  int32_t zoneLeft = 0, zoneTop = 0;
  bool fontUnset = true;
  const FontChange* fontCursor = nullptr;
  int currentFont = 0;
};

PsState g_s;

void Put(const char* text) { OutPutString(text); }

struct Point {
  int32_t x, y;
};
// PostScript counts y upwards from the bottom, the page downwards from the top, so y is flipped:
// on a page 792 points high, 72 points down becomes 720. pageHeight must be set first.
Point PsPointFromUnits(int32_t x, int32_t y) {
  return {UnitsToPoints(x), UnitsToPoints(g_s.pageHeight) - UnitsToPoints(y)};
}

void PsMoveTo(Point p) { OutPutFormat("%d %d moveto\n", p.x, p.y); }
void PsSetColour(const char* colour) { OutPutFormat("%s setrgbcolor\n", colour); }
void RestoreColour() { PsSetColour(g_s.colour); }

void PsPutRule(Point a, Point b, int32_t width) {
  OutPutFormat("\nnewpath\n%d setlinewidth\n%d %d moveto\n%d %d lineto\nstroke\n", width, a.x, a.y, b.x, b.y);
}

// The outline through a, then c, d, b and back to a.
void PsPutBox(Point a, Point b, Point c, Point d) {
  OutPutFormat("\nnewpath\n1 setlinewidth\n%d %d moveto\n", a.x, a.y);
  for (const Point& p : {c, d, b, a}) OutPutFormat("%d %d lineto\n", p.x, p.y);
  Put("stroke\n");
}

// A bare parenthesis or backslash would end or alter a PostScript string, so a(b becomes a\(b.
// Page text does not pass through here; PsPutChar escapes it itself.
std::string Escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '(' || *p == ')' || *p == '\\') out += '\\';
    out += *p;
  }
  return out;
}

void PsFontsPrepare() {
  for (int f = 0; f < kFontCount; ++f) {
    const DocFont& d = DocFontTable()[f];
    PsFont& p = g_s.fonts[f];
    p = PsFont{};
    // An undefined font keeps the cleared entry, with an empty name and style 0, which PsPutFont
    // turns into plain Times. Font 0 is filled in regardless.
    if (f != 0 && !(d.flags & kFontDefined)) continue;
    // Copies one byte less than the array holds; the entry was cleared just before, so the name is
    // always terminated.
    std::strncpy(p.name, d.name, sizeof p.name - 1);
    p.pointSize = static_cast<int16_t>(d.pointSize);
    p.style = d.style >= 2 && d.style <= 4 ? static_cast<int16_t>(d.style) : 1;
    p.fixed = d.spacing != kSpacingProportional;
  }
}

void PsPutFont(int font) {
  const PsFont& e = g_s.fonts[font];
  const std::string name = e.name;
  // The name is tested before the pitch, so a fixed-width font named H stays Helvetica. Fixed
  // pitch decides only for names not listed, and anything else becomes Times.
  const char* face = name == "T" || name == "TC" || name == "TE" ? "/_Times"
                     : name == "H" || name == "HE"               ? "/_Helvetica"
                     : name == "HC"                              ? "/_Helvetica-Narrow"
                     : name == "C" || e.fixed                    ? "/_Courier"
                                                                 : "/_Times";
  const bool times = std::strcmp(face, "/_Times") == 0;
  // Indexed by style 1 to 4, with place 0 repeating the plain face. The blank at the end of each
  // entry separates the name from the F after it; plain Times needs -Roman where the other faces
  // need no suffix.
  static constexpr const char* kTimes[5] = {"-Roman ", "-Roman ", "-Bold ", "-Italic ", "-BoldItalic "};
  static constexpr const char* kOthers[5] = {" ", " ", "-Bold ", "-Oblique ", "-BoldOblique "};
  const int style = e.style >= 1 && e.style <= 4 ? e.style : 1;
  OutPutFormat("%d %s%sF\n", e.pointSize, face, times ? kTimes[style] : kOthers[style]);
}

// Does nothing when no string is open, so it can be called before any move or font change.
void CloseString() {
  if (!g_s.stringOpen) return;
  if (g_s.fitWords) OutPutFormat(") %d VarnShow\n", g_s.rightEnd);
  else Put(") show\n");
  g_s.stringOpen = false;
}

void SelectFont(int font) {
  g_s.currentFont = font;
  DocFontTable()[font].flags |= kFontUsed;
  // The string must be closed before the font line goes out, or that line would become part of the
  // shown text.
  CloseString();
  PsPutFont(font);
}

// Adds one character to the current string and opens the string on the first. Blanks and line ends
// are dropped because each word is placed by its own move.
void PsPutChar(uint8_t c) {
  // Text holds '[' doubled, so the second of a pair is left out.
  const bool secondBracket = c == '[' && g_s.bracketWritten;
  g_s.bracketWritten = c == '[';
  if (secondBracket || c == '\r' || c == '\n' || c == '\f' || c == ' ' || c == '\t') return;
  if (!g_s.stringOpen) {
    Put("(");
    g_s.stringOpen = true;
  }
  // Only the parentheses and the backslash need this; for the other characters PostScript ignores
  // the backslash.
  if (std::strchr("()<>[]{}\\%", c)) OutPutByte('\\');
  // Codes from 127 up always give three octal digits, such as \351 for 233, so a digit that
  // follows is not read as part of the code.
  if (c > 126) OutPutFormat("\\%o", c);
  else OutPutByte(c);
}

// Writes a hyphen for each 'H' marker exactly at k and passes over earlier markers. The cursor is
// a reference, so it moves on through the words of a line.
void Markers(const InlineMarker*& m, int32_t k) {
  for (; m && m->position <= k; m = m->next)
    if (m->position == k && m->letter == 'H') PsPutChar('-');
}

void PsPutWordChars(const DocZone& zone, int32_t first, int32_t last, const InlineMarker*& markers) {
  // Also stops at the zone's character count, in case a line's range reaches past it.
  for (int32_t k = first; k <= last && k < zone.charCount; ++k) {
    Markers(markers, k);
    const uint8_t c = zone.chars[k].code;
    PsPutChar(c == kCharUnreadable ? '~' : c);
  }
}

// The old string has to be closed before rightEnd changes, since closing it uses the old value.
// The new word starts at the gap's right edge and ends at the next gap's left edge, or at the
// line's end.
void PsMoveToWord(const DocLine& line, const WhiteMarkup* gap) {
  CloseString();
  PsMoveTo({UnitsToPoints(g_s.zoneLeft + gap->right), g_s.baseline});
  const WhiteMarkup* next = gap->next;
  g_s.rightEnd = UnitsToPoints(g_s.zoneLeft + (next ? next->left : line.right));
}

// Writes a line word by word, each word being the characters between two gaps. With first
// character 10, last 25 and gaps at 14 and 19, the words are 10 to 13, 14 to 18 and 19 to 25.
void PsPutLineWords(DocZone& zone, DocLine& line, const InlineMarker*& markers) {
  int32_t savedBaseline = g_s.baseline;
  // A line with attr starts its first word at that box's lower left corner; once the word is out,
  // the baseline returns to the saved one.
  if (line.attr) {
    const Point a = PsPointFromUnits(line.attr->left, line.attr->bottom);
    PsMoveTo(a);
    g_s.baseline = a.y;
  }
  const WhiteMarkup* before = nullptr;
  const WhiteMarkup* gap = line.gapHead;
  // Gaps at or before the first character only give the starting point; the last of them is kept
  // in before.
  while (gap && gap->position <= line.firstChar) {
    before = gap;
    gap = gap->next;
  }
  int32_t first = before ? before->position : line.firstChar;
  for (bool firstWord = true;; firstWord = false) {
    if (!firstWord) PsMoveToWord(line, before);
    // The cursor belongs to the zone and runs on from line to line. A font change is applied when
    // it stands exactly at the start of a word.
    while (g_s.fontCursor && g_s.fontCursor->position <= first) {
      if (g_s.fontCursor->position == first && FontUsable(g_s.fontCursor->font))
        SelectFont(g_s.fontCursor->font);
      g_s.fontCursor = g_s.fontCursor->next;
    }
    const int32_t last = gap ? gap->position - 1 : line.lastChar;
    const int number = before ? before->value : line.lineNumber;
    // The number of the gap, or of the line for its first word, can name another line that is
    // written in place of the characters. 0 and kUnsetU16 mean there is none.
    DocLine* embedded = number != 0 && number != kUnsetU16 ? OutputLineTakeByNumber(&zone, number) : nullptr;
    if (embedded) {
      embedded->dominantFont = line.dominantFont;
      embedded->largestFont = line.largestFont;
      const InlineMarker* inner = embedded->markerHead;
      // The embedded line is written by the same method with its own markers, so the outer line's
      // marker cursor stays where it was.
      PsPutLineWords(zone, *embedded, inner);
    } else if (last >= first) {
      PsPutWordChars(zone, first, last, markers);
    }
    if (firstWord && line.attr && line.next) {
      CloseString();
      g_s.baseline = savedBaseline;
      PsMoveTo({UnitsToPoints(g_s.zoneLeft + line.next->savedLeft), savedBaseline});
    }
    if (!gap) break;
    before = gap;
    first = gap->position;
    gap = gap->next;
  }
}

// Leaves the last string open so that hyphens left over can still join the last word; the caller
// closes it.
void PsPutLine(DocZone& zone, DocLine& line) {
  const Point start = PsPointFromUnits(g_s.zoneLeft + line.savedLeft, g_s.zoneTop + line.baseline);
  PsMoveTo(start);
  g_s.baseline = start.y;
  g_s.rightEnd = UnitsToPoints(g_s.zoneLeft + (line.gapHead ? line.gapHead->left : line.right));
  if (g_s.fontUnset) {
    // The first line of a zone sets the font in force there, since later changes are found only
    // through the cursor. An index outside the table becomes font 0.
    const int font = ZoneFontAt(&zone, line.firstChar);
    SelectFont(font >= 0 && font <= kMaxFontIndex ? font : 0);
    g_s.fontUnset = false;
  }
  const InlineMarker* markers = line.markerHead;
  PsPutLineWords(zone, line, markers);
  // Markers behind the last character were not reached by the word loop; this is where a hyphen at
  // the line's end comes from.
  for (; markers; markers = markers->next)
    if (markers->letter == 'H') PsPutChar('-');
}

// The path is relative to the current point, which is the end of the text just shown. The saved
// state keeps the mark from moving that point.
void Mark(const char* path) { OutPutFormat("gsave\n%sfill\nstroke\ngrestore\n", path); }

// Must follow a closed string, since it is drawn where the text ended. A centred paragraph is
// labelled c, others show their compid, or 0 without a descriptor.
void PsParagraphMark(const Ppd* ppd) {
  PsSetColour(kRed);
  Mark("0 4 rmoveto\n0 3 rlineto\n3 0 rlineto\n0 -3 rlineto\n");
  OutPutFormat("gsave\n%s3 0 rmoveto\n", kLabelFont);
  if (ppd && ppd->type == kPpdCentred) OutPutFormat("(c) show\n%s", kLabelFont);
  else OutPutFormat("(%d) show\n", ppd ? ppd->compid : 0);
  Put("grestore\n");
  RestoreColour();
}

// Writes the node's lines; answers its last line.
DocLine* PsPutParagraph(DocZone& zone, const ParaNode& node) {
  // Without a candidate the paragraph is taken to be its first line alone.
  DocLine* last = node.cands && node.cands->current ? node.cands->current : node.first;
  for (DocLine* l = node.first; l; l = ZoneNextLine(l)) {
    PsPutLine(zone, *l);
    CloseString();
    if (l == last || l->ordinal == last->ordinal) break;
  }
  PsParagraphMark(node.cands ? node.cands->ppd : nullptr);
  return last;
}

// Writes a column piece's lines, each with the piece line mark; answers
// its last line.
DocLine* PsPutPiece(DocZone& zone, const ColumnPiece& piece) {
  // Goes by ordinal and takes in hidden lines of the piece. The closed string leaves the current
  // point at the end of the line for the mark.
  for (DocLine* l = piece.first; l && l->ordinal <= piece.last->ordinal; l = ZoneNextLine(l)) {
    PsPutLine(zone, *l);
    CloseString();
    PsSetColour(kMagenta);
    Mark("0 6 rlineto\n6 0 rlineto\n");
    OutPutFormat("gsave\n%s5 0 rmoveto\n(%d) show\ngrestore\n", kLabelFont,
                 piece.tpd ? piece.tpd->compid : 0);
    RestoreColour();
  }
  return piece.last;
}

// The layout kind comes first; only kinds not listed are told apart by table membership.
const char* PsZoneColour(const DocZone& zone) {
  switch (zone.layoutKind) {
    case 5:
    case 6:
    case 7: return kMagenta;
    case 3: return "0.5 0.0 0.5";
    case 8:
    case 9:
    case 10: return "0.0 0.0 1.0";
    case 2: return "0.3 0.8 0.8";
    case 4: return kGreen;
    default: return zone.flags & kZfTableMember ? "0.0 0.0 1.0" : kBlack;
  }
}

// Resets the font and position for the zone, then writes pieces and paragraphs merged by line
// order. g_s.colour has to be set before any mark, because RestoreColour goes back to it.
void PsPutZone(DocZone& zone) {
  g_s.fontUnset = true;
  g_s.fontCursor = zone.fontHead;
  g_s.zoneLeft = zone.textLeft;
  g_s.zoneTop = zone.textTop;
  g_s.colour = PsZoneColour(zone);
  PsSetColour(g_s.colour);
  ParaNode* node = zone.paragraphs;
  const int pieces = zone.pieces ? zone.pieces->count : 0;
  int next = 0;
  for (DocLine* line = ZoneFirstVisibleLine(&zone); line || next < pieces;) {
    if (next < pieces && (!line || zone.pieces->pieces[next]->first->ordinal <= line->ordinal)) {
      const DocLine* last = PsPutPiece(zone, *zone.pieces->pieces[next++]);
      // Continues after the piece, unless the current line already lies beyond it.
      if (line && line->ordinal <= last->ordinal) line = ZoneNextVisibleLine(last);
      continue;
    }
    // Once the zone's own nodes are used up, node stays null and each further stretch of lines
    // gets a new node. If that fails, the rest of the zone is left out.
    const ParaNode* n = node ? node : ParaListInsert(line, 1);
    if (!n) break;
    const DocLine* last = PsPutParagraph(zone, *n);
    if (node) node = node->next;
    line = ZoneNextVisibleLine(last);
  }
  if (zone.flags & kZfNoBreakAfter) {
    PsSetColour(kRed);
    Mark("0 -4 rmoveto\n0 3 rlineto\n3 0 rlineto\n0 -3 rlineto\n");
    RestoreColour();
  }
}

void PsPutRules(const DocPage& page) {
  for (const DocRule* r = page.ruleHead; r; r = r->next) {
    if (r->flagA == 1) continue;
    const int32_t w = UnitsToPoints(r->thickness), len = UnitsToPoints(r->length);
    const Point c = PsPointFromUnits(r->xCentre, r->yCentre);
    // The end is found from the start plus the full length, so an odd length loses nothing: centre
    // 300 and length 101 give 250 to 351.
    if (r->horizontal) PsPutRule({c.x - len / 2, c.y}, {c.x - len / 2 + len, c.y}, w);
    else PsPutRule({c.x, c.y - len / 2}, {c.x, c.y - len / 2 + len}, w);
  }
}

// Table membership is tested after the listed kinds, so a member of kind 2 is still labelled C.
// Bit 0x2 matters for kind 1 only.
const char* ZoneLabel(const DocZone& z) {
  switch (z.layoutKind) {
    case 7: return "HR";
    case 6: return "HC";
    case 5: return "HL";
    case 3: return "S";
    case 10: return "FR";
    case 9: return "FC";
    case 8: return "FL";
    case 4: return "L";
    case 2: return "C";
    default: break;
  }
  if (z.flags & kZfTableMember) return "E";
  if (z.layoutKind == 1) return z.flags & 0x2 ? "TV" : "T";
  return "";
}

void PsPutZoneLabel(const DocZone& z, Point p1, int32_t gy) {
  const std::string label = ZoneLabel(z);
  // For a C zone the number is its table index, with negative values shown as 0; for other zones
  // it is the count of column pairs. It is printed only at the start of a group.
  const int n = label == "C" ? std::max<int>(z.tableIndex, 0) : z.pairCount;
  if ((z.flags & kZfGroupStart) && z.pairCount > 0 && z.pairs && label != "C") {
    Put("\n1 setlinewidth\n");
    PsSetColour(kGreen);
    // Each pair holds two x positions, drawn as lines from the zone's top to the group's bottom.
    // The colour set just before the stroke is the one that counts: red for the first of a pair,
    // green for the second.
    for (int i = 0; i < 2 * z.pairCount; ++i) {
      const int32_t x = UnitsToPoints(z.pairs[i]);
      OutPutFormat("\nnewpath\n\n%d %d moveto\n%d %d lineto\n", x, p1.y, x, gy);
      PsSetColour(i % 2 == 0 ? kRed : kGreen);
      Put("stroke\n");
    }
    Put("\n");
  }
  PsSetColour("1.0 0.5 0.0");
  OutPutFormat("\n1 setlinewidth\n%s\n%d %d moveto\n", kLabelFont, p1.x, p1.y + 2);
  char text[96];
  // The narrowing makes an order stored as 0xFFFF show as -1.
  const int order = static_cast<int16_t>(z.order), id = z.id;
  // The text opens a string that is closed further down. Order 3, id 7, label T and column index 1
  // give (3-7T2, and at a group start with two pairs #2 follows.
  if (label == "T" || label == "TV" || label == "L")
    std::snprintf(text, sizeof text, "(%d-%d%s%d", order, id, label.c_str(), z.columnIndex + 1);
  else if (label == "E")
    std::snprintf(text, sizeof text, "(%d-%d%sr%d%dc%d%d", order, id, label.c_str(), z.cell[2], z.cell[3],
                  z.cell[0], z.cell[1]);
  else std::snprintf(text, sizeof text, "(%d-%d%s", order, id, label.c_str());
  Put(text);
  if (z.flags & kZfGroupStart) OutPutFormat("#%d) show\n", n);
  else Put(") show\n");
}

// Marks the top left corner with strokes going right and down, and the bottom right corner with
// strokes going left and up, so the marks lie inside the zone.
void PsDrawZoneOverlay(const DocPage& page) {
  for (const DocZone* z = page.zoneHead; z; z = z->next) {
    const Point p1 = PsPointFromUnits(z->textLeft, z->textTop),
                p2 = PsPointFromUnits(z->textRight, z->textBottom);
    const int32_t gy = PsPointFromUnits(0, z->groupBottom).y;
    PsSetColour(kGreen);
    OutPutFormat("\n1 setlinewidth\n%s\n%d %d moveto\n6 0 rlineto\n-6 0 rmoveto\n0 -6 rlineto\nstroke\n",
                 kLabelFont, p1.x, p1.y);
    OutPutFormat("\n1 setlinewidth\n%s\n%d %d moveto\n-6 0 rlineto\n6 0 rmoveto\n0 6 rlineto\nstroke\n",
                 kLabelFont, p2.x, p2.y);
    PsPutZoneLabel(*z, p1, gy);
    RestoreColour();
  }
}

// The corners go in as top left, top right, bottom left, bottom right; PsPutBox relies on that
// order to draw an outline and not a crossed figure.
void AreaBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  PsPutBox(PsPointFromUnits(left, top), PsPointFromUnits(right, top), PsPointFromUnits(left, bottom),
           PsPointFromUnits(right, bottom));
}

void PsPutAreas(const DocPage& page) {
  PsDrawZoneOverlay(page);
  for (const DocArea* a = page.areaHead; a; a = a->next) {
    PsSetColour(kYellow);
    AreaBox(a->left, a->top, a->right, a->bottom);
    AreaBox(a->workLeft, a->workTop, a->workRight, a->workBottom);
    RestoreColour();
  }
}

void PsPutZoneFrame(const DocZone& z) {
  const Point tl = PsPointFromUnits(z.boxLeft, z.boxTop), tr = PsPointFromUnits(z.boxRight, z.boxTop);
  const Point bl = PsPointFromUnits(z.boxLeft, z.boxBottom), br = PsPointFromUnits(z.boxRight, z.boxBottom);
  Put("\nnewpath\n1 setlinewidth\n");
  PsSetColour(kBlack);
  PsMoveTo(tl);
  // The sides run down the left, along the bottom, up the right and back along the top, so each
  // starts where the one before it ended.
  const struct {
    Point to;
    uint16_t flag;
  } sides[4] = {{bl, z.borderLeft}, {br, z.borderBottom}, {tr, z.borderRight}, {tl, z.borderTop}};
  for (int i = 0; i < 4; ++i) {
    // A side without a border is drawn in yellow instead of being left out, so missing borders can
    // be seen.
    PsSetColour(sides[i].flag ? kBlack : kYellow);
    OutPutFormat("%d %d lineto\nstroke\n", sides[i].to.x, sides[i].to.y);
    // stroke clears the path, so the next side needs a new starting point; the last side has none
    // after it.
    if (i < 3) PsMoveTo(sides[i].to);
  }
  RestoreColour();
}

void PsPutCellFrames(const DocPage& page) {
  for (const DocZone* z = page.zoneHead; z; z = z->next)
    if (z->tableId != -1 && z->table) PsPutZoneFrame(*z);
}

// The scale and translation that fit the page on US Letter with margins.
void PsPlacePage(const DocPage& page) {
  const int32_t w = UnitsToPoints(page.endValues[2]), h = UnitsToPoints(page.endValues[3]);
  if ((w > kFitWidth || h > kFitHeight) && w > 0 && h > 0) {
    // The side that overruns more sets the scale, in whole percent. A page of 700 by 800 overruns
    // by 168 and 48, so 53200 / 700 gives 76, written as 0.76.
    const int32_t s = w - kFitWidth > h - kFitHeight ? 100 * kFitWidth / w : 100 * kFitHeight / h;
    if (s != 100) {
      OutPutFormat("%d.%02d %d.%02d scale\n", s / 100, s % 100, s / 100, s % 100);
      // Comes after the scale, so the margin shrinks with the page.
      OutPutFormat("%d %d translate\n", kMargin, kMargin);
      return;
    }
  }
  // A page that fits keeps its size and is moved up so that its top meets the top of the sheet: a
  // height of 700 gives a shift of 92.
  OutPutFormat("0 %d translate\n", kLetterHeight - h);
}

}  // namespace

// Writes one page: the title, the page frame, rules, zone and area marks, table frames, and last
// the text. PostScript paints later marks over earlier ones, so the text stays on top.
void WritePostScript(DocPage& page) {
  DocFontTable()[0].flags |= kFontUsed;
  g_s = PsState{};
  FaPageStatics().cfont = 0;
  g_s.fitWords = SettingGet(kSettingPsFitWords) != 0;
  // Has to follow the reset above and come before anything is drawn, since every flipped y depends
  // on it.
  g_s.pageHeight = page.endValues[3] - page.endValues[1];
  DocRecord& doc = Doc();
  // The prolog goes out once and its flag is then cleared, so later pages rely on the definitions
  // already written.
  if (doc.writerFlags & kWfPsProlog) {
    Put(kPsProlog);
    doc.writerFlags &= static_cast<uint16_t>(~kWfPsProlog);
  }
  OutPutFormat("%%%%Page: %d %d\n", page.number, page.number);
  Put("gsave\n");
  PsSetColour(kMagenta);
  // The title is placed before PsPlacePage, so its position is on the sheet itself and the page's
  // scale does not touch it.
  OutPutFormat("20 775 moveto\n%s(%s) show\ngrestore\n", kLabelFont, Escaped(doc.title).c_str());
  PsPlacePage(page);
  AreaBox(page.endValues[0], page.endValues[1], page.endValues[2], page.endValues[3]);
  // Has to come before the zones, because PsPutFont reads these copies and the reset above has
  // emptied them.
  PsFontsPrepare();
  PsPutRules(page);
  PsPutAreas(page);
  PsPutCellFrames(page);
  for (DocZone* z = page.zoneHead; z; z = z->next) PsPutZone(*z);
  Put("showpage\n");
}

}  // namespace tvk
