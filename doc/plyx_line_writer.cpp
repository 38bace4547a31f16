// The line part of the format 1/4 PLYX writer: the line-start record, the
// runs of characters with their confidence and box records, the gaps
// between words, the inline markers and the underline toggles. Lines and
// gaps are zone-relative after formatting; x values get the zone's text
// box left added and baselines its top.
//
// An unreadable character (code 2) is written like a masked one, 'q', 'Y'
// and then 'E', so that a reader that takes characters from 'Y' records
// sees it. Punctuation held back at the end of an underlined run is written
// with its own 'q' and 'Y' after the closing 'U'.
#include <algorithm>

#include "core/memory.h"
#include "doc/column_align.h"
#include "doc/doc_helpers.h"
#include "doc/fuzzy_average.h"
#include "doc/output_buffer.h"
#include "doc/para_classifiers.h"
#include "doc/para_descriptors.h"
#include "doc/plyx_text.h"
#include "doc/plyx_writer_state.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

constexpr int kTypeParagraphDistance = 6;
constexpr uint16_t kFontUsed = 1;

PlyxWriterState& W() { return PlyxWriter(); }

// Leading and trailing punctuation of a run (the character set's class
// 0x4000 in code page 1252's ASCII range).
bool IsPunctuation(uint8_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

bool UnderlineLike(const WhiteMarkup* g) {
  if (!g || g->leader[0] != '_' || g->leader[1] != 0) return false;
  const int width = g->right - g->left;
  return width > 0 && (g->leaderRight - g->leaderLeft) * 100 / width > 50;
}

void PutU() { PlyxPutRecord('U', {}); }

// Writes the zone's font changes up to position; the last usable one
// becomes the current font.
void FontAt(int32_t position) {
  while (W().fontCursor && W().fontCursor->position <= position) {
    const FontChange* c = W().fontCursor;
    W().fontCursor = c->next;
    if (!FontUsable(c->font)) continue;
    FaPageStatics().cfont = static_cast<int16_t>(c->font);
    DocFontTable()[c->font].flags |= kFontUsed;
    PlyxPutRecord('c', {PInt(c->font)});
  }
}

// The confidence written for a character: held to the configured range, so a
// character outside it (1000 against an upper bound of 999) still gets its
// own 'q' instead of taking over the previous character's confidence.
int ConfidenceInRange(int conf) { return std::min(std::max(conf, W().confLower), W().confUpper); }

void PutCharRecords(const DocChar& c, bool withConfidence) {
  if (withConfidence && W().confidences) PlyxPutRecord('q', {PInt(ConfidenceInRange(c.confidence))});
  if (W().charBoxes) PlyxPutRecord('Y', {PInt(c.left), PInt(c.top), PInt(c.right), PInt(c.bottom)});
}

// One character: 'q' unless masked, 'Y', then the byte, or 'E' when the
// word is masked or the character unreadable.
void PutChar(const DocChar& c) {
  const bool shown = !W().mask || W().wordValues;
  PutCharRecords(c, shown);
  if (shown && c.code != kCharUnreadable) PlyxPutTextByte(c.code);
  else PlyxPutRecord('E', {});
}

}  // namespace

void PlyxPutChar(const DocChar& c) { PutChar(c); }
void PlyxPutMarker(const InlineMarker* m) {
  PlyxArg arg{kArgString, 0, m->text};
  PlyxPutInlineRecord(m->letter, &arg, m->letter == 'i' ? 1 : 0);
}

