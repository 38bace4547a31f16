// Recognition-run steps: the dictionary context choice, run results and
// the state they leave, aborts, and single-region recognition.
#include <gtest/gtest.h>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "core/steps/page_steps.h"
#include "core/steps/run_steps.h"
#include "lang/lang_services.h"
#include "tests/support/engine_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

using RunSteps = testbench::OpenPageTest;

// The page is the same each time, so only the resolutions can select a different dictionary
// context.
int Declare(int32_t xRes, int32_t yRes) {
  return PageImageLoad(1, 6, xRes, yRes, 0, 0, 10, 100, 1, 13, 0, 10, 0, 0, 0);
}

// Drops the declaration so that another can follow within the page.
void Undeclare() { StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageDeclared)); }

TEST_F(RunSteps, DictionaryContextsAreKeyedAndReused) {
  // The table pointer is taken once and read directly after each declaration, to see which context
  // was chosen and what was stored in it.
  MpdContext* table = MpdContextTable();
  ASSERT_EQ(Declare(300, 300), 0);
  EXPECT_EQ(MpdCurrentGet(), &table[0]);
  // Live labels mark the context as in use, so a declaration with other keys must pass it over and
  // take the next one.
  table[0].liveLabels = 5;
  // Writing the negative of a state bit clears it, without closing the page; a page close would
  // empty the contexts under test.
  Undeclare();
  ASSERT_EQ(Declare(300, 300), 0);  // same keys: the current context stays
  EXPECT_EQ(MpdCurrentGet(), &table[0]);
  Undeclare();
  ASSERT_EQ(Declare(200, 200), 0);  // other keys: the first empty context
  EXPECT_EQ(MpdCurrentGet(), &table[1]);
  EXPECT_EQ(table[1].xResolution, 200);
  EXPECT_EQ(table[1].imageMode, 2);
  // With context 0 still holding 5 labels, no context is empty now. A known key can still be
  // found, but a new one has nowhere to go.
  for (int i = 1; i < kMpdContexts; ++i) table[i].liveLabels = 1;
  Undeclare();
  ASSERT_EQ(Declare(300, 300), 0);  // found by its keys though not current
  EXPECT_EQ(MpdCurrentGet(), &table[0]);
  Undeclare();
  EXPECT_EQ(Declare(400, 400), kErrNoDictContext);
  // A refusal for want of a context must not leave the image half declared.
  EXPECT_EQ(StateWord() & kStImageDeclared, 0u);
  ASSERT_EQ(PageClose(), 0);  // page close empties the contexts
  EXPECT_EQ(MpdCurrentGet(), nullptr);
  EXPECT_EQ(table[3].liveLabels, 0);
  ASSERT_EQ(PageOpen(), 0);
}

TEST_F(RunSteps, RunModesDecideThePageEnd) {
  struct Case {
    // Only mode 3 leaves kStProducing and kStPreprocessed set after the run; the other modes end
    // the page themselves.
    int mode;
    bool producingAfter;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}};
  for (const Case& c : cases) {
    StateVarSet(kStateWordVar, static_cast<int32_t>(kStPreprocessed));
    int32_t status = 0;
    StripIter iter{};
    EXPECT_EQ(RecognitionRun(nullptr, &status, &iter, c.mode), 0) << c.mode;
    EXPECT_EQ(status, -6) << c.mode;
    EXPECT_EQ((StateWord() & kStProducing) != 0, c.producingAfter) << c.mode;
    EXPECT_EQ((StateWord() & kStPreprocessed) != 0, c.producingAfter) << c.mode;
    // Ends the page that mode 3 leaves open, so that its bits do not carry over into the next
    // case.
    PageEnd(kPageEndDiscard);
  }
}

TEST_F(RunSteps, AnAbortedRunAnswers140AndClearsTheAbort) {
  // The abort is already pending when the run starts. The run answers it once and clears it, so a
  // later run is not stopped by the same request.
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStAbort));
  int32_t status = 0;
  StripIter iter{};
  EXPECT_EQ(RecognitionRun(nullptr, &status, &iter, 0), kErrAborted);
  EXPECT_EQ(StateWord() & (kStAbort | kStProducing), 0u);
}

