// The bitmap object: layout and size limits of the constructors, views and
// bands, margin filling, the black box, order conversion and the clipped
// rectangle blit against a per-pixel reference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "raster/rast_image.h"
#include "raster/rast_ops.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using rtest::Grid;
using RastImageTest = rtest::RasterTest;

// One constructor call and the layout it must give. stride is in bytes; rows counts the top and
// bottom margins too.
struct LayoutCase {
  const char* why;
  int32_t width, height;
  RastMargins margins;
  bool aligned;
  int32_t stride;  // 0: refused
  int32_t rows;
};

TEST_F(RastImageTest, ConstructorLayoutAndLimits) {
  // The width is padded first and the side margins are added afterwards: 65 pixels pad to 128
  // bits, and 32 + 64 margin bits make 224 bits, or 28 bytes. Padding the sum of 161 bits instead
  // would give 24.
  const LayoutCase cases[] = {
      {"one pixel pads to 64 bits", 1, 1, {0, 0, 0, 0}, true, 8, 1},
      {"64 pixels need no padding", 64, 1, {0, 0, 0, 0}, true, 8, 1},
      {"unaligned pads to 32", 1, 1, {0, 0, 0, 0}, false, 4, 1},
      {"margins add to the row", 65, 3, {32, 32, 32, 64}, true, 28, 67},
      {"left margin not a multiple of 32", 10, 10, {0, 0, 16, 0}, true, 0, 0},
      {"right margin not a multiple of 32", 10, 10, {0, 0, 0, 8}, true, 0, 0},
      {"empty row", 0, 10, {0, 0, 0, 0}, true, 0, 0},
      {"no rows", 10, 0, {0, 0, 0, 0}, true, 0, 0},
      {"rows beyond 16 bits", 10, 65535, {32, 32, 32, 32}, true, 0, 0},
      {"width beyond 16 bits", 65536, 1, {0, 0, 0, 0}, true, 0, 0},
      {"negative width", -1, 1, {0, 0, 0, 0}, true, 0, 0},
      // In 16 bits 65535 rounds to 0 and the margins would leave a 64-bit row.
      {"widest image keeps its full row", 65535, 2, {0, 0, 32, 32}, true, 8200, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    RastImage* image = RastCreateEx(c.width, c.height, c.margins, c.aligned);
    if (c.stride == 0) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->stride, c.stride);
    EXPECT_EQ(image->rows, c.rows);
    EXPECT_EQ(image->ownsBits, 1);
    EXPECT_EQ(image->wordOrder, 0u);
    if (c.aligned) {
      // Alignment holds for the first image byte of a row, not for the row start: with a left
      // margin of 32 pixels, bits itself lies 4 bytes off an 8-byte boundary.
      EXPECT_EQ((reinterpret_cast<uintptr_t>(image->bits) + c.margins.left / 8) % 8, 0u);
    }
    EXPECT_EQ(RastIsBlank(image), 1);
    // The last pixel of the last row lies inside the allocation.
    RastSetPixel(image, image->stride * 8 - 1, image->rows - 1, 1);
    // For a one-pixel image the pixel just set is number 63, which is padding, so the blank test
    // must look at whole rows and not only at the image columns.
    EXPECT_EQ(RastIsBlank(image), 0);
    RastFree(&image);
    EXPECT_EQ(image, nullptr);
  }
}

