// The block heap: size classes of 16-byte steps up to 256 bytes and four per
// doubling up to 8 KiB. A class keeps the list of its slabs that have a free
// slot; a slab hands out released slots first (a list through their first
// word), then never-used ones from its bump pointer. Under AddressSanitizer
// free slots are poisoned, so a use after release is still reported.
#include "core/block_heap.h"

#include <array>
#include <cstdint>

#include "core/page_map.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TVK_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TVK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TVK_POISON(p, n) ((void)(p), (void)(n))
#define TVK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tvk {
namespace {

constexpr size_t kSlabBytes = kGranuleBytes;
constexpr size_t kHeaderBytes = 64;  // keeps the slots 16-byte aligned
constexpr size_t kSlabBlockMax = 8192;
constexpr size_t kClassCount = 16 + 4 * 5;  // 16 .. 256, then 320 .. 8192

struct Slab {
  ChunkSpan span;
  uint32_t sizeClass;
  uint32_t live;
  void* free;           // released slots
  char* bump;           // first slot never handed out
  Slab* nextOpen;       // slabs of the class with a free slot
  Slab** prevOpenLink;  // null while the slab is full
};
static_assert(sizeof(Slab) <= kHeaderBytes);

struct LargeChunk {
  ChunkSpan span;
};
static_assert(sizeof(LargeChunk) <= kHeaderBytes);

constexpr std::array<uint32_t, kClassCount> kClassBytes = [] {
  std::array<uint32_t, kClassCount> bytes{};
  size_t i = 0;
  for (uint32_t b = 16; b <= 256; b += 16) bytes[i++] = b;
  for (uint32_t base = 256; base < kSlabBlockMax; base *= 2)
    for (uint32_t q = 1; q <= 4; ++q) bytes[i++] = base + q * base / 4;
  return bytes;
}();
static_assert(kClassBytes[kClassCount - 1] == kSlabBlockMax);

// Class of a size, by its count of 16-byte steps.
constexpr std::array<uint8_t, kSlabBlockMax / 16 + 1> kClassOfSteps = [] {
  std::array<uint8_t, kSlabBlockMax / 16 + 1> table{};
  size_t c = 0;
  for (size_t steps = 0; steps < table.size(); ++steps) {
    while (kClassBytes[c] < steps * 16) ++c;
    table[steps] = static_cast<uint8_t>(c);
  }
  return table;
}();

struct SizeClass {
  Slab* open;   // slabs with a free slot
  Slab* spare;  // an empty slab kept for reuse
};
SizeClass g_classes[kClassCount];

char* SlabEnd(Slab* s) { return reinterpret_cast<char*>(s) + kSlabBytes; }

void OpenPush(SizeClass& c, Slab* s) {
  s->nextOpen = c.open;
  s->prevOpenLink = &c.open;
  if (c.open) c.open->prevOpenLink = &s->nextOpen;
  c.open = s;
}

void OpenRemove(Slab* s) {
  if (!s->prevOpenLink) return;
  *s->prevOpenLink = s->nextOpen;
  if (s->nextOpen) s->nextOpen->prevOpenLink = s->prevOpenLink;
  s->prevOpenLink = nullptr;
  s->nextOpen = nullptr;
}

void SlabReset(Slab* s) {
  s->live = 0;
  s->free = nullptr;
  s->bump = reinterpret_cast<char*>(s) + kHeaderBytes;
  TVK_POISON(s->bump, kSlabBytes - kHeaderBytes);
}

Slab* SlabNew(uint32_t sizeClass) {
  size_t granted = 0;
  void* memory = ChunkMemoryObtain(kSlabBytes, &granted);
  if (!memory) return nullptr;
  auto* s = static_cast<Slab*>(memory);
  const auto start = reinterpret_cast<uintptr_t>(memory);
  *s = Slab{{start, start + kSlabBytes, kChunkSlab}, sizeClass, 0, nullptr, nullptr, nullptr, nullptr};
  if (!PageMapAdd(&s->span)) {
    ChunkMemoryRelease(memory, kSlabBytes);
    return nullptr;
  }
  SlabReset(s);
  return s;
}

void SlabFree(Slab* s) {
  PageMapRemove(&s->span);
  TVK_UNPOISON(s, kSlabBytes);
  ChunkMemoryRelease(s, kSlabBytes);
}

[[gnu::noinline]] void* LargeObtain(size_t bytes, const ChunkSpan** span) {
  if (bytes > SIZE_MAX - kHeaderBytes) return nullptr;
  size_t granted = 0;
  void* memory = ChunkMemoryObtain(kHeaderBytes + bytes, &granted);
  if (!memory) return nullptr;
  auto* chunk = static_cast<LargeChunk*>(memory);
  const auto start = reinterpret_cast<uintptr_t>(memory);
  chunk->span = ChunkSpan{start, start + kHeaderBytes + bytes, kChunkLarge};
  if (!PageMapAdd(&chunk->span)) {
    ChunkMemoryRelease(memory, kHeaderBytes + bytes);
    return nullptr;
  }
  *span = &chunk->span;
  return static_cast<char*>(memory) + kHeaderBytes;
}

// The slab a class without an open one allocates from next: its spare or
// a new slab, now open; null when no slab can be had.
[[gnu::noinline]] Slab* SlabOpen(SizeClass& c, uint32_t sizeClass) {
  Slab* s = c.spare ? c.spare : SlabNew(sizeClass);
  if (!s) return nullptr;
  c.spare = nullptr;
  OpenPush(c, s);
  return s;
}

}  // namespace

void* BlockHeapObtain(size_t bytes, const ChunkSpan** chunk) {
  if (bytes > kSlabBlockMax) return LargeObtain(bytes, chunk);
  const uint32_t sizeClass = kClassOfSteps[(bytes + 15) / 16];
  const size_t slot = kClassBytes[sizeClass];
  SizeClass& c = g_classes[sizeClass];
  Slab* s = c.open ? c.open : SlabOpen(c, sizeClass);
  if (!s) return nullptr;
  char* block;
  if (s->free) {
    block = static_cast<char*>(s->free);
    s->free = *static_cast<void**>(s->free);
  } else {
    block = s->bump;
    s->bump += slot;
  }
  ++s->live;
  if (!s->free && s->bump + slot > SlabEnd(s)) OpenRemove(s);
  TVK_UNPOISON(block, slot);
  *chunk = &s->span;
  return block;
}

void BlockHeapRelease(void* block) {
  const ChunkSpan* span = PageMapOwner(reinterpret_cast<uintptr_t>(block));
  if (!span) return;
  if (span->kind == kChunkLarge) {
    void* memory = reinterpret_cast<void*>(span->start);
    const size_t bytes = span->end - span->start;
    PageMapRemove(span);
    ChunkMemoryRelease(memory, bytes);
    return;
  }
  Slab* s = reinterpret_cast<Slab*>(span->start);
  SizeClass& c = g_classes[s->sizeClass];
  *static_cast<void**>(block) = s->free;
  s->free = block;
  TVK_POISON(static_cast<char*>(block) + sizeof(void*), kClassBytes[s->sizeClass] - sizeof(void*));
  if (!s->prevOpenLink) OpenPush(c, s);
  if (--s->live != 0) return;
  OpenRemove(s);
  if (c.spare) {
    SlabFree(s);
  } else {
    SlabReset(s);
    c.spare = s;
  }
}

void BlockHeapTrim() {
  for (SizeClass& c : g_classes) {
    if (c.spare) SlabFree(c.spare);
    c.spare = nullptr;
  }
}

}  // namespace tvk
