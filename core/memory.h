// Memory manager: named pools, the block word in front of every allocation,
// pool classes for trimming and resetting by lifetime, and the persistent
// arena (core/arena.h) behind the class-1 pools. Every engine allocation
// comes from a pool; MemFree finds the pool through the allocation itself.
//
// A pool hands out fixed-size elements carved from blocks of many elements,
// or variable-size allocations of one block each. The pointer-sized word in
// front of each element holds the address of its block while the element is
// allocated and the next free element of the block while it is free. Blocks
// live in chunks that the page map (core/page_map.h) finds by address, and a
// live block carries a tag derived from its address: a release reads a
// pointer's block word only inside such a chunk and follows it only to a
// tagged block of the same chunk that holds the pointer as an element, so
// freeing a pointer of a reset pool, a foreign or interior pointer, or a
// pointer twice is ignored, at constant cost. Blocks of a block source
// other than the heap and the arena are checked through a registry instead.
//
// The budget and reserve are accounting only: no allocation is refused for
// them. A block the heap cannot give calls the pool's error callback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/arena.h"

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
  kPoolAllClasses = 0xFFFFFFFFu,
};

// Handles MemInit gives the standard pools (the pool table is empty then).
enum StandardPool : int {
  kPoolTinyVariable = 1,
  kPoolSmallVariable = 2,
  kPoolTransientVariable = 3,
  kPoolPersistentVariable = 4,
  kPoolNonFatalPersistent = 5,
  kPoolNonFatalVariable = 6,
};

inline constexpr int kMaxPools = 59;
inline constexpr uint32_t kPoolMagic = 0x1234ABCD;

struct PoolDescriptor;
struct ChunkSpan;
// Called when a pool cannot obtain a block: (pool, bytes requested).
using PoolErrorCallback = void (*)(PoolDescriptor* pool, size_t bytes);

// Where a pool's blocks come from: the heap (counted in the budget), the
// arena for class-1 pools, or a source of the pool's owner.
struct BlockSource {
  void* (*obtain)(size_t bytes);
  void (*release)(void* block, size_t bytes);
};

// Header at the start of every block; the elements follow it.
struct PoolBlock {
  PoolBlock* next;           // block list of the pool, newest first
  PoolBlock** prevLink;      // the link that points at this block
  void* freeList;            // first free element (its block word), or null
  size_t bytes;              // block size, plus n for a variable allocation
  int32_t live;              // allocated elements
  int32_t pool;              // pool handle
  PoolBlock* nextOpen;       // list of the pool's blocks with a free element
  PoolBlock** prevOpenLink;  // null while the block is not on that list
  uintptr_t tag;             // derived from the address while live, 0 after
  const ChunkSpan* chunk;    // the chunk holding the block; null for other sources
};
// The elements stay 16-byte aligned behind the header and the block word.
static_assert(sizeof(PoolBlock) % 16 == 8);

// One entry of the pool table.
struct PoolDescriptor {
  PoolBlock* blocks;  // newest first
  PoolErrorCallback onError;
  uint32_t magic;
  int32_t peakLive;
  int32_t live;
  int64_t bytesHeld;    // bytes of the pool's blocks
  size_t blockSize;     // header plus the elements of one block
  int32_t elementSize;  // -1 for a variable-size pool
  int32_t handle;       // 0 marks a free entry
  uint32_t poolClass;
  int32_t policy;            // 0 release emptied blocks, 1 keep the last one, else keep
  uint32_t wordsPerElement;  // pointer-sized words, the block word included
  uint32_t perBlock;
  uint32_t strideShift;    // element stride = 2^strideShift * odd factor,
  uint64_t strideInverse;  // whose inverse mod 2^64 gives exact quotients
  PoolBlock* current;      // the block fixed-size elements come from
  PoolBlock* open;         // other blocks with at least one free element
  const BlockSource* source;
};

// Starts the manager: clears the pool table, the block registry and the
// counters (no memory is released), sets the budget and reserve and
// creates the six standard pools. -100 for a bad budget (no pool is made).
int MemInit(int32_t budget, int32_t reserve);
// Budget -1 means INT32_MAX; reserve -1 derives budget / 136. -100 and no
// change unless budget >= 1 and 0 <= reserve < budget. Bytes left becomes
// budget minus bytes held.
int MemBudgetSet(int32_t budget, int32_t reserve);
// False when n is not below the bytes left; else whether n bytes can be
// allocated from "non-fatal variable" now (they are freed at once).
bool MemProbe(int32_t n);
// True when the bytes left have reached the reserve.
bool MemReserveReached();
// Bytes of all heap blocks and arena chunks obtained, and the bytes left.
int64_t MemBytesHeld();
int64_t MemBytesLeft();

