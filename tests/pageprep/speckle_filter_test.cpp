// The speckle filter of the pipeline's first band pass, against a naive
// filter: within each band, an 8-connected component stays in the finest
// page copy only when it holds a whole block of the speckle element's size.
// The first band decides for the page; ink under a picture is kept; the
// page image itself is never changed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pageprep/page_pipeline.h"
#include "pageprep/prep_flags.h"
#include "pageprep/resolution.h"
#include "pageprep/speckle_filter.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

using Bits = std::vector<std::vector<uint8_t>>;

// A page buffer with 32 blank rows above and below the image.
struct TestPage {
  int32_t width, rows, stride;
  std::vector<uint8_t> store;
  TestPage(int32_t w, int32_t h) : width(w), rows(h), stride((w + 31) / 32 * 4) {
    store.assign(static_cast<size_t>(h + 64) * stride, 0);
  }
  uint8_t* Row(int32_t y) { return store.data() + static_cast<size_t>(y + 32) * stride; }
  void Set(int32_t x, int32_t y) { Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
  bool Get(int32_t x, int32_t y) const {
    return y >= 0 && x >= 0 && y < rows && x < width &&
           (store[static_cast<size_t>(y + 32) * stride + x / 8] & (0x80 >> (x % 8)));
  }
  void Box(int32_t x, int32_t y, int32_t w, int32_t h) {
    for (int32_t dy = 0; dy < h; ++dy)
      for (int32_t dx = 0; dx < w; ++dx)
        if (x + dx < width && y + dy < rows) Set(x + dx, y + dy);
  }
  // Rows [top, bottom) of print-like strokes 4 x 14 with, between them,
  // single pixels, 2 x 1 and 1 x 2 pairs, 2 x 2 specks and one-pixel
  // diagonals: specks of every element size.
  void Mixed(int32_t top, int32_t bottom, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = top; y + 30 < bottom; y += 30)
      for (int32_t x = 4; x + 24 < width; x += 24) {
        Box(x, y, 4, 14);
        const int32_t sx = x + 8 + static_cast<int32_t>(rng() % 10),
                      sy = y + static_cast<int32_t>(rng() % 24);
        switch (rng() % 5) {
          case 0: Set(sx, sy); break;
          case 1: Box(sx, sy, 2, 1); break;
          case 2: Box(sx, sy, 1, 2); break;
          case 3: Box(sx, sy, 2, 2); break;
          default:
            for (int32_t k = 0; k < 6; ++k) Set(sx + k, sy + k);
        }
      }
  }
  PrepPageImage Image(int32_t xDpi, int32_t yDpi) {
    return PrepPageImage{Row(0), width, rows, stride, xDpi, yDpi, false, static_cast<size_t>(rows) * stride,
                         stride};
  }
};

// The page with, band by band, the components that hold no whole w x h
// block removed.
Bits NaiveFiltered(const TestPage& page, const std::vector<std::pair<int32_t, int32_t>>& bands, int32_t ew,
                   int32_t eh) {
  Bits out(page.rows, std::vector<uint8_t>(page.width, 0));
  for (auto [first, n] : bands) {
    const int32_t last = std::min(page.rows, first + n);
    auto in = [&](int32_t x, int32_t y) { return y >= first && y < last && page.Get(x, y); };
    std::vector<uint8_t> seen(static_cast<size_t>(n) * page.width, 0);
    for (int32_t y0 = first; y0 < last; ++y0)
      for (int32_t x0 = 0; x0 < page.width; ++x0) {
        if (!in(x0, y0) || seen[static_cast<size_t>(y0 - first) * page.width + x0]) continue;
        std::vector<std::pair<int32_t, int32_t>> comp{{x0, y0}}, stack{{x0, y0}};
        seen[static_cast<size_t>(y0 - first) * page.width + x0] = 1;
        while (!stack.empty()) {
          auto [x, y] = stack.back();
          stack.pop_back();
          for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
              const int32_t nx = x + dx, ny = y + dy;
              if (!in(nx, ny) || seen[static_cast<size_t>(ny - first) * page.width + nx]) continue;
              seen[static_cast<size_t>(ny - first) * page.width + nx] = 1;
              comp.push_back({nx, ny});
              stack.push_back({nx, ny});
            }
        }
        bool block = false;
        for (size_t i = 0; i < comp.size() && !block; ++i) {
          block = true;
          for (int32_t dy = 0; dy < eh && block; ++dy)
            for (int32_t dx = 0; dx < ew && block; ++dx) block = in(comp[i].first + dx, comp[i].second + dy);
        }
        if (block)
          for (auto [x, y] : comp) out[y][x] = 1;
      }
  }
  return out;
}

// The finest copy a cell at a time: black when any pixel under it is.
Bits ReduceAny(const Bits& page, int32_t cellsX, int32_t cellsY, int32_t fx, int32_t fy) {
  Bits out(cellsY, std::vector<uint8_t>(cellsX, 0));
  for (int32_t y = 0; y < static_cast<int32_t>(page.size()); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(page[y].size()); ++x)
      if (page[y][x] && y / fy < cellsY && x / fx < cellsX) out[y / fy][x / fx] = 1;
  return out;
}

Bits PageBits(const TestPage& page) {
  Bits b(page.rows, std::vector<uint8_t>(page.width, 0));
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x) b[y][x] = page.Get(x, y);
  return b;
}

void CaptureCopy(int stage, void* argument) {
  if (stage != 0) return;
  const RastImage* r = PrepWorkGet(kWorkCopyL0);
  Bits b(r->height, std::vector<uint8_t>(r->width));
  for (int32_t y = 0; y < r->height; ++y)
    for (int32_t x = 0; x < r->width; ++x) b[y][x] = static_cast<uint8_t>(RastGetImagePixel(r, x, y));
  *static_cast<Bits*>(argument) = b;
}

