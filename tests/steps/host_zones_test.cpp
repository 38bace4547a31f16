// Host zones on the module's road: only text zones (kind 12) that are not
// graphics become user-zone regions, one region per run of one group, and
// a whole call leaves neither regions nor host blocks behind.
#include <gtest/gtest.h>

#include <vector>

#include "core/regions.h"
#include "core/steps/engine_steps.h"
#include "host/host_control.h"
#include "module/rec_run.h"
#include "module/tarvisk.h"

namespace tvk {
namespace {

std::string BuildDir() {
  const char* d = std::getenv("TVK_BUILD_DIR");
  return d ? d : ".";
}

class HostZones : public ::testing::Test {
 protected:
  void SetUp() override {
    tvkhost::Reset();
    tvkhost::SetDataDirectory(BuildDir() + "/data/");
    std::vector<uint8_t> bits(40 * 600, 0);
    tvkhost::SetPage(bits.data(), 320, 600, 40, 300, 300);
    tvkhost::SetZones({
        {10, 10, 100, 50, 1, 11},        // kind 11: not handed over
        {10, 60, 100, 90, 2},            // a text zone of group 2
        {200, 60, 300, 90, 3, 12, 'g'},  // a graphic: not handed over
        {10, 100, 100, 190, 4},          // group 4, run of two
        {10, 200, 100, 290, 4},
    });
  }
  void TearDown() override { TarviskQuit(); }
};

TEST_F(HostZones, OnlyTextZonesBecomeRegionsGroupedByRun) {
  EngineQuit();
  ASSERT_EQ(EngineInit(0, nullptr), 0);
  ASSERT_EQ(PageOpen(), 0);
  ASSERT_TRUE(ZonesToRegions(tvkhost::Image()));
  EXPECT_EQ(RegionKindCount(kRegionAll), 2);
  EXPECT_EQ(RegionKindCount(kRegionKindUserZone), 2);
  struct Want {
    int slot, hostIndex, points;
    int16_t top, bottom;
  } wants[] = {{1, 1, 2, 60, 90}, {2, 3, 4, 100, 290}};
  for (const Want& w : wants) {
    PropRecord props[3] = {
        {kRpKind, 0, 0, nullptr}, {kRpHostZoneIndex, 0, 0, nullptr}, {kRpInversion, 9, 0, nullptr}};
    PointList outline{};
    ASSERT_EQ(RegionPropsGet(w.slot, 3, props, &outline), w.slot);
    EXPECT_EQ(props[0].value, kRegionKindUserZone);
    EXPECT_EQ(props[1].value, w.hostIndex);
    EXPECT_EQ(props[2].value, 0);
    EXPECT_EQ(outline.count, w.points);
    EXPECT_EQ(outline.box.top, w.top);
    EXPECT_EQ(outline.box.bottom, w.bottom);
  }
  PageClose();
  EngineQuit();
  EXPECT_EQ(tvkhost::LiveHostBlocks(), 0);
}

TEST_F(HostZones, AWholeCallLeavesNoRegionsBehind) {
  int32_t stats[6] = {};
  ASSERT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0), 0);
  EXPECT_EQ(RegionKindCount(kRegionAll), 0);
  EXPECT_EQ(tvkhost::LiveHostBlocks(), 0);
  EXPECT_EQ(tvkhost::Log().freeImgArea, 1);
}

}  // namespace
}  // namespace tvk
