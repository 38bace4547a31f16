// Memory manager: the pool table, blocks and elements, the checks that
// guard every release, the budget accounting, and the allocation-by-size
// front end over the standard pools.
//
// Each pool keeps, beside its block list, the block it allocates from and
// the list of its other blocks that have a free element, so a fixed-size
// allocation never searches the blocks.
// Heap blocks come from the block heap and persistent ones from the arena,
// both in chunks of the page map. A release finds the chunk holding the
// pointer by address, reads the block word there and accepts it only when
// it names a tagged live block of that chunk holding the pointer as an
// element. Blocks of other sources (a pool owner's, or a test's) are kept
// in a registry of address ranges and checked through it.
#include "core/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/block_heap.h"
#include "core/errors.h"
#include "core/page_map.h"
#include "tvk/defines.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tvk {

namespace {

constexpr size_t kWord = sizeof(void*);
constexpr uintptr_t kFirstElement = sizeof(PoolBlock) + kWord;  // caller pointer of element 0

// Open-addressing set (linear probing, backward-shift deletion) of
// addresses. Its storage comes from the heap directly: it is the manager's
// own bookkeeping.
class AddressSet {
 public:
  bool Contains(uintptr_t key) const {
    if (count_ == 0) return false;
    const uintptr_t* slots = slots_;
    const size_t mask = mask_;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
      if (slots[i] == key) return true;
      if (slots[i] == 0) return false;
    }
  }

  bool Insert(uintptr_t key) {
    if ((count_ + 1) * 4 > capacity() && !Grow()) return false;
    size_t i = Home(key);
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = key;
    ++count_;
    return true;
  }

  void Erase(uintptr_t key) {
    if (count_ == 0) return;
    uintptr_t* slots = slots_;
    const size_t mask = mask_;
    size_t hole = Home(key);
    while (slots[hole] != key) {
      if (slots[hole] == 0) return;
      hole = (hole + 1) & mask;
    }
    for (size_t j = (hole + 1) & mask; slots[j] != 0; j = (j + 1) & mask) {
      const size_t home = Home(slots[j]);
      // The entry at j may fill the hole unless its home lies in (hole, j].
      const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (stays) continue;
      slots[hole] = slots[j];
      hole = j;
    }
    slots[hole] = 0;
    --count_;
  }

  bool Empty() const { return count_ == 0; }

  void Clear() {
    if (slots_) std::memset(slots_, 0, capacity() * sizeof(uintptr_t));
    count_ = 0;
  }

  void Release() {
    std::free(slots_);
    slots_ = nullptr;
    mask_ = 0;
    shift_ = 64;
    count_ = 0;
  }

 private:
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
  size_t Home(uintptr_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }

  bool Grow() {
    const size_t newCapacity = std::max<size_t>(256, capacity() * 2);
    auto* fresh = static_cast<uintptr_t*>(std::calloc(newCapacity, sizeof(uintptr_t)));
    if (!fresh) return false;
    uintptr_t* old = slots_;
    const size_t oldCapacity = capacity();
    slots_ = fresh;
    mask_ = newCapacity - 1;
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(newCapacity));
    count_ = 0;
    for (size_t i = 0; i < oldCapacity; ++i)
      if (old[i] != 0) Insert(old[i]);
    std::free(old);
    return true;
  }

  uintptr_t* slots_ = nullptr;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t count_ = 0;
};

