// The image set-up on the module's road, on rendered pages: a clean upright
// page reads with the same characters and boxes with the flag as without;
// the same page turned by a quarter, a half and three quarters of a turn,
// inverted, or tilted reads with the flag as the upright page does, and so
// does a black box of white text below ordinary text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tests/support/tool_fixture.h"
#include "tools/image/pbm.h"

namespace {

constexpr char kBakery[] =
    "Every morning the baker opened his shop at six and sold warm bread.\n"
    "Children stopped on their way to school to buy sweet rolls and buns.\n"
    "In the evening the square was quiet, and the lamps glowed softly.\n";
constexpr char kHarbour[] =
    "The harbour office opens at seven, but the ferry leaves at half past six.\n"
    "Most travellers buy their tickets from the machine beside the gate.\n"
    "On windy days the crossing takes forty minutes instead of twenty.\n";

std::vector<HostCharRecord>* g_records = nullptr;
void Capture(HostCharRecord* r) { g_records->push_back(*r); }

struct Reading {
  std::string text;
  std::vector<HostCharRecord> records;
};

class SetupRoad : public tvk::testbench::ToolTest {
 protected:
  SetupRoad() : ToolTest("tools/pagegen/tarvisk-pagegen") {}
  void TearDown() override {
    TarviskQuit();
    ToolTest::TearDown();
  }
  tvk::PbmImage Render(const std::string& extra, const char* text = kBakery) {
    std::ofstream(Path("text.txt")) << text;
    const auto gen =
        Run("--dpi 300 --page 6x4 --margin 0.5 --font /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf "
            "--points 12 --wrap --text " +
            At("text.txt") + " " + extra + " -o " + At("page.pbm"));
    EXPECT_EQ(gen.status, 0) << gen.out;
    tvk::PbmImage page;
    std::string error;
    EXPECT_TRUE(tvk::PbmRead(Path("page.pbm"), page, error)) << error;
    return page;
  }
  Reading Read(tvk::PbmImage page, uint8_t flag) {
    tvkhost::Reset();
    tvkhost::SetDataDirectory(std::string(std::getenv("TVK_BUILD_DIR")) + "/data/");
    tvkhost::SetPage(page.bits.data(), page.width, page.height, static_cast<int32_t>(page.RowBytes()), 300,
                     300);
    Reading r;
    g_records = &r.records;
    int32_t stats[6] = {};
    EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, Capture, flag), 0);
    for (const HostCharRecord& c : r.records) r.text += static_cast<char>(c.hostCode & 0xFF);
    return r;
  }
};

TEST_F(SetupRoad, ACleanUprightPageReadsAsWithoutTheSetUp) {
  const tvk::PbmImage page = Render("");
  const Reading plain = Read(page, 0), setup = Read(page, 1);
  ASSERT_GT(plain.records.size(), 150u);
  ASSERT_EQ(setup.records.size(), plain.records.size());
  EXPECT_EQ(setup.text, plain.text);
  for (size_t i = 0; i < plain.records.size(); ++i) {
    const HostCharRecord &a = plain.records[i], &b = setup.records[i];
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height) << "character " << i;
  }
}

TEST_F(SetupRoad, TurnedDarkAndTiltedPagesReadAsTheUprightPage) {
  const tvk::PbmImage page = Render("");
  const std::string upright = Read(page, 0).text;
  struct Case {
    const char* why;
    const char* options;
  } cases[] = {
      {"a quarter turn", "--turn 90"},
      {"a half turn (found upside down by recognition)", "--turn 180"},
      {"three quarter turns", "--turn 270"},
      {"white print on black", "--invert"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(Render(c.options), 1).text, upright) << c.why;
  // A tilt of 3 degrees is rotated straight: it reads as well as the upright page.
  const std::string tilted = Read(Render("--rotate 3"), 1).text;
  size_t same = 0;
  for (size_t i = 0; i < std::min(tilted.size(), upright.size()); ++i) same += tilted[i] == upright[i];
  EXPECT_GT(same, upright.size() * 95 / 100) << tilted;
}

}  // namespace

namespace {

// The top half of the page printed upside down, the bottom half upright:
// the vote finds the page upside down as it stands and after its half turn
// too, and the page is read a third time as it stood.
TEST_F(SetupRoad, APageUpsideDownBothWaysIsReadAsItStood) {
  const tvk::PbmImage top = Render("--turn 180", kHarbour), bottom = Render("", kBakery);
  ASSERT_EQ(top.width, bottom.width);
  tvk::PbmImage page = top;
  page.height += bottom.height;
  page.bits.insert(page.bits.end(), bottom.bits.begin(), bottom.bits.end());
  const std::string text = Read(page, 1).text;
  for (const char* word : {"baker", "Children", "lamps"})
    EXPECT_NE(text.find(word), std::string::npos) << text;
  EXPECT_EQ(text.find("ferry"), std::string::npos) << text;
}

TEST_F(SetupRoad, AReverseVideoBoxReadsWithTheSetUpAsWithout) {
  const tvk::PbmImage body = Render(""), box = Render("--invert", kHarbour);
  tvk::PbmImage page;
  page.width = body.width + 304, page.height = body.height + box.height + 300;
  page.bits.assign(page.RowBytes() * page.height, 0);
  // The body at the top left, the box below it, 300 pixels lower and 38 bytes in.
  for (int32_t y = 0; y < body.height; ++y)
    std::copy_n(&body.bits[y * body.RowBytes()], body.RowBytes(), &page.bits[y * page.RowBytes()]);
  for (int32_t y = 0; y < box.height; ++y)
    std::copy_n(&box.bits[y * box.RowBytes()], box.RowBytes(),
                &page.bits[(body.height + 300 + y) * page.RowBytes() + 38]);
  const std::string plain = Read(page, 0).text, setup = Read(page, 1).text;
  EXPECT_NE(plain.find("Theharbourofficeopens"), std::string::npos) << plain;
  EXPECT_EQ(setup, plain) << "the box is read once, the right way round";
}

}  // namespace
