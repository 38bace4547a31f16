// Memory manager: size classes, block growth, empty-block policies, the
// live-address checks of every release, budget accounting, failure
// callbacks, reallocation and a random check against a reference model.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/state_vars.h"
#include "core_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

using MemoryTest = CoreTest;

// Drives the memory manager through its allocation, release and pool calls, and reads the effects
// from pool descriptors, block counts, byte totals and the state word. MemAlloc chooses a pool by
// size, PoolAlloc and PoolAllocFixed take a handle, and MemFree finds the pool from the pointer.
// The fixture gives each test a fresh manager with nothing live, which is why exact counts can be
// expected and why a test may end with pools still standing. The tests go from single rules to a
// long random run in which these calls are mixed.
TEST_F(MemoryTest, SizeClassesPickTheStandardPools) {
  struct Case {
    size_t n;
    int pool;
  };
  // Both sides of each limit are tried: 8 and 9, 24 and 25. Zero bytes is a valid request and
  // yields a live tiny allocation.
  const Case cases[] = {
      {0, kPoolTinyVariable},         {1, kPoolTinyVariable},   {8, kPoolTinyVariable},
      {9, kPoolSmallVariable},        {24, kPoolSmallVariable}, {25, kPoolTransientVariable},
      {4096, kPoolTransientVariable},
  };
  for (const Case& c : cases) {
    void* p = MemAlloc(c.n);
    ASSERT_NE(p, nullptr) << c.n;
    EXPECT_EQ(MemPoolOf(p), c.pool) << "size " << c.n;
    std::memset(p, 0xAB, c.n);
    MemFree(p);
    EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 0);
  }
}

// A tiny block holds 100 elements. Once the last element of a block is freed the block goes too,
// so the pool ends with no blocks and no bytes held.
TEST_F(MemoryTest, The101stTinyAllocationOpensASecondBlockAndFreeingReleasesBoth) {
  std::vector<void*> live;
  for (int i = 0; i < 100; ++i) live.push_back(MemAlloc(8));
  EXPECT_EQ(BlockCount(kPoolTinyVariable), 1);
  live.push_back(MemAlloc(8));
  EXPECT_EQ(BlockCount(kPoolTinyVariable), 2);
  EXPECT_EQ(PoolDescriptorOf(kPoolTinyVariable)->peakLive, 101);
  for (void* p : live) MemFree(p);
  EXPECT_EQ(BlockCount(kPoolTinyVariable), 0);
  EXPECT_EQ(PoolDescriptorOf(kPoolTinyVariable)->bytesHeld, 0);
}

// The third argument of PoolCreate is the policy for a block whose last element is freed. Two
// situations tell the three policies apart: under policy 1 a lone empty block stays, but an empty
// second block goes because the first is still there.
TEST_F(MemoryTest, EmptyBlockPolicies) {
  struct Case {
    const char* name;
    int policy;
    int blocksAfterLastFree;        // the pool's only allocation freed
    int blocksAfterEmptyWhileLive;  // a block emptied while others are live
  };
  const Case cases[] = {
      {"release at once", 0, 0, 1},
      {"keep the pool's last block", 1, 1, 1},
      {"keep every block", 2, 1, 2},
  };
  for (const Case& c : cases) {
    const int h = PoolCreate("policy", kPoolVariable, c.policy, 16, 4, nullptr);
    ASSERT_NE(h, 0);
    void* only = PoolAllocFixed(h);
    PoolFree(h, only);
    EXPECT_EQ(BlockCount(h), c.blocksAfterLastFree) << c.name;
    PoolReset(h);

    std::vector<void*> first;
    for (int i = 0; i < 4; ++i) first.push_back(PoolAllocFixed(h));
    void* second = PoolAllocFixed(h);  // opens a second block
    ASSERT_EQ(BlockCount(h), 2);
    // With four elements a block, second is alone in its own, so this release empties that block
    // while the first stays full.
    PoolFree(h, second);
    EXPECT_EQ(BlockCount(h), c.blocksAfterEmptyWhileLive) << c.name;
    EXPECT_EQ(PoolDescriptorOf(h)->live, 4);
    PoolDestroy(h);
  }
}

