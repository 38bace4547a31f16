// The receiver's dispatch and the handlers of every record letter. Each
// argument is read by position; a record shorter than its letter's list
// reads the missing arguments as 0 or none.
#include "doc/plyx_receiver.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "doc/doc_model.h"
#include "doc/zone_records.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Builds the page model from a stream of lettered records. PlyxReceive picks a handler by letter,
// and the handlers share g_rx, which remembers the current zone, line and table together with the
// box and confidence for the next characters. Order therefore carries meaning: 'p' clears the old
// page, 't' creates a zone before 's' can open a line in it, 'h' comes before the box and values
// of the word after the gap, and 'Y' and 'q' come before their character. A line joins its zone's
// list only at 'y'.
constexpr int kErrStructure = 12;
constexpr int kErrCharArray = 13;
constexpr int kErrHeader = 17;
constexpr uint16_t kWriterHeaderBits = 0x0FFF;
constexpr uint16_t kWriterPageBits = 0x000F;
constexpr int kCharsFirst = 800;
constexpr int kCharsFirstManyZones = 250;
constexpr int kManyZones = 25;
constexpr int kCharsGrowth = 200;
constexpr int kMaxLanguages = 89;
constexpr int32_t kMaxPitch = 16000;

// Keeps each zone's latest line and font apart from the current ones in g_rx, so that lines of
// different zones can alternate and still continue the right character numbering.
struct ZoneSlot {
  DocZone* zone;
  DocLine* line;
  uint16_t font;
  uint16_t zoneRef;
};

// The zone, line, area and table pointers refer to objects of the page model. The slots are the
// receiver's own allocations and are released by FreeSlots.
struct Receiver {
  int16_t zoneId;
  DocZone* zone;
  DocLine* line;
  ZoneSlot* slots[kMaxZoneId + 1];
  int32_t confidence;
  int32_t box[4];  // left, top, right, bottom
  int16_t leaderBox[4];
  uint16_t underlinePending;
  DocArea* area;
  DocTable* table;
  const WhiteMarkup* gapBeforeTail;  // in the current line
};
Receiver g_rx{};

void Fail(int code) { RaiseError(kSevFatal, code); }

// Frees the slots but not the zones they point to, which hang on the page's zone list.
void FreeSlots() {
  for (ZoneSlot*& s : g_rx.slots) {
    MemFree(s);
    s = nullptr;
  }
}

ZoneSlot* Slot(int id) { return id >= 1 && id <= kMaxZoneId ? g_rx.slots[id] : nullptr; }

// An empty string or one longer than kZoneStringMax gives null: a long string is dropped, not
// shortened. The result is a copy, so the record's text need not outlive the call.
char* ZoneString(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  return n >= 1 && n <= kZoneStringMax ? DocStringCopy(text, kZoneStringMax) : nullptr;
}

template <typename T>
void Append(T*& head, T*& tail, T* item) {
  if (tail) tail->next = item;
  else head = item;
  tail = item;
}

// The text may be the title itself (the producer sends the stored title).
void CopyTitle(const char* text) {
  // Going through a zeroed local buffer avoids copying a string onto itself and keeps the last
  // byte zero when the title is cut at kTitleMax. Null gives an empty title. The destination must
  // hold kTitleMax + 1 bytes.
  char copy[kTitleMax + 1] = {};
  if (text) std::strncpy(copy, text, kTitleMax);
  std::memcpy(Doc().title, copy, sizeof copy);
}

void HeaderBegin(const PlyxCommand& r) {
  DocRecord& d = Doc();
  if (d.pageOpen) return Fail(kErrStructure);
  d.documentOpen = 1;
  d.writerFlags |= kWriterHeaderBits;
  const char* version = r.Str(0);
  // Only the first nine characters are compared, so a version with a longer tail is accepted.
  if (!version || std::strncmp(version, "PLYX.12.0", 9) != 0) return Fail(kErrHeader);
  // Font numbers in the records start over with each header. With fontMax at 12, a later font 3 is
  // stored at index 15, clear of the fonts already in the table.
  d.fontBase = d.fontMax;
  const char* title = SettingGetPtr(kSettingTitle);
  CopyTitle(title);
  d.titleSet = title ? 1 : 0;
  if (r.Int(1) != 'L') return Fail(kErrHeader);
  std::memset(d.engineVersion, 0, sizeof d.engineVersion);
  if (const char* v = r.Str(2)) std::strncpy(d.engineVersion, v, sizeof d.engineVersion - 1);
}

void TitleSet(const PlyxCommand& r) {
  DocRecord& d = Doc();
  if (d.pageOpen) return Fail(kErrStructure);
  // The record's own text wins over the setting, and the title counts as set even when both are
  // missing.
  CopyTitle(r.Str(0) ? r.Str(0) : SettingGetPtr(kSettingTitle));
  d.titleSet = 1;
}

