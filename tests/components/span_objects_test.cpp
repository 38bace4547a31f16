// Span building over a bitmap: the objects agree with a breadth-first
// labeller over the window and their runs redraw the bitmap exactly.
#include "blocks/span_objects.h"

#include <gtest/gtest.h>

#include <random>

#include "core/memory.h"
#include "tests/components/reference.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using SpanObjectsTest = rtest::RasterTest;

// Checks span building against independent references on seeded random bitmaps. A test turns a
// Grid into a RastImage, builds a SpanVector from the whole image, a window or a run list, and
// compares the sorted boxes and pixel counts with a breadth-first labelling of the same pixels.
// Crop cuts out the reference area and moves its corner to (0, 0), so boxes in image coordinates
// need the same shift before they are compared. Two further tests bound the memory held per
// component and cover the empty window.
testbench::WordImage Crop(const Grid& g, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  testbench::WordImage img(x1 - x0 + 1, y1 - y0 + 1, 1, 0);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) img.Set(x - x0, y - y0, g.at(x, y));
  return img;
}

// Clearing items destroys the SpanRefs, so the raw pointers handed out by Objects must not be used
// after this call.
void ReleaseAll(SpanVector& objects) { objects.items.clear(); }

// The components of a vector, for reading.
std::vector<SpanObject*> Objects(const SpanVector& objects) {
  std::vector<SpanObject*> out;
  for (const SpanRef& r : objects.items) out.push_back(r.get());
  return out;
}

TEST_F(SpanObjectsTest, ObjectsAgreeWithBreadthFirstAndRedrawTheBitmap) {
  std::mt19937 rng(17);
  for (int iter = 0; iter < 30; ++iter) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 120), h = 1 + static_cast<int32_t>(rng() % 60);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.2 + 0.05 * (iter % 8));
    RastImage* img = rtest::ToRast(g, {32, 32, 32, 32});
    const int32_t x0 = static_cast<int32_t>(rng() % w), y0 = static_cast<int32_t>(rng() % h);
    const bool whole = iter % 3 == 0;
    // The initialiser order is top, bottom, left, right. The partial window runs 5 past the last
    // row and column, so the builder has to clip it to the image.
    const SpanRect window = whole ? SpanRect{0, static_cast<int16_t>(h - 1), 0, static_cast<int16_t>(w - 1)}
                                  : SpanRect{static_cast<int16_t>(y0), static_cast<int16_t>(h + 5),
                                             static_cast<int16_t>(x0), static_cast<int16_t>(w + 5)};
    for (int32_t mode : {0, 1}) {
      SpanVector objects;
      ASSERT_EQ(whole ? RastSpansFromImage(img, &objects, 0, mode, 1, 1)
                      : RastSpansBuildInRect(img, window, &objects, 0, mode, 1, 1),
                0);
      // Boxes come back in image coordinates while the cropped reference starts at (0, 0). With a
      // window at x0 = 7, a box whose left is 9 is compared as 2.
      const int32_t wx = whole ? 0 : x0, wy = whole ? 0 : y0;
      std::vector<reference::Component> got;
      for (SpanObject* o : Objects(objects))
        got.push_back(
            {o->Box().left - wx, o->Box().top - wy, o->Box().right - wx, o->Box().bottom - wy, o->Pixels()});
      // The vectors are compared element by element, so the order in which the builder found the
      // objects has to be taken out first.
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, reference::BreadthFirst(Crop(g, wx, wy, w - 1, h - 1), mode == 1)) << iter;

      RastImage* redraw = RastCreate(w, h, {32, 32, 32, 32});
      for (SpanObject* o : Objects(objects)) ASSERT_EQ(RastDrawSpanRuns(o, redraw, 0, 0, 0, 0, 0), 0);
      // Pixels outside the window keep the grid's initial value, so a run that strays over the
      // window's edge shows up as a difference.
      Grid want(w, h);
      for (int32_t y = wy; y < h; ++y)
        for (int32_t x = wx; x < w; ++x) want.at(x, y) = g.at(x, y);
      EXPECT_EQ(rtest::FromRast(redraw), want) << iter << ": runs redraw the window";
      RastFree(&redraw);
      if (!objects.IsEmpty()) {  // mode 1 draws an object at its own corner
        SpanObject* o = objects[0];
        RastImage* alone = RastCreate(o->Box().right - o->Box().left + 1, o->Box().bottom - o->Box().top + 1,
                                      {32, 32, 32, 32});
        // The image is exactly as large as the object's box, so if the offsets of 99 were applied,
        // pixels would be lost and the sum below would fall short of Pixels().
        ASSERT_EQ(RastDrawSpanRuns(o, alone, 1, 99, 99, 0, 0), 0);
        int64_t pixels = 0;
        for (uint8_t p : rtest::FromRast(alone).p) pixels += p;
        EXPECT_EQ(pixels, o->Pixels());
        RastFree(&alone);
      }
      ReleaseAll(objects);
    }
    EXPECT_EQ(rtest::FromRast(img), g);
    EXPECT_EQ(img->wordOrder, 0u) << "handed back in byte order";
    RastFree(&img);
  }
}

