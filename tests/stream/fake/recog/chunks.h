// Test-only stand-in for the chunk operations of word reading.
#pragma once

#include "tvk/chunk.h"

namespace tvk {
inline constexpr Box kEmptyBox = {32767, 0, 32767, 0};
void SchunkFree(Schunk* chunk);
void SchunkTemplateFree(Schunk* chunk);
void CombFree(Comb* comb);
void SchunkSetGuessList(Schunk* chunk, Guess* first);
}  // namespace tvk