// Nine elements at three a block fill three blocks exactly. The next two allocations must
// therefore take the places of a[1] and a[7], in either order, or a fourth block would open.
TEST_F(MemoryTest, FreedElementsAreReusedBeforeANewBlockOpens) {
  const int h = PoolCreate("fixed", kPoolVariable, 2, 24, 3, nullptr);
  std::vector<void*> a;
  for (int i = 0; i < 9; ++i) a.push_back(PoolAllocFixed(h));
  EXPECT_EQ(BlockCount(h), 3);
  PoolFree(h, a[1]);
  PoolFree(h, a[7]);
  void* x = PoolAllocFixed(h);
  void* y = PoolAllocFixed(h);
  EXPECT_TRUE((x == a[1] && y == a[7]) || (x == a[7] && y == a[1]));
  EXPECT_EQ(BlockCount(h), 3);
}

// A block emptied under the keep-every-block policy, not the one allocations
// come from, is allocated from again before a new block opens: with one
// element a block, the release that empties it is the one that opens it.
TEST_F(MemoryTest, AKeptEmptiedBlockIsReusedBeforeANewBlockOpens) {
  const int h = PoolCreate("keep", kPoolVariable, 2, 16, 1, nullptr);
  void* first = PoolAllocFixed(h);
  void* current = PoolAllocFixed(h);  // opens a second block
  PoolFree(h, first);
  EXPECT_EQ(BlockCount(h), 2);
  EXPECT_EQ(PoolDescriptorOf(h)->live, 1);
  void* reused = PoolAllocFixed(h);
  EXPECT_EQ(reused, first);
  EXPECT_EQ(BlockCount(h), 2);
  for (void* p : {current, reused}) PoolFree(h, p);
  EXPECT_EQ(PoolDescriptorOf(h)->live, 0);
  PoolDestroy(h);
}

// A release must never follow a block word it has not handed out.
TEST_F(MemoryTest, ReleasesOfPointersNotLiveAreIgnored) {
  // The reset below gives this allocation's block back, so the later release has to be refused
  // without reading the memory around the pointer.
  void* reset = MemAlloc(100);
  void* tiny = MemAlloc(4);
  PoolReset(kPoolTransientVariable);
  MemFree(reset);  // its block went back to the heap
  EXPECT_FALSE(MemValidate(reset));

  // The allocation in tiny is still live. If the second release of twice were counted, the pool
  // would show 0 live instead of 1.
  void* twice = MemAlloc(4);
  MemFree(twice);
  MemFree(twice);
  EXPECT_EQ(PoolDescriptorOf(kPoolTinyVariable)->live, 1);

  int onStack[4] = {0, 0, 0, 0};
  MemFree(&onStack[2]);

  // A foreign buffer that looks like an element: its "block word" points at
  // a fake block naming a live pool.
  PoolBlock fake{};
  fake.pool = kPoolTinyVariable;
  void* forged[2] = {&fake, nullptr};
  MemFree(&forged[1]);
  EXPECT_FALSE(MemValidate(&forged[1]));

  // An address 8 bytes inside a live allocation is not the one handed out, so releasing it changes
  // nothing and the pool still counts 1.
  auto* interior = static_cast<char*>(MemAlloc(64));
  MemFree(interior + 8);
  EXPECT_EQ(PoolDescriptorOf(kPoolTransientVariable)->live, 1);

  // PoolFree acts only on an allocation of the pool it is given: this one is live, but belongs to
  // the tiny pool.
  PoolFree(kPoolSmallVariable, tiny);  // wrong pool
  EXPECT_TRUE(MemValidate(tiny));

  MemFree(nullptr);
  EngineDelete(nullptr);
  MemFree(tiny);
  MemFree(interior);
  EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 0);
}

