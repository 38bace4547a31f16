// The calibrated confidence of readings: a main network of the shape file
// sees a reading, its chunk and its word as 61 numbers and answers the
// reading's final confidence. The line pass calibrates every best reading
// before the line's words go out; the doubt test marks the chunks whose
// calibrated best reading lies at or below kSettingDoubtLimit.
#pragma once

#include <cstdint>

#include "records/chunk.h"

namespace tvk {

inline constexpr int kConfReadingFeatures = 33;  // from position 0
inline constexpr int kConfWordFeatures = 28;     // from the network's selector
inline constexpr int32_t kConfYes = 460, kConfNo = 51;

// The 28 word features (pipeline, region, lexicon and status flags).
void ConfWordFeatures(const WordChunk* word, int32_t* out);
// The 33 features of reading g of chunk c.
void ConfReadingFeatures(const Schunk* chunk, const Guess* g, int32_t* out);

// Calibrates the best reading of every chunk of a line's words (the chain
// from its first word, as the line hands them out) and sets each word's
// confidence to the lowest of its chunks (1 for a chunk without a reading);
// the confidences stand where no usable network is loaded.
void LineConfidenceNet(WordChunk* firstWord);

// A receiver that the network trainer installs to see each best reading
// the line pass scores, with the network's input vector (count entries)
// before the pass; null for none.
using ConfSampleReceiver = void (*)(void* argument, const Schunk* chunk, const Guess* reading,
                                    const int32_t* inputs, int count);
void ConfSampleReceiverSet(ConfSampleReceiver receiver, void* argument);

// 1 when a chunk of the word is doubtful: no readings, a placeholder while
// the lexicon result is not negative, or a calibrated best reading at or
// below kSettingDoubtLimit (kChunkRescoreMode1 set, else cleared). A doubtful word's
// readings take their calibrated confidences. kSettingDoubtLimit at 0: never.
int WordDoubtTest(WordChunk* word);

}  // namespace tvk