int RecordBand(int32_t first, int32_t rows, void* argument) {
  static_cast<std::vector<std::pair<int32_t, int32_t>>*>(argument)->push_back({first, rows});
  return 0;
}

// Runs the pipeline; the finest copy, the bands and whether the filter ran.
struct PipelineRun {
  Bits copy;
  std::vector<std::pair<int32_t, int32_t>> bands;
  bool active = false;
};
PipelineRun RunPipeline(TestPage& page, int32_t xDpi, int32_t yDpi) {
  PipelineRun run;
  PagePrepObserverSet(CaptureCopy, &run.copy);
  EXPECT_EQ(PagePrepRun(page.Image(xDpi, yDpi), kPrepPreprocessWord, kPrepModeFull), 0);
  PagePrepObserverSet(nullptr, nullptr);
  run.active = SpeckleFilterActive();
  int32_t sx = 0, sy = 0;
  ResolutionReduction(&sx, &sy);
  PageBandLoop(page.rows, sy, RecordBand, &run.bands);
  return run;
}

struct ElementCase {
  const char* why;
  int32_t xDpi, yDpi, ew, eh;  // the speckle element's block
};

using SpeckleFilter = testbench::StartedEngineTest;

TEST_F(SpeckleFilter, SpecksLeaveTheFinestCopyAndThePageStaysAsItWas) {
  const ElementCase cases[] = {{"300 dpi: 2 x 2 square", 300, 300, 2, 2},
                               {"600 dpi: 3 x 3 square", 600, 600, 3, 3},
                               {"400 x 200: 2 x 1 bar", 400, 200, 2, 1},
                               {"200 x 400: vertical line of 2", 200, 400, 1, 2}};
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.why);
    TestPage page(1000, 1100);
    page.Mixed(0, page.rows, 5);
    const Bits before = PageBits(page);
    const PipelineRun run = RunPipeline(page, c.xDpi, c.yDpi);
    ASSERT_TRUE(run.active);
    ASSERT_FALSE(run.copy.empty());
    const WorkResolution& w = ResolutionState();
    const Bits filtered = NaiveFiltered(page, run.bands, c.ew, c.eh);
    const Bits expected = ReduceAny(filtered, static_cast<int32_t>(run.copy[0].size()),
                                    static_cast<int32_t>(run.copy.size()), 1 << w.xShift, 1 << w.yShift);
    EXPECT_EQ(run.copy, expected);
    EXPECT_NE(run.copy, ReduceAny(before, static_cast<int32_t>(run.copy[0].size()),
                                  static_cast<int32_t>(run.copy.size()), 1 << w.xShift, 1 << w.yShift))
        << "the page has specks to lose";
    EXPECT_EQ(PageBits(page), before);
  }
}

TEST_F(SpeckleFilter, TheFirstBandDecidesForThePage) {
  struct Case {
    const char* why;
    int32_t xDpi, specksFrom;
    bool active;
  };
  const Case cases[] = {{"specks from the top: on", 300, 0, true},
                        {"a blank first band: off for the page", 300, 600, false},
                        {"100 dpi: the 1 x 1 element, never on", 100, 0, false},
                        {"200 dpi: the 1 x 1 element, never on", 200, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestPage page(1000, 1100);
    page.Mixed(c.specksFrom, page.rows, 9);
    const PipelineRun run = RunPipeline(page, c.xDpi, c.xDpi);
    EXPECT_EQ(run.active, c.active);
    if (c.active) continue;
    const WorkResolution& w = ResolutionState();
    EXPECT_EQ(run.copy, ReduceAny(PageBits(page), static_cast<int32_t>(run.copy[0].size()),
                                  static_cast<int32_t>(run.copy.size()), 1 << w.xShift, 1 << w.yShift));
  }
}

TEST_F(SpeckleFilter, InkUnderAPictureIsKept) {
  // A screened photograph of lone dots 3 pixels apart (every dot a speck)
  // beside specked print.
  TestPage page(2400, 1100);
  page.Mixed(0, page.rows, 3);
  const int32_t left = 1300, top = 100, right = 2200, bottom = 1000;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) {
      page.Row(y)[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
      if (x % 3 == 0 && y % 3 == 0) page.Set(x, y);
    }
  const PipelineRun run = RunPipeline(page, 300, 300);
  ASSERT_TRUE(run.active);
  const Bits whole = ReduceAny(PageBits(page), static_cast<int32_t>(run.copy[0].size()),
                               static_cast<int32_t>(run.copy.size()), 4, 4);
  // Inside the photograph, away from its edges and from the band seams (the
  // band's mask is made from that band's rows alone): every cell as on the
  // page.
  auto nearSeam = [&](int32_t y) {
    for (auto [first, n] : run.bands)
      if (first > 0 && y >= first - 32 && y < first + 32) return true;
    return false;
  };
  int64_t cells = 0, same = 0, removedOutside = 0;
  for (int32_t y = 0; y < static_cast<int32_t>(whole.size()); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(whole[y].size()); ++x) {
      const bool inside = x * 4 >= left + 32 && x * 4 < right - 32 && y * 4 >= top + 32 &&
                          y * 4 < bottom - 32 && !nearSeam(y * 4);
      if (inside) cells += whole[y][x], same += whole[y][x] && run.copy[y][x];
      if (x * 4 < left - 32) removedOutside += whole[y][x] && !run.copy[y][x];
    }
  ASSERT_GT(cells, 1000);
  EXPECT_EQ(same, cells) << "the photograph's dots are kept";
  EXPECT_GT(removedOutside, 0) << "the specks beside it are not";
}

}  // namespace
}  // namespace tvk