TEST_F(RastImageTest, BoxRowsRectAndCloneConstructors) {
  // Boxes are given as top, bottom, left, right with inclusive ends: rows 10 to 19 and columns 100
  // to 139 make 40 x 10 pixels. A bottom above the top is refused.
  EXPECT_EQ(RastCreateForBox({10, 9, 0, 5}), nullptr);
  RastImage* boxed = RastCreateForBox({10, 19, 100, 139});
  ASSERT_NE(boxed, nullptr);
  EXPECT_EQ(boxed->width, 40);
  EXPECT_EQ(boxed->height, 10);
  EXPECT_EQ(boxed->marginLeft, 32);
  EXPECT_EQ(boxed->marginTop, 32);

  std::mt19937 rng(3);
  const Grid g = rtest::RandomGrid(75, 9, rng, 0.5);
  RastImage* source = rtest::ToRast(g, {0, 0, 0, 0});
  // The rows are read at the stride passed in, which belongs to the source; the new image has a
  // longer stride of its own because of its margins.
  RastImage* fromRows = RastCreateFromRows(75, 9, {32, 32, 32, 32}, source->bits, source->stride);
  ASSERT_NE(fromRows, nullptr);
  EXPECT_EQ(rtest::FromRast(fromRows), g);

  // Columns 13..29 span bytes 1..3: a 24-pixel image starting at source pixel 8.
  RastImage* rect = RastCreateFromRect(source, 13, 2, 17, 5, {0, 0, 0, 0});
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->width, 24);
  EXPECT_EQ(rect->height, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 24; ++x) ASSERT_EQ(RastGetImagePixel(rect, x, y), g.at(8 + x, 2 + y));
  // A rectangle that leaves the source is refused, not clipped: 70 + 6 = 76 is one column more
  // than the 75 there are.
  EXPECT_EQ(RastCreateFromRect(source, 70, 0, 6, 1, {0, 0, 0, 0}), nullptr);
  EXPECT_EQ(RastCreateFromRect(source, -1, 0, 6, 1, {0, 0, 0, 0}), nullptr);

  // Only the flag is set and no bytes are converted, which is enough to show that a clone takes
  // over the flag together with the bytes as they lie.
  source->wordOrder = 1;
  RastImage* clone = RastClone(source, true);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->wordOrder, 1u);
  EXPECT_EQ(clone->stride, source->stride);
  EXPECT_EQ(std::memcmp(clone->bits, source->bits, size_t(source->rows) * source->stride), 0);
  RastImage* blank = RastClone(source, false);
  EXPECT_EQ(RastIsBlank(blank), 1);
  // RastFree clears only the loop's copy of each pointer, so the named variables must not be used
  // after this.
  for (RastImage* r : {boxed, source, fromRows, rect, clone, blank}) RastFree(&r);
}

TEST_F(RastImageTest, WrapAndBandAreViews) {
  uint32_t memory[4 * 8];
  std::memset(memory, 0xA5, sizeof memory);
  EXPECT_EQ(RastWrap(32, 8, {0, 0, 32, 32}, nullptr), nullptr);
  RastImage* wrap = RastWrap(32, 8, {0, 0, 32, 32}, memory);
  ASSERT_NE(wrap, nullptr);
  // 32 image pixels and two 32-pixel margins make 96 bits, with no padding to 64. Eight rows take
  // 96 of the 128 bytes in memory.
  EXPECT_EQ(wrap->stride, 12);
  EXPECT_EQ(wrap->ownsBits, 0);
  EXPECT_EQ(wrap->bits[0], 0xA5);  // not cleared
  RastFree(&wrap);                 // frees only the header
  EXPECT_EQ(memory[0], 0xA5A5A5A5u);

  RastImage* source = RastCreate(40, 100, {32, 32, 32, 32});
  source->wordOrder = 1;
  // The source buffer has 32 + 100 + 32 = 164 rows, and a band is addressed in buffer rows,
  // margins included. A band margin stays only in whole steps of 32 rows; what is left over counts
  // as image height.
  RastImage* band = RastBand(source, 10, 50);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->marginTop, 0);  // 22 margin rows, rounded down to 0
  EXPECT_EQ(band->marginBottom, 0);
  EXPECT_EQ(band->height, 50);
  EXPECT_EQ(band->bits, source->bits + 10 * source->stride);
  EXPECT_EQ(band->wordOrder, 0u);
  EXPECT_EQ(source->wordOrder, 1u);
  // The band borrows the source's pixels, so freeing it leaves the source usable for the next
  // bands.
  RastFree(&band);
  band = RastBand(source, 0, 164);  // the whole buffer: both margins kept
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->marginTop, 32);
  EXPECT_EQ(band->marginBottom, 32);
  EXPECT_EQ(band->height, 100);
  RastFree(&band);
  band = RastBand(source, 0, 10);  // margin rows only
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->marginTop, 0);
  EXPECT_EQ(band->height, 10);
  RastFree(&band);
  // Image rows end at buffer row 32 + 100 = 132, so rows 120 to 163 split into 12 and 32.
  band = RastBand(source, 120, 44);  // 12 image rows, then 32 margin rows
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->marginBottom, 32);
  EXPECT_EQ(band->height, 12);
  RastFree(&band);
  // 100 + 65 = 165 rows is one past the buffer's end.
  EXPECT_EQ(RastBand(source, 100, 65), nullptr);
  EXPECT_EQ(RastBand(source, 0, 0), nullptr);
  EXPECT_EQ(RastBand(source, -1, 4), nullptr);
  RastImage* none = nullptr;
  RastFree(&none);
  RastFree(&source);
}