// Only the bitmap's pixels under the placed runs take part.
TEST_F(SpanObjectsTest, RunListSourceLabelsThePixelsUnderTheRuns) {
  std::mt19937 rng(23);
  for (int iter = 0; iter < 30; ++iter) {
    const int32_t w = 8 + static_cast<int32_t>(rng() % 90), h = 4 + static_cast<int32_t>(rng() % 40);
    const Grid g = rtest::RandomGrid(w, h, rng, 0.5);
    RastImage* img = rtest::ToRast(g, {32, 32, 32, 32});
    const int32_t xs = static_cast<int32_t>(rng() % 2), ys = static_cast<int32_t>(rng() % 2);
    const int32_t xo = static_cast<int32_t>(rng() % 5), yo = static_cast<int32_t>(rng() % 3);
    // List rows are in shifted coordinates. With h = 10 and ys = 1 there are 10 list rows, and two
    // neighbouring ones can land on the same bitmap row.
    const int32_t rows = (h << ys) / 2, firstRow = static_cast<int32_t>(rng() % 3);
    std::vector<std::vector<tvk::Run>> perRow(rows);
    int32_t total = 0;
    for (auto& r : perRow) {
      // The next run starts at least 4 after the previous end, so runs stay sorted and apart even
      // when halved: an end of 9 and a start of 13 become 4 and 6. Ends may pass the bitmap's
      // right side, which exercises clipping.
      for (int32_t x = static_cast<int32_t>(rng() % 6); x < (w << xs); x += 4 + rng() % 12) {
        const int32_t e = x + static_cast<int32_t>(rng() % 9);
        r.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(e)});
        x = e;
      }
      total += static_cast<int32_t>(r.size());
    }
    RunList list;
    ASSERT_EQ(RunListInit(&list, rows, total, firstRow), 0);
    Grid mask(w, h);
    int32_t k = 0;
    for (int32_t i = 0; i < rows; ++i) {
      // Row i owns the runs from rowStarts[i] up to, but not including, rowStarts[i + 1]; the
      // entry written after the loop closes the last row.
      list.rowStarts[i] = static_cast<uint16_t>(k);
      for (const tvk::Run& run : perRow[i]) {
        list.runs[k++] = run;
        // The shift comes before the offset: firstRow 1, i 4, ys 1 and yo 2 give (5 >> 1) + 2 = 4.
        // Run ends are inclusive, and rows that coincide after the shift add up to a union in the
        // mask.
        const int32_t y = ((firstRow + i) >> ys) + yo;
        for (int32_t x = (run.start >> xs) + xo; x <= (run.end >> xs) + xo; ++x)
          if (y < h && x < w) mask.at(x, y) = g.at(x, y);
      }
    }
    list.rowStarts[rows] = static_cast<uint16_t>(k);
    for (int32_t mode : {0, 1}) {
      SpanVector objects;
      ASSERT_EQ(RastSpansBuild(img, &list, xs, ys, xo, yo, &objects, 0, mode, 1, 1), 0);
      std::vector<reference::Component> got;
      for (SpanObject* o : Objects(objects))
        got.push_back({o->Box().left, o->Box().top, o->Box().right, o->Box().bottom, o->Pixels()});
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, reference::BreadthFirst(Crop(mask, 0, 0, w - 1, h - 1), mode == 1)) << iter;
      ReleaseAll(objects);
    }
    EXPECT_EQ(rtest::FromRast(img), g);
    EXPECT_EQ(img->wordOrder, 0u);
    RunListFree(&list);
    RastFree(&img);
  }
}

