// Page rectangles through morphology, against a naive dilation and erosion
// over the element's cells, and the clean-up of a broken word's label
// image, which keeps each pixel's fragment.
#include "recog/word_image_clean.h"

#include <random>

#include "pageprep/pageprep_services.h"
#include "raster/raster_start.h"
#include "raster/strel.h"
#include "recog/chunk_evaluator.h"
#include "tests/gate/feed_fixture.h"

namespace tvk::feedtest {
namespace {

using Grid = std::vector<std::vector<uint8_t>>;

// Dilation (or erosion) of a grid by the element's hit cells; outside the
// grid is white.
Grid Naive(const Grid& in, const Strel& s, bool dilate) {
  const int h = int(in.size()), w = int(in[0].size());
  Grid out(h, std::vector<uint8_t>(w, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool v = !dilate;
      for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
          if (s.cells[r][c] != 1) continue;
          const int dy = r - s.anchorY, dx = c - s.anchorX;
          const int sy = dilate ? y - dy : y + dy, sx = dilate ? x - dx : x + dx;
          const bool p = sy >= 0 && sx >= 0 && sy < h && sx < w && in[sy][sx];
          v = dilate ? v || p : v && p;
        }
      out[y][x] = v;
    }
  return out;
}

class PageRect : public FeedTest {
 protected:
  void SetUp() override {
    FeedTest::SetUp();
    ASSERT_EQ(RasterElementsEnsure(), 0);
    std::mt19937 random(7);
    bits_.assign(size_t(kStride) * kRows, 0);
    for (uint8_t& b : bits_) b = static_cast<uint8_t>(random() & random() & random());  // sparse ink
    PagePrepPageStart(PrepPageImage{bits_.data(), kWidth, kRows, kStride, 300, 300, false, bits_.size(), 0});
  }
  void TearDown() override {
    PagePrepPageStart(PrepPageImage{});
    FeedTest::TearDown();
  }
  bool Black(int x, int y) const {
    return x >= 0 && y >= 0 && x < kWidth && y < kRows &&
           ((bits_[size_t(y) * kStride + x / 8] >> (7 - x % 8)) & 1);
  }
  // The rectangle with a margin of 32 white pixels around it.
  Grid Padded(int left, int top, int w, int h) const {
    Grid g(h + 64, std::vector<uint8_t>(w + 64, 0));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) g[y + 32][x + 32] = Black(left + x, top + y);
    return g;
  }
  static constexpr int kWidth = 90, kRows = 50, kStride = 12;
  std::vector<uint8_t> bits_;
};

TEST_F(PageRect, OperationsMatchANaiveMorphology) {
  const Strel& e = *StrelGetStd(7);
  const struct {
    const char* name;
    std::vector<int> operations;
    std::vector<std::vector<bool>> steps;  // dilate = true, erode = false
  } cases[] = {
      {"copy", {}, {}},
      {"dilate", {kRectDilate}, {{true}}},
      {"erode", {kRectErode}, {{false}}},
      {"close then dilate", {kRectClose, kRectDilate}, {{true, false}, {true}}},
      {"open", {kRectOpen}, {{false, true}}},
  };
  // A rectangle inside the page and one reaching past its right and bottom.
  for (const auto& [left, top, right, bottom] : {std::array<int, 4>{5, 3, 60, 40}, {70, 30, 99, 59}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(left));
      const int w = right - left + 1, h = bottom - top + 1;
      Grid expect = Padded(left, top, w, h);
      for (const auto& op : c.steps)
        for (bool dilate : op) expect = Naive(expect, e, dilate);
      std::vector<uint8_t> buffer(size_t(w) * h, 9);
      const std::vector<int> elements(c.operations.size(), 7);
      ASSERT_EQ(PageRectToBytes(left, right, top, bottom, buffer.data(), int(c.operations.size()),
                                c.operations.data(), elements.data()),
                0);
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) wrong += buffer[size_t(y) * w + x] != expect[y + 32][x + 32];
      EXPECT_EQ(wrong, 0);
    }
  }
  std::vector<uint8_t> buffer(4);
  const int bad[1] = {4}, seven[1] = {7}, none[1] = {99}, dilate[1] = {kRectDilate};
  EXPECT_EQ(PageRectToBytes(0, 1, 0, 1, buffer.data(), 1, bad, seven), -1) << "unknown operation";
  EXPECT_EQ(PageRectToBytes(0, 1, 0, 1, buffer.data(), 1, dilate, none), -1) << "unknown element";
}

// A broken word's image is replaced; the clean-up's ink keeps the labels
// of the fragments it grew from. Other words keep theirs.
TEST_F(PageRect, ABrokenWordsImageIsClosedKeepingItsLabels) {
  WordChunk* w = Word({{{"x", 800}}});
  w->box = {3, 40, 5, 60};
  EvalCtx ctx{};
  ctx.word = w;
  ASSERT_EQ(CharImgNew(&ctx.image, w->box.Width(), w->box.Height()), 0);
  for (int y = 0; y < ctx.image->height; ++y)
    for (int x = 0; x < ctx.image->width; ++x)
      ctx.image->pixels[size_t(y) * ctx.image->width + x] = Black(5 + x, 3 + y) ? uint8_t(1 + (x >= 28)) : 0;
  const std::vector<uint8_t> before(ctx.image->pixels,
                                    ctx.image->pixels + size_t(ctx.image->width) * ctx.image->height);
  for (const auto& [broken, touching, replaced] : {std::array<int, 3>{1, 1, 0}, {2, 3, 0}, {2, 2, 1}}) {
    ctx.brokenClass = broken;
    ctx.touchingClass = touching;
    EXPECT_EQ(WordImageClean(&ctx, 1), replaced);
  }
  int grown = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const uint8_t now = ctx.image->pixels[i];
    if (before[i]) {
      EXPECT_EQ(now, before[i]) << "pixel " << i << " keeps its fragment";
    } else if (now) {
      ++grown;
      EXPECT_TRUE(now == 1 || now == 2);
    }
  }
  EXPECT_GT(grown, 0);
  CharImgFree(&ctx.image);
}

}  // namespace
}  // namespace tvk::feedtest
