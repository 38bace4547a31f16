// Persistent arena: first fit over a ring of free blocks in address order,
// carving from the tail of the block found, merging on free, and growing by
// whole chunks from the heap.
#include "core/arena.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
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
  void* memory;
  size_t countedBytes;  // chunk bytes plus this record
  ArenaChunk* next;
};

ArenaHeader g_base{&g_base, 0};
ArenaHeader* g_rover = &g_base;
ArenaChunk* g_chunks = nullptr;

uintptr_t Addr(const ArenaHeader* h) { return reinterpret_cast<uintptr_t>(h); }
ArenaHeader* After(ArenaHeader* h, uint32_t units) { return h + units; }

}  // namespace

int ArenaInit() { return ArenaGrow(kArenaFirstUnits) ? kOk : kErrNoMemory; }

bool ArenaGrow(uint32_t units) {
  if (units < 2) return false;
  auto* record = static_cast<ArenaChunk*>(std::malloc(sizeof(ArenaChunk)));
  if (!record) return false;
  void* memory = std::aligned_alloc(kArenaUnit, static_cast<size_t>(units) * kArenaUnit);
  if (!memory) {
    std::free(record);
    return false;
  }
  *record = ArenaChunk{memory, static_cast<size_t>(units) * kArenaUnit + sizeof(ArenaChunk), g_chunks};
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
  ArenaHeader* f = g_rover;
  while (!(Addr(h) > Addr(f) && Addr(h) < Addr(f->next))) {
    if (Addr(f) >= Addr(f->next) && (Addr(h) > Addr(f) || Addr(h) < Addr(f->next))) break;
    f = f->next;
  }
  if (After(h, h->size) == f->next) {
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
  }
  g_rover = f;
}

int ArenaRelease() {
  PoolsForgetPersistent();
  while (g_chunks) {
    ArenaChunk* c = g_chunks;
    g_chunks = c->next;
    MemAccount(-static_cast<int64_t>(c->countedBytes));
    std::free(c->memory);
    std::free(c);
  }
  g_base.next = &g_base;
  g_rover = &g_base;
  return kOk;
}

ArenaStats ArenaStatsGet() {
  ArenaStats s{};
  for (const ArenaChunk* c = g_chunks; c; c = c->next) {
    ++s.chunks;
    s.chunkUnits += (c->countedBytes - sizeof(ArenaChunk)) / kArenaUnit;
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
