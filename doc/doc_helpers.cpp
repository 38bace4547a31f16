// Line steps, fonts at positions, sizes, cells and line spacing.
#include "doc/doc_helpers.h"

#include <algorithm>

namespace tvk {

namespace {

// Steps through document lines past those that are hidden or skipped, and derives sizes, character
// counts and line spacing from fonts. The steps share two list walks that test the line they are
// given before moving on; next and previous therefore pass the neighbour, so the current line
// isn't returned. These steps accept null and give null when no line qualifies. Font indexes are
// range-checked before the font table is read.
bool Hidden(const DocLine* l) { return l->firstChar < 0; }
bool Visible(const DocLine* l) { return !Hidden(l) && !(l->flags & kLfSkipped); }

template <typename Pred>
DocLine* Forward(DocLine* l, Pred ok) {
  while (l && !ok(l)) l = l->next;
  return l;
}

template <typename Pred>
DocLine* Backward(DocLine* l, Pred ok) {
  while (l && !ok(l)) l = l->prev;
  return l;
}

const auto kNotHidden = [](const DocLine* l) { return !Hidden(l); };

}  // namespace

DocLine* ZoneFirstLine(const DocZone* zone) { return zone ? Forward(zone->lineHead, kNotHidden) : nullptr; }
DocLine* ZoneNextLine(const DocLine* line) { return line ? Forward(line->next, kNotHidden) : nullptr; }
DocLine* ZonePrevLine(const DocLine* line) { return line ? Backward(line->prev, kNotHidden) : nullptr; }
DocLine* ZoneLastLine(const DocZone* zone) { return zone ? Backward(zone->lineTail, kNotHidden) : nullptr; }
DocLine* ZoneFirstVisibleLine(const DocZone* zone) {
  return zone ? Forward(zone->lineHead, Visible) : nullptr;
}
DocLine* ZoneLastVisibleLine(const DocZone* zone) {
  return zone ? Backward(zone->lineTail, Visible) : nullptr;
}
DocLine* ZoneNextVisibleLine(const DocLine* line) { return line ? Forward(line->next, Visible) : nullptr; }
DocLine* ZonePrevVisibleLine(const DocLine* line) { return line ? Backward(line->prev, Visible) : nullptr; }

bool FontUsable(int index) {
  return index >= 0 && index <= kMaxFontIndex && DocFontTable()[index].pitch != kFreePitch;
}

// Stops at the first change beyond the position, so the zone's list must be in ascending order. A
// change exactly at the position already applies, and one naming an unusable font leaves the
// earlier font in force.
int ZoneFontAt(const DocZone* zone, int32_t position) {
  int font = FontUsable(zone->firstFont) ? zone->firstFont : 0;
  for (const FontChange* c = zone->fontHead; c && c->position <= position; c = c->next)
    if (FontUsable(c->font)) font = c->font;
  return font;
}

// Adding 3600, half the divisor, rounds to the nearest unit: size 10 gives an ascent of 24 and a
// descent of 5.
int FontAscentFromSize(int pointSize) { return (69 * pointSize * 254 + 3600) / 7200; }
int FontDescentFromSize(int pointSize) { return (15 * pointSize * 254 + 3600) / 7200; }

int SpanCharCount(int left, int right, bool atLeastOne, int font) {
  const int w = right - left;
  if (!FontUsable(font) || w < 1) return 0;
  const int pitch = DocFontTable()[font].pitch;
  // Pitch is in hundredths of the width's unit and the result rounds down: width 100 at pitch 2540
  // gives 3.
  const int n = pitch > 0 ? w * 100 / pitch : 0;
  return n == 0 && atLeastOne ? 1 : n;
}

int LineSpacingLines(const DocLine* line) {
  const DocLine* next = ZoneNextLine(line);
  if (!next) return 0;
  const int font = line->lineFont;
  const int h = font >= 0 && font <= kMaxFontIndex ? DocFontTable()[font].lineHeight : 0;
  if (h <= 0 || h == kUnsetU16) return 1;
  // Half a line height is added to round: with h = 41, a distance of 61 gives 1 line and 62 gives
  // 2.
  return std::clamp((next->baseline - line->baseline + h / 2) / h, 1, 3);
}

DocLine* OutputLineTakeByNumber(DocZone* zone, int n) {
  if (n == 0) return nullptr;
  DocLine* found = nullptr;
  for (DocLine* l = zone->line2Head; l; l = l->next) {
    if (l->lineNumber == n) {
      // Zeroing the number makes the take one-time: a second call with the same n finds nothing.
      l->lineNumber = 0;
      found = l;
    }
  }
  return found;
}

}  // namespace tvk