// The live blocks of other block sources: variable-size blocks by address,
// fixed-size blocks as address ranges sorted by start.
class BlockRegistry {
 public:
  bool Add(PoolBlock* b, bool fixed) {
    if (!fixed) return variable_.Insert(Addr(b));
    const Span span{Addr(b), Addr(b) + b->bytes};
    auto at = std::upper_bound(fixed_.begin(), fixed_.end(), span.start, ByStart);
    try {
      fixed_.insert(at, span);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  void Remove(PoolBlock* b, bool fixed) {
    if (!fixed) {
      variable_.Erase(Addr(b));
      return;
    }
    auto at = std::upper_bound(fixed_.begin(), fixed_.end(), Addr(b), ByStart);
    if (at != fixed_.begin() && (--at)->start == Addr(b)) fixed_.erase(at);
  }

  bool Empty() const { return fixed_.empty() && variable_.Empty(); }
  bool HasVariable(uintptr_t block) const { return variable_.Contains(block); }

  // The fixed-size block whose memory holds address a, or null.
  PoolBlock* FixedHolding(uintptr_t a) const {
    auto at = std::upper_bound(fixed_.begin(), fixed_.end(), a, ByStart);
    if (at == fixed_.begin() || a >= (--at)->end) return nullptr;
    return reinterpret_cast<PoolBlock*>(at->start);
  }

  void Clear() {
    variable_.Clear();
    fixed_.clear();
  }

  void Release() {
    Clear();
    variable_.Release();
    std::vector<Span>().swap(fixed_);
  }

 private:
  struct Span {
    uintptr_t start, end;
  };
  static bool ByStart(uintptr_t a, const Span& s) { return a < s.start; }
  static uintptr_t Addr(const PoolBlock* b) { return reinterpret_cast<uintptr_t>(b); }

  AddressSet variable_;
  std::vector<Span> fixed_;
};

struct MemBudget {
  int64_t budget;
  int64_t reserve;
  int64_t held;
  int64_t left;
};

PoolDescriptor g_pools[kMaxPools + 2];  // entries 0 and 60 are never used
int g_poolCount;
MemBudget g_mem;
BlockRegistry g_foreign;  // blocks of other sources
uintptr_t g_tagKey;       // mixed into the tags; new at every start

void* HeapObtain(size_t bytes, const ChunkSpan** chunk) {
  void* p = BlockHeapObtain(bytes, chunk);
  if (p) MemAccount(static_cast<int64_t>(bytes));
  return p;
}
// HeapObtain as the heap's BlockSource gives it.
void* HeapObtainBlock(size_t bytes) {
  const ChunkSpan* chunk;
  return HeapObtain(bytes, &chunk);
}
void HeapRelease(void* block, size_t bytes) {
  BlockHeapRelease(block);
  MemAccount(-static_cast<int64_t>(bytes));
}
void* ArenaObtain(size_t bytes) { return ArenaAlloc(bytes); }
void ArenaGiveBack(void* block, size_t) { ArenaFree(block); }

constexpr BlockSource kHeapSource{HeapObtainBlock, HeapRelease};
constexpr BlockSource kArenaSource{ArenaObtain, ArenaGiveBack};

// The source's obtain and release, called directly for the two sources of
// the manager's own. *chunk is the chunk holding a block of those, null
// for a block of another source.
void* SourceObtain(const BlockSource* source, size_t bytes, const ChunkSpan** chunk) {
  *chunk = nullptr;
  if (source == &kHeapSource) return HeapObtain(bytes, chunk);
  if (source != &kArenaSource) return source->obtain(bytes);
  void* p = ArenaObtain(bytes);
  if (p) *chunk = PageMapOwner(reinterpret_cast<uintptr_t>(p));
  return p;
}

void SourceRelease(const BlockSource* source, void* block, size_t bytes) {
  if (source == &kArenaSource) ArenaGiveBack(block, bytes);
  else if (source == &kHeapSource) HeapRelease(block, bytes);
  else source->release(block, bytes);
}

const BlockSource* DefaultSource(uint32_t poolClass) {
  return (poolClass & kPoolPersistent) ? &kArenaSource : &kHeapSource;
}

PoolDescriptor* PoolAt(int handle) {
  if (handle < 1 || handle > kMaxPools || g_pools[handle].handle == 0) return nullptr;
  return &g_pools[handle];
}

bool IsVariable(const PoolDescriptor& d) { return d.elementSize < 0; }

// Tag of a live block at an address (never 0: the key's top bit lies above
// every user address).
uintptr_t TagOf(const void* block) { return reinterpret_cast<uintptr_t>(block) ^ g_tagKey; }
size_t Stride(const PoolDescriptor& d) { return kWord * d.wordsPerElement; }

// The block word of element k of block b.
void** ElementAt(const PoolDescriptor& d, PoolBlock* b, size_t k) {
  return reinterpret_cast<void**>(reinterpret_cast<char*>(b) + sizeof(PoolBlock) + k * Stride(d));
}

void OpenPush(PoolDescriptor& d, PoolBlock* b) {
  b->nextOpen = d.open;
  b->prevOpenLink = &d.open;
  if (d.open) d.open->prevOpenLink = &b->nextOpen;
  d.open = b;
}

void OpenRemove(PoolBlock* b) {
  if (!b->prevOpenLink) return;
  *b->prevOpenLink = b->nextOpen;
  if (b->nextOpen) b->nextOpen->prevOpenLink = b->prevOpenLink;
  b->prevOpenLink = nullptr;
  b->nextOpen = nullptr;
}

// Registers a new block of another source; false, its memory given back,
// when the registry cannot grow.
[[gnu::noinline]] bool ForeignBlockAdd(const PoolDescriptor& d, PoolBlock* b) {
  if (g_foreign.Add(b, !IsVariable(d))) return true;
  SourceRelease(d.source, b, b->bytes);
  return false;
}

// Adds a block (of the block size plus n bytes for a variable pool) at the
// head of the pool's list, the elements of a fixed-size pool chained in
// address order (the one element of a variable-size block is taken at once).
PoolBlock* BlockAdd(PoolDescriptor& d, size_t n) {
  size_t size = d.blockSize;
  void* memory = nullptr;
  const ChunkSpan* chunk = nullptr;
  if (IsVariable(d) && n > SIZE_MAX - size) {
    size = SIZE_MAX;
  } else {
    if (IsVariable(d)) size += n;
    memory = SourceObtain(d.source, size, &chunk);
  }
  PoolBlock* b = nullptr;
  if (memory) {
    b = new (memory)
        PoolBlock{d.blocks, &d.blocks, nullptr, size, 0, d.handle, nullptr, nullptr, TagOf(memory), chunk};
    if (!chunk && !ForeignBlockAdd(d, b)) b = nullptr;
  }
  if (!b) {
    d.onError(&d, size);
    return nullptr;
  }
  if (d.blocks) d.blocks->prevLink = &b->next;
  d.blocks = b;
  d.bytesHeld += static_cast<int64_t>(size);
  if (IsVariable(d)) return b;
  for (size_t k = d.perBlock; k-- > 0;) {
    void** e = ElementAt(d, b, k);
    *e = b->freeList;
    b->freeList = e;
  }
  return b;
}

// Unlinks a block from its pool and the registry; its memory stays.
void BlockUnlink(PoolDescriptor& d, PoolBlock* b) {
  if (!b->chunk) g_foreign.Remove(b, !IsVariable(d));
  b->tag = 0;
  d.bytesHeld -= static_cast<int64_t>(b->bytes);
  *b->prevLink = b->next;
  if (b->next) b->next->prevLink = b->prevLink;
  OpenRemove(b);
  if (d.current == b) d.current = nullptr;
}

void BlockRelease(PoolDescriptor& d, PoolBlock* b) {
  BlockUnlink(d, b);
  SourceRelease(d.source, b, b->bytes);
}

// Marks element e of block b allocated.
[[gnu::always_inline]] inline void* ElementMark(PoolDescriptor& d, PoolBlock* b, void** e) {
  *e = b;
  ++b->live;
  if (++d.live > d.peakLive) d.peakLive = d.live;
  return e + 1;
}

[[gnu::always_inline]] inline void* ElementTake(PoolDescriptor& d, PoolBlock* b) {
  auto** e = static_cast<void**>(b->freeList);
  b->freeList = *e;
  return ElementMark(d, b, e);
}

// The block the next fixed-size element comes from: the current block
// while it has a free element, else the first open block, else a new one.
// Allocations keep to one block until it is full, so a block does not flip
// between full and open with every release and allocation.
[[gnu::always_inline]] inline PoolBlock* BlockWithFree(PoolDescriptor& d) {
  PoolBlock* b = d.current;
  if (b && b->freeList) return b;
  b = d.open;
  if (b) OpenRemove(b);
  else b = BlockAdd(d, 0);
  d.current = b;
  return b;
}

// A variable-size allocation: a new block of its own, whose one element is
// taken at once, never on the free list. Out of line, so that the
// fixed-size path stays lean.
[[gnu::noinline]] void* VariableTake(PoolDescriptor& d, size_t n) {
  PoolBlock* b = BlockAdd(d, n);
  return b ? ElementMark(d, b, ElementAt(d, b, 0)) : nullptr;
}

[[gnu::always_inline]] inline void* PoolTake(PoolDescriptor& d, size_t n) {
  if (IsVariable(d)) return VariableTake(d, n);
  PoolBlock* b = BlockWithFree(d);
  return b ? ElementTake(d, b) : nullptr;
}

// Whether the empty-block policy releases a block whose last element was freed.
bool EmptiedBlockGoes(const PoolDescriptor& d) { return d.policy == 0 || (d.policy == 1 && d.live > 0); }

[[gnu::always_inline]] inline void ElementGive(PoolDescriptor& d, PoolBlock* b, void* p) {
  void** e = static_cast<void**>(p) - 1;
  const bool wasFull = b->freeList == nullptr;
  *e = b->freeList;
  b->freeList = e;
  --d.live;
  if (--b->live == 0 && EmptiedBlockGoes(d)) {
    BlockRelease(d, b);
    return;
  }
  // Only a block that stays needs its place on the open list.
  if (wasFull && b != d.current) OpenPush(d, b);
}

// Whether n bytes at a may be read: always, except memory a sanitizer
// build has poisoned (free slots of the block heap).
bool Readable(uintptr_t a, size_t n) {
#if defined(__SANITIZE_ADDRESS__)
  return __asan_region_is_poisoned(reinterpret_cast<void*>(a), n) == nullptr;
#else
  (void)a, (void)n;
  return true;
#endif
}

// The tagged live block that the block word at word names, where word
// lies in a chunk of span; null otherwise. Every granule of a chunk is its
// own, so the word may be read, and so may a header that ends at or before
// the word and starts in its granule or in another granule of the chunk.
[[gnu::always_inline]] inline PoolBlock* ChunkBlock(const ChunkSpan* span, uintptr_t word) {
  if (!Readable(word, kWord)) return nullptr;
  uintptr_t b;
  std::memcpy(&b, reinterpret_cast<const void*>(word), sizeof b);
  if (b > word - sizeof(PoolBlock) || b % alignof(PoolBlock) != 0) return nullptr;
  if ((b ^ word) >= kGranuleBytes && PageMapOwner(b) != span) return nullptr;
  if (!Readable(b, sizeof(PoolBlock))) return nullptr;
  auto* block = reinterpret_cast<PoolBlock*>(b);
  return block->tag == TagOf(block) ? block : nullptr;
}

// The registered block of another source holding the pointer a; null otherwise.
PoolBlock* ForeignBlock(uintptr_t a) {
  if (g_foreign.Empty()) return nullptr;
  if (PoolBlock* b = g_foreign.FixedHolding(a - kWord)) return b;
  return g_foreign.HasVariable(a - kFirstElement) ? reinterpret_cast<PoolBlock*>(a - kFirstElement) : nullptr;
}

// The block of a live allocation; null for anything the manager has not
// handed out or has taken back.
[[gnu::always_inline]] inline PoolBlock* LiveBlock(const void* p) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  if (a < kFirstElement) return nullptr;
  const ChunkSpan* span = PageMapOwner(a - kWord);
  PoolBlock* b = span ? ChunkBlock(span, a - kWord) : ForeignBlock(a);
  if (!b || !PoolAt(b->pool) || g_pools[b->pool].magic != kPoolMagic) return nullptr;
  // b is a live block; the remaining checks place the pointer on one of its
  // allocated elements.
  const PoolDescriptor& d = g_pools[b->pool];
  const uintptr_t offset = a - reinterpret_cast<uintptr_t>(b);
  if (offset < kFirstElement) return nullptr;
  if (IsVariable(d)) {
    if (offset != kFirstElement) return nullptr;
  } else {
    // Element index by exact division; not a multiple of the stride gives
    // a huge quotient.
    const uintptr_t k = offset - kFirstElement;
    if (k & ((uintptr_t{1} << d.strideShift) - 1)) return nullptr;
    if ((k >> d.strideShift) * d.strideInverse >= d.perBlock) return nullptr;
  }
  if (static_cast<void* const*>(p)[-1] != b) return nullptr;  // a free element
  return b;
}

// Calls fn with each live element of b in address order.
template <typename Fn>
void BlockForEachLive(const PoolDescriptor& d, PoolBlock* b, Fn fn) {
  int32_t found = 0;
  for (size_t k = 0; k < d.perBlock && found < b->live; ++k) {
    void** e = ElementAt(d, b, k);
    if (*e != b) continue;
    ++found;
    fn(static_cast<void*>(e + 1));
  }
}

// Inverse of an odd number modulo 2^64 (Newton's iteration).
uint64_t OddInverse(uint64_t odd) {
  uint64_t x = odd;
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

// A key for the tags of one start: the top bit set, the rest mixed from
// the clock and the previous key.
uintptr_t NewTagKey() {
  uint64_t x = __builtin_ia32_rdtsc() ^ (g_tagKey * 0x9E3779B97F4A7C15ull);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return static_cast<uintptr_t>(x | (uint64_t{1} << 63));
}

size_t AllocationSize(const PoolDescriptor& d, const PoolBlock* b) {
  return IsVariable(d) ? b->bytes - d.blockSize : static_cast<size_t>(d.elementSize);
}

}  // namespace

void MemAccount(int64_t bytes) {
  g_mem.held += bytes;
  g_mem.left -= bytes;
}

void MemOutOfMemory(PoolDescriptor*, size_t) { ErrorWait(kErrNoMemory); }
void NoOpHook(PoolDescriptor*, size_t) {}

int MemInit(int32_t budget, int32_t reserve) {
  for (auto& d : g_pools) d = PoolDescriptor{};
  g_poolCount = 0;
  g_foreign.Clear();
  g_tagKey = NewTagKey();
  g_mem = MemBudget{};
  if (MemBudgetSet(budget, reserve) != kOk) return kErrInvalidArgument;
  PoolCreate("tiny variable", kPoolVariable, 0, 8, 100, nullptr);
  PoolCreate("small variable", kPoolVariable, 0, 24, 30, nullptr);
  PoolCreate("transient variable", kPoolVariable, -1, -1, -1, nullptr);
  PoolCreate("persistent variable", kPoolPersistent, -1, -1, -1, nullptr);
  PoolCreate("non-fatal persistent", kPoolPersistent, -1, -1, -1, NoOpHook);
  PoolCreate("non-fatal variable", kPoolVariable, -1, -1, -1, NoOpHook);
  return kOk;
}

int MemBudgetSet(int32_t budget, int32_t reserve) {
  if (budget == -1) budget = INT32_MAX;
  if (reserve == -1 && budget >= 1) reserve = budget / 136;
  if (budget < 1 || reserve < 0 || reserve >= budget) return kErrInvalidArgument;
  g_mem.budget = budget;
  g_mem.reserve = reserve;
  g_mem.left = budget - g_mem.held;
  return kOk;
}

bool MemProbe(int32_t n) {
  if (n < 0 || n >= g_mem.left) return false;
  void* p = MemAllocNonFatal(static_cast<size_t>(n));
  MemFree(p);
  return p != nullptr;
}

bool MemReserveReached() { return g_mem.left <= g_mem.reserve; }
int64_t MemBytesHeld() { return g_mem.held; }
int64_t MemBytesLeft() { return g_mem.left; }

int PoolCreate(const char*, uint32_t poolClass, int policy, int elementSize, int perBlock,
               PoolErrorCallback onError) {
  if (elementSize < -1 || perBlock < -1 || perBlock == 0) return 0;
  const bool variable = elementSize == -1 || perBlock == -1 || policy == -1;
  int handle = 1;
  while (handle <= kMaxPools && g_pools[handle].handle != 0) ++handle;
  if (handle > kMaxPools) return 0;
  PoolDescriptor& d = g_pools[handle];
  d = PoolDescriptor{};
  d.onError = onError ? onError : MemOutOfMemory;
  d.magic = kPoolMagic;
  d.handle = handle;
  d.poolClass = poolClass;
  d.elementSize = variable ? -1 : elementSize;
  d.policy = variable ? 0 : policy;
  d.perBlock = variable ? 1 : static_cast<uint32_t>(perBlock);
  d.wordsPerElement = variable ? 1 : static_cast<uint32_t>((elementSize + kWord - 1) / kWord + 1);
  d.blockSize = sizeof(PoolBlock) + Stride(d) * d.perBlock;
  d.strideShift = static_cast<uint32_t>(__builtin_ctzll(Stride(d)));
  d.strideInverse = OddInverse(Stride(d) >> d.strideShift);
  d.source = DefaultSource(poolClass);
  ++g_poolCount;
  return handle;
}

const PoolDescriptor* PoolDescriptorOf(int handle) { return PoolAt(handle); }

void PoolSetBlockSource(int handle, const BlockSource* source) {
  PoolDescriptor* d = PoolAt(handle);
  if (!d || d->blocks) return;
  d->source = source ? source : DefaultSource(d->poolClass);
}

void* PoolAllocFixed(int handle) {
  PoolDescriptor* d = PoolAt(handle);
  return d ? PoolTake(*d, 0) : nullptr;
}

void* PoolAlloc(int handle, size_t n) {
  PoolDescriptor* d = PoolAt(handle);
  if (!d) return nullptr;
  if (!IsVariable(*d) && n > static_cast<size_t>(d->elementSize)) return nullptr;
  return PoolTake(*d, n);
}

void PoolFree(int handle, void* p) {
  PoolDescriptor* d = PoolAt(handle);
  if (!d || d->live == 0) return;
  PoolBlock* b = LiveBlock(p);
  if (!b || b->pool != handle) return;
  ElementGive(*d, b, p);
}

void PoolReset(int handle) {
  PoolDescriptor* d = PoolAt(handle);
  if (!d) return;
  while (d->blocks) BlockRelease(*d, d->blocks);
  d->live = 0;
}

void PoolDestroy(int handle) {
  if (!PoolAt(handle)) return;
  PoolReset(handle);
  g_pools[handle] = PoolDescriptor{};
  --g_poolCount;
}

void PoolForEach(int handle, void (*fn)(void* p)) {
  PoolDescriptor* d = PoolAt(handle);
  if (!d || !fn) return;
  std::vector<void*> live;
  live.reserve(static_cast<size_t>(d->live));
  for (PoolBlock* b = d->blocks; b; b = b->next)
    BlockForEachLive(*d, b, [&live](void* p) { live.push_back(p); });
  for (void* p : live)
    if (MemPoolOf(p) == handle) fn(p);
}

void PoolsTrimIdle(uint32_t mask) {
  for (int h = 1; h <= kMaxPools; ++h) {
    PoolDescriptor* d = PoolAt(h);
    if (d && (d->poolClass & mask) && d->live == 0) PoolReset(h);
  }
}

void PoolsResetByClass(uint32_t mask) {
  for (int h = 1; h <= kMaxPools; ++h)
    if (PoolAt(h) && (g_pools[h].poolClass & mask)) PoolReset(h);
}

void PoolsDestroyByClass(uint32_t mask) {
  for (int h = 1; h <= kMaxPools; ++h)
    if (PoolAt(h) && (g_pools[h].poolClass & mask)) PoolDestroy(h);
}

void PoolsDestroyAll() {
  for (int h = 1; h <= kMaxPools; ++h) PoolDestroy(h);
  g_foreign.Release();
  BlockHeapTrim();
  PageMapReleaseIfEmpty();
}

void PoolsForgetPersistent() {
  for (int h = 1; h <= kMaxPools; ++h) {
    PoolDescriptor* d = PoolAt(h);
    if (!d || d->source != &kArenaSource) continue;
    while (d->blocks) BlockUnlink(*d, d->blocks);
    d->live = 0;
  }
}

int PoolsLiveCount(uint32_t mask) {
  int n = 0;
  for (int h = 1; h <= kMaxPools; ++h)
    if (PoolAt(h) && (g_pools[h].poolClass & mask)) n += g_pools[h].live;
  return n;
}

void* MemAlloc(size_t n) {
  if (n > 24) return PoolAlloc(kPoolTransientVariable, n);
  PoolDescriptor* d = PoolAt(n < 9 ? kPoolTinyVariable : kPoolSmallVariable);
  return d ? PoolTake(*d, 0) : nullptr;
}

void* MemCalloc(size_t n, size_t m) {
  if (m != 0 && n > SIZE_MAX / m) return nullptr;
  void* p = MemAlloc(n * m);
  if (p) std::memset(p, 0, n * m);
  return p;
}

void* MemAlloc2D(size_t rows, size_t columns, size_t elementSize) {
  if (elementSize != 0 && columns > SIZE_MAX / elementSize) return nullptr;
  const size_t rowBytes = columns * elementSize;
  if (rowBytes > SIZE_MAX - kWord || (rows != 0 && rowBytes + kWord > SIZE_MAX / rows)) return nullptr;
  auto* table = static_cast<char**>(MemCalloc(rows, rowBytes + kWord));
  if (!table) return nullptr;
  char* first = reinterpret_cast<char*>(table + rows);
  for (size_t i = 0; i < rows; ++i) table[i] = first + i * rowBytes;
  return table;
}

void* MemAllocPersistent(size_t n) { return PoolAlloc(kPoolPersistentVariable, n); }
void* MemAllocNonFatal(size_t n) { return PoolAlloc(kPoolNonFatalVariable, n); }

bool MemValidate(const void* p) { return LiveBlock(p) != nullptr; }

int MemPoolOf(const void* p) {
  const PoolBlock* b = LiveBlock(p);
  return b ? b->pool : 0;
}

void MemFree(void* p) {
  PoolBlock* b = LiveBlock(p);
  if (b) ElementGive(g_pools[b->pool], b, p);
}

void* MemRealloc(void* p, size_t n) {
  if (!p) return MemAlloc(n);
  const PoolBlock* b = LiveBlock(p);
  if (!b) return nullptr;
  const PoolDescriptor& d = g_pools[b->pool];
  const size_t oldSize = AllocationSize(d, b);
  void* q = (d.poolClass & kPoolVariable) ? MemAlloc(n) : MemAllocPersistent(n);
  if (!q) return nullptr;
  std::memcpy(q, p, std::min(oldSize, n));
  MemFree(p);
  return q;
}

void* EngNew(size_t n) { return MemAlloc(n); }
void EngineDelete(void* p) { MemFree(p); }

}  // namespace tvk
