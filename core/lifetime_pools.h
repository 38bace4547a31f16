// Lifetime pools: one variable-size pool per lifetime level, one of which is
// current and takes every allocation that names no pool; the stacked
// "PPSTACK" pools; "IP_imlife", made anew for every page image; and
// "StrelCodeAllocator", which holds the compiled code of structuring
// elements. All are class 2 pools of the memory manager (core/memory.h).
#pragma once

#include <cstddef>

#include "core/memory.h"

namespace tvk {

enum LifetimeLevel : int {
  kLifePerm = 0,     // "PPPerm": the engine
  kLifeAcq = 1,      // "PPAcq": acquisition of one page image
  kLifePage = 2,     // "PPPage"
  kLifeCall = 3,     // "PPCall": one API call
  kLifeScratch = 4,  // "PPScratch"
  kLifeRecog = 5,    // "PPRecog": one recognition run
};

inline constexpr int kPoolStackCapacity = 512;

// Creates the six level pools, makes "PPPerm" current and empties the stack.
int PPCreatePools();
// Destroys the six level pools; no pool is current afterwards.
void PPDestroyPools();
// The pool of a level (0 for a level outside 0..5).
int PPLevelPool(int level);
// Levels 0..4 reset that level's pool and every shorter one of 0..4, then
// destroy the stacked pools; level 5 resets "PPRecog" only; others nothing.
void PPResetLifetime(int level);
// Stores the current handle in *previous and makes the level's pool
// current; a level outside 0..5 keeps the current pool. Returns 0.
int PPSelectLifetime(int level, int* previous);
int PPCurrent();
// Makes a handle current (to restore what a select or push returned). 0.
int PPSetCurrent(int handle);
// Stores the current handle in *previous, creates a "PPSTACK" pool, makes it
// current and stacks it. When no handle is free, or the stack is full,
// handle 0 becomes current (allocations give null) and -100 is returned
// for a full stack; otherwise 0.
int PPStackPush(int* previous);
// Destroys the pool of the matching push (the top of the stack) and makes
// previous current. -100 with only previous made current when the stack is
// empty; otherwise 0.
int PPStackPop(int previous);
// Number of pools on the stack.
int PPStackDepth();
// Allocation from, and release to, the current pool.
void* PPAlloc(size_t n);
void PPFree(void* p);

// Destroys the existing "IP_imlife" pool, if any, and creates a new one.
int ImLifePoolCreate();
void ImLifePoolDestroy();
// Clears the handle without destroying the pool (engine start).
void ImLifePoolForget();
int ImLifePool();

// "StrelCodeAllocator": the pool of compiled structuring-element code. Its
// blocks come from the heap now; the code generator may give the pool a
// block source of executable mappings (PoolSetBlockSource) after Init.
int StrelCodeAllocatorInit();
void StrelCodeAllocatorQuit();
int StrelCodeAllocator();
void* StrelCodeAlloc(size_t n);
void StrelCodeFree(void* p);

}  // namespace tvk
