// The PDF page content writer. The stream draws the ruling lines, the
// borders of table cells and then the text word by word: each word set at
// its place on the page and scaled horizontally to the width it had there,
// in the standard face that the page's font names. Without a page image
// in reach of the writer, words recognition was unsure of are drawn as
// text like the others.
#include "doc/pdf_writer.h"

#include <cmath>

#include <cstdio>
#include <cstring>

#include "core/prop_tables.h"
#include "doc/doc_helpers.h"
#include "doc/html_emitters.h"
#include "doc/output_buffer.h"
#include "doc/pdf_widths.h"

namespace tvk {

namespace {

// Turns a page into one PDF content stream: ruling lines and cell borders first, then the text of
// the zones. WritePdf resets the shared state g_p, copies the fonts and opens the stream; each
// zone is then written line by line, and each line is cut at its gaps into words that get a text
// matrix of their own. Between these steps g_p carries the font, the position, the rise and
// whether a string is open, so an operator has to wait until that string is closed. The object
// counter lies outside g_p because it must outlive the reset.
constexpr int kTextOnly = 2;
constexpr int kNothing = 3;
constexpr int kRise = 5;
constexpr uint16_t kFontUsed = 1;
constexpr uint16_t kFamilyHelvetica = 1;
constexpr int kUnreadableMark = '~';

struct PdfFont {
  char name[24];
  uint16_t pointSize, style;
};

struct PdfState {
  int mode = 1;
  PdfFont fonts[kFontCount];
  uint16_t currentFont = 0;
  const FontChange* fontCursor = nullptr;
  // Set at the start of a zone and cleared by its first line, which looks up the font in force
  // there; later changes come through fontCursor.
  bool setFontPending = false;
  // stringOpen means "(" is out without its ") Tj"; scaled means a Tz other than the default
  // awaits its reset in CloseString.
  bool stringOpen = false, scaled = false, bracketWritten = false;
  int32_t x = 0, y = 0;
  // Toggles flipped by the 'B' and 'S' markers; they carry over from line to line until WritePdf
  // resets the state.
  bool riseB = false, riseS = false;
  int32_t zoneX = 0, zoneY = 0;  // the zone's offset when lines are zone-relative
};

int32_t g_nextObject = 1;
PdfState g_p;

struct Point {
  int32_t x, y;
};
// The sign is changed after the conversion because PdfToPoints truncates towards zero: 254 gives
// -72 here, while converting -254 directly would give -71.
Point PdfPoint(int32_t x, int32_t y) { return {PdfToPoints(x), 0 - PdfToPoints(y)}; }

void MarkUsed(int font) { DocFontTable()[font].flags |= kFontUsed; }

void PdfBuildFontTable() {
  for (int f = 0; f < kFontCount; ++f) {
    const DocFont& d = DocFontTable()[f];
    PdfFont& p = g_p.fonts[f];
    p = PdfFont{};
    // Font 0 is copied even when undefined, as it is the fallback of PdfWriteLine; other undefined
    // fonts keep an empty name and size 0.
    if (f != 0 && !(d.flags & kFontDefined)) continue;
    std::memcpy(p.name, d.name, sizeof p.name);
    p.name[sizeof p.name - 1] = '\0';
    p.pointSize = d.pointSize;
    // Styles outside 2..4 become 1, so a copied font has a variant of 0 to 3 in FontResource.
    p.style = d.style >= 2 && d.style <= 4 ? d.style : 1;
  }
}

// The resource of the font: the face from the name, the variant from the style.
int FontResource(const PdfFont& f) {
  // A face takes four consecutive resources: name "T" with style 3 gives 9 + 2, that is /F11.
  const int variant = f.style - 1;
  const std::string name = f.name;
  if (name == "C") return 1 + variant;
  if (name == "H" || name == "HC" || name == "HE") return 5 + variant;
  if (name == "T" || name == "TC" || name == "TE") return 9 + variant;
  return 1;
}

void PdfPutFont(int font) {
  const PdfFont& f = g_p.fonts[font];
  OutPutFormat("/F%d %d Tf\n", FontResource(f), f.pointSize);
}

// Picks the kPdfWidths column from the document font, not from the resource name. Positive spacing
// or an unset style gives Courier; styles 1 to 4 of the remaining faces land on the Times columns
// 3 to 6.
int WidthColumn(int font) {
  const DocFont& d = DocFontTable()[font];
  if (static_cast<int16_t>(d.spacing) > 0) return 0;
  const int style = g_p.fonts[font].style;
  if (d.style == 0 || d.style == kUnsetU16) return 0;
  if (d.family == kFamilyHelvetica) return style == 1 || style == 3 ? 1 : 2;
  return 2 + style;
}

// Ends the open string and puts the scale back to 100, so that a word's Tz does not leak into the
// next one. Does nothing when no string is open.
void CloseString() {
  if (!g_p.stringOpen) return;
  OutPutString(") Tj\n");
  if (g_p.scaled) OutPutString("100 Tz\n");
  g_p.stringOpen = g_p.scaled = false;
}

void OpenString() {
  if (g_p.stringOpen) return;
  OutPutString("(");
  g_p.stringOpen = true;
}

void PdfPutChar(uint8_t c) {
  const bool secondBracket = c == '[' && g_p.bracketWritten;
  // Updated before the early return, so a run of '[' of whatever length writes one bracket, and a
  // dropped space still ends the run.
  g_p.bracketWritten = c == '[';
  if (secondBracket || c == '\r' || c == '\n' || c == '\f' || c == ' ' || c == '\t') return;
  OpenString();
  if (std::strchr("()<>[]{}\\%", c)) OutPutByte('\\');
  // Codes from 0x7F up always take three octal digits (0xE9 becomes \351), so a digit that follows
  // cannot be read as part of the escape.
  if (c < 0x7F) OutPutByte(c);
  else OutPutFormat("\\%o", c);
}

// Interrupts an open string with raw operators instead of CloseString, which would also reset the
// scale; the rest of the word continues in a new string under the same Tz.
void PdfRise(bool on, int rise) {
  const bool open = g_p.stringOpen;
  if (open) OutPutString(") Tj\n");
  if (on) OutPutFormat("%d Ts\n", rise);
  else OutPutString("0 Ts\n");
  if (open) OutPutString("\n(");
}

// Moves the caller's cursor past the markers up to k. Those at k act before character k is drawn;
// earlier ones are passed over without effect. The list must be in rising position order.
void Markers(const InlineMarker*& m, int32_t k) {
  for (; m && m->position <= k; m = m->next) {
    if (m->position < k) continue;
    if (m->letter == 'H') PdfPutChar('-');
    else if (m->letter == 'B') PdfRise(g_p.riseB = !g_p.riseB, -kRise);
    else if (m->letter == 'S') PdfRise(g_p.riseS = !g_p.riseS, kRise);
  }
}

int32_t PdfWordNaturalWidth(const DocZone& zone, int32_t first, int32_t last) {
  const int column = WidthColumn(g_p.currentFont);
  int64_t sum = 0;
  for (int32_t k = first; k <= last && k < zone.charCount; ++k) sum += kPdfWidths[column][zone.chars[k].code];
  // Table widths are thousandths of the point size: a sum of 3000 at 10 points is 30 points.
  return static_cast<int32_t>(
      std::lround(static_cast<double>(sum) * g_p.fonts[g_p.currentFont].pointSize * 0.001));
}

void PdfWriteWordText(const DocZone& zone, const DocLine& line, int32_t first, int32_t last,
                      const WhiteMarkup* p, const WhiteMarkup* q, const InlineMarker*& markers) {
  OutPutFormat("1 0 0 1 %d %d Tm\n", g_p.x, g_p.y);
  // The room for the word runs from the end of the gap before it to the start of the gap after it,
  // with the line's own edges where a gap is missing.
  const int32_t right = q ? q->left : line.right;
  const int32_t left = p ? p->right : line.left;
  const int32_t wanted = PdfToPoints(right - left);
  for (int32_t k = first; k <= last && k < zone.charCount; ++k) {
    Markers(markers, k);
    const uint8_t c = zone.chars[k].code;
    if (c == kCharUnreadable) {
      OpenString();
      OutPutByte(kUnreadableMark);
      continue;
    }
    // The scale has to go out before the opening bracket, and it is worked out for the whole word,
    // not for the character at hand.
    if (!g_p.stringOpen) {
      const int s = PdfHScalePercent(wanted, PdfWordNaturalWidth(zone, first, last));
      if (s != 100) {
        // A word far wider than its room can round down to 0 percent, which would make it vanish;
        // it is drawn unscaled instead.
        OutPutFormat("%d Tz\n", s < 1 ? 100 : s);
        g_p.scaled = true;
      }
      OpenString();
    }
    PdfPutChar(c);
  }
  CloseString();
}

void SetFont(int font) {
  g_p.currentFont = static_cast<uint16_t>(font);
  MarkUsed(font);
  // Tf has to stand outside a string, where it would be drawn as text.
  CloseString();
  PdfPutFont(font);
}

// Declared ahead because WriteWord and this function call each other for embedded lines.
void PdfWriteLineWords(DocZone& zone, DocLine& line, const InlineMarker*& markers);

// The word from first to last between the gaps p and q.
void WriteWord(DocZone& zone, DocLine& line, int32_t first, int32_t last, const WhiteMarkup* p,
               const WhiteMarkup* q, const InlineMarker*& markers) {
  if (p) g_p.x = PdfToPoints(g_p.zoneX + p->right);
  // A font change takes effect only if it falls exactly on the first character of a word; one
  // inside a word is passed over when the next word starts. This runs before the empty-word return
  // so that the cursor keeps pace.
  while (g_p.fontCursor && g_p.fontCursor->position <= first) {
    if (g_p.fontCursor->position == first && FontUsable(g_p.fontCursor->font)) SetFont(g_p.fontCursor->font);
    g_p.fontCursor = g_p.fontCursor->next;
  }
  if (first > line.lastChar || last < first) return;
  // The gap before the word, or the line itself, may carry the number of a line to draw in place
  // of the word; 0 and kUnsetU16 mean none.
  const int number = p ? p->value : line.lineNumber;
  if (number != 0 && number != kUnsetU16) {
    if (DocLine* embedded = OutputLineTakeByNumber(&zone, number)) {
      embedded->dominantFont = line.dominantFont;
      embedded->largestFont = line.largestFont;
      // The embedded line walks its own markers, leaving the caller's cursor where it was.
      const InlineMarker* copy = embedded->markerHead;
      PdfWriteLineWords(zone, *embedded, copy);
      return;
    }
  }
  PdfWriteWordText(zone, line, first, last, p, q, markers);
}

void PdfWriteLineWords(DocZone& zone, DocLine& line, const InlineMarker*& markers) {
  int32_t savedY = g_p.y;
  if (line.attr) {
    savedY = g_p.y;
    const Point a = PdfPoint(line.attr->left, line.attr->bottom);
    OutPutFormat("1 0 0 1 %d %d Tm\n", a.x, a.y);
    g_p.y = a.y;
  }
  const WhiteMarkup* p = nullptr;
  const WhiteMarkup* gap = line.gapHead;
  int32_t first = line.firstChar;
  // A gap at or before the first character opens the line, so the first word takes its x from the
  // gap's right edge.
  if (gap && gap->position <= line.firstChar) {
    p = gap;
    first = gap->position;
    gap = gap->next;
  }
  for (bool firstWord = true;; firstWord = false) {
    // With characters 0 to 12 and gaps at 5 and 9 the words are 0-4, 5-8 and 9-12.
    const int32_t last = gap ? gap->position - 1 : line.lastChar;
    WriteWord(zone, line, first, last, p, gap, markers);
    if (firstWord && line.attr && line.next) {
      CloseString();
      OutPutFormat("1 0 0 1 %d %d Tm\n", PdfToPoints(g_p.zoneX + line.next->left), savedY);
      g_p.y = savedY;
    }
    if (!gap) break;
    p = gap;
    first = gap->position;
    gap = gap->next;
  }
}

void PdfWriteLine(DocZone& zone, DocLine& line) {
  const Point origin = PdfPoint(g_p.zoneX + line.left, g_p.zoneY + line.baseline);
  g_p.x = origin.x;
  g_p.y = origin.y;
  if (g_p.setFontPending) {
    const int font = ZoneFontAt(&zone, line.firstChar);
    SetFont(font >= 0 && font <= kMaxFontIndex ? font : 0);
    g_p.setFontPending = false;
  }
  const InlineMarker* markers = line.markerHead;
  PdfWriteLineWords(zone, line, markers);
  // Markers beyond the last character drawn are applied here. A hyphen opens a new string right
  // behind the last word, and PdfWriteZoneText closes it.
  for (; markers; markers = markers->next) {
    if (markers->letter == 'H') PdfPutChar('-');
    else if (markers->letter == 'B') PdfRise(g_p.riseB = !g_p.riseB, -kRise);
    else if (markers->letter == 'S') PdfRise(g_p.riseS = !g_p.riseS, kRise);
  }
}

void PdfWriteZoneText(DocZone& zone) {
  g_p.setFontPending = true;
  g_p.fontCursor = zone.fontHead;
  for (DocLine* l = ZoneFirstLine(&zone); l; l = ZoneNextLine(l)) {
    PdfWriteLine(zone, *l);
    CloseString();
  }
}

void PdfLine(Point a, Point b, int32_t width) {
  OutPutFormat("%d w\n", width);
  OutPutFormat("%d %d m\n", a.x, a.y);
  OutPutFormat("%d %d l\n", b.x, b.y);
  OutPutString("S\n");
}

void PdfWriteRules(const DocPage& page) {
  for (const DocRule* r = page.ruleHead; r; r = r->next) {
    if (r->flagB == 1) continue;
    const int32_t width = PdfToPoints(r->thickness), length = PdfToPoints(r->length);
    const Point c = PdfPoint(r->xCentre, r->yCentre);
    // The end is computed from the start, which keeps odd lengths whole: centre 100 and length 7
    // give 97 to 104.
    if (r->horizontal) PdfLine({c.x - length / 2, c.y}, {c.x - length / 2 + length, c.y}, width);
    else PdfLine({c.x, c.y - length / 2}, {c.x, c.y - length / 2 + length}, width);
  }
}

void PdfCellBorder(Point tl, Point bl, Point br, Point tr, const uint16_t sides[4]) {
  OutPutString("1 w\n");
  OutPutFormat("%d %d m\n", tl.x, tl.y);
  const Point to[4] = {bl, br, tr, tl};
  // A side without a border becomes a move, so the path still reaches the next corner. The order
  // of sides must match that of the corners.
  for (int i = 0; i < 4; ++i) OutPutFormat("%d %d %s\n", to[i].x, to[i].y, sides[i] ? "l" : "m");
  OutPutString("S\n");
}

// Table zones' borders: the sides in the order left, bottom, right, top.
void PdfWriteCellBorders(const DocPage& page) {
  for (const DocZone* z = page.zoneHead; z; z = z->next) {
    if (z->tableId == -1 || !z->table) continue;
    const uint16_t sides[4] = {z->borderLeft, z->borderBottom, z->borderRight, z->borderTop};
    PdfCellBorder(PdfPoint(z->boxLeft, z->boxTop), PdfPoint(z->boxLeft, z->boxBottom),
                  PdfPoint(z->boxRight, z->boxBottom), PdfPoint(z->boxRight, z->boxTop), sides);
  }
}

// Paths may not be drawn inside a text object, hence the ET before and the BT after. The box is
// filled with the colour in force, so the call must precede the switch to white text.
void PdfFillZone(const DocZone& z) {
  const Point tl = PdfPoint(z.boxLeft, z.boxTop), bl = PdfPoint(z.boxLeft, z.boxBottom);
  const Point br = PdfPoint(z.boxRight, z.boxBottom), tr = PdfPoint(z.boxRight, z.boxTop);
  OutPutString("ET\n");
  OutPutFormat("%d %d m\n", tl.x, tl.y);
  for (const Point& p : {bl, br, tr, tl}) OutPutFormat("%d %d l\n", p.x, p.y);
  OutPutString("b\nBT\n");
}

int32_t g_streamStart = 0;

void PdfBeginPageStream() {
  OutPutFormat("%d 0 obj\n", g_nextObject);
  ++g_nextObject;
  // The length is unknown until the page is written, so it refers to the next object. No other
  // object may take a number before PdfEndPageStream writes that one: the first page uses 1 and 2,
  // the second 3 and 4.
  OutPutFormat("<< /Length %d 0 R>>\n", g_nextObject);
  OutPutString("stream\n");
  g_streamStart = OutPending();
}

void PdfEndPageStream() {
  const int32_t length = OutPending() - g_streamStart;
  OutPutString("endstream\nendobj\n");
  OutPutFormat("%d 0 obj\n%d\nendobj\n", g_nextObject, length);
  ++g_nextObject;
}

}  // namespace

// Adding 176, half of 353, rounds to nearest: 254 gives 25576 / 353 = 72.
int32_t PdfToPoints(int32_t x) { return (100 * x + 176) / 353; }

int PdfHScalePercent(int32_t w, int32_t n) {
  if (n <= 0 || w <= 0) return 100;
  // Stretching is 100 plus the missing width in percent of w, which keeps it at 200 or below: n =
  // 40 in w = 50 gives 120. Shrinking uses the plain ratio: n = 50 in w = 40 gives 80.
  if (n < w) return 200 - (w / 2 + 100 * n) / w;
  if (n > w) return (n / 2 + 100 * w) / n;
  return 100;
}

void WritePdf(DocPage& page) {
  g_p = PdfState{};
  MarkUsed(0);
  g_p.mode = SettingGet(kSettingPdfUnsure);
  PdfBuildFontTable();
  // Leaves before an object number is taken, so a skipped page makes no hole in the numbering.
  if (g_p.mode == kNothing || !page.zoneHead) return;
  PdfBeginPageStream();
  if (g_p.mode != kTextOnly) {
    PdfWriteRules(page);
    PdfWriteCellBorders(page);
  }
  OutPutString("BT\n");
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    if (!z->lineHead) continue;
    // Once the page's lines are relative to their zone, the zone's text corner must be added back
    // to get page positions.
    g_p.zoneX = page.relativeDone ? z->textLeft : 0;
    g_p.zoneY = page.relativeDone ? z->textTop : 0;
    // Gray 1 is white; the text is set back to black after the zone.
    if (g_p.mode == kTextOnly) OutPutString("1 g\n");
    if (z->mode == 1) {
      if (g_p.mode != kTextOnly) PdfFillZone(*z);
      OutPutString("1 g\n");
    }
    PdfWriteZoneText(*z);
    if (z->mode == 1) OutPutString("0 g\n");
    if (g_p.mode == kTextOnly) OutPutString("0 g\n");
  }
  OutPutString("ET\n");
  PdfEndPageStream();
}

}  // namespace tvk
