// Memory manager: named pools, the block word in front of every allocation,
// pool classes for trimming and resetting by lifetime, and the persistent
// arena. Every engine allocation comes from a pool; MemFree finds the pool
// through the allocation itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk {

// Pool class bits (PoolClass).
enum PoolClassBits : uint32_t {
  kPoolPersistent = 1,
  kPoolVariable = 2,
  kPoolPage = 4,
  kPoolDocument = 8,
  kPoolFormatting = 32,
  kPoolImage = 256,
  kPoolLanguage = 512,
  kPoolImageSetup = 16384,
};

struct PoolDescriptor;
// Called when a pool cannot obtain a block: (pool, bytes requested).
using PoolErrorCallback = void (*)(PoolDescriptor* pool, size_t bytes);

// Starts the manager: clears the pool table, sets the budget and reserve
// (bytes) and creates the six standard pools. -100 for a bad budget.
int MemInit(int32_t budget, int32_t reserve);
// Budget -1 means INT32_MAX. -100 unless budget >= 1 and 0 <= reserve < budget.
int MemBudgetSet(int32_t budget, int32_t reserve);
// True when n bytes lie below the bytes left and can be allocated now.
bool MemProbe(int32_t n);
// True when the bytes left have reached the reserve.
bool MemReserveReached();

// The default error callback: raises the fatal error -130.
void MemOutOfMemory(PoolDescriptor* pool, size_t bytes);
// The do-nothing error callback: the allocation just returns null.
void NoOpHook(PoolDescriptor* pool, size_t bytes);

// Pools. Handles are 1..59; 0 means none. elementSize, perBlock or policy -1
// make a variable-size pool. A null callback means MemOutOfMemory.
int PoolCreate(const char* name, uint32_t poolClass, int policy, int elementSize, int perBlock,
               PoolErrorCallback onError);
void* PoolAllocFixed(int handle);
void* PoolAlloc(int handle, size_t n);
void PoolFree(int handle, void* p);
void PoolReset(int handle);
void PoolDestroy(int handle);
void PoolForEach(int handle, void (*fn)(void* p));
void PoolsTrimIdle(uint32_t mask);
void PoolsResetByClass(uint32_t mask);
void PoolsDestroyByClass(uint32_t mask);
void PoolsDestroyAll();
int PoolsLiveCount(uint32_t mask);

// Allocation by size: up to 8 bytes "tiny variable", 9..24 "small
// variable", above "transient variable". Null on failure.
void* MemAlloc(size_t n);
void* MemCalloc(size_t n, size_t m);
void* MemAlloc2D(size_t rows, size_t columns, size_t elementSize);
void* MemAllocPersistent(size_t n);
void* MemAllocNonFatal(size_t n);
bool MemValidate(const void* p);
// Frees an allocation of any pool; null and foreign pointers are ignored.
void MemFree(void* p);
void* MemRealloc(void* p, size_t n);

// Allocation and release of the engine's class objects.
void* EngNew(size_t n);
void EngineDelete(void* p);

// Persistent arena (blocks of class-1 pools).
int ArenaInit();
void* ArenaAlloc(size_t n);
bool ArenaGrow(uint32_t units);
void ArenaFree(void* p);
int ArenaRelease();

}  // namespace tvk
