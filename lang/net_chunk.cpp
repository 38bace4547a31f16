// Label image and feature inputs of a chunk for the network classifiers.
#include "lang/net_chunk.h"

#include "lang/char_features.h"

namespace tvk {

const CharLabelImage* NetChunkImage(Schunk* chunk) {
  if (chunk->image) return chunk->image;
  if (CharImgNew(&chunk->image, 1, 1) != 0 || CharImgRender(chunk, chunk->image) != 0) {
    CharImgFree(&chunk->image);
    return nullptr;
  }
  return chunk->image;
}

bool NetFeatureInputs(const CharLabelImage* image, int32_t* input) {
  uint8_t features[kCharFeatureCount];
  if (!image || CharFeatures(image, features) != 1) return false;
  for (int i = 0; i < kCharFeatureCount; ++i) input[i] = 2 * features[i];
  return true;
}

}  // namespace tvk
