// Lifetime pools: the current pool, resets by level, the pool stack,
// "IP_imlife" and "StrelCodeAllocator".
#include <vector>

#include "core/lifetime_pools.h"
#include "core_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

// Creates the lifetime pools on top of the running memory manager and destroys them before it. The
// tests move the current pool by level, by handle or through the stack, and watch where PPAlloc
// takes its memory. MemValidate on an older pointer shows whether a reset or a pop took the
// contents, while LivePools counts descriptors over all handles and so tells a destroyed pool from
// an emptied one.
class LifetimeTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_EQ(PPCreatePools(), 0);
  }
  void TearDown() override {
    PPDestroyPools();
    CoreTest::TearDown();
  }
  static int LivePools() {
    int n = 0;
    for (int h = 1; h <= kMaxPools; ++h) n += PoolDescriptorOf(h) != nullptr;
    return n;
  }
};

TEST_F(LifetimeTest, PermIsCurrentAfterCreation) {
  EXPECT_EQ(PPCurrent(), PPLevelPool(kLifePerm));
  void* p = PPAlloc(40);
  EXPECT_EQ(MemPoolOf(p), PPLevelPool(kLifePerm));
  PPFree(p);
  EXPECT_EQ(PoolDescriptorOf(PPLevelPool(kLifePerm))->live, 0);
  // Created scratch first, recognition last.
  EXPECT_LT(PPLevelPool(kLifeScratch), PPLevelPool(kLifeCall));
  EXPECT_LT(PPLevelPool(kLifePerm), PPLevelPool(kLifeRecog));
}

// A reset of level 0 to 4 empties that level and those above it up to 4, and destroys the stacked
// pools; level 2 empties 2, 3 and 4. Level 5 empties itself alone, and 6 and -1 change nothing.
TEST_F(LifetimeTest, ResetByLevel) {
  struct Case {
    int level;
    bool emptied[6];  // levels 0..5
    bool stackDestroyed;
  };
  const Case cases[] = {
      {0, {true, true, true, true, true, false}, true},
      {1, {false, true, true, true, true, false}, true},
      {2, {false, false, true, true, true, false}, true},
      {3, {false, false, false, true, true, false}, true},
      {4, {false, false, false, false, true, false}, true},
      {5, {false, false, false, false, false, true}, false},
      {6, {false, false, false, false, false, false}, false},
      {-1, {false, false, false, false, false, false}, false},
  };
  for (const Case& c : cases) {
    void* in[6];
    for (int l = 0; l < 6; ++l) in[l] = PoolAlloc(PPLevelPool(l), 16);
    int previous = 0;
    PPStackPush(&previous);
    const int stacked = PPCurrent();
    PPAlloc(16);
    // Leaves the pushed pool without popping it, so it is still on the stack when the reset runs.
    PPSetCurrent(previous);

    PPResetLifetime(c.level);
    for (int l = 0; l < 6; ++l) {
      EXPECT_EQ(!MemValidate(in[l]), c.emptied[l]) << "reset " << c.level << " level " << l;
      // Frees the survivors. Where the level was emptied the pointer is no longer live and the
      // call is ignored.
      PoolFree(PPLevelPool(l), in[l]);
    }
    EXPECT_EQ(PoolDescriptorOf(stacked) == nullptr, c.stackDestroyed) << c.level;
    EXPECT_EQ(PPStackDepth() == 0, c.stackDestroyed) << c.level;
    // After a reset that destroyed the stacked pool the stack is empty, and a pop would be
    // refused.
    if (!c.stackDestroyed) PPStackPop(previous);
    EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 0);
  }
}

