// Persistent arena: first fit over a ring of free blocks in address order,
// carving from the tail of the block found, merging on free, and growing by
// whole chunks from the heap. Each chunk keeps a bitmap of the units where
// a free block starts, summarised in two levels of one bit per word, so a
// release finds the free block before it without walking the ring. Chunks are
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

// Bits of the free-block starts of one chunk: level 0 a bit per unit, each
// level above a bit per non-zero word of the level below.
struct StartBits {
  uint64_t* level[3];

  void Set(size_t u) {
    for (uint64_t* words : level) {
      words[u / 64] |= uint64_t{1} << (u % 64);
      u /= 64;
    }
  }

  void Clear(size_t u) {
    for (uint64_t* words : level) {
      words[u / 64] &= ~(uint64_t{1} << (u % 64));
      if (words[u / 64] != 0) return;
      u /= 64;
    }
  }

  // The highest set unit below `below`, or -1.
  int64_t HighestBelow(size_t below) const {
    // Climb while the word of the position holds no lower bit.
    int l = 0;
    size_t at = below;  // exclusive bound at level l
    for (;; ++l) {
      if (at == 0) return -1;
      const size_t w = (at - 1) / 64;
      const uint64_t bits = level[l][w] & (~uint64_t{0} >> (63 - (at - 1) % 64));
      if (bits != 0) {
        at = w * 64 + 63 - static_cast<size_t>(__builtin_clzll(bits));
        break;
      }
      if (l == 2) {  // scan the top level's lower words
        size_t t = w;
        while (t > 0 && level[2][--t] == 0) {
        }
        if (level[2][t] == 0 || t == w) return -1;
        at = t * 64 + 63 - static_cast<size_t>(__builtin_clzll(level[2][t]));
        break;
      }
      at = w;
    }
    // Descend along the highest set bits.
    for (; l > 0; --l) at = at * 64 + 63 - static_cast<size_t>(__builtin_clzll(level[l - 1][at]));
    return static_cast<int64_t>(at);
  }
};

struct ArenaChunk {
  ChunkSpan span;       // the chunk's units; first, so the page map leads here
  size_t countedBytes;  // chunk bytes plus this record
  uint32_t units;
  StartBits starts;  // units where a free block starts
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

void MarkStart(ArenaChunk* c, ArenaHeader* h) { c->starts.Set(UnitOf(c, h)); }
void ClearStart(ArenaChunk* c, ArenaHeader* h) { c->starts.Clear(UnitOf(c, h)); }

// The last free block of the chunk starting below unit `below`, or null.
ArenaHeader* LastStartBelow(const ArenaChunk* c, size_t below) {
  const int64_t u = c->starts.HighestBelow(below);
  return u < 0 ? nullptr : HeaderAt(c, static_cast<size_t>(u));
}

// The member of the ring after which h, a block of chunk own, belongs: the
// highest free block (or the sentinel) below h, else the highest of all.
ArenaHeader* RingPredecessor(const ArenaChunk* own, ArenaHeader* h) {
  // Releases often follow their neighbours: try where the last search ended.
  if (Addr(g_rover) < Addr(h) && Addr(h) < Addr(g_rover->next)) return g_rover;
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
  const size_t words0 = WordsFor(units), words1 = WordsFor(words0), words2 = WordsFor(words1);
  auto* record = static_cast<ArenaChunk*>(std::malloc(sizeof(ArenaChunk)));
  auto* bitmaps = static_cast<uint64_t*>(std::calloc(words0 + words1 + words2, sizeof(uint64_t)));
  size_t granted = 0;
  // A spare unit past the chunk keeps chunks apart, so no free block spans two.
  void* memory = record && bitmaps ? ChunkMemoryObtain(bytes + kArenaUnit, &granted) : nullptr;
  const auto start = reinterpret_cast<uintptr_t>(memory);
  if (memory) {
    *record = ArenaChunk{{start, start + bytes, kChunkArena},
                         bytes + sizeof(ArenaChunk),
                         units,
                         {{bitmaps, bitmaps + words0, bitmaps + words0 + words1}},
                         g_chunks};
  }
  if (!memory || !PageMapAdd(&record->span)) {
    ChunkMemoryRelease(memory, bytes + kArenaUnit);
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
          ClearStart(ChunkOf(p), p);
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
  ArenaChunk* c = ChunkOf(h);  // also the chunk of a free block that h touches
  ArenaHeader* f = RingPredecessor(c, h);
  if (After(h, h->size) == f->next) {
    ClearStart(c, f->next);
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
    MarkStart(c, h);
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
    ChunkMemoryRelease(reinterpret_cast<void*>(c->span.start), c->span.end - c->span.start + kArenaUnit);
    std::free(c->starts.level[0]);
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
