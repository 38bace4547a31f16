// The formatting pools: one variable-size pool for the model's records and
// one fixed-size pool per record kind of the analysis. Handles are taken
// anew at every engine start, since engine stop destroys every pool.
#include "doc/fa_pools.h"

#include <cstring>

#include "core/memory.h"
#include "doc/fuzzy_average.h"
#include "doc/para_descriptors.h"
#include "doc/tab_relations.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Creates the pools and hands out zeroed elements from them. FaCreatePools must run before the
// allocators, because they take their handles from g_pools; the frees need no handle and go
// through MemFree. The shared statics live here too and are reset together with the handles.
constexpr uint32_t kClassVariable = kPoolFormatting | kPoolVariable;      // 34
constexpr uint32_t kClassPersistent = kPoolFormatting | kPoolPersistent;  // 33
constexpr int kPolicyRelease = 0;
constexpr int kPolicyKeepLast = 1;

struct Pools {
  int misc, whiteMarkup, ppd, tpd, fuzzy, tpdcol, relt;
};
Pools g_pools{};
FaStatics g_statics{};

// The length to clear comes from the pool's own descriptor, which is read only after an allocation
// has succeeded; a null result is passed on to the caller.
void* Zeroed(int pool) {
  void* p = PoolAllocFixed(pool);
  if (p) std::memset(p, 0, static_cast<size_t>(PoolDescriptorOf(pool)->elementSize));
  return p;
}

}  // namespace

int FaCreatePools() {
  // The statics hold descriptor pointers, which must not outlive the pools they came from, so they
  // are cleared before the handles are replaced.
  g_statics = FaStatics{};
  g_pools.misc = PoolCreate("fa miscellaneous", kClassVariable, -1, -1, -1, NoOpHook);
  g_pools.whiteMarkup =
      PoolCreate("white markup", kClassVariable, kPolicyRelease, sizeof(WhiteMarkup), 120, NoOpHook);
  g_pools.ppd = PoolCreate("ppd", kClassPersistent, kPolicyKeepLast, sizeof(Ppd), 60, NoOpHook);
  g_pools.tpd = PoolCreate("tpd", kClassPersistent, kPolicyKeepLast, sizeof(Tpd), 50, NoOpHook);
  g_pools.fuzzy =
      PoolCreate("fuzzy average", kClassPersistent, kPolicyKeepLast, sizeof(FzDesc), 100, NoOpHook);
  g_pools.tpdcol = PoolCreate("tpdcol", kClassPersistent, kPolicyRelease, sizeof(TpdCol), 100, NoOpHook);
  g_pools.relt = PoolCreate("relt", kClassPersistent, kPolicyKeepLast, sizeof(Relation), 20, NoOpHook);
  // All seven creations are attempted before this check. A handle of 0 means failure, and pools
  // already made are not destroyed here.
  const bool ok = g_pools.misc && g_pools.whiteMarkup && g_pools.ppd && g_pools.tpd && g_pools.fuzzy &&
                  g_pools.tpdcol && g_pools.relt;
  return ok ? kOk : kErrNoMemory;
}

void* FaAllocZero(size_t n) {
  void* p = PoolAlloc(g_pools.misc, n);
  if (p) std::memset(p, 0, n);
  return p;
}

WhiteMarkup* WhiteMarkupAlloc() { return static_cast<WhiteMarkup*>(Zeroed(g_pools.whiteMarkup)); }
void WhiteMarkupFree(WhiteMarkup* item) { MemFree(item); }
FzDesc* FzAlloc() { return static_cast<FzDesc*>(Zeroed(g_pools.fuzzy)); }
void FzPoolFree(FzDesc* d) { MemFree(d); }
// These allocators return untyped memory, so the caller casts it to the record that the pool was
// sized for.
void* PpdAlloc() { return Zeroed(g_pools.ppd); }
void* TpdAlloc() { return Zeroed(g_pools.tpd); }
void* TpdColAlloc() { return Zeroed(g_pools.tpdcol); }
void* RelationPoolAlloc() { return Zeroed(g_pools.relt); }
FaStatics& FaPageStatics() { return g_statics; }

}  // namespace tvk