void PageBegin(const PlyxCommand& r) {
  // The old page's model goes first. The slots still point to its zones, which is why they are
  // dropped further down before any new zone arrives.
  DocModelFree();
  DocRecord& d = Doc();
  DocPage& p = DocCurrentPage();
  d.pageOpen = d.pageStarted = 1;
  d.writerFlags |= kWriterPageBits;
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStFormatted));
  p.number = static_cast<uint16_t>(r.Int(0));
  p.orientation = r.Int(1) == 'L' ? 'L' : 'P';
  p.classValue = static_cast<uint16_t>(r.Int(3));
  p.rotation = static_cast<uint16_t>(r.Int(4));
  // No confidence is known until the first 'q'. A character stored before then gets -1 cast to 16
  // bits, which is 65535.
  g_rx.confidence = -1;
  p.layoutMode = (StateWord() & kStLayoutModeZero) ? 0 : 1;
  p.slope = 3810;
  FreeSlots();
  p.xResolution = r.Int(6);
  p.yResolution = r.Int(7);
  p.flags = 0;
  if (p.layoutMode == 0) {
    p.layoutModeValue = static_cast<uint16_t>(r.Int(5));
    // Only a record that carries the three switches sets them.
    if (r.count > 14) {
      SettingSet(kSettingSimpleLayout, r.Int(12) == 1);
      SettingSet(kSettingSegmentationFlag, r.Int(13) == 1);
      SettingSet(kSettingPixelUnits, r.Int(14) == 2);
    }
  }
}

int PageEnd(const PlyxCommand& r) {
  DocPage& p = DocCurrentPage();
  Doc().pageOpen = 0;
  p.slope = static_cast<uint16_t>(r.Int(0));
  for (int i = 0; i < 4; ++i) p.endValues[i] = static_cast<uint16_t>(r.Int(1 + i));
  // A zone can be flagged as a table member by its 'G' record before the table itself is known. By
  // the end of the page the tables have been received, so the missing links are looked up by id
  // here.
  for (ZoneSlot* s : g_rx.slots)
    if (s && (s->zone->flags & kZfTableMember) && !s->zone->table)
      s->zone->table = DocTableFindById(s->zone->tableId);
  return kReceivedPageEnd;
}

DocZone* ZoneCreate(int id) {
  DocZone* z = ZoneRecordNew();
  auto* s = static_cast<ZoneSlot*>(FaAllocZero(sizeof(ZoneSlot)));
  // Both allocations are checked before anything is linked, so a failure leaves neither the page
  // list nor the slot table changed.
  if (!z || !s) {
    DocZoneFree(z);
    MemFree(s);
    return nullptr;
  }
  z->id = static_cast<int16_t>(id);
  z->initialZoneRef = static_cast<uint16_t>(id);
  *s = ZoneSlot{z, nullptr, 0, static_cast<uint16_t>(id)};
  g_rx.slots[id] = s;
  DocPage& p = DocCurrentPage();
  Append(p.zoneHead, p.zoneTail, z);
  return z;
}

void ZoneBegin(const PlyxCommand& r) {
  const int id = r.Int(0);
  if (id < 1 || id > kMaxZoneId) return Fail(kErrStructure);
  // A second 't' for the same id updates the existing zone, which keeps its text and its place in
  // the list.
  DocZone* z = g_rx.slots[id] ? g_rx.slots[id]->zone : ZoneCreate(id);
  if (!z) return;
  g_rx.zone = z;
  g_rx.zoneId = static_cast<int16_t>(id);
  z->order = static_cast<uint16_t>(r.Int(1));
  z->textTop = static_cast<int16_t>(r.Int(2));
  // The record gives a top and a height, and the stored bottom is inclusive: top 100 and height 50
  // give 149.
  z->textBottom = static_cast<int16_t>(r.Int(2) + r.Int(3) - 1);
  if (r.Int(4) == 'T') z->flags |= kZfRecognised;
  // The strings are filled only once. A repeated record does not replace one that is already
  // there, which also keeps the earlier copy from being lost.
  if (!z->string17) z->string17 = ZoneString(r.Str(5));
  if (!z->string18) z->string18 = ZoneString(r.Str(6));
  if (!z->string16) z->string16 = ZoneString(r.Str(7));
  z->boxTop = r.Int(8);
  z->boxLeft = r.Int(9);
  z->boxRight = r.Int(10);
  z->boxBottom = r.Int(11);
  z->borderTop = static_cast<uint16_t>(r.Int(12));
  z->borderLeft = static_cast<uint16_t>(r.Int(13));
  z->borderBottom = static_cast<uint16_t>(r.Int(14));
  z->borderRight = static_cast<uint16_t>(r.Int(15));
  z->mode = r.Int(16) == 1 ? 1 : 0;
  if (z->mode) z->modeCopy = 1;
}

