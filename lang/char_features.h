// The 91-byte feature vector of a character label image that the networks
// read: a contour-direction histogram over 3 x 3 cells (bytes 0..71, index
// (row cell * 3 + column cell) * 8 + direction), the contour length
// relative to the height (byte 72) and 18 concavity-depth bins measured
// inwards from the glyph's outer hull (bytes 73..90).
//
// Direction codes, x to the right and y downwards: 0 right, 1 up-right,
// 2 up, 3 up-left, 4 left, 5 down-left, 6 down, 7 down-right.
#pragma once

#include <cstdint>

#include "lang/char_image.h"

namespace tvk {

inline constexpr int kCharFeatureCount = 91;
inline constexpr int kFeatDirectionBytes = 72;
inline constexpr int kFeatLengthByte = 72;
inline constexpr int kFeatDepthFirst = 73;
inline constexpr int kFeatDepthBins = 18;
// More kept contours than this make the extraction fail.
inline constexpr int kFeatMaxContours = 24;

// Fills features: 1, or 0 when the image has no usable contour (the bytes
// are then 0). Needs the glyph-scaling context for images under 3 pixels.
int CharFeatures(const CharLabelImage* image, uint8_t* features);

// Direction code of a step by the signs of its differences; 10 for none.
int FeatDirectionCode(int dx, int dy);

}  // namespace tvk
