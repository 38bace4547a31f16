// Test-only stand-in for word chunking.
#pragma once

namespace tvk {
struct WordChunk;
void ChunkWord(WordChunk** slot, int mode);
}  // namespace tvk
