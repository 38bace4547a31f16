// The source flags of a reading (Guess::sources): the recognisers and steps
// that produced or confirmed it. A merge with a reading of a new source
// combines the confidences. Each bit has one name here; where a stage reads
// a bit its own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum GuessSourceBits : uint16_t {
  // The template classifier; the noise test counts a word read by it alone.
  kSourceTemplate = 0x1,
  // A step's own rule (the evaluator's marks, a zeroed join): the glyph
  // dictionary is not fed such a reading.
  kSourceStep = 0x2,
  // A network (the cell candidates' tag, the digit and accent networks).
  kSourceNetwork = 0x4,
  // The evaluator pass with a character image.
  kSourceEvaluator = 0x8,
  // The glyph dictionary's match, and the alternatives drawn from it.
  kSourceDictionary = 0x10,
  // Line splitting marks its split-point reading so; the host exchange
  // marks the readings the host confirmed so, and line confidence reads the
  // bit as confirmed by the host.
  kSourceSplitter = 0x20,
  // The group network.
  kSourceGroupNet = 0x80,
  // A reading a step wrote in (an underline, a lexicon gap fill); zeroed,
  // line confidence scores it 1.
  kSourceFill = 0x100,
  // The lexicon fixes preferred it over a rival. The script test passes it
  // over; the lexicon check reads the next chunk after it as anything.
  kSourcePreferred = 0x200,
  // The font step preferred it ('/' over an upright font's narrow letter
  // read in its slanted form).
  kSourceFontStyle = 0x400,
  // The glyph dictionary's entry is sure of its label, or knows it.
  kSourceGridSure = 0x800,
  kSourceGridKnown = 0x1000,
  // The noise test promoted the word's list mark.
  kSourceListMark = 0x8000,
};

}  // namespace tvk