void ZoneLanguages(const PlyxCommand& r) {
  DocZone* z = g_rx.zone;
  if (!z) return;
  z->codePage = r.Int(0);
  int n = 0;
  // One entry is kept back for the closing 0, so the array must hold kMaxLanguages + 1 values.
  // Languages beyond the limit are ignored.
  for (int i = 1; i < r.count && n < kMaxLanguages; ++i) z->languages[n++] = r.Int(i);
  z->languages[n] = 0;
}

void ZoneLayout(const PlyxCommand& r) {
  DocZone* z = g_rx.zone;
  if (!z) return;
  z->tableId = r.Int(0);
  z->layoutKind = static_cast<uint16_t>(r.Int(1));
  const int pairs = std::max(0, r.Int(2));
  z->tableIndex = static_cast<int16_t>(r.Int(3));
  z->paramB = static_cast<int16_t>(r.Int(4));
  for (int i = 0; i < 4; ++i) z->cell[i] = static_cast<int16_t>(r.Int(5 + i));
  z->columnIndex = static_cast<int16_t>(r.Int(9));
  // Replaces the whole flag word, so a bit set by an earlier 't' survives only if this record
  // carries it too.
  z->flags = static_cast<uint32_t>(r.Int(10));
  // The pairs must all be present in the record.
  if (r.count > 11 && pairs > 0 && 11 + 2 * pairs <= r.count) {
    auto* array = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * 2 * static_cast<size_t>(pairs)));
    if (!array) return;
    for (int i = 0; i < 2 * pairs; ++i) array[i] = r.Int(11 + i);
    // The old array is released only once the new one is filled, so a failed allocation leaves the
    // zone's pairs intact.
    MemFree(z->pairs);
    z->pairs = array;
    z->pairCount = static_cast<uint16_t>(pairs);
  }
}

void AreaAdd(const PlyxCommand& r) {
  const int id = r.Int(0);
  if (id < 1 || id > kMaxZoneId) return Fail(kErrStructure);
  auto* a = static_cast<DocArea*>(FaAllocZero(sizeof(DocArea)));
  if (!a) return;
  a->id = static_cast<uint16_t>(id);
  a->valueA = static_cast<int16_t>(r.Int(1));
  a->valueB = static_cast<uint16_t>(r.Int(2));
  // Only the left and top edges are held at 0. The work copies below start equal to the clamped
  // box.
  a->left = static_cast<int16_t>(std::max(0, r.Int(3)));
  a->top = static_cast<int16_t>(std::max(0, r.Int(4)));
  a->right = static_cast<int16_t>(r.Int(5));
  a->bottom = static_cast<int16_t>(r.Int(6));
  a->workLeft = a->left;
  a->workTop = a->top;
  a->workRight = a->right;
  a->workBottom = a->bottom;
  a->title = ZoneString(r.Str(7));
  DocPage& p = DocCurrentPage();
  Append(p.areaHead, p.areaTail, a);
  g_rx.area = a;
}

void RuleAdd(const PlyxCommand& r) {
  auto* rule = static_cast<DocRule*>(FaAllocZero(sizeof(DocRule)));
  if (!rule) return;
  rule->xCentre = static_cast<int16_t>(r.Int(0));
  rule->yCentre = static_cast<int16_t>(r.Int(1));
  rule->horizontal = r.Int(2) != 'V';
  rule->length = static_cast<int16_t>(r.Int(3));
  // Letters other than 'd' and 't' give style 1, just as a direction other than 'V' means
  // horizontal.
  rule->style = r.Int(4) == 'd' ? 2 : r.Int(4) == 't' ? 3 : 1;
  rule->thickness = static_cast<int16_t>(r.Int(5));
  rule->secondWidth = static_cast<int16_t>(r.Int(6));
  rule->id = r.Int(7);
  rule->detected = r.Int(8) == 'I';
  rule->flagA = static_cast<uint16_t>(r.Int(9));
  DocPage& p = DocCurrentPage();
  Append(p.ruleHead, p.ruleTail, rule);
}