// Whatever size a block has (a slab slot, a chunk of its own, an arena
// block), its allocation stops being live once released, and releasing it
// again leaves a neighbour handed out beside it alone.
TEST_F(MemoryTest, ReleasedBlocksOfEverySizeStopBeingLive) {
  struct Case {
    const char* why;
    size_t bytes;
    bool persistent;
  } cases[] = {{"slab slot", 200, false},
               {"largest slab class", 8000, false},
               {"chunk of its own", 300000, false},
               {"arena block", 200, true},
               {"large arena block", 300000, true}};
  for (const Case& c : cases) {
    auto alloc = [&] {
      return static_cast<char*>(c.persistent ? MemAllocPersistent(c.bytes) : MemAlloc(c.bytes));
    };
    char* p = alloc();
    char* neighbour = alloc();
    ASSERT_NE(p, nullptr) << c.why;
    ASSERT_NE(neighbour, nullptr) << c.why;
    std::memset(p, 0x5A, c.bytes);
    EXPECT_TRUE(MemValidate(p)) << c.why;
    // Only the exact address handed out validates, not one further inside the same allocation.
    EXPECT_FALSE(MemValidate(p + 16)) << c.why << ": interior";
    MemFree(p);
    EXPECT_FALSE(MemValidate(p)) << c.why << ": released";
    // The neighbour is the one allocation left, so a second release that took effect would show as
    // a live count of 0.
    MemFree(p);
    EXPECT_TRUE(MemValidate(neighbour)) << c.why;
    EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 1) << c.why;
    MemFree(neighbour);
    EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 0) << c.why;
  }
}

// A budget has to be positive, or -1, which counts as INT32_MAX. A reserve has to be at least 0
// and below the budget, or -1 to have it derived. So 999 of 1000 is accepted and 1000 of 1000 is
// not.
TEST_F(MemoryTest, BudgetSetRules) {
  struct Case {
    int32_t budget, reserve;
    int result;
    int64_t budgetSeen;  // bytes left + bytes held after success
  };
  const Case cases[] = {
      {-1, 0, 0, INT32_MAX},
      {1000, 999, 0, 1000},
      {1000, 1000, kErrInvalidArgument, 0},
      {0, 0, kErrInvalidArgument, 0},
      {1000, -5, kErrInvalidArgument, 0},
      {-2, 0, kErrInvalidArgument, 0},
      {6963200, -1, 0, 6963200},
  };
  for (const Case& c : cases) {
    // Goes back to the same budget for each case, since an accepted case changes it and a refused
    // one must leave the bytes left alone.
    ASSERT_EQ(MemBudgetSet(6963200, 51200), 0);
    const int64_t before = MemBytesLeft();
    EXPECT_EQ(MemBudgetSet(c.budget, c.reserve), c.result) << c.budget << "," << c.reserve;
    // Bytes left are the budget less the bytes held, so adding the held bytes gives the budget
    // back.
    if (c.result == 0) EXPECT_EQ(MemBytesLeft() + MemBytesHeld(), c.budgetSeen);
    else EXPECT_EQ(MemBytesLeft(), before);
  }
  // Comes last because the refused start leaves no pools, not even the standard ones.
  EXPECT_EQ(MemInit(0, 0), kErrInvalidArgument);
  EXPECT_EQ(PoolDescriptorOf(kPoolTinyVariable), nullptr);
}

TEST_F(MemoryTest, DerivedReserveLiesBelowTheBudget) {
  // A budget far below what the arena already holds is accepted: it is not compared with the bytes
  // held.
  EXPECT_EQ(MemBudgetSet(1, -1), 0);
  const auto held = static_cast<int32_t>(MemBytesHeld());
  // The arena alone holds more than 0x155000 bytes, so the derived reserve is upwards of 10,000
  // bytes and a single byte left lies below it. A million bytes left, as in the next budget, lies
  // above.
  ASSERT_EQ(MemBudgetSet(held + 1, -1), 0);  // 1 byte left, reserve about held / 136
  EXPECT_TRUE(MemReserveReached());
  ASSERT_EQ(MemBudgetSet(held + 1000000, -1), 0);
  EXPECT_FALSE(MemReserveReached());
}

