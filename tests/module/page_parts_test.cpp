// A page acquired in several parts reads as it does in one: a rendered page
// of prose taken through the module road once whole and once cut into
// parts by the part-size test setting gives the same characters, with and
// without the image set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/steps/page_steps.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tests/support/tool_fixture.h"

namespace {

// Each character's code with its spaces before it and its line and word ends.
std::u16string g_text;
int32_t g_mostParts = 0;

void Capture(HostCharRecord* r) {
  g_text += std::u16string(r->spacesBefore, u' ');
  g_text += static_cast<char16_t>(r->hostCode);
  if (r->flags & 1) g_text += u'\n';
}
// Progress arrives while the page is prepared, before recognition joins the parts.
void NoteParts(ProgressRecord*) { g_mostParts = std::max(g_mostParts, tvk::PageState().partCount); }

class PageParts : public tvk::testbench::ToolTest {
 protected:
  PageParts() : ToolTest("tools/pagegen/tarvisk-pagegen") {}
  void TearDown() override {
    tvk::PagePartRowsLimit(0);
    TarviskQuit();
    ToolTest::TearDown();
  }

  // The page's characters read with at most partRows rows to a part (0: one part).
  std::u16string Read(int32_t partRows, uint8_t flag) {
    tvk::PagePartRowsLimit(partRows);
    tvkhost::Reset();
    tvkhost::SetDataDirectory(std::string(std::getenv("TVK_BUILD_DIR")) + "/data/");
    tvkhost::SetPage(bits_.data(), width_, rows_, (width_ + 7) / 8, 300, 300);
    g_text.clear();
    g_mostParts = 0;
    int32_t stats[6] = {};
    EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, NoteParts, Capture, flag), 0);
    return g_text;
  }

  std::vector<uint8_t> bits_;
  int width_ = 0, rows_ = 0;
};

TEST_F(PageParts, APageReadInPartsGivesTheTextOfThePageReadWhole) {
  {
    std::ofstream text(Path("page.txt"));
    text << "The engine reads a page that arrives in parts as it reads a page that arrives whole. "
            "Each part of the page buffer takes the rows that follow the part before it, and "
            "recognition sees one page again once every part has been read.\n\n"
            "A second paragraph follows the first, so that the cut between the parts falls "
            "somewhere inside the lines of text and not only in the white space of the margins.\n";
  }
  const auto gen = Run("--wrap --text " + At("page.txt") + " -o " + At("page.pbm"));
  ASSERT_EQ(gen.status, 0) << gen.out;
  std::ifstream in(Path("page.pbm"), std::ios::binary);
  std::string magic;
  in >> magic >> width_ >> rows_;
  in.get();
  bits_.assign(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(bits_.size(), static_cast<size_t>((width_ + 7) / 8) * rows_);

  for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(flag ? "with the image set-up" : "without the image set-up");
    const std::u16string whole = Read(0, flag);
    EXPECT_EQ(g_mostParts, 1);
    ASSERT_GT(whole.size(), 200u);
    for (const int32_t partRows : {rows_ / 2 + 1, rows_ / 5 + 1}) {
      EXPECT_TRUE(Read(partRows, flag) == whole) << partRows << " rows to a part";
      EXPECT_EQ(g_mostParts, (rows_ + partRows - 1) / partRows);
    }
  }
}

}  // namespace
