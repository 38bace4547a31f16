// What the chunk-level network classifiers share: the chunk's label image,
// rendered once and kept on the chunk, and a feature vector doubled into a
// network's input buffer.
#pragma once

#include <cstdint>

#include "lang/char_image.h"
#include "records/chunk.h"

namespace tvk {

// The chunk's label image, rendered and kept on the chunk when it has none;
// null when it cannot be made.
const CharLabelImage* NetChunkImage(Schunk* chunk);

// input[i] = 2 x feature i of the image (91 entries): false when the image
// has no feature vector.
bool NetFeatureInputs(const CharLabelImage* image, int32_t* input);

}  // namespace tvk