TEST_F(LifetimeTest, SelectStoresThePreviousPool) {
  int previous = -1;
  EXPECT_EQ(PPSelectLifetime(kLifePage, &previous), 0);
  EXPECT_EQ(previous, PPLevelPool(kLifePerm));
  EXPECT_EQ(PPCurrent(), PPLevelPool(kLifePage));
  // Level 7 does not exist: the call still returns 0 and stores the current pool, but selects
  // nothing.
  EXPECT_EQ(PPSelectLifetime(7, &previous), 0);
  EXPECT_EQ(previous, PPLevelPool(kLifePage));
  EXPECT_EQ(PPCurrent(), PPLevelPool(kLifePage));
  PPSetCurrent(PPLevelPool(kLifePerm));
}

TEST_F(LifetimeTest, NestedPushesAndPopsRestoreTheFirstPool) {
  const int pools = LivePools();
  int outer = 0, inner = 0;
  PPStackPush(&outer);
  const int first = PPCurrent();
  void* a = PPAlloc(100);
  PPStackPush(&inner);
  EXPECT_EQ(inner, first);
  void* b = PPAlloc(100);
  EXPECT_EQ(PPStackDepth(), 2);
  EXPECT_EQ(LivePools(), pools + 2);
  // Pops go inner first, each with the handle its own push stored. A pop destroys the top pool and
  // makes that handle current.
  EXPECT_EQ(PPStackPop(inner), 0);
  EXPECT_FALSE(MemValidate(b));
  EXPECT_TRUE(MemValidate(a));
  EXPECT_EQ(PPStackPop(outer), 0);
  EXPECT_EQ(PPCurrent(), PPLevelPool(kLifePerm));
  EXPECT_EQ(PPStackDepth(), 0);
  EXPECT_EQ(LivePools(), pools);
  EXPECT_EQ(PPStackPop(outer), kErrInvalidArgument);
  EXPECT_EQ(PPCurrent(), PPLevelPool(kLifePerm));
}

TEST_F(LifetimeTest, PushWithoutAFreeHandleMakesAllocationsFail) {
  // Uses up the handles: PoolCreate returns 0 once none is left, which ends the loop.
  std::vector<int> filler;
  while (int h = PoolCreate("filler", kPoolPage, 0, -1, -1, nullptr)) filler.push_back(h);
  int previous = 0;
  // The push makes 0 the current pool, but the pop still undoes it.
  PPStackPush(&previous);
  EXPECT_EQ(PPCurrent(), 0);
  EXPECT_EQ(PPAlloc(10), nullptr);
  PPStackPop(previous);
  EXPECT_EQ(PPCurrent(), PPLevelPool(kLifePerm));
  EXPECT_NE(PPAlloc(10), nullptr);
  for (int h : filler) PoolDestroy(h);
}

TEST_F(LifetimeTest, ImLifeIsMadeAnewAndStrelCodeHasItsOwnPool) {
  const int pools = LivePools();
  const int first = ImLifePoolCreate();
  void* p = PoolAlloc(first, 64);
  // A second create replaces the first pool, so the count is up by one, not two.
  ImLifePoolCreate();
  EXPECT_EQ(LivePools(), pools + 1);
  EXPECT_FALSE(MemValidate(p));
  ImLifePoolDestroy();
  EXPECT_EQ(ImLifePool(), 0);
  EXPECT_EQ(LivePools(), pools);

  const int h = ImLifePoolCreate();
  // Forgetting clears the stored handle and leaves the pool alive, so the test destroys it through
  // h.
  ImLifePoolForget();
  EXPECT_EQ(ImLifePool(), 0);
  EXPECT_NE(PoolDescriptorOf(h), nullptr);
  PoolDestroy(h);

  ASSERT_NE(StrelCodeAllocatorInit(), 0);
  void* code = StrelCodeAlloc(300);
  EXPECT_EQ(MemPoolOf(code), StrelCodeAllocator());
  StrelCodeFree(code);
  EXPECT_EQ(PoolDescriptorOf(StrelCodeAllocator())->live, 0);
  StrelCodeAllocatorQuit();
  EXPECT_EQ(StrelCodeAlloc(10), nullptr);
}

}  // namespace
}  // namespace tvk