TEST_F(RunSteps, SingleRegions) {
  EXPECT_EQ(RecognizeUnit(1, 3), kErrNoLanguageData);
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStLanguageLoaded));
  const PropRecord table{kRpType, 5, 0, nullptr};
  ASSERT_EQ(RegionAdd(kRegionNew, 1, &table, nullptr), 1);
  ASSERT_EQ(RegionPropsSet(kRegionNew, 0, nullptr, nullptr), 2);
  // Region 2 is given the protected type and so must be refused, just as number 44 is, which was
  // never added.
  ASSERT_EQ(RegionPropSet(2, kRpType, kRegionTypeProtected), 2);
  // An unusual value, so that the checks below show the setting is the same after refused and
  // successful calls alike.
  SettingSet(kSettingRecognition, 7);
  // The nines make it visible that the first count is really written.
  int32_t counts[4] = {9, 9, 9, 9};
  EXPECT_FALSE(RecognizeRegion(2, counts));
  EXPECT_FALSE(RecognizeRegion(44, counts));
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(SettingGet(kSettingRecognition), 7);
  // Variable 4 is one of the counters RecCountersClear resets, so a count of 0 after the
  // successful call shows that the old 3 was dropped.
  StateVarSet(4, 3);
  EXPECT_TRUE(RecognizeRegion(1, counts));
  EXPECT_EQ(counts[0], 0);  // the counters were cleared by preprocessing
  EXPECT_EQ(SettingGet(kSettingRecognition), 7);
  EXPECT_EQ(SettingGet(kSettingProgressEvents), 1);
  EXPECT_EQ(StateVarGet(kStatePagePart), 0);
  EXPECT_EQ(StateWord() & (kStPreprocessed | kStProducing), 0u);
}

TEST_F(RunSteps, CountersClear) {
  for (int id : {2, 3, 4, 5, 31, 6, 14}) StateVarSet(id, 5);
  RecCountersClear();
  for (int id : {2, 3, 4, 5, 31, 6, 14}) EXPECT_EQ(StateVarGet(id), 0) << id;
}

TEST_F(RunSteps, AHostZoneKeepsTheWholePageZoneAway) {
  ASSERT_EQ(Declare(300, 300), 0);
  // Ten rows of 13 bytes, the whole declared page.
  std::vector<uint8_t> rows(130, 0);
  StreamCallbacks in{};
  struct Src {
    std::vector<uint8_t>* v;
    size_t pos;
  } src{&rows, 0};
  // The stream gives as much as is asked for and the page is one strip of 10 rows, so a single
  // PageAcquire completes it.
  in.read = [](void* b, size_t s, size_t n, void* h) {
    auto* p = static_cast<Src*>(h);
    const size_t k = std::min(s * n, p->v->size() - p->pos);
    std::copy_n(p->v->data() + p->pos, k, static_cast<uint8_t*>(b));
    p->pos += k;
    return static_cast<int>(k / s);
  };
  in.eof = [](void* h) {
    auto* p = static_cast<Src*>(h);
    return static_cast<int>(p->pos >= p->v->size());
  };
  in.handle = &src;
  int32_t status = 0;
  ASSERT_EQ(PageAcquire(&in, &status), 0);
  ASSERT_NE(StateWord() & kStImageAcquired, 0u);
  // Two opposite corners stand for the rectangle, which lies inside the page of 100 by 10.
  PointI16 corners[2] = {{1, 1}, {50, 8}};
  PointList outline{2, {}, corners};
  const PropRecord zone{kRpKind, kRegionKindUserZone, 0, nullptr};
  // The zone has to exist before recognition, which adds a whole-page zone only to a page without
  // one; the final count over all kinds therefore stays at 1.
  ASSERT_EQ(RegionAdd(kRegionNew, 1, &zone, &outline), 1);
  ASSERT_EQ(PagePreprocess(1), 0);
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStLanguageLoaded));
  ASSERT_EQ(PageRecognizeAll(), 0);
  EXPECT_EQ(RegionKindCount(kRegionAll), 1);
}

}  // namespace
}  // namespace tvk