// Boundaries from (start, end) pairs at args from: starts plus the last end.
bool Boundaries(const PlyxCommand& r, int from, int n, int32_t*& array, int32_t& capacity) {
  // Rejects a negative count as well as a short record. TableRecord relies on this, because it
  // uses the column count to find where the rows start.
  if (n < 0 || from + 2 * n > r.count) return false;
  if (!array || capacity < n + 1) {
    auto* grown = static_cast<int32_t*>(FaAllocZero(sizeof(int32_t) * static_cast<size_t>(n + 1)));
    if (!grown) return false;
    MemFree(array);
    array = grown;
    capacity = n + 1;
  }
  // Pairs (0,10), (10,25), (25,40) become 0, 10, 25, 40. Inner end values are not kept, so n spans
  // need n + 1 entries.
  for (int i = 0; i < n; ++i) array[i] = r.Int(from + 2 * i);
  array[n] = n > 0 ? r.Int(from + 2 * n - 1) : 0;
  return true;
}

void TableRecord(const PlyxCommand& r) {
  // A repeated 'j' for a known id makes that table current again and renews its boundaries, while
  // its box stays as first received.
  DocTable* t = DocTableFindById(r.Int(0));
  if (!t) {
    t = static_cast<DocTable*>(FaAllocZero(sizeof(DocTable)));
    if (!t) return;
    t->id = r.Int(0);
    t->box[0] = static_cast<uint16_t>(r.Int(1));
    // The record's second and third box values change places on the way into the array.
    t->box[1] = static_cast<uint16_t>(r.Int(3));
    t->box[2] = static_cast<uint16_t>(r.Int(2));
    t->box[3] = static_cast<uint16_t>(r.Int(4));
    t->previousCurrent = g_rx.table;
    DocPage& p = DocCurrentPage();
    Append(p.tableHead, p.tableTail, t);
  }
  g_rx.table = t;
  const int n = r.Int(5), m = r.Int(6);
  if (!Boundaries(r, 8, n, t->columns, t->columnCapacity)) return;
  if (!Boundaries(r, 8 + 2 * n, m, t->rows, t->rowCapacity)) return;
  // The counts are stored only after both lists were read, and they must not exceed what the
  // arrays hold.
  t->columnCount = static_cast<uint16_t>(n);
  t->rowCount = static_cast<uint16_t>(m);
}

// The record's argument is not used: the current zone joins the table of the latest 'j', so that
// record has to come first.
void ZoneInTable() {
  if (!g_rx.zone || !g_rx.table) return;
  g_rx.zone->flags |= kZfTableMember;
  g_rx.zone->table = g_rx.table;
  g_rx.zone->tableId = g_rx.table->id;
}

void AddMarker(DocLine* line, uint8_t letter, const char* text) {
  auto* m = static_cast<InlineMarker*>(FaAllocZero(sizeof(InlineMarker)));
  if (!m) return;
  // A marker stands before the character at its position, here the next one to arrive. Only 'i'
  // markers carry text.
  m->position = line->lastChar + 1;
  m->letter = letter;
  if (letter == 'i') m->text = DocStringCopy(text ? text : "", kTitleMax);
  Append(line->markerHead, line->markerTail, m);
}

void LineBegin(const PlyxCommand& r) {
  ZoneSlot* s = Slot(r.Int(0));
  if (!s) return Fail(kErrStructure);
  DocZone* z = s->zone;
  g_rx.zone = z;
  g_rx.zoneId = static_cast<int16_t>(r.Int(0));
  auto* l = static_cast<DocLine*>(FaAllocZero(sizeof(DocLine)));
  if (!l) return;
  const DocLine* prev = s->line;
  // The new line starts as an empty range right after the zone's previous line: if that ended at
  // character 41, this one has first 42 and last 41. DocCharAppend moves the last index on with
  // each character.
  l->firstChar = prev ? prev->lastChar + 1 : 0;
  l->lastChar = prev ? prev->lastChar : -1;
  l->receivedFirst = l->firstChar;
  l->receivedLast = l->lastChar;
  l->zone = z;
  l->left = static_cast<int16_t>(r.Int(1) + r.Int(2));
  l->lineNumber = static_cast<uint16_t>(r.Int(3));
  l->savedLeft = l->left;
  l->dominantFont = l->largestFont = kUnsetI16;
  l->valueW = 65535;
  l->vUnset = 1;
  l->lineFont = static_cast<int16_t>(z->currentFont);
  s->line = l;
  g_rx.line = l;
  g_rx.gapBeforeTail = nullptr;
  // The zone's text edges widen line by line, and kUnsetI16 marks an edge that no line has set
  // yet.
  if (z->textLeft == kUnsetI16 || r.Int(1) < z->textLeft) z->textLeft = static_cast<int16_t>(r.Int(1));
  if (z->leftmostStart == kUnsetI16 || l->left < z->leftmostStart) z->leftmostStart = l->left;
  // An underline still open from the line before is opened again here, and LineEnd closes it, so
  // that the 'U' markers pair up within each line.
  if (g_rx.underlinePending) AddMarker(l, 'U', nullptr);
}

