// Persistent arena: a first-fit allocator over large heap chunks that gives
// the blocks of the class-1 (persistent) pools, so long-lived data does not
// fragment the heap. The free blocks form one ring in ascending address
// order with a size-0 sentinel and a roving start; freed blocks merge with
// their free neighbours. The arena counts in units of 16 bytes, one unit
// being the header in front of every block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk {

inline constexpr size_t kArenaUnit = 16;
// First chunk 1,396,736 bytes; later chunks at least 118,784 bytes.
inline constexpr uint32_t kArenaFirstUnits = 0x155000 / kArenaUnit;
inline constexpr uint32_t kArenaGrowMinUnits = 118784 / kArenaUnit;

// Obtains the first chunk; its bytes and its record count as bytes held.
// -130 when the heap cannot give them (nothing is kept).
int ArenaInit();
// n bytes, 16-byte aligned; grows the arena when no free block fits. Null
// when growing fails or n is too large.
void* ArenaAlloc(size_t n);
// Adds a chunk of units units as one free block; false, nothing kept, when
// the heap cannot give it.
bool ArenaGrow(uint32_t units);
// Returns a block ArenaAlloc gave.
void ArenaFree(void* p);
// Returns every chunk to the heap and clears the arena; the class-1 pools
// lose their blocks first. Returns 0.
int ArenaRelease();

// Introspection of the free ring and the chunks.
struct ArenaStats {
  int chunks;
  int freeBlocks;
  uint64_t freeUnits;
  uint64_t chunkUnits;
  bool ascending;  // the ring runs in ascending address order
  int touching;    // free blocks that end where the next free one starts
};
ArenaStats ArenaStatsGet();

}  // namespace tvk
