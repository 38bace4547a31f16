// Persistent arena: first fit over a ring of free blocks in address order,
// carving from the tail of the block found, merging on free, and growing by
// whole chunks from the heap. Each chunk keeps a bitmap of the units where
// a free block starts, summarised one bit per bitmap word, so a release
// finds the free block before it without walking the ring. Chunks are
// granule-aligned and entered in the page map, where the memory manager
// finds the chunk of a persistent block.
#include "core/arena.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
#include "core/page_map.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Header in front of every arena block: one unit.
struct alignas(kArenaUnit) ArenaHeader {
  ArenaHeader* next;  // next free block (free blocks only)
  uint32_t size;      // units, the header included
};
static_assert(sizeof(ArenaHeader) == kArenaUnit);

struct ArenaChunk {
  ChunkSpan span;       // the chunk's units; first, so the page map leads here
  size_t countedBytes;  // chunk bytes plus this record
  uint32_t units;
  uint64_t* starts;     // bit u: a free block starts at unit u
  uint64_t* summary;    // bit w: word w of starts is not zero
  ArenaChunk* next;
};

ArenaHeader g_base{&g_base, 0};
ArenaHeader* g_rover = &g_base;
ArenaChunk* g_chunks = nullptr;

uintptr_t Addr(const ArenaHeader* h) { return reinterpret_cast<uintptr_t>(h); }
ArenaHeader* After(ArenaHeader* h, uint32_t units) { return h + units; }

size_t WordsFor(size_t bits) { return (bits + 63) / 64; }

ArenaChunk* ChunkOf(const ArenaHeader* h) {
  return const_cast<ArenaChunk*>(reinterpret_cast<const ArenaChunk*>(PageMapOwner(Addr(h))));
}

size_t UnitOf(const ArenaChunk* c, const ArenaHeader* h) { return (Addr(h) - c->span.start) / kArenaUnit; }
ArenaHeader* HeaderAt(const ArenaChunk* c, size_t unit) {
  return reinterpret_cast<ArenaHeader*>(c->span.start + unit * kArenaUnit);
}

void MarkStart(ArenaHeader* h) {
  ArenaChunk* c = ChunkOf(h);
  const size_t u = UnitOf(c, h);
  c->starts[u / 64] |= uint64_t{1} << (u % 64);
  c->summary[u / 4096] |= uint64_t{1} << (u / 64 % 64);
}

void ClearStart(ArenaHeader* h) {
  ArenaChunk* c = ChunkOf(h);
  const size_t u = UnitOf(c, h);
  uint64_t& word = c->starts[u / 64];
  word &= ~(uint64_t{1} << (u % 64));
  if (word == 0) c->summary[u / 4096] &= ~(uint64_t{1} << (u / 64 % 64));
}

// The last free block of the chunk starting below unit `below`, or null.
ArenaHeader* LastStartBelow(const ArenaChunk* c, size_t below) {
  if (below == 0) return nullptr;
  size_t w = (below - 1) / 64;
  uint64_t bits = c->starts[w] & (~uint64_t{0} >> (63 - (below - 1) % 64));
  if (bits == 0) {
    if (w == 0) return nullptr;
    size_t s = (w - 1) / 64;
    uint64_t sum = c->summary[s] & (~uint64_t{0} >> (63 - (w - 1) % 64));
    while (sum == 0) {
      if (s == 0) return nullptr;
      sum = c->summary[--s];
    }
    w = s * 64 + 63 - static_cast<size_t>(__builtin_clzll(sum));
    bits = c->starts[w];
  }
  return HeaderAt(c, w * 64 + 63 - static_cast<size_t>(__builtin_clzll(bits)));
}

// The member of the ring after which h belongs: the highest free block (or
// the sentinel) below h, else the highest of all.
ArenaHeader* RingPredecessor(ArenaHeader* h) {
  const ArenaChunk* own = ChunkOf(h);
  if (ArenaHeader* f = LastStartBelow(own, UnitOf(own, h))) return f;
  ArenaHeader* below = Addr(&g_base) < Addr(h) ? &g_base : nullptr;
  ArenaHeader* highest = &g_base;
  for (const ArenaChunk* c = g_chunks; c; c = c->next) {
    ArenaHeader* last = LastStartBelow(c, c->units);
    if (!last) continue;
    if (Addr(last) < Addr(h) && (!below || Addr(last) > Addr(below))) below = last;
    if (Addr(last) > Addr(highest)) highest = last;
  }
  return below ? below : highest;
}

}  // namespace

