// Shapes that the size-normalised grid cannot part and only the glyph's
// height and place on the line tell apart.
#pragma once

namespace tvkglyph {

// The position-twin group of a code (in the chosen code page), or -1 for none.
int PositionGroup(int code);
// True for two different codes of one group (a digit and its superscript,
// a period and a middle dot, a dash and a bar).
bool ArePositionTwins(int a, int b);

}  // namespace tvkglyph
