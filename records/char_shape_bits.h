// The shape word of a character record (CharDesc::shape), which the
// language data fills and the recognisers test through CharShapeTest and
// CharShapeGet. Each bit has one name here; where a stage reads a bit its
// own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum CharShapeBits : uint16_t {
  // Drawn in several pieces (a dot, an accent, a colon); a one-character
  // reading of it on a chunk of several members gains an eighth. The
  // reference rows take a stacked chunk of such a letter at its body's top.
  kShapeSeveralPieces = 0x1,
  // The upper piece is a dot or a pair of dots ("i", "!", "ä"): the
  // reference rows take the body's top a sixteenth below the chunk's top
  // instead of an eighth.
  kShapeTopDots = 0x2,
  // A small mark (".", "-", "_", accents); the height check allows it half
  // the line's height, and the noise test reads it as a lone speck's class.
  kShapeSmall = 0x4,
  // The width classes of letters and digits: narrow ("1", "I", "f", "l",
  // "t"), middle (lower case, digits) and wide (capitals). The word's
  // evenness and spacing statistics average each class's widths; word
  // chunking takes a narrow or middle letter much wider than the line's
  // typical width for two.
  kShapeNarrowLetter = 0x8,
  kShapeMiddleLetter = 0x10,
  kShapeWideLetter = 0x20,
  // No character of the data carries it; cell filtering tests it with the
  // wide class.
  kShapeSpare40 = 0x40,
  // Looks alike after a half turn; the upside-down vote does not count it.
  kShapeTurnAmbiguous = 0x80,
  // Overhangs its neighbour ("f", "V", "W", "y"); the gap measures narrow
  // the gap beside it.
  kShapeOverhang = 0x100,
  // A narrow character ("!", "1", "I", "l", "|"): the evaluator and the
  // spacing steps distrust it as a one-character reading. The character
  // set puts a present code with it on its special list.
  kShapeNarrow = 0x200,
};

// Every bit of the word.
inline constexpr uint16_t kShapeAll = 0xFFFF;

}  // namespace tvk