int ArenaInit() { return ArenaGrow(kArenaFirstUnits) ? kOk : kErrNoMemory; }

bool ArenaGrow(uint32_t units) {
  if (units < 2) return false;
  const size_t bytes = static_cast<size_t>(units) * kArenaUnit;
  const size_t words = WordsFor(units), summaryWords = WordsFor(words);
  auto* record = static_cast<ArenaChunk*>(std::malloc(sizeof(ArenaChunk)));
  auto* bitmaps = static_cast<uint64_t*>(std::calloc(words + summaryWords, sizeof(uint64_t)));
  size_t granted = 0;
  // A spare unit past the chunk keeps chunks apart, so no free block spans two.
  void* memory = record && bitmaps ? ChunkMemoryObtain(bytes + kArenaUnit, &granted) : nullptr;
  const auto start = reinterpret_cast<uintptr_t>(memory);
  if (memory) {
    *record = ArenaChunk{{start, start + bytes, kChunkArena}, bytes + sizeof(ArenaChunk), units,
                         bitmaps, bitmaps + words, g_chunks};
  }
  if (!memory || !PageMapAdd(&record->span)) {
    ChunkMemoryRelease(memory);
    std::free(bitmaps);
    std::free(record);
    return false;
  }
  g_chunks = record;
  auto* h = static_cast<ArenaHeader*>(memory);
  h->size = units;
  ArenaFree(h + 1);
  MemAccount(static_cast<int64_t>(record->countedBytes));
  return true;
}

void* ArenaAlloc(size_t n) {
  constexpr size_t kMaxBytes = (size_t{UINT32_MAX} - 1) * kArenaUnit - kArenaUnit;
  if (n > kMaxBytes) return nullptr;
  const uint32_t units = static_cast<uint32_t>((n + kArenaUnit - 1) / kArenaUnit + 1);
  for (;;) {
    ArenaHeader* prev = g_rover;
    for (ArenaHeader* p = prev->next;; prev = p, p = p->next) {
      if (p->size >= units) {
        if (p->size == units) {
          prev->next = p->next;
          ClearStart(p);
        } else {
          p->size -= units;
          p = After(p, p->size);
          p->size = units;
        }
        g_rover = prev;
        return p + 1;
      }
      if (p == g_rover) break;
    }
    if (!ArenaGrow(std::max(units, kArenaGrowMinUnits))) return nullptr;
  }
}

void ArenaFree(void* ptr) {
  if (!ptr) return;
  ArenaHeader* h = static_cast<ArenaHeader*>(ptr) - 1;
  ArenaHeader* f = RingPredecessor(h);
  if (After(h, h->size) == f->next) {
    ClearStart(f->next);
    h->size += f->next->size;
    h->next = f->next->next;
  } else {
    h->next = f->next;
  }
  if (After(f, f->size) == h) {
    f->size += h->size;
    f->next = h->next;
  } else {
    f->next = h;
    MarkStart(h);
  }
  g_rover = f;
}

int ArenaRelease() {
  PoolsForgetPersistent();
  while (g_chunks) {
    ArenaChunk* c = g_chunks;
    g_chunks = c->next;
    MemAccount(-static_cast<int64_t>(c->countedBytes));
    PageMapRemove(&c->span);
    ChunkMemoryRelease(reinterpret_cast<void*>(c->span.start));
    std::free(c->starts);
    std::free(c);
  }
  PageMapReleaseIfEmpty();
  g_base.next = &g_base;
  g_rover = &g_base;
  return kOk;
}

ArenaStats ArenaStatsGet() {
  ArenaStats s{};
  for (const ArenaChunk* c = g_chunks; c; c = c->next) {
    ++s.chunks;
    s.chunkUnits += c->units;
  }
  s.ascending = true;
  for (ArenaHeader* p = g_base.next; p != &g_base; p = p->next) {
    ++s.freeBlocks;
    s.freeUnits += p->size;
    if (p->next == &g_base) continue;
    if (Addr(p->next) <= Addr(p)) s.ascending = false;
    if (After(p, p->size) == p->next) ++s.touching;
  }
  return s;
}

}  // namespace tvk
