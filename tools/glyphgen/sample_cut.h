// Cuts a degraded line into glyph samples by its truth map: an 8-connected
// component belongs to glyph g when at least 70 % of its pixels lie in g's
// mask; a glyph's sample is the label image of its components.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/glyphgen/degrade.h"

namespace tvkglyph {

struct GlyphCut {
  int glyph = -1;         // index of the glyph in the rendered line
  int left = 0, top = 0;  // box corner in the line
  int width = 0, height = 0;
  int members = 0;
  std::vector<uint8_t> labels;  // row-major, 0 background, 1.. the member
};

// The samples of glyphs 0..glyphCount-1 that kept any ink.
std::vector<GlyphCut> CutByTruth(const BinaryLine& line, int glyphCount);
// For each glyph g with tight[g] set, whether g and g + 1 join: one
// 8-connected component holds a part of the ink of both (5 %, 3 pixels).
std::vector<uint8_t> GlyphsJoinNext(const BinaryLine& line, const std::vector<uint8_t>& tight);
// Cuts runs of glyphs as one glyph each: glyph g belongs to the run
// runOf[g] (the run's first glyph) or to none (-1). A cut's glyph is its run.
std::vector<GlyphCut> CutRuns(const BinaryLine& line, const std::vector<int>& runOf);

}  // namespace tvkglyph
