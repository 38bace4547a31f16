// Lifetime pools: one variable-size pool per lifetime level, one of which is
// current and takes every allocation that names no pool, plus the stacked
// "PPSTACK" pools, "IP_imlife" and "StrelCodeAllocator".
#pragma once

#include <cstddef>

namespace tvk {

enum LifetimeLevel : int {
  kLifePerm = 0,     // "PPPerm": the engine
  kLifeAcq = 1,      // "PPAcq": acquisition of one page image
  kLifePage = 2,     // "PPPage"
  kLifeCall = 3,     // "PPCall": one API call
  kLifeScratch = 4,  // "PPScratch"
  kLifeRecog = 5,    // "PPRecog": one recognition run
};

int PPCreatePools();
void PPDestroyPools();
// Resets the pools of a level and every shorter one (see the level table).
void PPResetLifetime(int level);
// Stores the current handle in *previous and makes the level's pool current.
int PPSelectLifetime(int level, int* previous);
int PPCurrent();
int PPSetCurrent(int handle);
int PPStackPush(int* previous);
int PPStackPop(int previous);
// Allocation from, and release to, the current pool.
void* PPAlloc(size_t n);
void PPFree(void* p);

int ImLifePoolCreate();
void ImLifePoolDestroy();
void ImLifePoolForget();

int StrelCodeAllocatorInit();
void StrelCodeAllocatorQuit();
void* StrelCodeAlloc(size_t n);
void StrelCodeFree(void* p);

}  // namespace tvk