TEST_F(MemoryTest, AccountingFollowsHeapBlocksAndArenaChunks) {
  const int64_t arenaBytes = MemBytesHeld();
  EXPECT_GT(arenaBytes, 0x155000);
  EXPECT_EQ(MemBytesLeft(), 6963200 - arenaBytes);

  void* p = MemAlloc(1000);
  // In this variable pool a block costs blockSize plus the bytes asked for, here 1000.
  const int64_t block = static_cast<int64_t>(PoolDescriptorOf(kPoolTransientVariable)->blockSize) + 1000;
  EXPECT_EQ(MemBytesHeld(), arenaBytes + block);
  EXPECT_EQ(MemBytesLeft(), 6963200 - arenaBytes - block);
  void* q = MemAllocPersistent(1000);  // arena blocks are inside counted chunks
  EXPECT_EQ(MemBytesHeld(), arenaBytes + block);
  // This release lowers the bytes held. The next one does not, because the arena's chunks stay
  // counted after a block in them is freed.
  MemFree(p);
  MemFree(q);
  EXPECT_EQ(MemBytesHeld(), arenaBytes);
}

TEST_F(MemoryTest, BudgetIsAccountingOnly) {
  // Leaves 100 bytes and no reserve, so the request for 10000 takes the bytes left below zero.
  ASSERT_EQ(MemBudgetSet(static_cast<int32_t>(MemBytesHeld() + 100), 0), 0);
  EXPECT_FALSE(MemReserveReached());
  void* p = MemAlloc(10000);  // beyond the budget, still served
  ASSERT_NE(p, nullptr);
  EXPECT_LT(MemBytesLeft(), 0);
  EXPECT_TRUE(MemReserveReached());
  EXPECT_EQ(StateWord() & kStFatal, 0u);
  MemFree(p);
}

// The comparison is strict: asking for exactly the bytes left fails, and so does a negative size.
// A probe leaves nothing allocated, whatever its answer.
TEST_F(MemoryTest, ProbeNeedsBytesBelowTheBytesLeft) {
  const int64_t left = MemBytesLeft();
  EXPECT_FALSE(MemProbe(static_cast<int32_t>(left)));
  EXPECT_TRUE(MemProbe(60000));
  EXPECT_FALSE(MemProbe(-1));
  EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 0);
  EXPECT_EQ(MemBytesLeft(), left);
}

void* FailingObtain(size_t) { return nullptr; }
// Nothing is ever obtained from this source, so a release through it would be a mistake; aborting
// makes that stop the run at once.
void NeverRelease(void*, size_t) { std::abort(); }
constexpr BlockSource kFailingSource{FailingObtain, NeverRelease};

TEST_F(MemoryTest, ABlockTheHeapCannotGiveCallsTheErrorCallback) {
  struct Case {
    const char* name;
    PoolErrorCallback callback;
    bool fatal;
  };
  // A null callback selects the default one, which sets the fatal bit and stores the no-memory
  // code. With NoOpHook the null result is the only sign of failure.
  const Case cases[] = {{"default callback", nullptr, true}, {"do-nothing callback", NoOpHook, false}};
  for (const Case& c : cases) {
    // The first case leaves the fatal bit and the error code set, so both are cleared before the
    // second.
    StateWordReset(kStReady);
    StateVarSet(kStateFatalError, 0);
    const int fixed = PoolCreate("f", kPoolVariable, 0, 8, 10, c.callback);
    const int variable = PoolCreate("v", kPoolVariable, -1, -1, -1, c.callback);
    // The sources are replaced before the first allocation, so neither pool has a block from the
    // real heap to serve from.
    PoolSetBlockSource(fixed, &kFailingSource);
    PoolSetBlockSource(variable, &kFailingSource);
    EXPECT_EQ(PoolAllocFixed(fixed), nullptr) << c.name;
    EXPECT_EQ(PoolAlloc(variable, 10), nullptr) << c.name;
    EXPECT_EQ((StateWord() & kStFatal) != 0, c.fatal) << c.name;
    EXPECT_EQ(StateVarGet(kStateFatalError), c.fatal ? kErrNoMemory : 0) << c.name;
    EXPECT_EQ(PoolDescriptorOf(fixed)->blocks, nullptr);
    PoolDestroy(fixed);
    PoolDestroy(variable);
  }
}

