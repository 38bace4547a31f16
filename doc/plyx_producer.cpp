// The producer's page loop and the records of lines, words and
// characters. Coordinates come from recognition in page pixels and are
// sent as 1/254 inch, except character boxes, which stay in pixels, and
// word boxes when kSettingPixelUnits asks for pixels. Each line's baseline at the
// zone's left edge comes from the line's estimate, else a fit through the
// chunk bottoms that stand on the baseline.
#include "doc/plyx_producer.h"

#include <algorithm>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "doc/doc_model.h"
#include "doc/plyx_command.h"
#include "doc/plyx_receiver.h"

namespace tvk {

namespace {

// Turns each recognised word into a run of records: a line start or a white run, then the word's
// box, values and characters. PlyxEmitPage pulls words in a loop and OnWord routes each to a zone,
// closing the line of the zone it leaves. What must outlast a word is kept in two places: the
// per-zone entries hold the open line, last right edge and font, while g holds the underline, the
// styles and the baseline points. Those points gather as words arrive and are used up by
// PlyxEmitLineEnd, so a line has to be ended before the next line's points are added.
constexpr int32_t kNumericZone = 2;
constexpr int kTypeTableCell = 18;
constexpr int kMaxPoints = 200;
constexpr int kMinFitPoints = 10;
constexpr int32_t kFlatSlope = 3810;
constexpr uint8_t kSoftHyphen = 173;
constexpr uint8_t kNoCode = 1;

// Ends immediately: the producer's source until recognition supplies one.
class EndedSource final : public WordSource {
 public:
  int NextWord(ProducerWord**, int*) override { return kWordInputEnd; }
  void Release(ProducerWord*) override {}
  int BaselineAt(const TextLineView&, int, int*) override { return 0; }
};
EndedSource g_ended;
WordSource* g_source = &g_ended;

// State carried from word to word. The three settings are read once at the start of PlyxEmitPage.
// The points are offsets from x0 and y0, so the origin has to be added back before a fitted row
// means anything on the page.
struct Loop {
  int zone;  // 0 = none
  int32_t openUnderline;
  bool bold, second;
  int32_t markNumeric, pixelBoxes, confLower;
  int32_t px[kMaxPoints], py[kMaxPoints];
  int count;
  int32_t x0, y0;
};
Loop g{};

ProducerPage& P() { return ProducerPageState(); }

void Send() { PlyxReceive(PlyxCmd()); }
void SendInt(uint8_t letter, int32_t v) {
  PlyxCmdBegin(letter);
  PlyxArgInt(v);
  Send();
}

// Out-of-range ids give null, so callers can pass g.zone while it is 0 and need only the one null
// test.
PlyxZoneEntry* Entry(int zone) { return zone >= 1 && zone <= kMaxZoneId ? P().entries[zone] : nullptr; }

PlyxZoneEntry* EntryMake(int zone) {
  if (zone < 1 || zone > kMaxZoneId) return nullptr;
  if (!P().entries[zone]) {
    auto* e = static_cast<PlyxZoneEntry*>(MemAlloc(sizeof(PlyxZoneEntry)));
    if (!e) return nullptr;
    *e = PlyxZoneEntry{0, 0, nullptr, 0, kUnsetI16, 500, 0};
    P().entries[zone] = e;
  }
  return P().entries[zone];
}

// box is written only on success. A zone without properties therefore makes the line start and
// line end do nothing.
bool ZoneBox(int zone, RectI16& box) {
  PointList outline{};
  if (RegionPropsGet(zone, 0, nullptr, &outline) < 1) return false;
  box = outline.box;
  return true;
}

// A character that stands on the baseline: letters and digits without
// descenders (the language data's position classes are not read yet).
bool StandsOnBaseline(uint8_t c) {
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return alnum && c != 'g' && c != 'j' && c != 'p' && c != 'q' && c != 'y' && c != 'Q' && c != 'J';
}

// One unsuitable character rules out the whole chunk, because all its characters share a single
// bottom edge: "base" gives a point, "page" and "2.5" do not.
bool ChunkIsBaselinePoint(const WordChunkView& c) {
  const WordReading* r = c.best;
  if ((c.flags & kChunkRescoreMode1) || !r || (r->kind & kReadingNoBaseline) || r->length < 1) return false;
  for (int i = 0; i < r->length; ++i)
    if (!StandsOnBaseline(r->text[i])) return false;
  return true;
}

void BaselineCollectPoints(const ProducerWord& w, int nChunks) {
  if (w.line) {
    // The origin sits one column left of the line, so a chunk at the line's left edge gets column
    // 1.
    g.x0 = w.line->left - 1;
    g.y0 = w.line->top + 1;
  }
  for (int i = 0; i < nChunks; ++i) {
    const WordChunkView& c = w.chunks[i];
    if (!ChunkIsBaselinePoint(c)) continue;
    // When the array is full, further points overwrite the last entry and the count stays at
    // kMaxPoints.
    const int at = std::min(g.count, kMaxPoints - 1);
    g.px[at] = c.left - g.x0;
    g.py[at] = c.bottom - g.y0;
    if (g.count < kMaxPoints) ++g.count;
  }
}

// Least-squares baseline through the points in a strided order: slope in
// columns per row and the row at column 0; false with too few points.
bool BaselineFit(int64_t& slope, int64_t& intercept) {
  const int n0 = std::min(g.count, kMaxPoints);
  if (n0 < kMinFitPoints) return false;
  // Finds a step that does not divide the point count. With 34 points, 17 divides and 16 does not,
  // so the order is 0, 16, 32, 1, 17, 33, 2 and so on, visiting each index once. With fewer than
  // 17 points the order is simply sequential.
  int s = 17;
  while (s > 1 && n0 % s == 0) --s;
  int64_t sx = 0, sy = 0, sxy = 0, sxx = 0;
  int n = 0;
  for (int start = 0, i = 0, visited = 0; visited < n0; ++visited) {
    // The column sum is capped, which can end the loop early on a wide line. Because of the
    // stride, the points taken by then already come from across the line.
    if (sx + g.px[i] > 32767) break;
    sx += g.px[i], sy += g.py[i], sxy += int64_t{g.px[i]} * g.py[i], sxx += int64_t{g.px[i]} * g.px[i];
    ++n;
    i += s;
    if (i >= n0) i = ++start;
  }
  if (n < kMinFitPoints) return false;
  const int64_t d = n * sxy - sx * sy;
  // The slope is columns per row, the inverse of the usual form, so a perfectly level line would
  // divide by zero and gets kFlatSlope instead.
  slope = d == 0 ? kFlatSlope : (n * sxx - sx * sx) / d;
  const int64_t det = n * sxx - sx * sx;
  intercept = det == 0 ? 0 : (sy * sxx - sxy * sx) / det;
  intercept += g.y0;
  return true;
}

int LineBaseline(const PlyxZoneEntry& e, int zoneLeft) {
  if (e.prevLine) {
    int y = 0;
    if (g_source->BaselineAt(*e.prevLine, zoneLeft, &y) >= 1) return y;
  }
  int64_t slope = 0, intercept = 0;
  if (BaselineFit(slope, intercept)) {
    // Keeps the divisor below away from zero and limits the tilt to one row in four columns.
    if (slope > -4 && slope < 4) slope = slope < 0 ? -4 : 4;
    // For example, zone left 100, origin 300, slope 50 and intercept 820 give -200 / 50 + 820 =
    // 816.
    return static_cast<int>((zoneLeft - g.x0) / slope + intercept);
  }
  // With too few points for a fit, the mean of the chunk bottoms serves, which ignores any tilt.
  if (g.count > 0) {
    int64_t sum = 0;
    const int n = std::min(g.count, kMaxPoints);
    for (int i = 0; i < n; ++i) sum += g.py[i];
    return static_cast<int>(sum / n + g.y0);
  }
  return e.prevLine ? e.prevLine->bottom : 0;
}

void CloseUnderline() {
  if (!g.openUnderline) return;
  PlyxCmdSend('U');
  g.openUnderline = 0;
}

void PlyxEmitLineEnd(int zone) {
  PlyxZoneEntry* e = Entry(zone);
  RectI16 box{};
  if (!e || !ZoneBox(zone, box)) return;
  e->lineOpen = 0;
  // Must come before 'y', so that the closing toggle still falls inside the line it belongs to.
  CloseUnderline();
  int baseline = LineBaseline(*e, box.left);
  // Baselines within a zone strictly increase: after 500, an estimate of 498 is sent as 501.
  if (e->prevBaseline != kUnsetI16 && baseline <= e->prevBaseline) baseline = e->prevBaseline + 1;
  e->prevBaseline = static_cast<int16_t>(baseline);
  g.count = 0;
  P().extentWidth = std::max<int32_t>(P().extentWidth, e->prevRight);
  P().extentHeight = std::max<int32_t>(P().extentHeight, baseline);
  PlyxCmdBegin('y');
  PlyxArgX(box.right);
  // The line's right edge travels as a distance from the zone's edge. With a zone edge of 2000 and
  // a last word ending at 1850, the record carries 2000 and 150 before scaling, and the receiver
  // subtracts them.
  PlyxArgX(box.right - e->prevRight);
  PlyxArgY(baseline);
  Send();
}

bool HasReading(const ProducerWord& w, int nChunks) {
  for (int i = 0; i < nChunks; ++i)
    if (w.chunks[i].best) return true;
  return false;
}

// A zone whose first word has no reading at all stays unstarted, and the next word tries again.
void PlyxZoneStart(PlyxZoneEntry& e, const ProducerWord& w, int nChunks) {
  e.started = 0;
  if (!Doc().pageOpen) PlyxEmitPageStart();
  e.prevBaseline = kUnsetI16;
  e.currentFont = 0;
  if (HasReading(w, nChunks)) e.started = 1;
}

void PlyxEmitLineStart(int zone, const ProducerWord& w, int nChunks) {
  PlyxZoneEntry* e = Entry(zone);
  RectI16 box{};
  if (!e || !ZoneBox(zone, box)) return;
  if (e->lineOpen) PlyxEmitLineEnd(zone);
  if (!e->started) PlyxZoneStart(*e, w, nChunks);
  // No line is opened in this case, so the caller has to test lineOpen before it sends the word.
  if (!e->started) return;
  PlyxCmdBegin('s');
  PlyxArgInt(zone);
  PlyxArgX(box.left);
  PlyxArgX(w.left - box.left);
  PlyxArgInt(P().recordNumber++);
  Send();
  e->lineOpen = 1;
  if (w.pipelineFlags & kPipeContinues) {
    PlyxCmdBegin('u');
    PlyxArgY(w.top);
    PlyxArgX(w.left);
    PlyxArgX(w.right);
    PlyxArgY(w.bottom);
    PlyxArgInt((w.pipelineFlags & kPipeContinued) ? 1 : 2);
    PlyxArgInt(-2);
    Send();
  }
  if (w.line && w.line->estimateEntries >= 3) {
    // Sums the inverse slope scaled by 10000: a slope of 500 adds 20, and a zero slope counts as
    // kFlatSlope and adds 2.
    P().slopeSum += 10000 / (w.line->estimateSlope == 0 ? kFlatSlope : w.line->estimateSlope);
    ++P().slopeCount;
  }
}

void PlyxEmitWhiteRun(const PlyxZoneEntry& e, const ProducerWord& w) {
  PlyxCmdBegin('h');
  PlyxArgX(e.prevRight);
  // The width is at least one pixel even when words touch or overlap: a previous right edge of 400
  // and a left edge of 398 give 1.
  PlyxArgX(std::max(w.left - e.prevRight, 1));
  PlyxArgInt(P().recordNumber++);
  Send();
}

bool Numeric(int zone, const ProducerWord& w) {
  return RegionPropGet(zone, kRpStrictness) == kNumericZone && w.lexResult == 0;
}

// 'B' and 'S' are toggles without an on or off value, so g.bold and g.second must mirror what has
// been sent. Only one is on at a time: going from second to bold sends 'S' and then 'B'.
void ToggleStyles(const WordReading& r) {
  const bool b = r.kind & kReadingStyleB;
  if (b != g.bold) {
    if (b && g.second) {
      PlyxCmdSend('S');
      g.second = false;
    }
    PlyxCmdSend('B');
    g.bold = b;
  }
  const bool s = r.kind & kReadingStyleS;
  if (s != g.second) {
    if (s && g.bold) {
      PlyxCmdSend('B');
      g.bold = false;
    }
    PlyxCmdSend('S');
    g.second = s;
  }
}

void SendCharBox(const WordChunkView& c) {
  PlyxCmdBegin('Y');
  PlyxArgInt(c.left);
  PlyxArgInt(c.top);
  PlyxArgInt(c.right);
  PlyxArgInt(c.bottom);
  Send();
}

void PlyxEmitWord(int zone, PlyxZoneEntry& e, const ProducerWord& w, int nChunks, bool collapsed) {
  PlyxCmdBegin('b');
  const int32_t foot = (w.pipelineFlags & kPipeContinues) ? w.bottom : w.baseline;
  const int32_t leader = (w.wordFlags & kWordDottedLeader) ? 1 : 0;
  if (g.pixelBoxes) {
    for (int32_t v : {int32_t{w.left}, int32_t{w.top}, int32_t{w.right}, int32_t{w.bottom}, foot})
      PlyxArgInt(v);
  } else {
    PlyxArgX(w.left), PlyxArgY(w.top), PlyxArgX(w.right), PlyxArgY(w.bottom), PlyxArgY(foot);
  }
  PlyxArgInt(leader);
  Send();
  // A dotted leader is sent as one 'l' record holding its first character, or a dot when there is
  // no reading. It adds no characters to the zone's text.
  if (leader) {
    if (w.fontId && w.fontId != e.currentFont) PlyxEmitFontChange(e, w.fontId);
    const WordReading* r = nChunks > 0 ? w.chunks[0].best : nullptr;
    const char text[2] = {r && r->length > 0 ? static_cast<char>(r->text[0]) : '.', 0};
    PlyxCmdBegin('l');
    PlyxCmdArg(text, kArgString);
    PlyxArgX(w.left);
    PlyxArgX(w.Width());
    PlyxArgInt(P().recordNumber++);
    Send();
    return;
  }
  // A new entry starts with reference 0, so the zone's first ordinary word sends 'e'.
  if (e.currentZoneRef != zone) {
    SendInt('e', zone);
    e.currentZoneRef = static_cast<uint16_t>(zone);
    if (RegionPropGet(zone, kRpType) == kTypeTableCell) SendInt('n', RegionPropGet(zone, kRpParent));
  }
  if (w.fontId != e.currentFont) PlyxEmitFontChange(e, w.fontId);
  if (w.lexResult & kLexValueTwo) SendInt('v', 2);
  else if (w.lexResult & kLexValueOne) SendInt('v', 1);
  const bool numeric = Numeric(zone, w);
  SendInt('w', numeric ? 0 : w.wordValue);
  for (int i = 0; i < nChunks; ++i) {
    const WordChunkView& c = w.chunks[i];
    const WordReading* r = collapsed ? nullptr : c.best;
    // The box and confidence go out before the character because the receiver stamps each
    // character with the latest ones it holds.
    if (!r) {
      SendCharBox(c);
      SendInt('q', 0);
      PlyxCmdSend('E');
      continue;
    }
    ToggleStyles(*r);
    for (int k = 0; k < r->length; ++k) {
      if (r->confidence < g.confLower && (g.markNumeric || !numeric)) PlyxCmdSend('Q');
      // Each character of a chunk carries the box of the whole chunk.
      SendCharBox(c);
      SendInt('q', r->confidence);
      const uint8_t ch = r->text[k];
      // A soft hyphen becomes a marker and kNoCode sends no character. Other codes go straight to
      // DocCharAppend without a record of their own.
      if (ch == kSoftHyphen) PlyxCmdSend('H');
      else if (ch != kNoCode) DocCharAppend(ch);
    }
  }
  // Styles end with the word, so the white run that follows is unstyled and the next word starts
  // with both off.
  if (g.bold) PlyxCmdSend('B');
  if (g.second) PlyxCmdSend('S');
  g.bold = g.second = false;
}

// A dotted word of mostly unreadable or dot chunks becomes one
// unreadable character.
bool DotsCollapse(const ProducerWord& w) {
  if (!(w.lexResult2 & kLexDotted)) return false;
  int u = 0, d = 0;
  for (int i = 0; i < w.chunkCount; ++i) {
    const WordReading* r = w.chunks[i].best;
    if (!r) ++u;
    else if (r->length > 0 && (r->text[0] == '.' || r->text[0] == ',')) ++d;
  }
  // With 6 chunks, 2 unreadable and 2 dots collapse since 4 > 3. Five unreadable chunks are enough
  // at any length.
  return u >= 2 && (u >= 5 || d + u > w.chunkCount / 2);
}

bool Contains(int slot, int cx, int cy) {
  RectI16 b{};
  return ZoneBox(slot, b) && cx > b.left && cx < b.right && cy > b.top && cy < b.bottom;
}

// The zone a word is sent in: its own, or for a zone with child regions
// the child that holds the word's centre (0: the word is dropped).
int WordZone(int zone, const ProducerWord& w, bool& table) {
  const int32_t type = RegionPropGet(zone, kRpType);
  table = type == 1 || type == 2;
  const bool children = RegionPropGet(zone, kRpParent) <= 0 && RegionPropGet(zone, kRpChild) > 0;
  const WordReading* first = w.chunkCount > 0 ? w.chunks[0].best : nullptr;
  // A word starting with an underscore is dropped in tables and in zones with children.
  if ((table || children) && first && first->length > 0 && first->text[0] == '_') return 0;
  if (!children) return zone;
  table = true;
  PlyxEmitTable(zone);
  const int width = w.Width(), height = w.Height();
  const int cx = w.right - (width + 1) / 2, cy = w.bottom - (height + 1) / 2;
  // Each child's own kRpChild names the next candidate, so the children form a chain that ends at
  // a value of 0 or less.
  for (int child = RegionPropGet(zone, kRpChild); child > 0; child = RegionPropGet(child, kRpChild))
    if (Contains(child, cx, cy)) return child;
  return 0;
}

// Words handed out after an abort are kept too: they were read before it,
// and the page's output keeps what was read.
void OnWord(ProducerWord* w, int zone) {
  const bool collapsed = DotsCollapse(*w);
  const int nChunks = collapsed ? std::min(w->chunkCount, 1) : w->chunkCount;
  bool table = false;
  zone = WordZone(zone, *w, table);
  if (zone == 0) return;
  if (zone != g.zone) {
    if (PlyxZoneEntry* e = Entry(g.zone); e && e->lineOpen) PlyxEmitLineEnd(g.zone);
    g.zone = zone;
  }
  PlyxZoneEntry* e = EntryMake(zone);
  if (!e) return;
  // Has to follow the zone switch above, since ending the old line clears the points.
  BaselineCollectPoints(*w, nChunks);
  const bool leader = w->wordFlags & kWordDottedLeader, underlined = w->wordFlags & kWordUnderlined;
  // Closed before the white run, so the gap after the last underlined word is not underlined. The
  // opening toggle further down comes after the gap for the same reason.
  if (!table && g.openUnderline && !leader && !underlined) CloseUnderline();
  if (e->lineOpen) {
    PlyxEmitWhiteRun(*e, *w);
  } else {
    PlyxEmitFonts();
    PlyxEmitLineStart(zone, *w, nChunks);
  }
  if (!e->lineOpen) return;
  if (!table && !g.openUnderline && !leader && underlined) {
    PlyxCmdSend('U');
    g.openUnderline = w->underlineRef ? w->underlineRef : 1;
  }
  PlyxEmitWord(zone, *e, *w, nChunks, collapsed);
  e->prevRight = w->right;
  e->prevLine = w->line;
}

}  // namespace

// Null restores the ended source, which keeps g_source usable without a null test.
void PlyxWordSourceSet(WordSource* source) { g_source = source ? source : &g_ended; }
WordSource& PlyxWordSourceGet() { return *g_source; }

void PlyxProducerLoopReset() {
  g.zone = 0;
  g.openUnderline = 0;
  g.bold = g.second = false;
  g.count = 0;
}

int PlyxEmitPage() {
  g.markNumeric = SettingGet(kSettingWordValues);
  g.pixelBoxes = SettingGet(kSettingPixelUnits);
  g.confLower = SettingGet(kSettingConfidenceLow);
  PlyxEmitPageStart();
  while (true) {
    ProducerWord* word = nullptr;
    int zone = 0;
    const int status = g_source->NextWord(&word, &zone);
    // Tested only when no word was handed out. The open line still gets its 'y', but rules and
    // fonts are skipped.
    if (status != kWordReady && (StateWord() & kStAbort)) {
      if (PlyxZoneEntry* e = Entry(g.zone); e && e->lineOpen) PlyxEmitLineEnd(g.zone);
      return kWordInputEnd;
    }
    switch (status) {
      case kWordReady:
        if (word) {
          OnWord(word, zone);
          g_source->Release(word);
        }
        break;
      case kWordLineEnd:
        if (PlyxZoneEntry* e = Entry(g.zone); e && e->lineOpen) PlyxEmitLineEnd(g.zone);
        break;
      case kWordZoneEmpty:
        if (PlyxZoneEntry* e = Entry(zone); e && e->started) CloseUnderline();
        g.zone = 0;
        break;
      case kWordInputEnd:
      case kWordAborted:
      case kWordPartEnd:
        PlyxEmitRules();
        PlyxEmitFonts();
        return status;
      default: break;
    }
  }
}

}  // namespace tvk
