// The module runs one call at a time: a call from another thread, or from a
// callback of the running call, is refused with the busy code and changes
// nothing; TarviskQuit from a callback stops the engine once the running
// call has cleaned up, and nothing stays allocated.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "core/state_vars.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tests/module/sample_page.h"
#include "tvk/defines.h"

namespace {

std::string BuildDir() {
  const char* d = std::getenv("TVK_BUILD_DIR");
  return d ? d : ".";
}

class OneCall : public ::testing::Test {
 protected:
  void SetUp() override {
    TarviskQuit();
    tvkhost::Reset();
    tvkhost::SetDataDirectory(BuildDir() + "/data/");
    tvkmoduletest::HostSamplePage();
  }
  void TearDown() override { TarviskQuit(); }
};

int32_t g_stats[6];

// What a callback's calls back into the module answered.
struct Reentry {
  int init = -1, rec = -1, quit = -1;
  int chars = 0;
};
Reentry g_reentry;

void ReenterFromProgress(ProgressRecord*) {
  g_reentry.init = TarviskInit();
  int32_t stats[6] = {};
  g_reentry.rec = TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0);
}
void CountChar(HostCharRecord*) { ++g_reentry.chars; }

TEST_F(OneCall, ACallFromACallbackIsRefusedAndTheRunningCallGoesOn) {
  g_reentry = {};
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, g_stats, ReenterFromProgress, CountChar, 0), 0);
  EXPECT_EQ(g_reentry.init, tvk::kExportBusy);
  EXPECT_EQ(g_reentry.rec, tvk::kExportBusy);
  EXPECT_GT(g_reentry.chars, 100);
  EXPECT_EQ(tvkhost::Log().getImgArea, 1) << "the refused call took no image area";
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, g_stats, nullptr, nullptr, 0), 0) << "the module is free again";
}

void QuitAtFirstChar(HostCharRecord*) {
  if (++g_reentry.chars == 1) g_reentry.quit = TarviskQuit();
}

TEST_F(OneCall, QuitFromTheCharacterCallbackStopsTheEngineWhenTheCallEnds) {
  g_reentry = {};
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, g_stats, nullptr, QuitAtFirstChar, 0), 0);
  EXPECT_EQ(g_reentry.quit, 0);
  EXPECT_EQ(g_reentry.chars, 1) << "no character is handed over after the quit";
  EXPECT_EQ(tvk::StateWord(), 0u) << "the engine is stopped";
  EXPECT_EQ(tvk::PoolsLiveCount(~0u), 0);
  EXPECT_EQ(tvk::MemBytesHeld(), 0);
  EXPECT_EQ(tvkhost::Log().freeImgArea, 1);
  EXPECT_EQ(tvkhost::LiveHostBlocks(), 0);
  g_reentry = {};
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, g_stats, nullptr, CountChar, 0), 0)
      << "the next call starts afresh";
  EXPECT_GT(g_reentry.chars, 100);
}

// Thread A's call waits in its progress callback until thread B has tried
// every export; B must be refused each time.
std::atomic<int> g_phase;
void HoldInProgress(ProgressRecord*) {
  if (g_phase.load() != 0) return;
  g_phase = 1;
  while (g_phase.load() != 2) std::this_thread::yield();
}

TEST_F(OneCall, CallsFromAnotherThreadAreRefusedWhileOneRuns) {
  g_phase = 0;
  int first = -1;
  std::thread a([&] { first = TarviskRec(tvkhost::Image(), 0, g_stats, HoldInProgress, nullptr, 0); });
  while (g_phase.load() != 1) std::this_thread::yield();
  int32_t stats[6] = {};
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0), tvk::kExportBusy);
  EXPECT_EQ(TarviskInit(), tvk::kExportBusy);
  EXPECT_EQ(TarviskQuit(), tvk::kExportBusy);
  g_phase = 2;
  a.join();
  EXPECT_EQ(first, 0);
  EXPECT_GT(g_stats[0], 100);
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0), 0) << "free once the call returned";
}

}  // namespace
