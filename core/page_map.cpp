// Address map of the memory manager's chunks: leaves of 65,536 granule
// entries made on demand from the heap (the manager's own bookkeeping), and
// the granule-aligned chunk memory that the map can describe.
#include "core/page_map.h"

#include <sys/mman.h>

#include <cstdlib>

namespace tvk {

namespace pagemap {
const ChunkSpan** g_leaves[kLeafEntries];
}  // namespace pagemap

namespace {

using pagemap::g_leaves;
using pagemap::kLeafEntries;

size_t g_mapped;  // granules mapped

uintptr_t FirstGranule(const ChunkSpan* span) { return span->start >> kGranuleShift; }
uintptr_t EndGranule(const ChunkSpan* span) { return (span->end + kGranuleBytes - 1) >> kGranuleShift; }

const ChunkSpan** LeafOf(uintptr_t granule, bool make) {
  const ChunkSpan**& leaf = g_leaves[granule >> pagemap::kLeafBits];
  if (!leaf && make) leaf = static_cast<const ChunkSpan**>(std::calloc(kLeafEntries, sizeof *leaf));
  return leaf;
}

void Set(const ChunkSpan* span, const ChunkSpan* value, uintptr_t end) {
  for (uintptr_t g = FirstGranule(span); g < end; ++g) LeafOf(g, false)[g & (kLeafEntries - 1)] = value;
}

}  // namespace

bool PageMapAdd(const ChunkSpan* span) {
  if (span->end <= span->start || span->end > pagemap::kAddressLimit) return false;
  const uintptr_t end = EndGranule(span);
  for (uintptr_t g = FirstGranule(span); g < end; ++g)
    if (!LeafOf(g, true)) return false;  // leaves made so far stay for later chunks
  Set(span, span, end);
  g_mapped += end - FirstGranule(span);
  return true;
}

void PageMapRemove(const ChunkSpan* span) {
  const uintptr_t end = EndGranule(span);
  Set(span, nullptr, end);
  g_mapped -= end - FirstGranule(span);
}

void PageMapReleaseIfEmpty() {
  if (g_mapped != 0) return;
  for (const ChunkSpan**& leaf : g_leaves) {
    std::free(leaf);
    leaf = nullptr;
  }
}

namespace {

// Chunks of kMappedMin bytes or more are mapped from the system directly, so
// that their release returns the pages at once. From the C heap, the first
// free of such a block raises the heap's own mapping threshold, and later
// page-sized blocks then stay in its arena and fragment it page after page.
constexpr size_t kMappedMin = 4 * kGranuleBytes;

size_t GranulesRounded(size_t bytes) { return (bytes + kGranuleBytes - 1) & ~(kGranuleBytes - 1); }

// A granule-aligned mapping of rounded bytes: one granule more is mapped and
// the unaligned head and the tail are unmapped again.
void* MapAligned(size_t rounded) {
  const size_t mapped = rounded + kGranuleBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kGranuleBytes - 1) & ~(kGranuleBytes - 1);
  const size_t head = aligned - start, tail = mapped - head - rounded;
  if (head) munmap(raw, head);
  if (tail) munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* ChunkMemoryObtain(size_t bytes, size_t* granted) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kGranuleBytes) return nullptr;
  const size_t rounded = GranulesRounded(bytes);
  void* memory = rounded >= kMappedMin ? MapAligned(rounded) : std::aligned_alloc(kGranuleBytes, rounded);
  if (memory) *granted = rounded;
  return memory;
}

void ChunkMemoryRelease(void* memory, size_t bytes) {
  if (!memory) return;
  const size_t rounded = GranulesRounded(bytes);
  if (rounded >= kMappedMin) munmap(memory, rounded);
  else std::free(memory);
}

}  // namespace tvk
