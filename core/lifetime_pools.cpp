// Lifetime pools: the six level pools, the current pool, the pool stack,
// "IP_imlife" and "StrelCodeAllocator".
#include "core/lifetime_pools.h"

#include "tvk/defines.h"

namespace tvk {

namespace {

// Groups allocations by how long they live, so that a whole group goes at once when its pool is
// reset or destroyed. PPAlloc and PPFree work on g_current, which PPSelectLifetime, PPSetCurrent
// and the stack calls switch; PPCreatePools has to run before a level is selected. The last two
// handles have their own create and destroy calls.
int g_level[6];
int g_current;
int g_stack[kPoolStackCapacity];
int g_stackDepth;
int g_imLife;
int g_strelCode;

int LifetimePoolCreate(const char* name) { return PoolCreate(name, kPoolVariable, 0, -1, -1, nullptr); }

void StackDestroyAll() {
  for (int i = 0; i < g_stackDepth; ++i) PoolDestroy(g_stack[i]);
  g_stackDepth = 0;
}

}  // namespace

int PPCreatePools() {
  g_level[kLifeScratch] = LifetimePoolCreate("PPScratch");
  g_level[kLifeCall] = LifetimePoolCreate("PPCall");
  g_level[kLifePage] = LifetimePoolCreate("PPPage");
  g_level[kLifeAcq] = LifetimePoolCreate("PPAcq");
  g_level[kLifePerm] = LifetimePoolCreate("PPPerm");
  g_level[kLifeRecog] = LifetimePoolCreate("PPRecog");
  g_current = g_level[kLifePerm];
  g_stackDepth = 0;
  return kOk;
}

void PPDestroyPools() {
  for (int& h : g_level) {
    PoolDestroy(h);
    h = 0;
  }
  g_current = 0;
}

int PPLevelPool(int level) { return level >= kLifePerm && level <= kLifeRecog ? g_level[level] : 0; }

void PPResetLifetime(int level) {
  // This level is reset alone; the stack pools stay.
  if (level == kLifeRecog) {
    PoolReset(g_level[kLifeRecog]);
    return;
  }
  if (level < kLifePerm || level > kLifeScratch) return;
  for (int l = level; l <= kLifeScratch; ++l) PoolReset(g_level[l]);
  StackDestroyAll();
}

int PPSelectLifetime(int level, int* previous) {
  // The old handle is reported even when level is out of range and nothing changes. It is restored
  // through PPSetCurrent, which takes a handle, not a level.
  if (previous) *previous = g_current;
  if (level >= kLifePerm && level <= kLifeRecog) g_current = g_level[level];
  return kOk;
}

int PPCurrent() { return g_current; }

int PPSetCurrent(int handle) {
  g_current = handle;
  return kOk;
}

int PPStackPush(int* previous) {
  if (previous) *previous = g_current;
  // A refused push adds no pool, so it must not be paired with PPStackPop, which would destroy the
  // pool of an outer push; PPSetCurrent restores the previous one.
  if (g_stackDepth == kPoolStackCapacity) {
    g_current = 0;
    return kErrInvalidArgument;
  }
  g_current = PoolCreate("PPSTACK", kPoolVariable, 0, -1, -1, nullptr);
  g_stack[g_stackDepth++] = g_current;
  return kOk;
}

int PPStackPop(int previous) {
  // Takes the handle the matching push reported; it becomes current even when the stack is empty.
  g_current = previous;
  if (g_stackDepth == 0) return kErrInvalidArgument;
  PoolDestroy(g_stack[--g_stackDepth]);
  return kOk;
}

int PPStackDepth() { return g_stackDepth; }

void* PPAlloc(size_t n) { return PoolAlloc(g_current, n); }
// Passes the pool current now, which differs from the one p came from if another was selected in
// between.
void PPFree(void* p) { PoolFree(g_current, p); }

int ImLifePoolCreate() {
  // A repeated call replaces the pool, so blocks of the earlier one are lost.
  ImLifePoolDestroy();
  g_imLife = PoolCreate("IP_imlife", kPoolVariable, 0, -1, -1, nullptr);
  return g_imLife;
}

void ImLifePoolDestroy() {
  PoolDestroy(g_imLife);
  g_imLife = 0;
}

// Drops the handle without destroying the pool, so a later create or destroy call leaves that pool
// alone.
void ImLifePoolForget() { g_imLife = 0; }
int ImLifePool() { return g_imLife; }

int StrelCodeAllocatorInit() {
  // Overwrites the handle, so StrelCodeAllocatorQuit has to come before a second call.
  g_strelCode = PoolCreate("StrelCodeAllocator", kPoolVariable, 0, -1, -1, nullptr);
  return g_strelCode;
}

void StrelCodeAllocatorQuit() {
  PoolDestroy(g_strelCode);
  g_strelCode = 0;
}

int StrelCodeAllocator() { return g_strelCode; }
void* StrelCodeAlloc(size_t n) { return PoolAlloc(g_strelCode, n); }
void StrelCodeFree(void* p) { PoolFree(g_strelCode, p); }

}  // namespace tvk
