// Errors, progress events and word traces: severities, the fatal state and
// the guard afterwards, the progress gate, the trace gates and the trace text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "tests/support/engine_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

// The progress handler is a plain function without a context argument, so the events it receives
// are kept in a global that the fixture clears.
std::vector<int> g_events;
void Record(int event) { g_events.push_back(event); }

class Hooks : public testbench::StartedEngineTest {
 protected:
  // The handler is installed last, so events from starting the engine are not recorded. A fatal
  // failure in the base set-up returns only from that function, hence the check before going on.
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    g_events.clear();
    ProgressHandlerSet(Record);
  }
  // The handler goes first, so shutting the engine down no longer reports to it.
  void TearDown() override {
    ProgressHandlerSet(nullptr);
    StartedEngineTest::TearDown();
  }
};

TEST_F(Hooks, OnlyFatalErrorsChangeTheEngine) {
  const uint32_t before = StateWord();
  RaiseError(kSevInform, 13);
  RaiseError(kSevWarning, 13);
  EXPECT_EQ(StateWord(), before);
  EXPECT_EQ(StateVarGet(kStateFatalError), 0);
  EXPECT_TRUE(g_events.empty());

  RaiseError(kSevFatal, 13);
  EXPECT_EQ(StateVarGet(kStateFatalError), 13);
  EXPECT_NE(StateWord() & kStFatal, 0u);
  EXPECT_EQ(g_events, std::vector<int>{kEvFatal});
  // With the fatal bit set, new work is refused; quitting and starting again is the way back.
  EXPECT_EQ(PageOpen(), kErrState);
  EXPECT_EQ(EngineQuit(), 0);  // still allowed while ready
  // Quitting clears the whole word, the fatal bit included, which lets the next start succeed.
  EXPECT_EQ(StateWord(), 0u);
  ASSERT_EQ(EngineInit(0, nullptr), 0);
  EXPECT_EQ(PageOpen(), 0);
  EXPECT_EQ(PageClose(), 0);
}

TEST_F(Hooks, ProgressEventsStopWithSetting18) {
  ProgressEvent(kEvWorkTick);
  SettingSet(kSettingProgressEvents, 0);
  ProgressEvent(kEvWorkTick);
  // The setting silences the event but not the error: the fatal bit is set, yet only the first
  // tick was recorded.
  RaiseError(kSevFatal, 6);
  EXPECT_EQ(g_events, std::vector<int>{kEvWorkTick});
  EXPECT_NE(StateWord() & kStFatal, 0u);
}

TEST_F(Hooks, WordTracesNeedBothSettings) {
  const Box box{10, 20, 30, 40};
  TraceWord(7, box);  // setting 6 is 0 by default
  EXPECT_TRUE(g_events.empty());
  SettingSet(kSettingWordTrace, 1);
  // Now the trace setting is on and the progress setting off, so each gate is tried closed on its
  // own.
  SettingSet(kSettingProgressEvents, 0);
  TraceWord(7, box);
  EXPECT_TRUE(g_events.empty());
  SettingSet(kSettingProgressEvents, 1);
  TraceWord(7, box);
  EXPECT_EQ(g_events, std::vector<int>{kEvTraceWait});
  EXPECT_EQ(TraceLast().event, 7);
  EXPECT_EQ(TraceLast().box[0], 10);
  EXPECT_EQ(TraceLast().box[3], 40);
  // The wait bit does not outlast the call.
  EXPECT_EQ(StateWord() & kStTraceWait, 0u);
  // The abort bit holds the wait event back.
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStAbort));
  TraceWord(8, box);
  EXPECT_EQ(g_events.size(), 1u);
  // The trace itself was still stored; only its event was held back.
  EXPECT_EQ(TraceLast().event, 8);
}

TEST_F(Hooks, TraceTextJoinsBestGuessesUpTo43Characters) {
  SettingSet(kSettingWordTrace, 1);
  // A missing chunk becomes a tilde. The limit can cut inside a chunk: eight times abcde makes 40
  // characters, and the ninth adds only abc to reach 43.
  struct Case {
    std::vector<const char*> chunks;
    std::string text;
  } cases[] = {
      {{"a", nullptr, "bc"}, "a~bc"},
      {std::vector<const char*>(50, "x"), std::string(43, 'x')},
      {std::vector<const char*>(10, "abcde"), std::string("abcde")
                                                  .append("abcde")
                                                  .append("abcde")
                                                  .append("abcde")
                                                  .append("abcde")
                                                  .append("abcde")
                                                  .append("abcde")
                                                  .append("abcde")
                                                  .append("abc")},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // No chunks means a count of 0, and the text must then come out empty rather than keep that of
    // the case before.
    TraceWordText(Box{1, 2, 3, 4}, c.chunks.data(), static_cast<int32_t>(c.chunks.size()), 99);
    EXPECT_EQ(std::string(TraceLast().text), c.text);
    EXPECT_EQ(TraceLast().event, 2);
    EXPECT_EQ(TraceLast().value, 99);
  }
}

TEST_F(Hooks, ImagingLibraryAllocationsComeFromTheEngine) {
  auto* p = static_cast<uint8_t*>(IpsCallocCallback(10, 4));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(MemValidate(p));
  // Ten items of four bytes make 40 bytes, all cleared.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i], 0);
  p[39] = 7;
  // The block may move, so only q is used and freed from here on. The marker in the last old byte
  // shows that the whole content came along.
  auto* q = static_cast<uint8_t*>(IpsReallocCallback(p, 100));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[39], 7);
  MemFree(q);
  DebugPrint("%d", 1);
}

}  // namespace
}  // namespace tvk
