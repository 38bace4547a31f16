// The plain-text writer. Every text edge of a zone (a line's start and end,
// both sides of a wide gap) is entered into a grid with one entry per x
// position of the zone; nearby edges are clustered onto one character
// column, and columns are shifted right where the text before an edge
// needs more room than its column gives. Each line is then written with
// spaces (or its leader characters) up to the columns of its edges.
#include "doc/text_writer.h"

#include <algorithm>

#include "core/memory.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "doc/code_pages.h"
#include "doc/doc_helpers.h"
#include "doc/fa_pools.h"
#include "doc/output_buffer.h"

namespace tvk {

namespace {

// Maps recognised x positions to text columns through a grid built for each zone, then writes the
// zone's lines as character cells. WriteTextZone resets g_t.z and sizes the grid; WriteLines picks
// the dominant font and pitch class, runs the grid passes and only then writes, since one line's
// columns depend on the edges of the whole zone. TextWriteLine and TextWriteRun track the output
// column and ask OutputColumn where the next text begins. Recognised characters leave through
// TextPutChar, which adapts them to the output format.
constexpr int kGridPasses = 5;
constexpr int kMinPitchBins = 27;
constexpr uint8_t kUnreadableCode = kCharUnreadable;
constexpr int kWideClusterCount = 5;

enum EdgeKind : int32_t { kEdgeLeft = 1, kEdgeRight = 2 };

// One x position of the zone. count is raised in the first pass only; the cluster fields are
// rewritten by each TextGridCluster call. The output column is column plus shift.
struct GridEntry {
  int32_t x, kind, count, column, clusterCount, clusterTotal, shift, neededColumn, need, distance;
};

// Reset for each zone. WriteLines allocates the grid and frees it again before returning.
struct ZoneState {
  const DocZone* zone = nullptr;
  GridEntry* grid = nullptr;
  int32_t last = 0;  // the grid's last position
  int dominantFont = 1;
  int pitchClass = 1;
  // One-based column of the next character: 1 means nothing has been written on the line.
  int column = 1;
  uint8_t unreadable = '~';
  uint8_t lowMark = '~';
  bool mask = false;
  bool suppressFill = false;
  bool bracketWritten = false;  // the last character written was a '['
  bool firstPass = true;
};

struct WriteState {
  int format = kFormatText;
  int lowBound = 0;
  bool fieldMarkers = false;
  ZoneState z;
};

WriteState g_t;

bool OutputAborted() { return StateWord() & kStOutputAbort; }

uint8_t FirstByteOr(int setting, uint8_t otherwise) {
  const char* text = SettingGetPtr(setting);
  return text && *text ? static_cast<uint8_t>(*text) : otherwise;
}

void PutUnit(uint16_t unit) {
  if (g_t.format == kFormatTextFiltered || g_t.format == kFormatTextBytes)
    OutPutByte(static_cast<uint8_t>(unit));
  else OutPutChar16(unit);
}

// The 16-bit text format ends lines with a carriage return, the others with a line feed.
void LineEnd() {
  if (g_t.format == kFormatText16) OutPutChar16(0x0D);
  else PutUnit(0x0A);
}

void PutBytes(const char* text) {
  for (; *text; ++text) PutUnit(static_cast<uint8_t>(*text));
}

// The comparison signs as two bytes in the byte formats.
bool PutComparison(uint8_t c) {
  switch (c) {
    case 0x10: PutBytes("!="); return true;
    case 0x11: PutBytes("\xAB="); return true;
    case 0x12: PutBytes("\xBB="); return true;
    default: return false;
  }
}

// Format 102 keeps printable code page 1252 and folds typographic marks
// to ASCII; what has no plain form is dropped.
void PutFiltered(uint8_t c) {
  // 0xA0 lies just below the upper range and has no case in the switch, so it is dropped.
  if ((c >= 0x20 && c <= 0x7E) || c >= 0xA1) return PutUnit(c);
  if (PutComparison(c)) return;
  switch (c) {
    case 0x82: return PutUnit(',');
    case 0x84:
    case 0x93:
    case 0x94: return PutUnit('"');
    case 0x91: return PutUnit('`');
    case 0x92: return PutUnit('\'');
    case 0x95: return PutUnit('*');
    case 0x97: return PutUnit('-');
    default: return;
  }
}

void TextPutChar(uint8_t c) {
  if (g_t.format == kFormatTextBytes) {
    if (!PutComparison(c)) OutPutByte(c);
  } else if (g_t.format == kFormatTextFiltered) {
    PutFiltered(c);
  } else {
    // Reads the zone's code page, so g_t.z.zone must be set before anything is written, field
    // markers included.
    OutPutChar16(CodePageToUnicode(g_t.z.zone->codePage, c));
  }
}

void PutSpaces(int n) {
  for (int i = 0; i < n; ++i) PutUnit(' ');
}

// Grid entries by position; a position outside the grid reads its nearest end.
GridEntry& At(int32_t x) { return g_t.z.grid[std::clamp<int32_t>(x, 0, g_t.z.last)]; }

// Font pitch is in hundredths of a unit: at pitch 2500, x = 500 gives 20 cells. The product is
// 64-bit so a large x cannot overflow, and an unset pitch gives 0.
int Cells(int32_t x) {
  const int pitch = DocFontTable()[g_t.z.dominantFont].pitch;
  return x < 1 || pitch <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(x) * 100 / pitch);
}

int OutputColumn(int32_t x) { return At(x).column + At(x).shift; }

int LinePitch(const DocLine* line) {
  const int font = FontUsable(line->lineFont) ? line->lineFont : g_t.z.dominantFont;
  return DocFontTable()[font].pitch / 100;
}

// Wide means at least 1.6 character widths, rounded: for p = 25 the limit is (400 + 5) / 10 = 40
// units.
bool WideGap(const WhiteMarkup* gap, int p) { return gap->right - gap->left >= (p * 16 + 5) / 10; }

// Counts one more edge at x and sets its natural column. Line starts also set neededColumn,
// because no text stands before them.
void EnterEdge(int32_t x, EdgeKind kind, bool withNeeded) {
  GridEntry& e = At(x);
  e.x = x;
  e.kind = kind;
  ++e.count;
  e.column = Cells(x);
  if (withNeeded) e.neededColumn = e.column;
}

// r is the column the line has reached. The left edge needs at least r, and r takes over a larger
// need left there by other lines; the gap's own width is then added to find what the right edge
// needs.
void TextGridAddGap(const WhiteMarkup* gap, int32_t& r) {
  if (g_t.z.firstPass) EnterEdge(gap->left, kEdgeRight, false);
  GridEntry& before = At(gap->left);
  before.neededColumn = std::max(before.neededColumn, r);
  r = before.neededColumn;
  if (g_t.z.firstPass) EnterEdge(gap->right, kEdgeLeft, false);
  r += Cells(gap->right - gap->left);
  GridEntry& after = At(gap->right);
  after.neededColumn = std::max(after.neededColumn, r);
}

// Follows one line through the grid, counting its characters and one cell per narrow gap. Starting
// at column 4, ten characters with one narrow gap inside bring r to 15 at the next wide gap; a gap
// of 20 cells then asks for column 35. Edges are entered in the first pass only, so later passes
// do not inflate the counts.
void TextGridAddLine(const DocLine* line) {
  if (g_t.z.firstPass) EnterEdge(line->left, kEdgeLeft, true);
  int32_t r = At(line->left).column;
  const int p = LinePitch(line);
  int32_t previous = line->firstChar;
  for (const WhiteMarkup* gap = line->gapHead; gap; gap = gap->next) {
    if (!WideGap(gap, p)) {
      ++r;
      continue;
    }
    r += gap->position - previous;
    previous = gap->position;
    TextGridAddGap(gap, r);
  }
  if (g_t.z.firstPass) EnterEdge(line->right, kEdgeRight, false);
}

// The end of the cluster starting at first: edges joined across runs of at
// most t empty positions, within one character cell.
int32_t ClusterEnd(int32_t first, int t) {
  const GridEntry* grid = g_t.z.grid;
  int32_t end = first;
  // The distance limit keeps a cluster narrower than one character cell even when its edges form
  // an unbroken chain.
  for (int32_t i = first + 1; i <= g_t.z.last && i - first < g_t.z.pitchClass;) {
    if (grid[i].count > 0) {
      end = i++;
      continue;
    }
    int32_t run = 0;
    while (i + run <= g_t.z.last && grid[i + run].count == 0) ++run;
    if (run > t) break;
    i += run;
  }
  return end;
}

void TextGridCluster() {
  GridEntry* grid = g_t.z.grid;
  // About 0.4 of a cell: a pitch class of 25 lets runs of up to 10 empty positions be bridged.
  const int t = (g_t.z.pitchClass * 4 + 5) / 10;
  int32_t previousColumn = 0, lastApplied = 0, cumulative = 0;
  for (int32_t first = 0; first <= g_t.z.last; ++first) {
    if (grid[first].count == 0) continue;
    const int32_t end = ClusterEnd(first, t);
    int32_t chosen = first, needed = 0, total = 0;
    for (int32_t i = first; i <= end; ++i) {
      if (grid[i].count == 0) continue;
      // The position with the most edges lends its column to the cluster; on a tie the rightmost
      // wins.
      if (grid[i].count >= grid[chosen].count) chosen = i;
      needed = std::max(needed, grid[i].neededColumn);
      total += grid[i].count;
    }
    const int32_t column = grid[chosen].column;
    const int32_t need = std::max(needed - column, 0);
    // The shift grows only when a need exceeds the largest so far, and it carries on to the right:
    // needs of 0, 3, 2 and 5 give shifts of 0, 3, 3 and 5.
    if (need > lastApplied) {
      cumulative += need - lastApplied;
      lastApplied = need;
    }
    for (int32_t i = first; i <= end; ++i) {
      GridEntry& e = grid[i];
      if (e.count == 0) continue;
      e.column = column;
      e.distance = column - previousColumn;
      e.clusterCount = grid[chosen].count;
      e.clusterTotal = total;
      e.neededColumn = needed;
      e.need = need;
      e.shift = cumulative;
    }
    previousColumn = column;
    // Continues behind the cluster, so no position joins two of them.
    first = end;
  }
}

// The first pass enters the edges. Later ones start from the clustered columns and can raise the
// needs again, since moving one edge changes the room required further right.
void TextGridPasses() {
  for (int pass = 0; pass < kGridPasses; ++pass) {
    g_t.z.firstPass = pass == 0;
    for (const DocLine* l = ZoneFirstLine(g_t.z.zone); l; l = ZoneNextLine(l)) TextGridAddLine(l);
    TextGridCluster();
  }
}

// The grid's last position, -1 when the zone's text edges are unset.
int32_t TextGridSetup(const DocZone& zone) {
  int32_t right = std::max(zone.textRight, zone.largestEnd);
  const int32_t left = std::min(zone.leftmostStart, zone.textLeft);
  // Tested before the line ends are taken in, which could hide an unset right edge.
  if (right == kUnsetI16 || left == kUnsetI16) return -1;
  for (const DocLine* l = zone.lineHead; l; l = l->next) right = std::max<int32_t>(right, l->right);
  return std::max(right, 0);
}

// Finds the commonest line pitch in the zone, in whole units per character. Bin 0 is ignored, a
// tie goes to the smaller pitch, and 1 is the answer when memory or usable lines are lacking.
int TextZonePitchClass(const DocZone& zone) {
  int largest = 0;
  for (int f = 1; f <= kMaxFontIndex; ++f)
    if (FontUsable(f)) largest = std::max(largest, DocFontTable()[f].pitch);
  const int bins = std::max(largest / 100 + 2, kMinPitchBins);
  auto* counts = static_cast<int32_t*>(MemCalloc(static_cast<size_t>(bins), sizeof(int32_t)));
  if (!counts) return 1;
  for (const DocLine* l = zone.lineHead; l; l = l->next) {
    const int font = l->lineFont >= 0 && l->lineFont <= kMaxFontIndex ? l->lineFont : 0;
    const int bin = DocFontTable()[font].pitch / 100;
    if (bin >= 0 && bin < bins) ++counts[bin];
  }
  int best = 1;
  for (int b = 1; b < bins; ++b)
    if (counts[b] > counts[best]) best = b;
  MemFree(counts);
  return best;
}

// One character, advancing the output column.
void WriteChar(const DocChar* chars, int32_t i) {
  const DocChar& c = chars[i];
  // Unlike a plain run filter, this drops every second bracket: "[[" writes one and "[[[[" writes
  // two.
  const bool secondBracket = c.code == '[' && g_t.z.bracketWritten;
  g_t.z.bracketWritten = c.code == '[' && !secondBracket;
  if (secondBracket) return;
  ++g_t.z.column;
  // An unreadable character is replaced before the confidence test, so it never gets the
  // low-confidence mark. Under a mask the mark is left out too, and the replacement character
  // stands for the real one.
  if (c.code == kUnreadableCode) return TextPutChar(g_t.z.unreadable);
  if (c.confidence < g_t.lowBound && !g_t.z.mask) TextPutChar(g_t.z.lowMark);
  TextPutChar(g_t.z.mask ? g_t.z.unreadable : c.code);
}

void WriteChars(const DocLine* line, int32_t from, int32_t to) {
  const DocChar* chars = g_t.z.zone->chars;
  for (int32_t i = std::max(from, line->firstChar); i <= to && i < g_t.z.zone->charCount; ++i)
    WriteChar(chars, i);
}

void TextWriteRun(const DocLine* line, const WhiteMarkup* gap, int32_t& next) {
  WriteChars(line, next, gap->position - 1);
  next = std::max(next, gap->position);
  // Set after the text before the gap is written, because the gap's mask applies to what follows
  // it.
  g_t.z.mask = gap->wZero == 1;
  if (g_t.z.suppressFill) {
    g_t.z.suppressFill = false;
    return;
  }
  const int p = LinePitch(line);
  // A narrow gap is normally one space, but where at least five edges share a position it is
  // treated as a column break and filled.
  if (!WideGap(gap, p) && At(gap->left).clusterCount < kWideClusterCount) {
    PutUnit(' ');
    ++g_t.z.column;
    return;
  }
  const int target = OutputColumn(gap->right);
  // column is one ahead of the cells written, hence the + 1: at column 11 with target 20, ten
  // cells are filled and column becomes 21. Text already past its target still gets one separator.
  const int n = target - g_t.z.column < 1 ? 1 : target - g_t.z.column + 1;
  // An underscore leader is written as spaces.
  const uint8_t fill = gap->leader[0] && gap->leader[0] != '_' ? gap->leader[0] : ' ';
  for (int i = 0; i < n; ++i) TextPutChar(fill);
  g_t.z.column += n;
}

bool EndsWithSoftHyphen(const DocLine* line) { return line->markerTail && line->markerTail->letter == 'H'; }

// Writes a line once per document state: the written flag skips it later unless the rewrite
// setting is on. The indent counts as written cells, so gap targets are measured from the zone's
// left.
void TextWriteLine(DocLine* line) {
  if (!SettingGet(kSettingRewriteLines) && (line->flags & kLfWritten)) return;
  line->flags |= kLfWritten;
  g_t.z.column = 1;
  g_t.z.mask = line->wZero == 1;
  g_t.z.suppressFill = line->attr && line->attr->value == 1;
  const int target = OutputColumn(line->left);
  PutSpaces(target);
  g_t.z.column += std::max(target, 0);
  int32_t next = line->firstChar;
  for (const WhiteMarkup* gap = line->gapHead; gap; gap = gap->next) TextWriteRun(line, gap, next);
  WriteChars(line, next, line->lastChar);
  if (EndsWithSoftHyphen(line)) TextPutChar('-');
  g_t.z.mask = false;
}

void WriteLines(const DocZone& zone) {
  g_t.z.grid = static_cast<GridEntry*>(MemCalloc(static_cast<size_t>(g_t.z.last) + 1, sizeof(GridEntry)));
  if (!g_t.z.grid) return;
  // The font must be settled before the passes, because Cells and LinePitch read it, and the pitch
  // class before clustering.
  g_t.z.dominantFont = ZoneFontIndex(&zone);
  if (!FontUsable(g_t.z.dominantFont)) g_t.z.dominantFont = 0;
  g_t.z.pitchClass = TextZonePitchClass(zone);
  FaPageStatics().pvPrimFont = static_cast<int16_t>(g_t.z.dominantFont);
  Doc().pageStarted = 0;
  TextGridPasses();
  TextGridCluster();
  for (DocLine* l = ZoneFirstLine(&zone); l; l = ZoneNextLine(l)) {
    const int n = LineSpacingLines(l);
    TextWriteLine(l);
    // Extra line ends reproduce the line's spacing: a value of 2 adds one blank line.
    for (int i = 1; i < n; ++i) LineEnd();
    if (ZoneNextLine(l)) LineEnd();
  }
  LineEnd();
  MemFree(g_t.z.grid);
  g_t.z.grid = nullptr;
}

void WriteFieldMarker(const char* text, const char* otherwise) {
  for (const char* p = text && *text ? text : otherwise; *p; ++p) TextPutChar(static_cast<uint8_t>(*p));
  LineEnd();
}

void WriteTextZone(const DocZone& zone) {
  ProgressEvent(kEvWorkTick);
  if (OutputAborted()) return;
  // Clears what the previous zone left behind, then the zone pointer is set ahead of the first
  // marker.
  g_t.z = ZoneState{};
  g_t.z.zone = &zone;
  g_t.z.unreadable = FirstByteOr(kSettingUnreadableText, '~');
  g_t.z.lowMark = FirstByteOr(kSettingLowConfidenceMark, '~');
  if (g_t.fieldMarkers) WriteFieldMarker(zone.string17, "<beginfield>");
  g_t.z.last = TextGridSetup(zone);
  if (g_t.z.last >= 0) WriteLines(zone);
  if (g_t.fieldMarkers) WriteFieldMarker(zone.string18, "<endfield>");
  LineEnd();
}

// Entries of another kind and unknown ids are skipped. A table member also brings in the zones of
// the same table that follow it in the page's list, but not those before it.
void WalkSelection(int count, const ZoneSelectionEntry* selection) {
  for (int i = 0; i < count; ++i) {
    if (selection[i].kind != 1) continue;
    const DocZone* z = ZoneFindById(selection[i].id);
    if (!z) continue;
    WriteTextZone(*z);
    if (!(z->flags & kZfTableMember)) continue;
    for (const DocZone* m = z->next; m; m = m->next)
      if (m->tableId == z->tableId) WriteTextZone(*m);
  }
}

}  // namespace

void WriteText(DocPage& page, int selectionCount, const ZoneSelectionEntry* selection) {
  ProgressEvent(kEvWorkTick);
  if (OutputAborted()) return;
  g_t.format = Doc().outputFormat;
  g_t.lowBound = SettingGet(kSettingConfidenceLow);
  g_t.fieldMarkers = SettingGet(kSettingKeepEmptyZones) != 0;
  // The byte order mark goes out once, ahead of any zone.
  if (g_t.format == kFormatText16) OutPutChar16(0xFEFF);
  if (selection) WalkSelection(selectionCount, selection);
  else
    for (const DocZone* z = page.zoneHead; z; z = z->next) WriteTextZone(*z);
  ProgressEvent(kEvWorkTick);
}

}  // namespace tvk