TEST_F(MemoryTest, OversizedRequestsFailThroughTheCallback) {
  // Has to come first: the fatal bit stays set after a fatal failure and could then no longer show
  // that this request left it alone.
  EXPECT_EQ(MemAllocNonFatal(SIZE_MAX - 8), nullptr);
  EXPECT_EQ(StateWord() & kStFatal, 0u);
  // The true product is about twice SIZE_MAX and does not fit a size_t, so the request has to fail
  // and not be served at the wrapped size. The two-dimensional request below has the same problem.
  EXPECT_EQ(MemCalloc(SIZE_MAX / 2, 4), nullptr);
  EXPECT_EQ(MemAlloc2D(SIZE_MAX / 2, 2, 2), nullptr);
  EXPECT_EQ(MemAlloc(SIZE_MAX - 8), nullptr);
  EXPECT_NE(StateWord() & kStFatal, 0u);
  EXPECT_EQ(StateVarGet(kStateFatalError), kErrNoMemory);
  EXPECT_EQ(MemAllocPersistent(SIZE_MAX - 8), nullptr);
}

TEST_F(MemoryTest, ReallocMovesBySizeClassAndKeepsTheData) {
  auto* p = static_cast<char*>(MemAlloc(20));
  for (int i = 0; i < 20; ++i) p[i] = static_cast<char>(i + 1);
  auto* q = static_cast<char*>(MemRealloc(p, 100));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(MemPoolOf(q), kPoolTransientVariable);
  // The 20 old bytes, 1 to 20, have moved along; nothing is expected of the 80 behind them.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(q[i], i + 1);
  EXPECT_EQ(PoolDescriptorOf(kPoolSmallVariable)->live, 0);

  // Shrinking to 5 bytes moves the data as well, since 5 belongs to the tiny class.
  auto* shrunk = static_cast<char*>(MemRealloc(q, 5));
  EXPECT_EQ(MemPoolOf(shrunk), kPoolTinyVariable);
  EXPECT_EQ(std::memcmp(shrunk, "\1\2\3\4\5", 5), 0);

  void* persistent = MemAllocPersistent(300);
  // A persistent allocation stays persistent when resized; by size alone, 600 bytes would go to
  // the transient pool.
  void* moved = MemRealloc(persistent, 600);
  EXPECT_EQ(MemPoolOf(moved), kPoolPersistentVariable);

  int foreign = 0;
  // An address the manager never handed out gives null, not a new allocation. A null pointer, by
  // contrast, works like MemAlloc.
  EXPECT_EQ(MemRealloc(&foreign, 10), nullptr);
  void* fromNull = MemRealloc(nullptr, 10);
  EXPECT_EQ(MemPoolOf(fromNull), kPoolSmallVariable);
  MemFree(shrunk);
  MemFree(moved);
  MemFree(fromNull);
  EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 0);
}

TEST_F(MemoryTest, Alloc2DRowTableAndZeroedRows) {
  struct Case {
    size_t rows, columns, element;
  };
  // The last case has no rows and still yields a table that has to be freed.
  for (const Case& c : {Case{3, 5, 4}, Case{1, 1, 1}, Case{40, 7, 2}, Case{0, 3, 4}}) {
    auto** table = static_cast<char**>(MemAlloc2D(c.rows, c.columns, c.element));
    ASSERT_NE(table, nullptr);
    // The rows follow the row pointers in the same allocation, which is why one MemFree releases
    // everything. For 3 rows of 5 columns of 4 bytes, the rows start 20 bytes apart.
    const char* first = reinterpret_cast<char*>(table) + c.rows * sizeof(void*);
    for (size_t i = 0; i < c.rows; ++i) {
      EXPECT_EQ(table[i], first + i * c.columns * c.element);
      for (size_t k = 0; k < c.columns * c.element; ++k) ASSERT_EQ(table[i][k], 0);
      // Row i is filled before row i + 1 is checked for zeros, so rows that overlapped would be
      // noticed.
      std::memset(table[i], 0x5A, c.columns * c.element);
    }
    MemFree(table);
  }
}

