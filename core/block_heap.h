// The process heap as the pools reach it: blocks of up to 8 KiB are slots of
// 64 KiB slabs that each serve one size class, larger blocks get a chunk of
// their own. Slabs and chunks are granule-aligned and entered in the page
// map (core/page_map.h), so the memory manager finds the chunk of any of its
// pointers by address. A slab whose last slot is released goes back to the
// heap, except one kept per size class for reuse.
#pragma once

#include <cstddef>

namespace tvk {

struct ChunkSpan;

// A block of at least bytes, 16-byte aligned, and in *chunk the span of the
// chunk holding it; null when the heap cannot give it.
void* BlockHeapObtain(size_t bytes, const ChunkSpan** chunk);
// Returns a block BlockHeapObtain gave.
void BlockHeapRelease(void* block);
// Gives the empty slabs kept for reuse back to the heap.
void BlockHeapTrim();

}  // namespace tvk