void LineEnd(const PlyxCommand& r) {
  DocZone* z = g_rx.zone;
  DocLine* l = g_rx.line;
  if (!z || !l) return Fail(kErrStructure);
  // Guards against linking a line twice: a repeated 'y' for the same line only renews its edges
  // and baseline.
  if (z->lineTail != l) {
    l->ordinal = static_cast<int16_t>(z->lineTail ? z->lineTail->ordinal + 1 : 0);
    l->prev = z->lineTail;
    Append(z->lineHead, z->lineTail, l);
  }
  if (g_rx.underlinePending) AddMarker(l, 'U', nullptr);
  if (z->textRight == kUnsetI16 || r.Int(0) > z->textRight) z->textRight = static_cast<int16_t>(r.Int(0));
  // Undoes the producer's form, in which the second argument is the distance from the zone's right
  // edge to the last word.
  l->right = static_cast<int16_t>(r.Int(0) - r.Int(1));
  // Keeps an empty line at least one unit wide.
  if (l->right == l->left) ++l->right;
  l->savedRight = l->right;
  if (z->largestEnd == kUnsetI16 || l->right > z->largestEnd) z->largestEnd = l->right;
  l->baseline = static_cast<int16_t>(r.Int(2));
  // A line that ends before the zone has any character gets -1 for both indexes, so that it does
  // not claim character 0.
  if (l->lastChar == -1 && l->firstChar >= 0) l->firstChar = l->receivedFirst = -1;
}

void LineAttrSet(const PlyxCommand& r) {
  DocLine* l = g_rx.line;
  if (!l) return;
  auto* a = static_cast<DocLineAttr*>(FaAllocZero(sizeof(DocLineAttr)));
  if (!a) return;
  *a = DocLineAttr{r.Int(4),
                   -2,
                   static_cast<uint16_t>(r.Int(1)),
                   static_cast<uint16_t>(r.Int(2)),
                   static_cast<uint16_t>(r.Int(0)),
                   static_cast<uint16_t>(r.Int(3)),
                   0};
  // A line holds one attribute record, and a later 'u' replaces the earlier one.
  MemFree(l->attr);
  l->attr = a;
}

// The line's current gap when it sits at position, else a new one; prev
// receives the gap before it.
WhiteMarkup* GapAt(DocLine* l, int32_t position, const WhiteMarkup*& prev) {
  // A gap is identified by the character it stands before. Records that arrive without a character
  // in between therefore share one gap, as happens around a dotted leader.
  if (l->gapTail && l->gapTail->position == position) {
    // The gap list links forwards only, so the gap before the tail is remembered when the tail is
    // added.
    prev = g_rx.gapBeforeTail;
    return l->gapTail;
  }
  WhiteMarkup* g = WhiteMarkupAlloc();
  if (!g) return nullptr;
  g->line = l;
  g->left = g->right = g->leaderLeft = g->leaderRight = kUnsetI16;
  g->position = kUnsetI32;
  prev = g_rx.gapBeforeTail = l->gapTail;
  Append(l->gapHead, l->gapTail, g);
  return g;
}

void WhiteRun(const PlyxCommand& r, bool leader) {
  DocLine* l = g_rx.line;
  if (!l) return Fail(kErrStructure);
  const int32_t c = l->lastChar + 1;
  const WhiteMarkup* prev = nullptr;
  WhiteMarkup* g = GapAt(l, c, prev);
  if (!g) return;
  // An 'l' record has its text in front, which moves the position, width and number up by one.
  const int k = leader ? 1 : 0;
  int32_t x = r.Int(k), e = r.Int(k) + r.Int(k + 1);
  // A gap cannot start before the previous gap's end or the line's left edge. If the previous gap
  // ends at 500, a record for 495 with width 30 becomes 500 to 525. One that ends too early
  // shrinks to zero width.
  x = std::max<int32_t>(x, prev ? prev->right : l->left);
  e = std::max(e, x);
  g->value = static_cast<uint16_t>(r.Int(k + 2));
  if (leader) {
    g->leaderBoxLeft = g_rx.leaderBox[0];
    g->leaderBoxTop = g_rx.leaderBox[1];
    g->leaderBoxRight = g_rx.leaderBox[2];
    g->leaderBoxBottom = g_rx.leaderBox[3];
    if (g->left != kUnsetI16) x = std::max<int32_t>(x, g->left);
    e = std::max(e, x);
    const char* text = r.Str(0);
    uint8_t chars[2] = {0, 0};
    if (text && text[0]) {
      chars[0] = static_cast<uint8_t>(text[0]);
      chars[1] = static_cast<uint8_t>(text[1]);
    }
    if (g->leaderLeft == kUnsetI16) {
      g->leaderLeft = static_cast<int16_t>(x);
      g->leaderRight = static_cast<int16_t>(e);
      std::memcpy(g->leader, chars, 2);
    } else {
      const int32_t d = e - g->leaderLeft;
      // Decides between two leaders in one gap by the space between them, as a share of the full
      // span. With 100 to 200 stored, a new 260 to 300 leaves 60 of 200, or 30 %, so the longer
      // one is kept. A new 210 to 300 leaves 5 %, so both join into 100 to 300.
      if (d > 0 && (x - g->leaderRight) * 100 / d >= 20) {
        if (e - x > g->leaderRight - g->leaderLeft) {
          g->leaderLeft = static_cast<int16_t>(x);
          g->leaderRight = static_cast<int16_t>(e);
          std::memcpy(g->leader, chars, 2);
        }
      } else {
        const int32_t lo = std::min<int32_t>(x, g->leaderLeft), hi = std::max<int32_t>(e, g->leaderRight);
        if (e - x > hi - lo) std::memcpy(g->leader, chars, 2);
        g->leaderLeft = static_cast<int16_t>(lo);
        g->leaderRight = static_cast<int16_t>(hi);
      }
    }
  }
  // The left edge stays with the first record and the right edge only grows. White from 400 to
  // 450, a leader from 450 to 700 and white from 700 to 720 make one gap from 400 to 720.
  if (g->left == kUnsetI16) g->left = static_cast<int16_t>(x);
  if (g->right == kUnsetI16 || e > g->right) g->right = static_cast<int16_t>(e);
  // The values belong to the word that follows the gap, so they start as unset until its 'w' and
  // 'v' arrive.
  g->valueW = 65535;
  g->valueV = 0;
  g->wZero = 0;
  g->vUnset = 1;
  g->position = c;
}

