// Memory manager stand-in: every pool keeps a list of its heap allocations,
// with a header in front of each one that names its pool. Pool classes,
// reset, destroy and the live counts work; the arena, block carving and the
// budget accounting are not modelled yet.
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

#include "core/state_vars.h"
#include "tvk/defines.h"

namespace tvk {

struct AllocHeader {
  AllocHeader* next;
  AllocHeader* prev;
  int pool;
  uint32_t magic;
  size_t size;
};

struct PoolDescriptor {
  AllocHeader* head = nullptr;
  PoolErrorCallback onError = nullptr;
  uint32_t poolClass = 0;
  int live = 0;
  bool used = false;
};

namespace {
constexpr int kMaxPools = 60;
constexpr uint32_t kMagic = 0x1234ABCD;
PoolDescriptor g_pools[kMaxPools];
int g_tiny, g_small, g_transient, g_persistent, g_nonFatalPersistent, g_nonFatal;

AllocHeader* HeaderOf(const void* p) {
  return reinterpret_cast<AllocHeader*>(const_cast<char*>(static_cast<const char*>(p)) -
                                        sizeof(AllocHeader));
}
}  // namespace

void MemOutOfMemory(PoolDescriptor*, size_t) { ErrorWait(kErrNoMemory); }
void NoOpHook(PoolDescriptor*, size_t) {}

int MemInit(int32_t budget, int32_t reserve) {
  if (MemBudgetSet(budget, reserve) != 0) return kErrInvalidArgument;
  for (auto& d : g_pools) d = PoolDescriptor{};
  g_tiny = PoolCreate("tiny variable", kPoolVariable, 0, 8, 100, nullptr);
  g_small = PoolCreate("small variable", kPoolVariable, 0, 24, 30, nullptr);
  g_transient = PoolCreate("transient variable", kPoolVariable, -1, -1, -1, nullptr);
  g_persistent = PoolCreate("persistent variable", kPoolPersistent, -1, -1, -1, nullptr);
  g_nonFatalPersistent = PoolCreate("non-fatal persistent", kPoolPersistent, -1, -1, -1, NoOpHook);
  g_nonFatal = PoolCreate("non-fatal variable", kPoolVariable, -1, -1, -1, NoOpHook);
  return 0;
}

int MemBudgetSet(int32_t budget, int32_t reserve) {
  if (budget == -1) budget = INT32_MAX;
  if (budget < 1 || reserve < 0 || reserve >= budget) return kErrInvalidArgument;
  return 0;
}

bool MemProbe(int32_t n) {
  void* p = MemAllocNonFatal(static_cast<size_t>(n));
  MemFree(p);
  return p != nullptr;
}

bool MemReserveReached() { return false; }

int PoolCreate(const char*, uint32_t poolClass, int, int, int, PoolErrorCallback onError) {
  for (int h = 1; h < kMaxPools; ++h) {
    if (g_pools[h].used) continue;
    g_pools[h] = PoolDescriptor{nullptr, onError ? onError : MemOutOfMemory, poolClass, 0, true};
    return h;
  }
  return 0;
}

void* PoolAlloc(int handle, size_t n) {
  if (handle <= 0 || handle >= kMaxPools || !g_pools[handle].used) return nullptr;
  PoolDescriptor& d = g_pools[handle];
  auto* h = static_cast<AllocHeader*>(std::malloc(sizeof(AllocHeader) + n));
  if (!h) {
    d.onError(&d, n);
    return nullptr;
  }
  *h = AllocHeader{d.head, nullptr, handle, kMagic, n};
  if (d.head) d.head->prev = h;
  d.head = h;
  ++d.live;
  return h + 1;
}

void* PoolAllocFixed(int handle) { return PoolAlloc(handle, 24); }

bool MemValidate(const void* p) {
  if (!p) return false;
  const AllocHeader* h = HeaderOf(p);
  return h->magic == kMagic && h->pool > 0 && h->pool < kMaxPools && g_pools[h->pool].used;
}

void PoolFree(int handle, void* p) {
  if (!MemValidate(p)) return;
  AllocHeader* h = HeaderOf(p);
  if (h->pool != handle) return;
  PoolDescriptor& d = g_pools[handle];
  if (h->prev) h->prev->next = h->next; else d.head = h->next;
  if (h->next) h->next->prev = h->prev;
  h->magic = 0;
  --d.live;
  std::free(h);
}

void PoolReset(int handle) {
  if (handle <= 0 || handle >= kMaxPools || !g_pools[handle].used) return;
  PoolDescriptor& d = g_pools[handle];
  while (d.head) {
    AllocHeader* h = d.head;
    d.head = h->next;
    h->magic = 0;
    std::free(h);
  }
  d.live = 0;
}

void PoolDestroy(int handle) {
  if (handle <= 0 || handle >= kMaxPools || !g_pools[handle].used) return;
  PoolReset(handle);
  g_pools[handle] = PoolDescriptor{};
}

void PoolsTrimIdle(uint32_t) {}

void PoolsResetByClass(uint32_t mask) {
  for (int h = 1; h < kMaxPools; ++h)
    if (g_pools[h].used && (g_pools[h].poolClass & mask)) PoolReset(h);
}

void PoolsDestroyAll() {
  for (int h = 1; h < kMaxPools; ++h) PoolDestroy(h);
}

int PoolsLiveCount(uint32_t mask) {
  int n = 0;
  for (int h = 1; h < kMaxPools; ++h)
    if (g_pools[h].used && (g_pools[h].poolClass & mask)) n += g_pools[h].live;
  return n;
}

void* MemAlloc(size_t n) { return PoolAlloc(n < 9 ? g_tiny : n <= 24 ? g_small : g_transient, n); }

void* MemCalloc(size_t n, size_t m) {
  if (m != 0 && n > SIZE_MAX / m) return nullptr;
  void* p = MemAlloc(n * m);
  if (p) std::memset(p, 0, n * m);
  return p;
}

void* MemAllocPersistent(size_t n) { return PoolAlloc(g_persistent, n); }
void* MemAllocNonFatal(size_t n) { return PoolAlloc(g_nonFatal, n); }

void MemFree(void* p) {
  if (MemValidate(p)) PoolFree(HeaderOf(p)->pool, p);
}

void* EngNew(size_t n) { return MemAlloc(n); }
void EngineDelete(void* p) { MemFree(p); }

int ArenaInit() { return 0; }
int ArenaRelease() { return 0; }

}  // namespace tvk
