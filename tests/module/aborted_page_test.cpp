// A page whose recognition is aborted because the span supply runs out:
// the characters read before the abort still reach the host, and the call
// answers the abort instead of success. The next page reads as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/prop_tables.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tests/support/tool_fixture.h"
#include "tvk/defines.h"

namespace {

std::vector<HostCharRecord> g_records;
void Keep(HostCharRecord* r) { g_records.push_back(*r); }

class AbortedPage : public tvk::testbench::ToolTest {
 protected:
  AbortedPage() : ToolTest("tools/pagegen/tarvisk-pagegen") {}
  void TearDown() override {
    TarviskQuit();
    ToolTest::TearDown();
  }
  // Recognises the page; the records of the call stay in g_records.
  int Recognise() {
    g_records.clear();
    tvkhost::Reset();
    tvkhost::SetDataDirectory(std::string(std::getenv("TVK_BUILD_DIR")) + "/data/");
    tvkhost::SetPage(bits_.data(), width_, rows_, (width_ + 7) / 8, 300, 300);
    int32_t stats[6] = {};
    return TarviskRec(tvkhost::Image(), 0, stats, nullptr, Keep, 0);
  }
  // Half a letter page of text at the given size.
  std::vector<uint8_t> Half(const std::string& name, int points, const std::string& line, int lines) {
    std::ofstream text(Path(name + ".txt"));
    for (int i = 0; i < lines; ++i) text << line << " " << i << "\n";
    text.close();
    const auto gen =
        Run("--dpi 300 --page 8.5x5.5 --font /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
            " --points " +
            std::to_string(points) + " --text " + At(name + ".txt") + " -o " + At(name + ".pbm"));
    EXPECT_EQ(gen.status, 0) << gen.out;
    std::ifstream in(Path(name + ".pbm"), std::ios::binary);
    std::string magic;
    in >> magic >> width_ >> rows_;
    in.get();
    std::vector<uint8_t> bits(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(bits.size(), static_cast<size_t>((width_ + 7) / 8) * rows_);
    return bits;
  }
  // Lines of small print over a few lines of large print.
  void Render() {
    bits_ = Half("small", 10, "Small print reads plain words", 10);
    const std::vector<uint8_t> large = Half("large", 48, "Large words", 3);
    bits_.insert(bits_.end(), large.begin(), large.end());
    rows_ *= 2;
  }
  int width_ = 0, rows_ = 0;
  std::vector<uint8_t> bits_;
};

TEST_F(AbortedPage, WhatWasReadReachesTheHostAndTheCallAnswersTheAbort) {
  ASSERT_NO_FATAL_FAILURE(Render());
  ASSERT_EQ(Recognise(), 0);
  const std::vector<HostCharRecord> whole = g_records;
  ASSERT_GT(whole.size(), 250u);

  // A small span pool with no floor to spare: the small print reads, but
  // the large print's block does not fit beside the words held before it.
  // How many spans the words hold depends on the readings, so the pool
  // shrinks until the page aborts after some of its text was handed over.
  ASSERT_EQ(TarviskInit(), 0);
  const int32_t block = tvk::InitParamGet(tvk::kInitSpanBlock),
                floor = tvk::InitParamGet(tvk::kInitSpanFloor);
  tvk::InitParamSet({tvk::kInitSpanFloor, 200, 0, nullptr});
  int status = 0;
  for (int spans = 600; spans >= 100 && !(status == tvk::kErrAborted && !g_records.empty()); spans -= 50) {
    tvk::InitParamSet({tvk::kInitSpanBlock, spans, 0, nullptr});
    status = Recognise();
  }
  EXPECT_EQ(status, tvk::kErrAborted);
  EXPECT_GT(g_records.size(), 0u) << "the words read before the abort are handed over";
  EXPECT_LT(g_records.size(), whole.size());
  size_t same = 0;
  while (same < g_records.size() && g_records[same].hostCode == whole[same].hostCode) ++same;
  EXPECT_GT(same, g_records.size() / 2) << "the text read before the abort is the page's beginning";

  tvk::InitParamSet({tvk::kInitSpanBlock, block, 0, nullptr});
  tvk::InitParamSet({tvk::kInitSpanFloor, floor, 0, nullptr});
  EXPECT_EQ(Recognise(), 0) << "the next page reads";
  EXPECT_EQ(g_records.size(), whole.size());
}

}  // namespace
