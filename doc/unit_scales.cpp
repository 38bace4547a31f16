// Quarter character widths and line fractions.
#include "doc/unit_scales.h"

#include "doc/doc_model.h"

namespace tvk {

// Converts lengths into and out of quarter character widths of a font and into fractions of a line
// height; free-pitch entries count as pitch 2540.
int StyleScaleInverse(int v, DocFont* font) {
  const int value = static_cast<int16_t>(v);
  if (font->pitch == kFreePitch) return (value * 400 + 1270) / 2540;
  if (font->pitch < 1) font->pitch = 2540;
  return (value * 400 + font->pitch / 2) / font->pitch;
}

int StyleScale(int v, int font) {
  const bool known = font >= 0 && font <= kMaxFontIndex && DocFontTable()[font].pitch != kFreePitch;
  const int p = known ? DocFontTable()[font].pitch : 2540;
  return ((v * p + 50) / 100) >> 2;
}

// With v 12 and h 10 the result is (48 + 5) / 10 = 5.
int QuarterLines(int v, int h) { return h > 0 ? (v * 4 + h / 2) / h : 4; }
int HalfLines(int v, int h) { return h > 0 ? (v * 2 + h / 2) / h : 1; }

}  // namespace tvk