// Adds bytes obtained from the heap (negative: given back) to bytes held
// and takes them from the bytes left. Used by the heap and arena sources.
void MemAccount(int64_t bytes);
// Drops the blocks of the pools served by the arena, which is being
// released: their allocations stop being live. Used by ArenaRelease.
void PoolsForgetPersistent();

// The default error callback: raises the fatal error -130.
void MemOutOfMemory(PoolDescriptor* pool, size_t bytes);
// The do-nothing error callback: the allocation just returns null.
void NoOpHook(PoolDescriptor* pool, size_t bytes);

// Pools. Handles are 1..59, the lowest free one; 0 when none is free or the
// sizes are invalid. elementSize, perBlock or policy -1 make a variable-size
// pool. A null callback means MemOutOfMemory. The name is not kept.
int PoolCreate(const char* name, uint32_t poolClass, int policy, int elementSize, int perBlock,
               PoolErrorCallback onError);
// The pool's descriptor, null for a free handle.
const PoolDescriptor* PoolDescriptorOf(int handle);
// Replaces where the pool's blocks come from; null restores the default of
// its class. Only while the pool holds no block.
void PoolSetBlockSource(int handle, const BlockSource* source);
// One element of a fixed-size pool (a zero-byte allocation of a variable
// pool); null for handle 0 or when no block can be obtained.
void* PoolAllocFixed(int handle);
// n bytes from a variable-size pool; from a fixed-size pool an element when
// n fits in it, else null. Null for handle 0 or when no block is obtained.
void* PoolAlloc(int handle, size_t n);
// Returns p to its block when the handle is non-zero, the pool has a live
// allocation and p is a live allocation of that pool; otherwise nothing.
void PoolFree(int handle, void* p);
// Releases every block of the pool, whatever the policy; the pool stays.
void PoolReset(int handle);
// PoolReset, then frees the handle. Handle 0 does nothing.
void PoolDestroy(int handle);
// Calls fn with every live allocation of the pool, block by block. fn may
// free allocations of the pool.
void PoolForEach(int handle, void (*fn)(void* p));
// For the pools whose class shares a bit with mask: release all blocks of
// those without live allocations; reset; destroy.
void PoolsTrimIdle(uint32_t mask);
void PoolsResetByClass(uint32_t mask);
void PoolsDestroyByClass(uint32_t mask);
// Destroys every pool and gives back the manager's own bookkeeping memory.
void PoolsDestroyAll();
// Sum of the live allocations of the pools whose class shares a bit with mask.
int PoolsLiveCount(uint32_t mask);

// Allocation by size: up to 8 bytes "tiny variable", 9..24 "small
// variable", above "transient variable". Null on failure.
void* MemAlloc(size_t n);
// MemAlloc(n * m) zero-filled; null on failure or overflow.
void* MemCalloc(size_t n, size_t m);
// One zeroed MemAlloc block: rows row pointers, then the rows of columns
// elements each (row i at block + rows pointers + i * columns * elementSize).
void* MemAlloc2D(size_t rows, size_t columns, size_t elementSize);
// n bytes of "persistent variable" (the arena).
void* MemAllocPersistent(size_t n);
// n bytes of "non-fatal variable"; null on failure without any report.
void* MemAllocNonFatal(size_t n);
// True when p is a live allocation of a live pool.
bool MemValidate(const void* p);
// Handle of the pool of a live allocation, 0 for anything else.
int MemPoolOf(const void* p);
// Frees an allocation of any pool; null and foreign pointers are ignored.
void MemFree(void* p);
// New allocation of n bytes (MemAlloc when p's pool has class bit 2, else
// persistent) holding the smaller of p's size and n, then frees p. Null
// with p untouched when the allocation fails or p is not live; MemAlloc(n)
// for a null p.
void* MemRealloc(void* p, size_t n);

// Allocation and release of the engine's class objects.
void* EngNew(size_t n);
void EngineDelete(void* p);

}  // namespace tvk
