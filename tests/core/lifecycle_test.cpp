// The core's part of engine start, pages and stop, repeated: every pool and
// chunk goes back, and memory held does not grow from page to page or from
// start to start.
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "gtest/gtest.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

// Runs the core through three starts of a hundred pages each, in the order its calls depend on:
// memory manager and arena first, then the pools, the state variables and the settings. CoreStart
// hands back the first error code it meets, and CoreStop lets the arena go last. The bytes held
// after page 0 are the baseline, so what the first page leaves held is allowed and growth after it
// is not.
int CoreStart() {
  StateWordReset(0);
  InitParamsDefaults();
  if (int r = MemInit(InitParamGet(kInitBudget), InitParamGet(kInitReserve))) return r;
  if (int r = ArenaInit()) return r;
  if (!MemProbe(60000)) return kErrNoMemory;
  PPCreatePools();
  StrelCodeAllocatorInit();
  ImLifePoolForget();
  if (int r = StateVarsInit()) return r;
  SettingsDefaults();
  StateVarSet(kStateWordVar, kStReady);
  return kOk;
}

void CorePage(int page) {
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStReady));
  StateVarSet(kStateWordVar, kStPageOpen);
  ImLifePoolCreate();
  PoolAlloc(ImLifePool(), 5000);
  const PropRecord text{61, 0, 6, const_cast<char*>("\r\nline")};
  SettingsSet(1, &text);
  int previous = 0;
  PPSelectLifetime(kLifePage, &previous);
  // The size is 100 + (page % 7) * i: page 0 asks for 100 bytes each time, page 6 for up to 394.
  for (int i = 0; i < 50; ++i) PPAlloc(static_cast<size_t>(100 + page % 7 * i));
  PPSetCurrent(previous);
  PPStackPush(&previous);
  PPAlloc(300);
  PPStackPop(previous);
  void* small[40];
  for (void*& p : small) p = MemAlloc(static_cast<size_t>(page % 24));
  for (void* p : small) MemFree(p);
  MemFree(MemAllocPersistent(700));
  PPResetLifetime(kLifeAcq);
  PPResetLifetime(kLifeRecog);
  PoolsTrimIdle(kPoolAllClasses);
  // Keeps at most the two loaded bits of the old word and adds ready, so the page-open bit is gone
  // before the next page.
  StateWordReset((StateWord() & (kStLanguageLoaded | kStCharSetLoaded)) | kStReady);
}

void CoreStop() {
  // The stored text is a persistent copy, so it is released while its pool still exists.
  SettingsFree();
  StateVarsFree();
  ImLifePoolDestroy();
  StrelCodeAllocatorQuit();
  PPDestroyPools();
  PoolsDestroyAll();
  ArenaRelease();
  StateWordReset(0);
}

TEST(CoreLifecycle, StartHundredPagesStopLeavesNothing) {
  for (int start = 0; start < 3; ++start) {
    ASSERT_EQ(CoreStart(), 0);
    EXPECT_EQ(StateWord(), kStReady);
    int64_t afterFirstPage = 0;
    for (int page = 0; page < 100; ++page) {
      CorePage(page);
      if (page == 0) afterFirstPage = MemBytesHeld();
      ASSERT_EQ(StateWord() & kStFatal, 0u);
    }
    EXPECT_EQ(MemBytesHeld(), afterFirstPage) << "held memory grew over the pages";
    EXPECT_STREQ(SettingGetPtr(61), "\r\nline");
    CoreStop();
    EXPECT_EQ(MemBytesHeld(), 0);
    EXPECT_EQ(PoolsLiveCount(kPoolAllClasses), 0);
    for (int h = 1; h <= kMaxPools; ++h) EXPECT_EQ(PoolDescriptorOf(h), nullptr);
  }
}

}  // namespace
}  // namespace tvk