// A component built with its runs costs two allocations, the object and
// its arrays, each with one block header: a page of broken print holds
// thousands of components. Measured between pages of 40 and 120 dots, so
// that what a build holds whatever its count cancels out.
TEST_F(SpanObjectsTest, AComponentWithRunsHoldsTwoAllocations) {
  const auto heldPerPage = [](int dots) {
    Grid g(4 * dots, 3);
    // Three blank columns separate neighbouring dots, so they stay separate components even if
    // diagonal contact counts as joining.
    for (int i = 0; i < dots; ++i) g.at(4 * i + 1, 1) = 1;
    RastImage* img = rtest::ToRast(g, {32, 32, 32, 32});
    // Taken after the image exists, so that its memory is not charged to the components.
    const int64_t before = MemBytesHeld();
    SpanVector objects;
    EXPECT_EQ(RastSpansFromImage(img, &objects, 0, 1, 1, 1), 0);
    EXPECT_EQ(objects.size(), static_cast<size_t>(dots));
    for (SpanObject* o : Objects(objects)) EXPECT_NE(o->GetRuns(), nullptr);
    const int64_t held = MemBytesHeld() - before;
    ReleaseAll(objects);
    RastFree(&img);
    return held;
  };
  const int64_t perComponent = (heldPerPage(120) - heldPerPage(40)) / 80;
  const int64_t header = sizeof(PoolBlock) + sizeof(void*);
  // A single dot needs one run and two 16-bit words, enough for a start and a closing entry of one
  // row.
  const int64_t arrays = sizeof(tvk::Run) + 2 * sizeof(uint16_t);
  EXPECT_GE(perComponent, static_cast<int64_t>(sizeof(SpanObject)) + arrays + 2 * header);
  // Half a header is left for rounding. A third allocation would add at least a whole header and
  // break this bound.
  EXPECT_LT(perComponent, static_cast<int64_t>(sizeof(SpanObject)) + arrays + 2 * header + header / 2);
}

TEST_F(SpanObjectsTest, EmptyWindowBuildsNothing) {
  RastImage* img = RastCreate(16, 8, {32, 32, 32, 32});
  RastSetAll(img);
  RastFillMargins(img, 0);
  SpanVector objects;
  SpanRect empty;
  empty.SetEmpty();
  EXPECT_EQ(RastSpansBuildInRect(img, empty, &objects, 0, 1, 1, 1), 0);
  EXPECT_TRUE(objects.IsEmpty());
  EXPECT_EQ(RastDrawSpanRuns(nullptr, img, 1, 0, 0, 0, 0), -1);
  EXPECT_EQ(RastSpansFromImage(img, &objects, 0, 1, 1, 1), 0);
  ASSERT_EQ(objects.size(), 1u);
  // 16 x 8 = 128, so nothing from the margins is counted.
  EXPECT_EQ(objects[0]->Pixels(), 128);
  ReleaseAll(objects);
  RastFree(&img);
}

}  // namespace
}  // namespace tvk
