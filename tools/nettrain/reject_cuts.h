// Reject samples of the network trainer: chunks that are not one
// character, made from the cuts of neighbouring glyphs in a line.
#pragma once

#include "tools/glyphgen/sample_cut.h"

namespace tvkglyph {

inline constexpr int kMaxMembers = 255;  // members a cut's label bytes can number

// Two neighbouring cuts as one, the second's members numbered after the first's.
GlyphCut MergedCut(const GlyphCut& a, const GlyphCut& b);
// Columns [from, to) of a cut trimmed to their ink, the members that are
// left numbered 1..n; width 0 when no ink is left.
GlyphCut PartCut(const GlyphCut& c, int from, int to);
// Whether a cut at column `at` goes through one of the glyph's members. A
// cut that only falls between members leaves whole pieces ('"' gives "'",
// "..." gives '.'), which are glyphs in their own right and no reject.
bool SplitsAMember(const GlyphCut& c, int at);

}  // namespace tvkglyph