namespace {

void PutHeld() {
  if (W().held < 0) return;
  PutChar(W().zone->chars[W().held]);
  W().held = -1;
}

void PutMarker(const InlineMarker* m) { PlyxPutMarker(m); }

// A gap without a leader: a space (in format 4, unless the line's
// attribute suppressed it) or an 'h' record, inside the underline.
void WriteBlankGap(const WhiteMarkup* gap, int32_t x, int32_t width, bool underlined) {
  if (underlined) PutU();
  if (W().format4) {
    if (W().suppressNextGap) W().suppressNextGap = false;
    else OutPutByte(' ');
  } else PlyxPutRecord('h', {PInt(x), PInt(width), PInt(gap->value)});
  if (underlined) PutU();
}

// A leader gap in format 4, as characters of the gap's font: spaces when
// the leader is short or covers at most half the gap (underlined unless it
// is a row of underscores), else its one mark (an unbroken underscore
// only without underline) or its pair of marks repeated.
void WriteLeaderText(const WhiteMarkup* gap, const DocLine* line, int32_t width, bool underlined) {
  const int font = ZoneFontAt(line->zone, gap->position);
  const int n = SpanCharCount(gap->left, gap->right, true, font);
  const int covered = width > 0 ? (gap->leaderRight - gap->leaderLeft) * 100 / width : 0;
  if (n < 3 || covered <= 50) {
    const bool wrap = underlined && gap->leader[0] != '_';
    if (wrap) PutU();
    for (int i = 0; i < n; ++i) OutPutByte(' ');
    if (wrap) PutU();
  } else if (gap->leader[1] == 0) {
    const uint8_t fill = gap->leader[0] == '_' && !underlined ? '_' : ' ';
    for (int i = 0; i < n; ++i) OutPutByte(fill);
  } else {
    for (int i = 0; i < n / 2; ++i) {
      PlyxPutTextByte(gap->leader[0]);
      PlyxPutTextByte(gap->leader[1]);
    }
  }
}

void WriteGap(const WhiteMarkup* gap, const DocLine* line) {
  if (!gap) return;
  const int32_t x = W().zone->textLeft + gap->left;
  const int32_t width = gap->right - gap->left;
  const bool underlined = W().underlineOn && !W().suspended;
  if (gap->leader[0] == 0) {
    WriteBlankGap(gap, x, width, underlined);
  } else if (!W().format4) {
    char leader[3] = {static_cast<char>(gap->leader[0]), static_cast<char>(gap->leader[1]), 0};
    PlyxPutRecord('l', {PStr(leader), PInt(x), PInt(width)});
  } else {
    WriteLeaderText(gap, line, width, underlined);
  }
  if (gap->wZero == 1) W().mask = true;
  if (gap->valueV > 0) PlyxPutRecord('v', {PInt(gap->valueV)});
}

// A gap of format 1 measured in character cells and tab stops advanced.
void WriteMeasuredGap(const WhiteMarkup* gap, const DocLine* line, int tab) {
  PlyxWriterState& w = W();
  const int cells =
      std::max(1, SpanCharCount(gap->left, gap->right, true, ZoneFontAt(line->zone, gap->position)));
  const int stops = tab - w.lastTab;
  w.lastTab = tab;
  const int32_t x = w.zone->textLeft + gap->left;
  const int32_t width = gap->right - gap->left;
  if (gap->leader[0] == 0) {
    if (w.suppressNextGap) w.suppressNextGap = false;
    else PlyxPutRecord('h', {PInt(x), PInt(width), PInt(gap->value), PInt(cells), PInt(stops)});
  } else {
    char leader[3] = {static_cast<char>(gap->leader[0]), static_cast<char>(gap->leader[1]), 0};
    PlyxPutRecord('l', {PStr(leader), PInt(x), PInt(width), PInt(cells), PInt(stops)});
  }
  if (gap->wZero == 1) w.mask = true;
  if (gap->valueV > 0) PlyxPutRecord('v', {PInt(gap->valueV)});
}

int Code(const DocLine* l, int32_t i) {
  const DocZone* z = l->zone;
  return z->chars && i >= 0 && i < z->charCount ? z->chars[i].code : 0;
}

// The gap after start that begins another column of the piece, with its
// column; null at the line's end.
const WhiteMarkup* NextColumnGap(const DocLine* line, const WhiteMarkup* from, int* column) {
  for (const WhiteMarkup* g = from ? from->next : line->gapHead; g; g = g->next) {
    if (g->position <= line->firstChar) continue;
    int k = 0;
    if (GapColumnHit(g, line, W().piece, &k)) {
      *column = k;
      return g;
    }
  }
  return nullptr;
}

int Cells(int left, int right, const DocLine* line, int32_t at) {
  return right > left ? SpanCharCount(left, right, false, ZoneFontAt(line->zone, at)) : 0;
}

void Raise(uint16_t& v, int by) { v = static_cast<uint16_t>(std::max<int>(v, std::max(by, 0))); }
void Raise(int16_t& v, int by) { v = static_cast<int16_t>(std::max<int>(v, by)); }

struct CellWidths {
  int total, net, w2, w3, pre, post;
};

// The cell from the gap (or the line's start) to the next column's gap.
CellWidths MeasureCell(const DocLine* line, const WhiteMarkup* gap, int t, const WhiteMarkup** next,
                       int* nextCol) {
  const ColumnEntry& c = W().piece->columns[t];
  const int32_t first = gap ? gap->position : line->firstChar;
  *next = NextColumnGap(line, gap, nextCol);
  const int32_t last = *next ? (*next)->position - 1 : line->lastChar;
  const int16_t textLeft = gap ? gap->right : line->left;
  const int16_t textRight = *next ? (*next)->left : line->right;
  CellWidths m{};
  if (c.mode == kColLeft || c.mode == kColCentred) m.pre = Cells(c.left, textLeft, line, first);
  if (c.mode == kColRight && *next) m.post = Cells(textRight, c.right, line, last);
  const int chars = std::max(0, last - first + 1);
  const int gaps = LineGapSpaces(line, first, last);
  m.total = chars + m.pre + m.post + gaps;
  m.net = m.total - LineUnrecognisedCount(line, first, last);
  m.w2 = m.net;
  m.w3 = m.total;
  if (c.mode == kColDecimal) {
    const int d = FaDecimalChar();
    for (int32_t i = last; i >= first; --i) {
      if (Code(line, i) != d) continue;
      const int after = last - i + LineGapSpaces(line, i, last) + 1;
      m.w3 = m.total - after;
      m.w2 = m.net - (after - LineUnrecognisedCount(line, i + 1, last));
      break;
    }
  }
  return m;
}

// Raises the tab stop's widths with this cell and the next.
void TabStopStatistics(const DocLine* line, int t, const CellWidths& m, const WhiteMarkup* next,
                       int nextCol) {
  const ColumnPiece& p = *W().piece;
  if (!p.tpd || t >= p.tpd->count || !p.tpd->stops[t]) return;
  TpdCol& s = *p.tpd->stops[t];
  const ColumnEntry& c = p.columns[t];
  const int k = next ? std::min(nextCol - t - 1, 7) : 0;
  if (next && k >= 0) Raise(s.maxnextcol, k);
  int a = m.total, b = m.net, w2 = m.w2, w3 = m.w3;
  const int font = LineFont(line);
  if (c.mode == kColRight) {
    const int q = (QuarterWidths(c.right - p.textLeft, font) + 2) / 4;
    a = b = q < m.net ? m.net - q : 0;
  } else if (c.mode == kColDecimal) {
    const int q = (QuarterWidths(c.decimalRef - p.textLeft, font) + 2) / 4;
    w2 = std::min(w2, q);
    w3 = std::min(w3, q);
    Raise(s.dtsmxccncur, m.net);
    Raise(s.dtsmxcccur, m.total);
    Raise(s.dtsmxrtncur, m.net - w2);
    Raise(s.dtsmxrtcur, m.total - w3);
    a = m.total - w3;
    b = m.net - w2;
  }
  Raise(s.tsmxtancur, w2);
  Raise(s.tsmxtacur, w3);
  if (!next || k < 0 || nextCol >= p.columnCount) return;
  const ColumnEntry& nc = p.columns[nextCol];
  if (nc.mode == kColRight || nc.mode == kColDecimal) {
    const WhiteMarkup* after = nullptr;
    int afterCol = 0;
    const CellWidths n = MeasureCell(line, next, nextCol, &after, &afterCol);
    Raise(s.maxbetweencur[k], (nc.mode == kColRight ? n.total : n.w3) + a);
    Raise(s.maxbetweenncur[k], (nc.mode == kColRight ? n.net : n.w2) + b);
  } else {
    Raise(s.maxbetweencur[k], a);
    Raise(s.maxbetweenncur[k], b);
  }
}

// A tab cell of format 4: owed spaces, 'z' and the spaces before the text.
void PutTabCell(const DocLine* line, const WhiteMarkup* gap, int t) {
  PlyxWriterState& w = W();
  const ColumnEntry& c = w.piece->columns[t];
  char leader[3] = {0, 0, 0};
  if (gap && gap->leader[0]) {
    leader[0] = static_cast<char>(c.leader[0]);
    leader[1] = static_cast<char>(c.leader[1]);
  }
  const WhiteMarkup* next = nullptr;
  int nextCol = 0;
  const CellWidths m = MeasureCell(line, gap, t, &next, &nextCol);
  for (int i = 0; i < w.owedSpaces; ++i) OutPutByte(' ');
  PlyxPutRecord('z', {PInt(t + 1), PStr(leader), PInt(m.w2), PInt(m.w3)});
  for (int i = 0; i < m.pre; ++i) OutPutByte(' ');
  w.owedSpaces = m.post;
  TabStopStatistics(line, t, m, next, nextCol);
}

bool LeaderGap(const WhiteMarkup* g) {
  const int width = g->right - g->left;
  return g->leader[0] && width > 0 && (g->leaderRight - g->leaderLeft) * 100 / width > 50;
}

// What reaches a tab stop: a tab cell (format 4) or a measured gap
// (format 1), of the gap itself or of its copy without leader.
void WriteTabGap(WhiteMarkup* gap, DocLine* line, int t) {
  PlyxWriterState& w = W();
  const bool underlined = w.underlineOn && !w.suspended;
  auto emit = [&](const WhiteMarkup* g) {
    if (w.format4) PutTabCell(line, g, t);
    else if (g) WriteMeasuredGap(g, line, t);
  };
  if (!gap) {
    if (!w.format4) return;
    if (underlined) PutU();
    emit(nullptr);
    if (underlined) PutU();
    return;
  }
  WhiteMarkup plain = *gap;
  plain.leader[0] = plain.leader[1] = 0;
  if (gap->right == gap->left) ++gap->right;
  if (UnderlineLike(gap)) {
    if (!w.underlineOn) {
      PutU();
      if (w.format4) emit(&plain);
      else emit(gap);
      w.leaderUnderline = true;
    } else if (!w.suspended) {
      emit(gap);
    } else {
      if (w.format4) emit(&plain);
      else emit(gap);
    }
    return;
  }
  if (underlined) PutU();
  emit(LeaderGap(gap) ? gap : &plain);
  if (underlined) PutU();
}

// The tab stop a line start that begins no column is written at.
int FallbackTab(const DocLine* line, int t) {
  const ColumnPiece& p = *W().piece;
  if (t >= p.columnCount) {
    for (t = 0; t < p.columnCount; ++t) {
      LineSpan s;
      ColumnSpanOfLine(&p.columns[t], line, &s);
      if (s.last >= s.first) break;
    }
  }
  if (t >= p.columnCount) return 0;
  while (t > 0 && p.columns[t].mode != kColLeft) --t;
  return t;
}

// Drops the run's trailing characters that repeat the leader of the
// column the next gap starts; the gap takes that leader.
int32_t TrimLeader(const DocLine* line, int32_t first, int32_t last, WhiteMarkup* next) {
  int k = 0;
  if (!next || !GapColumnHit(next, line, W().piece, &k)) return last;
  const ColumnEntry& c = W().piece->columns[k];
  if (!c.leader[0]) return last;
  int32_t end = last;
  while (end >= first && (Code(line, end) == c.leader[0] || (c.leader[1] && Code(line, end) == c.leader[1])))
    --end;
  if (end < last) {
    next->leader[0] = c.leader[0];
    next->leader[1] = c.leader[1];
  }
  return end;
}

// The gap after a list label: 'T' in format 4, a gap measured at tab stop
// 0 in format 1. The underline runs through an underscore leader and
// stops at any other gap.
void WriteLabelGap(const WhiteMarkup* gap, DocLine* line) {
  PlyxWriterState& w = W();
  const bool underlined = w.underlineOn && !w.suspended;
  const bool wrap = UnderlineLike(gap) != underlined;
  if (wrap) PutU();
  if (w.format4) PlyxPutRecord('T', {});
  else WriteMeasuredGap(gap, line, 0);
  if (wrap) PutU();
}

// The gap before a run: at a tab stop when the text after it starts a
// column of the piece (the line's start always stands at one).
void WriteGapBefore(WhiteMarkup* before, DocLine* line, bool firstRun) {
  PlyxWriterState& w = W();
  if (w.piece && (before || firstRun)) {
    int t = 0;
    if (GapColumnHit(before, line, w.piece, &t)) {
      WriteTabGap(before, line, t);
      return;
    }
    if (!before) {
      WriteTabGap(nullptr, line, FallbackTab(line, t));
      return;
    }
  }
  if (before && before == line->labelGap && w.lineKind == kPpdLeftAligned) WriteLabelGap(before, line);
  else WriteGap(before, line);
}

// Moves the marker cursor over the markers at position, toggling the local
// underline copy at 'U' and writing the others.
void ConsumeMarkers(const InlineMarker*& cursor, int32_t position, bool& local) {
  while (cursor && cursor->position <= position) {
    if (cursor->letter == 'U') local = !local;
    else PutMarker(cursor);
    cursor = cursor->next;
  }
}

// The run's word value and, when confident enough, its word box ('w' and
// 'b' records), from the gap before it or else the line.
void WriteWordRecords(const DocLine* line, const WhiteMarkup* before) {
  PlyxWriterState& w = W();
  if (w.wordValues) PlyxPutRecord('w', {PInt(before ? before->valueW : line->valueW)});
  if (!w.wordBoxes) return;
  if (before && before->valueW <= w.confUpper)
    PlyxPutRecord('b', {PInt(before->boxLeft), PInt(before->boxTop), PInt(before->boxRight),
                        PInt(before->boxBottom), PInt(before->boxFoot), PInt(0)});
  else if (line->valueW <= w.confUpper)
    PlyxPutRecord('b', {PInt(line->boxLeft), PInt(line->boxTop), PInt(line->boxRight), PInt(line->boxBottom),
                        PInt(line->boxFoot), PInt(0)});
}

// The underline switched by the markers at a character: off closes it
// (unless suspended); on opens it, or stays suspended over an underscore
// or a leading mark.
void SwitchUnderline(bool local, bool suspends) {
  PlyxWriterState& w = W();
  if (local == w.underlineOn) return;
  w.underlineOn = local;
  if (!local) {
    if (!w.suspended) PutU();
  } else if (suspends) {
    w.suspended = true;
  } else {
    w.suspended = false;
    if (!w.leaderUnderline) PutU();
  }
}

// One character of the run: an underscore or a leading mark suspends the
// underline around it; another character resumes it; closing punctuation
// at an underlined run's end is held for the closing 'U'.
void PutRunChar(const DocChar& c, bool suspends, bool holdable, int32_t pos) {
  PlyxWriterState& w = W();
  if (suspends) {
    if (!w.suspended) {
      w.suspended = true;
      if (w.underlineOn) PutU();
    }
    PutChar(c);
    return;
  }
  if (w.suspended) {
    w.suspended = false;
    if (w.underlineOn) PutU();
  }
  if (w.underlineOn && holdable && IsPunctuation(c.code) && c.code != '[') {
    w.held = pos;
    return;
  }
  PutChar(c);
}

// After a run that more of the line follows: the underline closes when the
// 'U' markers right after the run turn it off and the next gap is not an
// underline itself.
void CloseRunUnderline(const DocLine* line, int32_t last, const WhiteMarkup* next,
                       const InlineMarker*& cursor) {
  PlyxWriterState& w = W();
  if (!w.underlineOn || last >= line->lastChar ||
      (next && !(next->right > next->left && !UnderlineLike(next))))
    return;
  bool copy = true;
  while (cursor && cursor->position == last + 1 && cursor->letter == 'U') {
    copy = !copy;
    cursor = cursor->next;
  }
  if (!copy) {
    w.underlineOn = false;
    if (!w.suspended) PutU();
  }
}

void WriteChars(DocLine* line, int32_t first, int32_t last, const WhiteMarkup* before,
                const WhiteMarkup* next, const InlineMarker*& cursor) {
  PlyxWriterState& w = W();
  const bool leadingRun = !(before && before->right > before->left && UnderlineLike(before));
  FontAt(first);
  WriteWordRecords(line, before);
  for (int32_t pos = first; pos <= last; ++pos) {
    w.held = -1;
    bool local = w.underlineOn;
    ConsumeMarkers(cursor, pos, local);
    const DocChar& c = w.zone->chars[pos];
    const bool suspends = c.code == '_' || (pos == first && leadingRun && IsPunctuation(c.code));
    SwitchUnderline(local, suspends);
    if (w.leaderUnderline && !w.underlineOn) {
      PutU();
      w.leaderUnderline = false;
    }
    FontAt(pos);
    PutRunChar(c, suspends, pos == last, pos);
  }
  CloseRunUnderline(line, last, next, cursor);
  // At the line's end the held character waits for the line's closing 'U'.
  if (last < line->lastChar) PutHeld();
  w.mask = false;
  if (w.attrWritten) {
    PlyxPutRecord('J', {});
    w.attrWritten = false;
  }
}

void WriteRuns(DocLine* line, const InlineMarker*& cursor) {
  PlyxWriterState& w = W();
  WhiteMarkup leadingCopy;
  WhiteMarkup* before = nullptr;
  WhiteMarkup* gap = line->gapHead;
  if (gap && gap->position <= line->firstChar) {
    leadingCopy = *gap;
    leadingCopy.left = w.zone->leftmostStart;
    before = &leadingCopy;
    gap = gap->next;
  }
  int32_t first = line->firstChar;
  bool firstRun = true;
  while (true) {
    WriteGapBefore(before, line, firstRun);
    firstRun = false;
    int32_t last = gap ? gap->position - 1 : line->lastChar;
    if (w.piece && last >= first) last = TrimLeader(line, first, last, gap);
    if (last >= first) {
      if (w.carried) {
        w.carried = false;
        w.underlineOn = true;
        bool on = true;
        while (cursor && cursor->position == first && cursor->letter == 'U') {
          on = !on;
          cursor = cursor->next;
        }
        w.underlineOn = on;
        if (on) PutU();
        if (w.zone->chars[first].code == '_') w.underlineOn = false;
      }
      const int key = before ? before->value : line->lineNumber;
      if (DocLine* embedded = OutputLineTakeByNumber(w.zone, key)) {
        embedded->lineFont = line->lineFont;
        embedded->dominantFont = line->dominantFont;
        const InlineMarker* inner = embedded->markerHead;
        WriteRuns(embedded, inner);
      } else {
        WriteChars(line, first, last, before, gap, cursor);
      }
    }
    if (!gap) break;
    before = gap;
    first = gap->position;
    gap = gap->next;
  }
}

}  // namespace