TEST_F(MemoryTest, AtMost59Pools) {
  std::vector<int> made;
  // Six pools already exist after the start, so the count begins at 6 and the loop takes the
  // handles that remain.
  for (int i = 6; i < kMaxPools; ++i) {
    made.push_back(PoolCreate("extra", kPoolPage, 0, -1, -1, nullptr));
    ASSERT_NE(made.back(), 0);
  }
  EXPECT_EQ(PoolCreate("one too many", kPoolPage, 0, -1, -1, nullptr), 0);
  // Handle 0 is what PoolCreate returns on failure; allocating from it gives null.
  EXPECT_EQ(PoolAlloc(0, 10), nullptr);
  EXPECT_EQ(PoolAllocFixed(0), nullptr);
  // With all handles taken, the one freed here is the only one the next create can return.
  PoolDestroy(made[3]);
  EXPECT_EQ(PoolCreate("again", kPoolPage, 0, -1, -1, nullptr), made[3]);
  EXPECT_EQ(PoolCreate("bad sizes", kPoolPage, 0, 8, 0, nullptr), 0);
}

TEST_F(MemoryTest, ClassOperationsSelectByMask) {
  const int page = PoolCreate("page", kPoolPage, 2, 16, 8, nullptr);
  const int doc = PoolCreate("doc", kPoolDocument, -1, -1, -1, nullptr);
  void* kept = PoolAllocFixed(page);
  PoolFree(page, kept);  // policy 2 keeps the block
  void* d1 = PoolAlloc(doc, 50);
  void* d2 = PoolAlloc(doc, 70);
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d2, nullptr);

  EXPECT_EQ(PoolsLiveCount(kPoolDocument), 2);
  EXPECT_EQ(PoolsLiveCount(kPoolPage | kPoolImage), 0);
  // Trimming frees the blocks of pools with nothing live: page loses the block its policy kept,
  // doc keeps both of its own.
  PoolsTrimIdle(kPoolPage | kPoolDocument);
  EXPECT_EQ(BlockCount(page), 0);
  EXPECT_EQ(BlockCount(doc), 2);  // live allocations: not idle
  // A reset by class empties the pools and keeps them, while a destroy by class removes their
  // handles too. Pools outside the mask, such as the tiny one, stay.
  PoolsResetByClass(kPoolDocument);
  EXPECT_EQ(PoolsLiveCount(kPoolDocument), 0);
  EXPECT_FALSE(MemValidate(d1));
  PoolsDestroyByClass(kPoolDocument | kPoolPage);
  EXPECT_EQ(PoolDescriptorOf(doc), nullptr);
  EXPECT_EQ(PoolDescriptorOf(page), nullptr);
  EXPECT_NE(PoolDescriptorOf(kPoolTinyVariable), nullptr);
}

// The visiting callback receives the pointer and nothing else, so Visit finds its list through
// this global, which must be set before the walk.
std::vector<void*>* g_visited;
void Visit(void* p) { g_visited->push_back(p); }
void FreeVisited(void* p) { MemFree(p); }

