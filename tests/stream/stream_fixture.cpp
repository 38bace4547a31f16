/*
 * Brings the engine to a known state before a test and takes it down after. SetUp starts memory
 * and settings before it creates regions and pools, and clears the fake words last. TearDown frees
 * lines and words first, checks that no fake word is left, and only then deletes regions and
 * pools.
 */
#include "tests/stream/stream_fixture.h"

#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "recog/ref_estimates.h"
#include "recog/text_lines.h"
#include "recog/word_pipeline.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"
#include "tests/stream/fake_words.h"

namespace tvk {

void StreamTest::SetUp() {
  StateWordReset(0);
  // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs.
  ASSERT_EQ(MemInit(6963200, 51200), 0);
  SettingsDefaults();
  SettingSet(kSettingProgressEvents, 0);
  ASSERT_EQ(RegionsInit(), 0);
  FragmentPoolsCreate();
  LineSegSetLimits(300, 300);
  EstimateCreatePools();
  EstimateSetThresholds();
  LineSetThresholds();
  LineReset();
  WordPipeInit();
  WordPipeSetPassLimit();
  for (int id : {2, 3, 4, 5, 6, 31}) StateVarSet(id, 0);
  fakewords::Reset();
}

void StreamTest::TearDown() {
  LineFreeAll();
  WordPipeReset();
  fakewords::Reset();
  EXPECT_EQ(fakewords::LiveWords(), 0) << "every word is freed";
  RegionDeleteAll();
  PoolsDestroyAll();
  StateWordReset(0);
}

int StreamTest::AddZone(int order, int top, int bottom) {
  // The casts narrow to 16 bits, so rows must fit int16_t.
  PointI16 points[4] = {{0, static_cast<int16_t>(top)},
                        {2000, static_cast<int16_t>(top)},
                        {2000, static_cast<int16_t>(bottom)},
                        {0, static_cast<int16_t>(bottom)}};
  PointList outline{4, {}, points};
  PropRecord props[2] = {{kRpKind, kRegionKindUserZone, 0, nullptr}, {kRpHostZoneIndex, order, 0, nullptr}};
  return RegionPropsSet(kRegionNew, 2, props, &outline);
}

}  // namespace tvk