void ParaSpacingRecord(const DocLine* first) {
  PlyxWriterState& w = W();
  if (w.prevBaseline == -2 || (first->flags & kLfAfterInterruption)) return;
  FaStatics& s = FaPageStatics();
  FzDesc* d = FzInternValue(first->baseline - w.prevBaseline, kTypeParagraphDistance, s.pvPrimFont);
  if (!d) return;
  if (d != s.cfzBpvsp) {
    w.lastHalfLines = -1;
    s.cfzBpvsp = d;
  }
  const int m = FzMean(d);
  const int font = s.pvPrimFont >= 0 && s.pvPrimFont <= kMaxFontIndex ? s.pvPrimFont : 0;
  int u = DocFontTable()[font].lineHeight;
  if (w.prevSpacing >= (u >> 1) && w.prevSpacing <= u + (u >> 2)) u = w.prevSpacing;
  const int v = HalfLines(m, u);
  if (v != w.lastHalfLines) {
    PlyxPutRecord('V', {PInt(m), PInt(v)});
    w.lastHalfLines = v;
  }
}

namespace {

// The line's 's' record (outside format 4): zone, left edges, number,
// baseline, kind letter and font, with the indent in characters when the
// line starts right of the reference.
void WriteLineStart(const DocLine* line, int referenceLeft, int kind) {
  PlyxWriterState& w = W();
  DocZone& z = *w.zone;
  int indent = 0, tab = 0;
  w.lastTab = 0;
  w.owedSpaces = 0;
  if (referenceLeft > 0 || w.piece)
    indent = SpanCharCount(0, referenceLeft, false, ZoneFontAt(&z, line->firstChar));
  int column = 0;
  if (w.piece && GapColumnHit(nullptr, line, w.piece, &column)) {
    tab = column + 1;
    w.lastTab = column;
  }
  if (w.format4) return;
  const uint8_t kindLetter = kind == 1 ? 'p' : kind == 2 ? 'c' : 't';
  if (tab != 0)
    PlyxPutRecord('s', {PInt(z.id), PInt(z.textLeft), PInt(line->left), PInt(line->lineNumber),
                        PInt(z.textTop + line->baseline), PChar(kindLetter), PInt(line->lineFont),
                        PInt(indent), PInt(tab)});
  else if (indent != 0)
    PlyxPutRecord('s',
                  {PInt(z.id), PInt(z.textLeft), PInt(line->left), PInt(line->lineNumber),
                   PInt(z.textTop + line->baseline), PChar(kindLetter), PInt(line->lineFont), PInt(indent)});
  else
    PlyxPutRecord('s', {PInt(z.id), PInt(z.textLeft), PInt(line->left), PInt(line->lineNumber),
                        PInt(z.textTop + line->baseline), PChar(kindLetter), PInt(line->lineFont)});
}

// The line's attribute ('u'), mask and 'v' records, and on the page's
// first line its font ('c').
void WriteLineRecords(const DocLine* line) {
  PlyxWriterState& w = W();
  if (const DocLineAttr* a = line->attr) {
    PlyxPutRecord('u',
                  {PInt(a->top), PInt(a->left), PInt(a->right), PInt(a->bottom), PInt(a->value), PInt(-2)});
    w.attrWritten = true;
    if (a->value == 1) w.suppressNextGap = true;
  }
  if (line->wZero == 1) w.mask = true;
  if (line->valueV > 0) PlyxPutRecord('v', {PInt(line->valueV)});
  if (!w.firstLine) return;
  const int font = ZoneFontAt(w.zone, line->firstChar);
  FaPageStatics().cfont = static_cast<int16_t>(font);
  DocFontTable()[font].flags |= kFontUsed;
  PlyxPutRecord('c', {PInt(font)});
  w.firstLine = false;
}

// The markers after the line's runs; an 'H' marker first settles the
// underline the 'U' markers before it switched. The underline as they
// left it.
bool WriteTrailingMarkers(const InlineMarker* cursor) {
  PlyxWriterState& w = W();
  bool local = w.underlineOn;
  for (; cursor; cursor = cursor->next) {
    if (cursor->letter == 'U') {
      local = !local;
      continue;
    }
    if (cursor->letter == 'H' && local != w.underlineOn) {
      if (!w.suspended) PutU();
      w.underlineOn = local;
    }
    PutHeld();
    PutMarker(cursor);
  }
  return local;
}

// An underline switched at the line's end: an opening 'U' that starts the
// next line cancels it out (and is taken from that line), else it closes
// here; a suspended underline takes the new state silently.
void SettleLineUnderline(DocLine* line, bool local) {
  PlyxWriterState& w = W();
  if (local == w.underlineOn) return;
  if (w.suspended) {
    w.underlineOn = local;
    return;
  }
  DocLine* next = ZoneNextLine(line);
  InlineMarker* m = next ? next->markerHead : nullptr;
  if (m && m->letter == 'U' && m->position <= next->firstChar) {
    next->markerHead = m->next;
    if (next->markerTail == m) next->markerTail = nullptr;
    MemFree(m);
    w.underlineOn = !local;
  } else {
    PutU();
    w.underlineOn = local;
  }
}

}  // namespace

void PlyxWriteLineB(DocLine* line, const ColumnPiece* piece, int referenceLeft, int kind) {
  PlyxWriterState& w = W();
  w.piece = piece;
  w.lineKind = kind;
  w.leaderUnderline = false;
  WriteLineStart(line, referenceLeft, kind);
  WriteLineRecords(line);
  const InlineMarker* cursor = line->markerHead;
  while (cursor && cursor->position < line->firstChar) cursor = cursor->next;
  w.held = -1;
  WriteRuns(line, cursor);
  SettleLineUnderline(line, WriteTrailingMarkers(cursor));
  PutHeld();
  w.piece = nullptr;
}

}  // namespace tvk
