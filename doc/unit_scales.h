// Unit scales of the formatting analysis and the writers: lengths in
// quarter character widths of a font and in fractions of a line height.
// All arithmetic is signed and truncating; "by shift" divides by 4 with an
// arithmetic shift, which rounds toward minus infinity.
#pragma once

#include <cstdint>

namespace tvk {

struct DocFont;

// v (1/254 inch, taken as i16) in quarter character widths of the entry;
// an entry of pitch below 1 gets pitch 2540 first.
int StyleScaleInverse(int v, DocFont* font);
// v quarter character widths of the font index as a length.
int StyleScale(int v, int font);
int QuarterLines(int v, int h);
int HalfLines(int v, int h);

}  // namespace tvk
