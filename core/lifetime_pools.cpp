// Lifetime pools stand-in: the six level pools and the current pool.
#include "core/lifetime_pools.h"

#include "core/memory.h"

namespace tvk {

namespace {
int g_level[6];
int g_current;
}  // namespace

int PPCreatePools() {
  static const char* const kNames[6] = {"PPPerm", "PPAcq", "PPPage", "PPCall", "PPScratch", "PPRecog"};
  for (int i = 0; i < 6; ++i) g_level[i] = PoolCreate(kNames[i], kPoolVariable, -1, -1, -1, nullptr);
  g_current = g_level[kLifePerm];
  return 0;
}

void PPDestroyPools() {
  for (int& h : g_level) {
    PoolDestroy(h);
    h = 0;
  }
  g_current = 0;
}

void PPResetLifetime(int level) {
  if (level == kLifeRecog) {
    PoolReset(g_level[kLifeRecog]);
    return;
  }
  if (level < 0 || level > kLifeScratch) return;
  for (int l = level; l <= kLifeScratch; ++l) PoolReset(g_level[l]);
}

int PPSelectLifetime(int level, int* previous) {
  *previous = g_current;
  if (level >= 0 && level <= kLifeRecog) g_current = g_level[level];
  return 0;
}

int PPCurrent() { return g_current; }
int PPSetCurrent(int handle) {
  g_current = handle;
  return 0;
}
void* PPAlloc(size_t n) { return PoolAlloc(g_current, n); }
void PPFree(void* p) { PoolFree(g_current, p); }

}  // namespace tvk