TEST_F(RastImageTest, FillMarginsTouchesEverythingButTheImage) {
  std::mt19937 rng(5);
  // The widths lie on and beside byte and 32-bit word edges, where the fill has to keep part of a
  // byte or word. Odd widths use the 32-bit padding, even ones the 64-bit padding.
  for (int32_t width : {1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100}) {
    SCOPED_TRACE(width);
    RastImage* image = RastCreateEx(width, 5, {2, 3, 32, 32}, width % 2 == 0);
    for (size_t i = 0; i < size_t(image->rows) * image->stride; ++i)
      image->bits[i] = static_cast<uint8_t>(rng());
    const Grid before = rtest::FromRast(image);
    // Filling with both values catches a skipped pixel, since its old bit can agree with only one
    // of them.
    for (int value : {0, 1}) {
      RastFillMargins(image, value);
      EXPECT_EQ(rtest::FromRast(image), before);
      for (int32_t y = 0; y < image->rows; ++y)
        for (int32_t x = 0; x < image->stride * 8; ++x) {
          const bool inside = y >= image->marginTop && y < image->marginTop + image->height &&
                              x >= image->marginLeft && x < image->marginLeft + width;
          if (!inside) {
            ASSERT_EQ(RastGetPixel(image, x, y), value) << x << "," << y;
          }
        }
    }
    RastFree(&image);
  }
}

// A view without margins inside a page with 32-pixel margins grows into the
// page's geometry and shrinks back; at every step a buffer pixel of the view
// is the page's pixel 32 further right and down per 32 of margin dropped.
TEST_F(RastImageTest, MarginsGrowAndShrinkBy32OverTheSameMemory) {
  std::mt19937 rng(17);
  const Grid g = rtest::RandomGrid(70, 23, rng, 0.5);
  RastImage* page = rtest::ToRast(g, {64, 64, 64, 64});
  RastFillMargins(page, 1);  // margins black, so a misplaced view shows
  // The copied header shares the page's pixels. Clearing block and ownsBits marks it as a
  // borrower; only page is freed at the end.
  RastImage view = *page;
  view.block = nullptr;
  view.ownsBits = 0;
  // Compares image and margins but not row padding. dropped is the total margin taken off each
  // side so far, so view pixel (0, 0) after one shrink is page pixel (32, 32).
  auto samePixels = [&](const RastImage& v, int32_t dropped) {
    const int32_t width = v.marginLeft + v.width + v.marginRight;
    for (int32_t y = 0; y < v.rows; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (RastGetPixel(&v, x, y) != RastGetPixel(page, x + dropped, y + dropped)) return false;
    return true;
  };
  RastMarginsShrink32(&view);
  // Shrinking moves the start down 32 rows and right 32 pixels, which is 4 bytes. The stride
  // stays, because the rows still lie a page row apart.
  EXPECT_EQ(view.bits, page->bits + 32 * size_t(page->stride) + 4);
  EXPECT_EQ(view.marginTop, 32);
  EXPECT_EQ(view.marginRight, 32);
  EXPECT_EQ(view.rows, page->rows - 64);
  EXPECT_EQ(view.stride, page->stride);
  EXPECT_TRUE(samePixels(view, 32));
  RastMarginsShrink32(&view);
  EXPECT_EQ(view.marginLeft, 0);
  EXPECT_EQ(view.rows, g.h);
  EXPECT_TRUE(samePixels(view, 64));
  EXPECT_EQ(rtest::FromRast(&view), g);
  // Growing reaches outside the view's own rows; the page's 64-pixel margins are the memory that
  // two steps need.
  RastMarginsGrow32(&view);
  RastMarginsGrow32(&view);
  EXPECT_EQ(view.bits, page->bits) << "two grows undo two shrinks exactly";
  EXPECT_EQ(view.rows, page->rows);
  EXPECT_EQ(view.marginTop + view.marginBottom + view.marginLeft + view.marginRight, 4 * 64);
  EXPECT_TRUE(samePixels(view, 0));
  RastFree(&page);
}

TEST_F(RastImageTest, BlackBoxAgainstScan) {
  RastImage* image = RastCreate(100, 40, {32, 32, 32, 32});
  uint16_t box[4];
  // The box comes back as left, top, right, bottom in image coordinates, without the margins. An
  // image with no black pixel gives 0xFFFF in all four.
  RastBlackBox(image, box);
  for (uint16_t v : box) EXPECT_EQ(v, 0xFFFF);
  RastSetPixel(image, 32 + 5, 32 + 7, 1);
  RastBlackBox(image, box);
  EXPECT_EQ(box[0], 5);
  EXPECT_EQ(box[1], 7);
  EXPECT_EQ(box[2], 5);
  EXPECT_EQ(box[3], 7);
  // Now each edge can come from a different pixel: left 5 from the first one, right 99 and bottom
  // 39 from this one, top 2 from the next.
  RastSetPixel(image, 32 + 99, 32 + 39, 1);
  RastSetPixel(image, 32 + 40, 32 + 2, 1);
  RastBlackBox(image, box);
  EXPECT_EQ(box[0], 5);
  EXPECT_EQ(box[1], 2);
  EXPECT_EQ(box[2], 99);
  EXPECT_EQ(box[3], 39);
  RastFree(&image);
}

TEST_F(RastImageTest, OrderConversionRoundTripsAndConvertsOnce) {
  std::mt19937 rng(9);
  const Grid g = rtest::RandomGrid(77, 13, rng, 0.4);
  RastImage* image = rtest::ToRast(g, {32, 32, 32, 32});
  const std::vector<uint8_t> bytes(image->bits, image->bits + size_t(image->rows) * image->stride);
  // The conversions answer 1 when they changed the bytes and 0 when there was nothing to do. A
  // second call must not swap again, as that would undo the first while the flag still said word
  // order.
  EXPECT_EQ(RastToAsmOrder(image), 1);
  EXPECT_EQ(image->wordOrder, 1u);
  // Word order: pixel X is bit 31 - X % 32 of the little-endian word X / 32.
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) {
      uint32_t word;
      // The left margin shifts the column: image pixel 0 is buffer pixel 32, the top bit of word
      // 1.
      const int32_t X = x + 32;
      std::memcpy(&word, image->bits + (y + 32) * image->stride + X / 32 * 4, 4);
      ASSERT_EQ((word >> (31 - X % 32)) & 1, g.at(x, y));
    }
  EXPECT_EQ(RastToAsmOrder(image), 0);
  EXPECT_EQ(image->wordOrder, 1u);
  EXPECT_EQ(RastToCOrder(image), 1);
  EXPECT_EQ(RastToCOrder(image), 0);
  EXPECT_EQ(image->wordOrder, 0u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->bits));
  // On code path 0 the bytes already lie in word order: nothing is converted.
  StateVarSet(kStateRasterCodePath, 0);
  EXPECT_EQ(RastToAsmOrder(image), 0);
  // The flag follows the call even though no byte moved, so it alone does not tell whether the
  // bytes were swapped.
  EXPECT_EQ(image->wordOrder, 1u);
  EXPECT_EQ(RastToCOrder(image), 0);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->bits));
  RastFree(&image);
}