void WordBox(const PlyxCommand& r) {
  DocLine* l = g_rx.line;
  if (!l) return Fail(kErrStructure);
  const int16_t left = static_cast<int16_t>(r.Int(0)), top = static_cast<int16_t>(r.Int(1));
  int16_t right = static_cast<int16_t>(std::max(1, r.Int(2)));
  const int16_t bottom = static_cast<int16_t>(std::max(1, r.Int(3)));
  if (right == left) ++right;
  if (r.Int(5) != 0) {
    if (!l->gapTail) return;
    g_rx.leaderBox[0] = left;
    g_rx.leaderBox[1] = top;
    g_rx.leaderBox[2] = right;
    g_rx.leaderBox[3] = bottom;
    return;
  }
  const int32_t foot = static_cast<int16_t>(r.Int(4));
  // A word's box is stored on the gap in front of it. The first word has no such gap and uses the
  // line itself. WordValueW and WordValueV follow the same rule, so the word's 'h' has to arrive
  // before them.
  if (WhiteMarkup* g = l->gapTail) {
    g->boxLeft = left, g->boxTop = top, g->boxRight = right, g->boxBottom = bottom, g->boxFoot = foot;
  } else {
    l->boxLeft = left, l->boxTop = top, l->boxRight = right, l->boxBottom = bottom, l->boxFoot = foot;
  }
}

void WordValueW(const PlyxCommand& r) {
  DocLine* l = g_rx.line;
  if (!l) return Fail(kErrStructure);
  const uint16_t w = static_cast<uint16_t>(r.Int(0));
  if (WhiteMarkup* g = l->gapTail) {
    g->valueW = w;
    if (w == 0) g->wZero = 1;
  } else {
    l->valueW = w;
    if (w == 0) l->wZero = 1;
  }
}

void WordValueV(const PlyxCommand& r) {
  DocLine* l = g_rx.line;
  if (!l) return;
  if (WhiteMarkup* g = l->gapTail) {
    g->valueV = r.Int(0);
    g->vUnset = 0;
  } else {
    l->valueV = r.Int(0);
    l->vUnset = 0;
  }
}

void FontChangeRecord(const PlyxCommand& r) {
  DocLine* l = g_rx.line;
  if (!l) return Fail(kErrStructure);
  DocZone* z = g_rx.zone;
  ZoneSlot* s = Slot(g_rx.zoneId);
  const int f = r.Int(0) + Doc().fontBase;
  if (f < 0 || f > kMaxFontIndex || !z || !s) return Fail(kErrStructure);
  z->currentFont = static_cast<uint16_t>(f);
  // Before the first character there is nothing to change from, so the font becomes the zone's
  // first font and no change item is made.
  if (z->charCount == 0) {
    z->firstFont = s->font = static_cast<uint16_t>(f);
    // The line starts in it too, so that the line's next change is kept.
    if (l->lineFont == 0) l->lineFont = static_cast<int16_t>(f);
    return;
  }
  if (l->lineFont == 0) {
    l->lineFont = static_cast<int16_t>(f);
    return;
  }
  if (f == s->font) return;
  s->font = static_cast<uint16_t>(f);
  auto* item = static_cast<FontChange*>(FaAllocZero(sizeof(FontChange)));
  if (!item) return;
  *item = FontChange{nullptr, static_cast<uint16_t>(f), l, l->lastChar + 1};
  Append(z->fontHead, z->fontTail, item);
  if (item->position == l->firstChar) l->lineFont = static_cast<int16_t>(f);
  // The line only marks its first and last change within the zone's list. The items belong to that
  // list and must be freed once, through the zone.
  if (!l->fontHead) l->fontHead = item;
  l->fontTail = item;
}

