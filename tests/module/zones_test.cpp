// Host zones handed over as user-zone regions, and characters assigned to
// the host zone that holds their centre.
#include <gtest/gtest.h>

#include "core/regions.h"
#include "core/steps/engine_steps.h"
#include "host/host_control.h"
#include "module/rec_run.h"
#include "module/zone_assign.h"
#include "tests/support/engine_fixture.h"

namespace {

using tvk::PropRecord;

// Drives zone conversion and record lookup against a fake host whose zone array each test sets
// itself. The host is reset before the engine starts, so no zones carry over from an earlier test.
// One test reads the converted regions back through their properties and outline, the other asks
// for the zone index of single character records.
class Zones : public tvk::testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    tvkhost::Reset();
    StartedEngineTest::SetUp();
  }
};

TEST_F(Zones, RunsOfOneGroupBecomeOneRegionAndOthersAreSkipped) {
  tvkhost::SetZones({
      {0, 0, 10, 10, 7, 12, 'g'},      // graphic: skipped
      {100, 50, 300, 80, 4},           // run of three zones of group 4
      {90, 90, 310, 120, 4, 12, 'g'},  // inside the run: taken with it
      {80, 130, 320, 160, 4},
      {0, 0, 10, 10, 5, 11},    // not a text zone
      {400, 400, 500, 500, 5},  // a region of its own
  });
  ASSERT_TRUE(tvk::ZonesToRegions(tvkhost::Image()));
  EXPECT_EQ(tvk::RegionKindCount(tvk::kRegionKindUserZone), 2);
  PropRecord props[2] = {{tvk::kRpKind, 0, 0, nullptr}, {tvk::kRpHostZoneIndex, 0, 0, nullptr}};
  tvk::PointList outline{};
  ASSERT_EQ(tvk::RegionPropsGet(1, 2, props, &outline), 1);
  EXPECT_EQ(props[0].value, tvk::kRegionKindUserZone);
  // The region carries the array index of its run's first zone, 1 here, not the group number 4.
  EXPECT_EQ(props[1].value, 1);
  // Each of the three zones gives two corners, left-top then right-bottom, so point 2 is the
  // second zone's left-top and point 5 the third's right-bottom.
  ASSERT_EQ(outline.count, 6);
  EXPECT_EQ(outline.points[2].x, 90);
  EXPECT_EQ(outline.points[5].y, 160);
  EXPECT_EQ(outline.box.left, 80);
  EXPECT_EQ(outline.box.top, 50);
  EXPECT_EQ(outline.box.right, 320);
  EXPECT_EQ(outline.box.bottom, 160);
  ASSERT_EQ(tvk::RegionPropsGet(2, 2, props, nullptr), 2);
  EXPECT_EQ(props[1].value, 5);
  EXPECT_EQ(tvkhost::LiveHostBlocks(), 0);
}

TEST_F(Zones, RecordCentreMustLieStrictlyInside) {
  tvkhost::SetZones({{100, 100, 200, 200, 1}, {150, 150, 400, 400, 2}});
  struct Case {
    const char* why;
    uint16_t x, y, w, h;
    int zone;
  } cases[] = {
      {"inside the first", 110, 110, 10, 10, 0},
      {"overlap: first in array order wins", 160, 160, 10, 10, 0},
      {"centre on the first zone's right edge", 190, 120, 20, 10, -1},
      {"inside the second only", 300, 300, 10, 10, 1},
      {"outside both", 10, 10, 4, 4, -1},
  };
  for (const Case& c : cases) {
    HostCharRecord r{};
    r.x = c.x;
    r.y = c.y;
    r.width = c.w;
    r.height = c.h;
    EXPECT_EQ(tvk::ZoneOfRecord(tvkhost::Image(), r), c.zone) << c.why;
  }
}

}  // namespace
