// Test-only stand-in for the spacing statistics.
#pragma once

#include "recog/spacing_rec.h"

namespace tvk {
struct WordChunk;
void SpacingStats(WordChunk* first, WordChunk* last, SpacingRec* record);
}  // namespace tvk