void ZoneRefChangeRecord(const PlyxCommand& r) {
  const int id = r.Int(0);
  ZoneSlot* s = Slot(id);
  if (!s) return Fail(kErrStructure);
  DocZone* z = s->zone;
  g_rx.zone = z;
  g_rx.zoneId = static_cast<int16_t>(id);
  // As with fonts, a reference that arrives before any text becomes the starting value and makes
  // no item.
  if (z->charCount == 0) {
    s->zoneRef = z->initialZoneRef = static_cast<uint16_t>(id);
    return;
  }
  if (s->zoneRef == id) return;
  s->zoneRef = static_cast<uint16_t>(id);
  auto* item = static_cast<ZoneRefChange*>(FaAllocZero(sizeof(ZoneRefChange)));
  if (!item) return;
  *item =
      ZoneRefChange{nullptr, static_cast<uint16_t>(id), g_rx.line, g_rx.line ? g_rx.line->lastChar + 1 : 0};
  Append(z->refHead, z->refTail, item);
}

// One, one and a half or two points of leading, or 28 % of the size.
int LineHeight(int s) {
  const int lead = s < 9 ? 25400 : s < 11 ? 38100 : s < 13 ? 50800 : (s * 177800 + 12) / 25;
  // The result is in 1/254 inch, rounded to the nearest unit. Size 10 gets 1.5 points of leading:
  // (254000 + 38100 + 3600) / 7200 = 41.
  return (s * 25400 + lead + 3600) / 7200;
}

void FontDefine(const PlyxCommand& r) {
  DocRecord& d = Doc();
  const int i = r.Int(0) + d.fontBase;
  if (i > d.fontMax && i <= kMaxFontIndex) d.fontMax = static_cast<uint16_t>(i);
  if (i < 0 || i > kMaxFontIndex) return Fail(kErrStructure);
  int style = 0, family = 0;
  // The letters are all checked before the table entry is touched, so a rejected record leaves the
  // font's definition as it was.
  switch (r.Int(2)) {
    case 'R': style = 1; break;
    case 'B': style = 2; break;
    case 'I': style = 3; break;
    case 'T': style = 4; break;
    default: return Fail(kErrStructure);
  }
  switch (r.Int(3)) {
    case 's': family = 1; break;
    case 't': family = 2; break;
    case 'q': family = 3; break;
    case 'r': family = 4; break;
    default: return Fail(kErrStructure);
  }
  const int spacingLetter = r.Int(5);
  if (spacingLetter != 'F' && spacingLetter != 'U' && spacingLetter != 'V') return Fail(kErrStructure);
  DocFont& f = DocFontTable()[i];
  f.flags |= kFontDefined;
  std::memset(f.name, 0, sizeof f.name);
  if (const char* name = r.Str(1)) std::strncpy(f.name, name, sizeof f.name - 1);
  f.style = static_cast<uint16_t>(style);
  f.family = static_cast<uint16_t>(family);
  f.pitch = std::min(r.Int(4), kMaxPitch);
  f.spacing = spacingLetter == 'V' ? kSpacingProportional : kUnsetU16;
  // Rounds 25400 / pitch to the nearest whole number: a pitch of 2540 gives 10. A pitch of 0 or
  // less leaves the spacing unset.
  if (spacingLetter != 'V' && f.pitch > 0) f.spacing = static_cast<uint16_t>((f.pitch / 2 + 25400) / f.pitch);
  for (int k = 0; k < 3; ++k)
    if (r.Int(6 + k) > 0) f.metric[k] = r.Int(6 + k) * 100;
  if (r.Int(9) > 0) f.pointSize = static_cast<uint16_t>(r.Int(9));
  f.widthPercent = r.Int(10);
  f.lineHeight = static_cast<uint16_t>(LineHeight(f.pointSize));
  if (f.pitch == -2) {
    f.pitch = 2540;
    f.spacing = kUnsetU16;
  }
}