// Result of truth table op (bits 1..4) for source bit s and destination bit d.
int TruthTable(int op, int s, int d) { return (op >> (1 + 2 * s + d)) & 1; }

// x and y are the source corner, dx and dy the destination corner, all in image coordinates that
// may be negative or too large.
struct BlitCase {
  const char* why;
  int32_t x, y, w, h, dx, dy;
};

TEST_F(RastImageTest, BlitRectClipsToBothImages) {
  // Clipping one image moves the corner in the other. With both corners negative, columns start at
  // offset 7 because of dx = -7 and rows at offset 3 because of y = -3, so source pixel (2, 0)
  // lands on (0, 1).
  const BlitCase cases[] = {
      {"inside both", 3, 4, 20, 10, 7, 2},
      {"source left of its image", -10, 0, 30, 5, 5, 5},
      {"destination above its image", 0, 0, 20, 30, 0, -12},
      {"both corners negative", -5, -3, 40, 40, -7, -2},
      {"beyond the destination", 10, 10, 200, 200, 50, 20},
      {"wholly left of the source", -40, 0, 30, 10, 0, 0},
      {"wholly below the destination", 0, 0, 10, 10, 0, 60},
      {"x at the source width", 70, 0, 5, 5, 0, 0},
  };
  std::mt19937 rng(11);
  // Read through TruthTable, 24 copies the source, 28 is OR, 16 AND, 12 XOR, 6 the inverted source
  // and 22 the inverted source OR destination. For 24 (binary 11000) bits 3 and 4 are set, so the
  // result is 1 exactly when s is 1.
  for (const auto& c : cases)
    for (int op : {24, 28, 16, 12, 6, 22}) {
      SCOPED_TRACE(std::string(c.why) + " op " + std::to_string(op));
      const Grid gs = rtest::RandomGrid(70, 45, rng, 0.5), gd = rtest::RandomGrid(60, 40, rng, 0.5);
      RastImage* source = rtest::ToRast(gs, {32, 32, 32, 32});
      RastImage* dest = rtest::ToRast(gd, {0, 32, 32, 0});
      // Starting from the destination makes every pixel outside the clipped rectangle part of the
      // check: it must keep its value.
      Grid expect = gd;
      bool any = false;
      for (int32_t j = 0; j < c.h; ++j)
        for (int32_t i = 0; i < c.w; ++i) {
          const int32_t sx = c.x + i, sy = c.y + j, tx = c.dx + i, ty = c.dy + j;
          if (sx < 0 || sy < 0 || sx >= gs.w || sy >= gs.h) continue;
          if (tx < 0 || ty < 0 || tx >= gd.w || ty >= gd.h) continue;
          expect.at(tx, ty) = static_cast<uint8_t>(TruthTable(op, gs.at(sx, sy), gd.at(tx, ty)));
          any = true;
        }
      // An overlap answers 0; when clipping leaves no pixel the answer is -1 and the destination
      // stays as it was.
      EXPECT_EQ(RastBlitRect(source, c.x, c.y, c.w, c.h, dest, c.dx, c.dy, op), any ? 0 : -1);
      EXPECT_EQ(rtest::FromRast(dest), expect);
      EXPECT_EQ(rtest::FromRast(source), gs);  // handed back in byte order
      EXPECT_EQ(source->wordOrder, 0u);
      RastFree(&source);
      RastFree(&dest);
    }
  // One bitmap as source and destination.
  const Grid g = rtest::RandomGrid(64, 20, rng, 0.5);
  RastImage* image = rtest::ToRast(g, {32, 32, 32, 32});
  // Source columns 0 to 9 and destination columns 40 to 49 do not overlap, so the expected pixels
  // can be taken from the original grid.
  EXPECT_EQ(RastCopyRect(image, 0, 0, 10, 20, image, 40, 0), 0);
  Grid expect = g;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 10; ++x) expect.at(40 + x, y) = g.at(x, y);
  EXPECT_EQ(rtest::FromRast(image), expect);
  StateVarSet(kStateRasterCodePath, 2);
  // On code path 2 the blit answers -8 even though this rectangle lies inside the image.
  EXPECT_EQ(RastBlitRect(image, 0, 0, 10, 10, image, 0, 0, 24), -8);
  RastFree(&image);
}

