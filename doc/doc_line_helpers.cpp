// Words, gaps, positions and fonts of lines; text and number helpers of
// the document model.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "doc/doc_helpers.h"
#include "doc/unit_scales.h"
#include "lang/lang_services.h"
#include "records/char_classes.h"

namespace tvk {

namespace {

constexpr uint8_t kSoftHyphen = 173;

// Right edge of the word that starts after gap (null: the first word).
int WordRight(const DocLine* line, const WhiteMarkup* gap) {
  // A null gap stands for the start of the line throughout these helpers, so its successor is the
  // line's first gap. A line without gaps is a single word from left to right.
  const WhiteMarkup* next = gap ? gap->next : line->gapHead;
  return next ? next->left : line->right;
}

int WordLeft(const DocLine* line, const WhiteMarkup* gap) { return gap ? gap->right : line->left; }

int LineHeightOf(int font) {
  // An index outside the font table falls back to entry 0, so the table is never read out of
  // bounds.
  const int f = font >= 0 && font <= kMaxFontIndex ? font : 0;
  return DocFontTable()[f].lineHeight;
}

}  // namespace

WhiteMarkup* WhiteMarkupPrev(const WhiteMarkup* gap) {
  WhiteMarkup* prev = nullptr;
  // The search walks the gaps from the line's head, so its cost grows with the gap's place in the
  // line. The gap must have its line set.
  for (WhiteMarkup* g = gap->line->gapHead; g && g != gap; g = g->next) prev = g;
  return prev;
}

WhiteMarkup* GapFromX(const DocLine* line, int x) {
  // A gap that x falls inside qualifies too, since only its right edge is tested. Returning the
  // first hit relies on the gaps being linked from left to right.
  for (WhiteMarkup* g = line->gapHead; g; g = g->next)
    if (g->right > x) return g;
  return nullptr;
}

uint16_t LineGapSpaces(const DocLine* line, int32_t from, int32_t to) {
  int n = 0;
  // Each gap is measured in the font in force at its own position, so a font change within the
  // line alters the cell count. A gap of positive width in a usable font adds at least one.
  for (const WhiteMarkup* g = line->gapHead; g; g = g->next)
    if (g->position > from && g->position <= to)
      n += SpanCharCount(g->left, g->right, true, ZoneFontAt(line->zone, g->position));
  return static_cast<uint16_t>(n);
}

int LineWordsInRange(const DocLine* line, int x0, int x1) {
  int n = 0;
  for (const WhiteMarkup* g = nullptr;; g = g ? g->next : line->gapHead) {
    // Both tests are strict, so a word that only touches an end of the interval is not counted.
    // With words 0..40 and 50..90 and the interval 40..60, only the second counts.
    if (WordLeft(line, g) < x1 && x0 < WordRight(line, g)) ++n;
    // The loop must stop at the last gap itself: stepping on would make g null, which means the
    // first word, and the walk would start again without end.
    if (g ? !g->next : !line->gapHead) break;
  }
  return n;
}

void LineWordWithin(const DocLine* line, int x0, int x1, const DocChar** chars, const WhiteMarkup** gap) {
  *chars = nullptr;
  *gap = nullptr;
  for (const WhiteMarkup* g = nullptr;; g = g ? g->next : line->gapHead) {
    if (WordLeft(line, g) >= x0 && WordRight(line, g) <= x1) {
      // The gap's position is the index of the first character after it. If that index lies
      // outside the zone's array, chars stays null although a word was found; gap is also null
      // when the word is the line's last, so neither null alone means no match.
      const int32_t first = g ? g->position : line->firstChar;
      if (line->zone->chars && first >= 0 && first < line->zone->charCount)
        *chars = &line->zone->chars[first];
      *gap = g ? g->next : line->gapHead;
      return;
    }
    if (g ? !g->next : !line->gapHead) return;
  }
}

int16_t LineEndWithNextWord(const DocLine* line) {
  const int font = line->dominantFont >= 0 && line->dominantFont <= kMaxFontIndex ? line->dominantFont : 0;
  // Pitch is in 1/25400 inch and line edges are in 1/254 inch, hence the division by 100; adding
  // 50 rounds to the nearest unit.
  int end = line->right + (DocFontTable()[font].pitch + 50) / 100;
  if (const DocLine* next = ZoneNextVisibleLine(line))
    end += (next->gapHead ? next->gapHead->left : next->right) - next->left;
  return static_cast<int16_t>(end);
}

int LineCharStep(const DocLine** line, int32_t* position) {
  // Any position up to the line's last character goes back to its first one, even from the middle
  // of the line. Only a position past the end moves to another line.
  if (*position <= (*line)->lastChar) {
    *position = (*line)->firstChar;
    return 1;
  }
  *line = ZoneNextLine(*line);
  if (!*line) return 0;
  *position = (*line)->firstChar;
  return 1;
}

int LineOutsideChar(const DocLine* line, int32_t position) {
  return line->firstChar >= 0 && position >= line->firstChar && position <= line->lastChar ? 0 : 1;
}

bool LineSpacingEven(const DocLine* line) {
  const DocLine* prev = ZonePrevLine(line);
  const DocLine* next = ZoneNextLine(line);
  if (!prev || !next) return true;
  const int above = line->baseline - prev->baseline, below = next->baseline - line->baseline;
  const int h = LineHeightOf(line->dominantFont == kUnsetI16 ? 0 : line->dominantFont);
  // The difference is judged in quarters of a line, so below 2 means less than half a line height.
  return QuarterLines(std::abs(below - above), h) < 2;
}

int LineUnrecognisedCount(const DocLine* line, int32_t from, int32_t to) {
  const DocZone* z = line->zone;
  int n = 0;
  for (int32_t i = std::max(from, 0); i <= to && i < z->charCount; ++i)
    n += z->chars[i].code == kCharUnreadable;
  return n;
}

namespace {

// The code of character i of the line's zone; 0 outside its array.
int CodeAt(const DocLine* line, int32_t i) {
  const DocZone* z = line->zone;
  // Returning 0 outside the array lets the letter counts run over a line's range without bounds
  // checks of their own.
  return z->chars && i >= 0 && i < z->charCount ? z->chars[i].code : 0;
}

bool IsUpper(int c) { return (c >= 'A' && c <= 'Z') || CharClassTest(c, kClassUpper); }
bool IsLower(int c) { return (c >= 'a' && c <= 'z') || CharClassTest(c, kClassLower); }

int CountInLine(const DocLine* line, bool (*test)(int)) {
  int n = 0;
  for (int32_t i = std::max(line->firstChar, 0); i <= line->lastChar; ++i) n += test(CodeAt(line, i));
  return n;
}

}  // namespace

int LineUpperCount(const DocLine* line) { return CountInLine(line, IsUpper); }
int LineLowerCount(const DocLine* line) { return CountInLine(line, IsLower); }

int LineLowerWordStarts(const DocLine* line) {
  if (line->firstChar < 0 || line->firstChar > line->lastChar) return 0;
  int n = IsLower(CodeAt(line, line->firstChar));
  for (const WhiteMarkup* g = line->gapHead; g; g = g->next)
    if (g->position > line->firstChar && g->position <= line->lastChar)
      n += IsLower(CodeAt(line, g->position));
  return n;
}

int LineEndsWithHyphen(const DocLine* line) {
  const DocZone* z = line->zone;
  const int32_t last = line->lastChar;
  if (last >= 0 && last < z->charCount && (z->chars[last].code == '-' || z->chars[last].code == kSoftHyphen))
    return 1;
  for (const InlineMarker* m = line->markerHead; m; m = m->next)
    if (m->letter == 'H' && m->position > last) return 1;
  return 0;
}

int ZoneFontIndex(const DocZone* zone) {
  std::array<int, kMaxFontIndex> counts{};
  int best = -1;
  for (const DocLine* l = ZoneFirstLine(zone); l; l = ZoneNextLine(l)) {
    const int f = l->dominantFont;
    if (f < 0 || f >= kMaxFontIndex) continue;
    ++counts[f];
  }
  for (int f = 0; f < kMaxFontIndex; ++f)
    if (counts[f] > 0 && (best < 0 || counts[f] > counts[best])) best = f;
  return best < 0 ? 1 : best;
}

void FontChangeRemove(DocZone* zone, FontChange** item) {
  FontChange* target = *item;
  // Removing one change can make the next redundant, so the loop goes on until a change differs
  // from the font in force. With first font 3 and changes 5, 3, 7, removing 5 also removes 3, and
  // 7 stays.
  while (target) {
    FontChange* before = nullptr;
    for (FontChange* c = zone->fontHead; c && c != target; c = c->next) before = c;
    FontChange* after = target->next;
    (before ? before->next : zone->fontHead) = after;
    if (zone->fontTail == target) zone->fontTail = before;
    if (DocLine* l = target->line) {
      // A line's head and tail point into the zone's single chain, so they must be moved before
      // the record is freed. A line whose only change goes ends up with neither.
      if (l->fontHead == target && l->fontTail == target) {
        l->fontHead = l->fontTail = nullptr;
      } else if (l->fontHead == target) {
        l->fontHead = after;
      } else if (l->fontTail == target) {
        l->fontTail = before;
      }
    }
    MemFree(target);
    // The font in force is that of the change before, or the zone's first font when the removed
    // change was the first.
    const int inForce = before ? before->font : zone->firstFont;
    *item = after;
    target = after && after->font == inForce ? after : nullptr;
  }
}

int DocCharsMatch(const DocChar* chars, int n, const char* text) {
  // Lengths must agree exactly, so a prefix does not match; null text counts as length 0 and
  // matches only n = 0.
  if (TextLength(text) != n) return 0;
  for (int i = 0; i < n; ++i)
    if (chars[i].code != static_cast<uint8_t>(text[i])) return 0;
  return 1;
}

int TextLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int FaScalePercent(int v, int a, int b, int scale) {
  const int16_t value = static_cast<int16_t>(v);
  const int16_t lo = static_cast<int16_t>(std::min(static_cast<int16_t>(a), static_cast<int16_t>(b)));
  const int16_t hi = static_cast<int16_t>(std::max(static_cast<int16_t>(a), static_cast<int16_t>(b)));
  const int16_t s = static_cast<int16_t>(scale);
  int r;
  // The two end tests also catch a equal to b, so the division is never by zero. For v 50 between
  // 0 and 120 on scale 100, (5000 + 60) / 120 gives 42; with a and b exchanged the result is 58.
  if (value <= lo) r = 0;
  else if (value >= hi) r = s;
  else r = ((value - lo) * s + (hi - lo) / 2) / (hi - lo);
  return static_cast<int16_t>(a > b ? s - r : r);
}

bool ShellSort(void* base, int n, int size, int (*compare)(const void*, const void*)) {
  void* temp = FaAllocZero(static_cast<size_t>(size));
  if (!temp) return false;
  auto* bytes = static_cast<uint8_t*>(base);
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < n; ++i) {
      for (int j = i - gap; j >= 0; j -= gap) {
        uint8_t* earlier = bytes + static_cast<size_t>(j) * size;
        uint8_t* later = earlier + static_cast<size_t>(gap) * size;
        // Stopping here is enough because the records before, taken at this gap, are already in
        // order. Equal records are not swapped.
        if (compare(earlier, later) >= 0) break;
        std::memcpy(temp, earlier, static_cast<size_t>(size));
        std::memcpy(earlier, later, static_cast<size_t>(size));
        std::memcpy(later, temp, static_cast<size_t>(size));
      }
    }
  }
  MemFree(temp);
  return true;
}

int CompareI16(const void* a, const void* b) {
  const int16_t x = *static_cast<const int16_t*>(a), y = *static_cast<const int16_t*>(b);
  // The sign is the opposite of the qsort convention, to suit ShellSort, which swaps on a negative
  // result: 5 before 3 gives -1 and they change places.
  return y < x ? -1 : x < y ? 1 : 0;
}

int Difference(int a, int b) { return b - a; }

int32_t LineCharCount(const DocLine* line) {
  return line && line->receivedFirst >= 0 && line->receivedLast >= line->receivedFirst
             ? line->receivedLast - line->receivedFirst + 1
             : 0;
}

bool ZoneCharsInLineOrder(const DocZone* zone) {
  int32_t next = 0;
  // This walks the raw list, so hidden lines count as well. Lines without characters are passed
  // over; ranges 0..4 and 5..9 are in order and need 10 characters in the array, while 0..4 and
  // 6..9 fail.
  for (const DocLine* l = zone->lineHead; l; l = l->next) {
    const int32_t n = LineCharCount(l);
    if (n == 0) continue;
    if (l->receivedFirst != next) return false;
    next += n;
  }
  return next <= zone->charCount && (next == 0 || zone->chars);
}

}  // namespace tvk
