// Image operations that only the network classifiers use: the accent cut
// (the part of a letter above its neck), slant correction of a glyph that
// leans right, and the 9 x 9 ink-density grid of the built-in network.
#pragma once

#include <cstdint>

#include "lang/char_image.h"

namespace tvk {

inline constexpr int kAccentGridSide = 9;
inline constexpr int kAccentInputs = kAccentGridSide * kAccentGridSide;

// A new image holding the rows above the accent cut, cropped to its ink;
// none when no cut is found or memory runs out. The caller frees it.
CharLabelImage* CharImgAccentPart(const CharLabelImage* image);
// The row the accent cut lies at, 0 for none (exposed for tests).
int AccentCutRow(const CharLabelImage* image);
// Shears a glyph that leans right upright and crops it to its ink: 0, or
// -130 when the work buffer cannot be allocated. Other glyphs stay as they are.
int CharImgDeslant(CharLabelImage* image);
// Ink densities of the 9 x 9 grid, 0..512, normalised to the densest cell.
void NetAccentInputs(const CharLabelImage* image, int32_t* inputs);

}  // namespace tvk
