// The glyph sample factory: renders lines of the character set in one face
// at one size and resolution, degrades them, cuts them by truth and hands
// each glyph, with its code, to a consumer.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/glyphgen/code_page.h"
#include "tools/glyphgen/glyph_render.h"
#include "tools/glyphgen/sample_cut.h"

namespace tvkglyph {

struct FactoryJob {
  const FontFace* face = nullptr;
  std::vector<int> codes;  // code page codes to render
  double points = 10;
  int dpi = 300;
  int lines = 1;        // lines of all codes in random order
  bool degrade = true;  // false: clean renders only
  // Letter runs set once per line as the font sets them; a run whose ink
  // joins gives a sample of its ligature code instead of its letters.
  std::vector<Ligature> ligatures = {};
};

// Calls consume(code, cut) for every glyph that kept ink.
void RenderSamples(const FactoryJob& job, std::mt19937& rng,
                   const std::function<void(int code, const GlyphCut& cut)>& consume);
// Sizes or resolutions from a comma-separated list ("10,11,12").
std::vector<double> NumberList(const std::string& list);
// The codes of the list the face has glyphs for.
std::vector<int> CodesInFace(const FontFace& face, const std::vector<int>& codes);
// The shape set's ligatures whose letters are all among the codes.
std::vector<Ligature> LigaturesOfCodes(const std::vector<int>& codes);

}  // namespace tvkglyph
