// The picture mask of the pipeline on a 300-dpi page: a dithered photograph
// beside lines of small strokes is covered and its surroundings are not; a
// page of strokes alone has no picture mask. Coverage is counted against
// the photograph's box scaled to the mask's level, not against the code.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pageprep/page_pipeline.h"
#include "pageprep/prep_flags.h"
#include "pageprep/resolution.h"
#include "tests/pageprep/mask_fixtures.h"
#include "tests/pageprep/padded_page.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

constexpr int32_t kWidth = 2400, kRows = 1600;
struct Box {
  int32_t left, top, right, bottom;  // exclusive right and bottom
};
constexpr Box kPhoto{1300, 300, 2200, 1300};
constexpr int32_t kRing = 24;  // page pixels around the photograph the closing may reach

// A page buffer with 32 blank rows above and below the image.
struct TestPage : testbench::PaddedPage {
  TestPage() : PaddedPage(kWidth, kRows) {}
  // Lines of letter-sized strokes (3 px wide, 25 high, 12 apart) in a column.
  void Strokes(int32_t left, int32_t right) {
    for (int32_t line = 200; line + 30 < kRows - 200; line += 50)
      for (int32_t x = left; x + 3 < right; x += 12 + (x / 12) % 5)
        for (int32_t y = line; y < line + 25; ++y)
          for (int32_t k = 0; k < 3; ++k) Set(x + k, y);
  }
  void Photo(const Box& b) { testbench::DitheredPhoto(*this, {b.left, b.top, b.right, b.bottom}); }
};

struct Counts {
  int64_t inside = 0, covered = 0, outside = 0, spilled = 0;  // mask cells in, and away from, the photograph
};

void CountMask(int stage, void* argument) {
  if (stage != 1) return;
  auto* c = static_cast<Counts*>(argument);
  const RastImage* m = PrepWorkGet(kMaskPicture);
  ASSERT_NE(m, nullptr);
  const int32_t scale = kWidth / m->width > 6 ? 8 : 4;  // page pixels per mask pixel
  for (int32_t y = 0; y < m->height; ++y)
    for (int32_t x = 0; x < m->width; ++x) {
      const int32_t px = x * scale + scale / 2, py = y * scale + scale / 2;
      const bool in = px >= kPhoto.left && px < kPhoto.right && py >= kPhoto.top && py < kPhoto.bottom;
      const bool near = px >= kPhoto.left - kRing && px < kPhoto.right + kRing && py >= kPhoto.top - kRing &&
                        py < kPhoto.bottom + kRing;
      const bool black = RastGetImagePixel(m, x, y);
      if (in) c->inside += 1, c->covered += black ? 1 : 0;
      if (!near) c->outside += 1, c->spilled += black ? 1 : 0;
    }
}

Counts MaskCounts(TestPage& page) {
  Counts c;
  PagePrepObserverSet(CountMask, &c);
  EXPECT_EQ(PagePrepRun(page.Image(), kPrepPreprocessWord, kPrepModeFull), 0);
  PagePrepObserverSet(nullptr, nullptr);
  return c;
}

using PictureMask = testbench::StartedEngineTest;

TEST_F(PictureMask, CoversAHalftoneAndLeavesTheStrokesBesideIt) {
  TestPage page;
  page.Strokes(200, 1150);
  page.Photo(kPhoto);
  const Counts c = MaskCounts(page);
  ASSERT_GT(c.inside, 0);
  EXPECT_GE(100 * c.covered, 95 * c.inside) << "the photograph is covered";
  EXPECT_EQ(c.spilled, 0) << "the mask stays on the photograph and off the strokes";
}

TEST_F(PictureMask, StrokesAloneGiveNoMask) {
  TestPage page;
  page.Strokes(200, 2200);
  const Counts c = MaskCounts(page);
  EXPECT_EQ(c.covered + c.spilled, 0);
}

}  // namespace
}  // namespace tvk