TEST_F(MemoryTest, ForEachVisitsEveryLiveAllocation) {
  const int h = PoolCreate("each", kPoolVariable, 0, 12, 5, nullptr);
  std::vector<void*> live;
  for (int i = 0; i < 23; ++i) live.push_back(PoolAllocFixed(h));
  // Frees every third allocation, 8 of 23, so that the walk has to skip free places in the blocks
  // and report the other 15.
  for (int i = 0; i < 23; i += 3) PoolFree(h, live[i]);
  std::vector<void*> expected;
  for (int i = 0; i < 23; ++i)
    if (i % 3 != 0) expected.push_back(live[i]);
  std::vector<void*> visited;
  g_visited = &visited;
  PoolForEach(h, Visit);
  // The order of visits is not part of the check, so both lists are sorted before they are
  // compared.
  std::sort(visited.begin(), visited.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(visited, expected);

  // Under policy 0 the release of a block's last element gives the block back, so the walk cannot
  // read on from that block after the callback returns.
  PoolForEach(h, FreeVisited);  // freeing while visiting
  EXPECT_EQ(PoolDescriptorOf(h)->live, 0);
  EXPECT_EQ(BlockCount(h), 0);
}

// Random allocations and releases against a model of what is live: no two
// live allocations overlap, contents survive, counts agree, and releasing
// everything gives every block back.
TEST_F(MemoryTest, RandomChurnAgainstAModel) {
  const int fixed = PoolCreate("fixed", kPoolPage, 0, 24, 7, nullptr);
  // The fixed seed gives the same sequence of draws in each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  struct Live {
    unsigned char* p;
    size_t size;
    unsigned char tag;
  };
  std::vector<Live> live;
  std::map<uintptr_t, uintptr_t> ranges;  // start -> end
  // The recorded ranges never overlap one another, so checking two neighbours is enough: the first
  // range starting after s, and the one before it. With 100 to 124 live, a new 110 to 120 is
  // caught by the second check, since 124 is greater than 110.
  auto overlaps = [&](uintptr_t s, uintptr_t e) {
    auto it = ranges.upper_bound(s);
    if (it != ranges.end() && it->first < e) return true;
    return it != ranges.begin() && std::prev(it)->second > s;
  };
  for (int step = 0; step < 20000; ++step) {
    // 55 steps in 100 allocate, so the live set tends to grow, by about 2000 over the run.
    const bool alloc = live.empty() || rng() % 100 < 55;
    if (alloc) {
      size_t size;
      unsigned char* p;
      switch (rng() % 3) {
        case 0:
          size = 24;
          p = static_cast<unsigned char*>(PoolAllocFixed(fixed));
          break;
        case 1:
          size = rng() % 25;
          p = static_cast<unsigned char*>(MemAlloc(size));
          break;
        default: size = 25 + rng() % 300; p = static_cast<unsigned char*>(MemAlloc(size));
      }
      ASSERT_NE(p, nullptr);
      const auto s = reinterpret_cast<uintptr_t>(p);
      // An empty allocation is treated as one byte long, so that it too must have an address of
      // its own.
      ASSERT_FALSE(overlaps(s, s + std::max<size_t>(size, 1)));
      ranges[s] = s + std::max<size_t>(size, 1);
      const auto tag = static_cast<unsigned char>(step);
      std::memset(p, tag, size);
      live.push_back({p, size, tag});
    } else {
      const size_t i = rng() % live.size();
      const Live l = live[i];
      // Checks the contents before the release; a byte that differs from the tag was overwritten
      // through another allocation or by the manager.
      for (size_t k = 0; k < l.size; ++k) ASSERT_EQ(l.p[k], l.tag);
      ranges.erase(reinterpret_cast<uintptr_t>(l.p));
      MemFree(l.p);
      // The order of the list does not matter, so the last entry fills the gap. This overwrites
      // slot i, which is why the entry was copied out first.
      live[i] = live.back();
      live.pop_back();
    }
    ASSERT_EQ(PoolsLiveCount(kPoolAllClasses), static_cast<int>(live.size()));
  }
  for (const Live& l : live) MemFree(l.p);
  EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 0);
  for (int h : {fixed, int(kPoolTinyVariable), int(kPoolSmallVariable), int(kPoolTransientVariable)})
    EXPECT_EQ(BlockCount(h), 0) << h;
}

}  // namespace
}  // namespace tvk
