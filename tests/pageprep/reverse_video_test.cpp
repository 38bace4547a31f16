// Reverse video on a 300-dpi page without zones: a black box holding white
// text lines below ordinary text is found, the page inside it is inverted
// (the text there then equals the same text rendered black on white) and
// nothing outside it changes; a solid box, a black frame and ordinary text
// alone give no reverse video and leave the page as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pageprep/page_pipeline.h"
#include "pageprep/prep_flags.h"
#include "tests/pageprep/padded_page.h"
#include "tests/support/engine_fixture.h"
#include "tools/pagegen/page_renderer.h"

namespace tvk {
namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kWidth = 2400, kRows = 3000;
struct Box {
  int32_t left, top, right, bottom;  // exclusive right and bottom
};
constexpr Box kBlack{296, 1800, 296 + 1952, 1800 + 480};
constexpr int32_t kRing = 24;  // page pixels at the box's edge that the mask's edge may cut

struct TestPage : testbench::PaddedPage {
  TestPage() : PaddedPage(kWidth, kRows) {}
  // A rendered bitmap at a byte-aligned left edge, inverted on request.
  void Paste(const tvkpagegen::Bitmap& b, int32_t left, int32_t top, bool invert) {
    for (int32_t y = 0; y < b.rows; ++y)
      for (int32_t x = 0; x < b.width; ++x)
        Set(left + x, top + y, ((b.bits[y * b.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1) != invert);
  }
  void Fill(const Box& b, bool on) {
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) Set(x, y, on);
  }
};

tvkpagegen::Bitmap Render(int32_t width, int32_t rows, int32_t margin, double points,
                          const std::vector<std::string>& lines) {
  tvkpagegen::PageLayout layout;
  layout.width = width, layout.rows = rows, layout.margin = margin, layout.points = points;
  layout.fontFile = kFont;
  tvkpagegen::Bitmap b;
  std::string error;
  EXPECT_TRUE(tvkpagegen::RenderPage(layout, lines, b, error)) << error;
  return b;
}

const std::vector<std::string> kBody = {"The harbour office opens at seven in the morning, but the ferry",
                                        "to the island leaves at half past six, so most travellers buy",
                                        "their tickets from the machine beside the gate on the quay.",
                                        "On windy days the crossing takes forty minutes instead of",
                                        "twenty-five, and the captain may wait for the tide to turn."};
const std::vector<std::string> kBoxLines = {"Tickets sold at the gate only,",
                                            "from six in the morning daily."};

tvkpagegen::Bitmap BoxText() {
  return Render(kBlack.right - kBlack.left, kBlack.bottom - kBlack.top, 80, 16, kBoxLines);
}

// The page with body text above; box: 0 none, 1 white text on black, 2 a
// solid box, 3 a black frame.
TestPage Page(int box) {
  TestPage p;
  p.Paste(Render(kWidth, 1400, 300, 11, kBody), 0, 0, false);
  if (box == 1) p.Paste(BoxText(), kBlack.left, kBlack.top, true);
  if (box == 2) p.Fill(kBlack, true);
  if (box == 3) {
    p.Fill(kBlack, true);
    p.Fill({kBlack.left + 60, kBlack.top + 60, kBlack.right - 60, kBlack.bottom - 60}, false);
  }
  return p;
}

// The black cells of the reverse-video mask before the masks are freed.
void Observe(int stage, void* argument) {
  if (stage != 1) return;
  const RastImage* m = PrepWorkGet(kMaskReverseVideo);
  int64_t n = 0;
  for (int32_t y = 0; m && y < m->height; ++y)
    for (int32_t x = 0; x < m->width; ++x) n += RastGetImagePixel(m, x, y);
  *static_cast<int64_t*>(argument) = n;
}

int64_t Prepare(TestPage& page) {
  int64_t cells = -1;
  PagePrepObserverSet(Observe, &cells);
  EXPECT_EQ(PagePrepRun(page.Image(), kPrepPreprocessWord, kPrepModeFull), 0);
  PagePrepObserverSet(nullptr, nullptr);
  return cells;
}

bool Near(const Box& b, int32_t x, int32_t y, int32_t ring) {
  return x >= b.left - ring && x < b.right + ring && y >= b.top - ring && y < b.bottom + ring;
}

using ReverseVideo = testbench::StartedEngineTest;

TEST_F(ReverseVideo, WhiteTextOnBlackIsInvertedInPlace) {
  TestPage page = Page(1), before = Page(1);
  EXPECT_GT(Prepare(page), 0);
  // Inside the box (less its edge) the page is the text black on white.
  TestPage upright;
  upright.Paste(BoxText(), kBlack.left, kBlack.top, false);
  int64_t inside = 0, same = 0, changedOutside = 0;
  for (int32_t y = 0; y < kRows; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if (Near(kBlack, x, y, -kRing)) {
        ++inside;
        same += page.Get(x, y) == upright.Get(x, y);
      } else if (!Near(kBlack, x, y, kRing)) {
        changedOutside += page.Get(x, y) != before.Get(x, y);
      }
    }
  EXPECT_GE(same, inside * 998 / 1000) << "the box reads black on white";
  EXPECT_EQ(changedOutside, 0) << "nothing away from the box changes";
}

TEST_F(ReverseVideo, DarkAreasWithoutWhiteTextAreRefused) {
  const struct {
    const char* name;
    int box;
  } cases[] = {{"ordinary text alone", 0}, {"a solid box", 2}, {"a black frame", 3}};
  for (const auto& c : cases) {
    TestPage page = Page(c.box), before = Page(c.box);
    EXPECT_EQ(Prepare(page), 0) << c.name;
    EXPECT_EQ(page.store, before.store) << c.name << ": the page is unchanged";
  }
}

}  // namespace
}  // namespace tvk