void InlineMarkerRecord(const PlyxCommand& r) {
  DocLine* l = g_rx.line;
  if (!l) return Fail(kErrStructure);
  // The marker is added before the state flips, so the closing 'U' of an underline gets its own
  // marker too.
  AddMarker(l, r.letter, r.Str(0));
  if (r.letter == 'U') g_rx.underlinePending = !g_rx.underlinePending;
}

}  // namespace

// Only the slots are freed here. The other pointers are dropped because the objects behind them
// belong to the page model.
void PlyxReceiverReset() {
  g_rx.zoneId = 0;
  g_rx.zone = nullptr;
  g_rx.line = nullptr;
  g_rx.area = nullptr;
  g_rx.table = nullptr;
  g_rx.gapBeforeTail = nullptr;
  g_rx.confidence = -1;
  for (int32_t& v : g_rx.box) v = -1;
  for (int16_t& v : g_rx.leaderBox) v = 0;
  g_rx.underlinePending = 0;
  Doc().pageOpen = 0;
  FreeSlots();
}

int PlyxQueueModeSet(int mode) { return mode >= -1 && mode <= 2 ? kOk : kErrInvalidArgument; }

void DocCharAppend(uint8_t code) {
  // White space is held as gaps between characters, so it must not take up a character index.
  if (code == '\r' || code == '\n' || code == '\f' || code == ' ' || code == '\t') return;
  DocZone* z = g_rx.zone;
  if (!z) return Fail(kErrStructure);
  if (!z->chars) {
    // With many zones each starts with a smaller array, which saves memory at the price of earlier
    // growth.
    const int n = RegionKindCount(kRegionKindUserZone) >= kManyZones ? kCharsFirstManyZones : kCharsFirst;
    z->chars = static_cast<DocChar*>(FaAllocZero(sizeof(DocChar) * n));
    if (!z->chars) return Fail(kErrCharArray);
    z->charCapacity = n;
  } else if (z->charCount >= z->charCapacity) {
    const int n = z->charCapacity + kCharsGrowth;
    auto* grown = static_cast<DocChar*>(FaAllocZero(sizeof(DocChar) * n));
    if (!grown) return Fail(kErrCharArray);
    // Only the characters in use are copied. The old array is freed after the copy, and if the
    // allocation fails it stays in place with its text.
    std::memcpy(grown, z->chars, sizeof(DocChar) * static_cast<size_t>(z->charCount));
    MemFree(z->chars);
    z->chars = grown;
    z->charCapacity = n;
  }
  DocChar& c = z->chars[z->charCount++];
  c.code = code;
  c.confidence = static_cast<uint16_t>(g_rx.confidence);
  c.left = g_rx.box[0];
  c.top = g_rx.box[1];
  c.right = g_rx.box[2];
  c.bottom = g_rx.box[3];
  if (DocLine* l = g_rx.line) {
    // The character index and the line's range move together. Positions of gaps, markers and font
    // changes are all taken from lastChar + 1, so they depend on this step.
    ++l->lastChar;
    ++l->receivedLast;
  }
}

int PlyxReceive(const PlyxCommand& r) {
  switch (r.letter) {
    case 'a': HeaderBegin(r); break;
    case 'd': TitleSet(r); break;
    case 'p': PageBegin(r); break;
    // The end of a page and the end of the stream are the two cases with a result of their own.
    // Other letters return 0.
    case 'g': return PageEnd(r);
    case 'Z':
      if (Doc().pageOpen) DocModelFree();
      return kReceivedStreamEnd;
    case 't': ZoneBegin(r); break;
    case 'O': ZoneLanguages(r); break;
    case 'G': ZoneLayout(r); break;
    case 'x': AreaAdd(r); break;
    case 'r': RuleAdd(r); break;
    case 'j': TableRecord(r); break;
    case 'n': ZoneInTable(); break;
    case 's': LineBegin(r); break;
    case 'y': LineEnd(r); break;
    case 'u': LineAttrSet(r); break;
    case 'h': WhiteRun(r, false); break;
    case 'l': WhiteRun(r, true); break;
    case 'b': WordBox(r); break;
    case 'w': WordValueW(r); break;
    case 'v': WordValueV(r); break;
    case 'c': FontChangeRecord(r); break;
    case 'e': ZoneRefChangeRecord(r); break;
    case 'f': FontDefine(r); break;
    // Confidence and box stay in force until the next 'q' or 'Y', so several characters can share
    // them.
    case 'q': g_rx.confidence = r.Int(0); break;
    case 'Y':
      for (int i = 0; i < 4; ++i) g_rx.box[i] = r.Int(i);
      break;
    case 'E': DocCharAppend(kCharUnreadable); break;
    case 'B':
    case 'S':
    case 'i':
    case 'U':
    case 'Q':
    case 'H': InlineMarkerRecord(r); break;
    default: break;
  }
  return 0;
}

}  // namespace tvk
