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
#include "doc/doc_helpers.h"
#include "doc/fuzzy_average.h"
#include "doc/output_buffer.h"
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
    PutU();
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
  const WhiteMarkup* before = nullptr;
  const WhiteMarkup* gap = line->gapHead;
  if (gap && gap->position <= line->firstChar) {
    leadingCopy = *gap;
    leadingCopy.left = w.zone->leftmostStart;
    before = &leadingCopy;
    gap = gap->next;
  }
  int32_t first = line->firstChar;
  while (true) {
    WriteGap(before, line);
    const int32_t last = gap ? gap->position - 1 : line->lastChar;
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
  int indent = 0;
  if (referenceLeft > 0) indent = SpanCharCount(0, referenceLeft, false, ZoneFontAt(&z, line->firstChar));
  if (w.format4) return;
  const uint8_t kindLetter = kind == 1 ? 'p' : kind == 2 ? 'c' : 't';
  if (indent != 0)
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

void PlyxWriteLineB(DocLine* line, int referenceLeft, int kind) {
  PlyxWriterState& w = W();
  WriteLineStart(line, referenceLeft, kind);
  WriteLineRecords(line);
  const InlineMarker* cursor = line->markerHead;
  while (cursor && cursor->position < line->firstChar) cursor = cursor->next;
  w.held = -1;
  WriteRuns(line, cursor);
  SettleLineUnderline(line, WriteTrailingMarkers(cursor));
  PutHeld();
}

}  // namespace tvk