TEST_F(RastImageTest, ClipRectAndPixelHelpers) {
  RastImage* image = RastCreate(50, 30, {0, 0, 0, 0});
  int32_t x = -5, y = 40, w = 100, h = 3;
  // The corner is pulled into the image, so a rectangle wholly below it is not emptied: y = 40
  // becomes the last row, 29, with height 1. A negative width, as in the next call, does become 0.
  EXPECT_EQ(RastClipRect(&x, &y, &w, &h, image), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 29);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 1);
  x = 45, y = 0, w = -3, h = 2;
  RastClipRect(&x, &y, &w, &h, image);
  EXPECT_EQ(w, 0);

  // Span ends are inclusive. Pixels 7 and 8 are the lowest bit of byte 0 and the highest bit of
  // byte 1, hence 0x01 and 0x80.
  RastSetRowSpan(image, 7, 8, 3);
  EXPECT_EQ(image->bits[3 * image->stride], 0x01);
  EXPECT_EQ(image->bits[3 * image->stride + 1], 0x80);
  RastSetRowSpan(image, 9, 8, 4);  // empty
  EXPECT_EQ(image->bits[4 * image->stride + 1], 0);
  RastImage* copy = RastCreate(50, 30, {0, 0, 0, 0});
  // Columns are counted in bytes here: bytes 0 and 1 of row 3 go to bytes 2 and 3 of row 10.
  EXPECT_EQ(RastCopyBytesRect(image, copy, 0, 3, 2, 10, 2, 1), 0);
  EXPECT_EQ(copy->bits[10 * copy->stride + 2], 0x01);
  EXPECT_EQ(copy->bits[10 * copy->stride + 3], 0x80);
  RastSetAll(copy);
  // The last byte of the buffer is row padding for a width of 50, so setting all pixels covers the
  // padding too.
  EXPECT_EQ(copy->bits[copy->rows * copy->stride - 1], 0xFF);
  RastClear(copy);
  EXPECT_EQ(RastIsBlank(copy), 1);
  RastFree(&image);
  RastFree(&copy);
}

}  // namespace
}  // namespace tvk
