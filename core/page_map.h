// Address map of the memory manager's chunks: the slabs and large blocks of
// the block heap and the arena's chunks each own whole 64 KiB granules, and
// every granule maps to the span of the chunk that owns it. Finding the
// owner of an address costs two loads, so a release can tell in constant
// time whether a pointer lies in memory the manager handed out before it
// reads anything there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk {

inline constexpr unsigned kGranuleShift = 16;
inline constexpr size_t kGranuleBytes = size_t{1} << kGranuleShift;

// What kind of chunk a span heads.
enum ChunkKind : uint32_t { kChunkSlab = 1, kChunkLarge = 2, kChunkArena = 3 };

// The memory of one chunk, [start, end); start is granule-aligned and the
// chunk owns every granule up to end rounded up.
struct ChunkSpan {
  uintptr_t start;
  uintptr_t end;
  ChunkKind kind;
};

// Maps every granule of the span to it. False, nothing mapped, when the
// map cannot grow or the span lies outside the 48-bit address space.
bool PageMapAdd(const ChunkSpan* span);
// Unmaps the span's granules.
void PageMapRemove(const ChunkSpan* span);
// Gives the map's tables back to the heap when no chunk is mapped (engine stop).
void PageMapReleaseIfEmpty();
// The span whose granules hold address, or null.
inline const ChunkSpan* PageMapOwner(uintptr_t address);

// Granule-aligned memory for a chunk of at least bytes, rounded up to whole
// granules (*granted); null when the system cannot give it.
void* ChunkMemoryObtain(size_t bytes, size_t* granted);
// Releases a chunk; bytes is the size it was obtained with (null is ignored).
void ChunkMemoryRelease(void* memory, size_t bytes);

namespace pagemap {

// Two levels over the 48-bit address space: the top 16 bits of the granule
// number pick a leaf, the low 16 bits an entry of it.
inline constexpr unsigned kLeafBits = 16;
inline constexpr size_t kLeafEntries = size_t{1} << kLeafBits;
inline constexpr uintptr_t kAddressLimit = uintptr_t{1} << 48;
extern const ChunkSpan** g_leaves[kLeafEntries];

}  // namespace pagemap

inline const ChunkSpan* PageMapOwner(uintptr_t address) {
  if (address >= pagemap::kAddressLimit) return nullptr;
  const uintptr_t granule = address >> kGranuleShift;
  const ChunkSpan** leaf = pagemap::g_leaves[granule >> pagemap::kLeafBits];
  return leaf ? leaf[granule & (pagemap::kLeafEntries - 1)] : nullptr;
}

}  // namespace tvk
