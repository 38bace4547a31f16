// Whole-image fills of 8- and 16-bit element images.
#include <gtest/gtest.h>

#include <vector>

#include "raster/pixmap.h"

namespace tvk {
namespace {

// A Pixmap over its own zeroed buffer. map holds a pointer into store, so store must not be
// resized while map is in use.
template <typename T>
struct Owned {
  std::vector<T> store;
  Pixmap map;
  Owned(uint16_t width, uint16_t height, uint16_t margin, uint16_t alignment, uint32_t type) {
    // Stride counts elements, not bytes: width 5, margin 2 and alignment 8 give 5 + 4 = 9, rounded
    // up to 16.
    const uint16_t stride =
        static_cast<uint16_t>((width + 2 * margin + alignment - 1) / alignment * alignment);
    store.assign(size_t(height + 2 * margin) * stride, 0);
    map = {width, height, margin, stride, type, 0, store.data()};
  }
  // Padding to the right of the right margin is not image either, so the tests expect it to be
  // filled like a margin.
  bool IsImage(size_t i) const {
    const size_t x = i % map.stride, y = i / map.stride;
    return y >= map.margin && y < size_t(map.margin + map.height) && x >= map.margin &&
           x < size_t(map.margin + map.width);
  }
};

TEST(Pixmap, FillMarginsWritesExactlyTheMargins) {
  struct Case {
    const char* why;
    uint16_t w, h, margin, align;
  };
  for (const Case c : {Case{"margins and padding", 5, 4, 2, 8}, Case{"no margin: padding only", 5, 3, 0, 4},
                       Case{"no padding", 4, 2, 1, 1}}) {
    SCOPED_TRACE(c.why);
    Owned<uint16_t> wide(c.w, c.h, c.margin, c.align, 3);
    // The value is cut to the element size: 0x12345 is stored as 0x2345, and 0x1FF below as 0xFF.
    EXPECT_EQ(PixmapFillMargins(&wide.map, 0x12345), 0);
    for (size_t i = 0; i < wide.store.size(); ++i)
      EXPECT_EQ(wide.store[i], wide.IsImage(i) ? 0 : 0x2345) << i;
    Owned<uint8_t> narrow(c.w, c.h, c.margin, c.align, 1);
    EXPECT_EQ(PixmapFillMargins(&narrow.map, 0x1FF), 0);
    for (size_t i = 0; i < narrow.store.size(); ++i)
      EXPECT_EQ(narrow.store[i], narrow.IsImage(i) ? 0 : 0xFF) << i;
  }
  // Type 4 is refused: the margin fill answers 4, and neither fill touches the zeroed buffer.
  Owned<uint8_t> unknown(4, 4, 1, 4, 4);
  EXPECT_EQ(PixmapFillMargins(&unknown.map, 7), 4);
  PixmapFill(&unknown.map, 7);
  for (uint8_t v : unknown.store) EXPECT_EQ(v, 0);
}

TEST(Pixmap, FillAndReplaceCoverMarginsAndCompareAsElements) {
  Owned<uint8_t> narrow(6, 3, 1, 4, 1);
  PixmapFill(&narrow.map, 0x1FF);
  for (uint8_t v : narrow.store) EXPECT_EQ(v, 0xFF);
  narrow.store[3] = 5;
  PixmapReplaceValue(&narrow.map, 0x2FF, 9);  // compared as the byte 0xFF
  for (size_t i = 0; i < narrow.store.size(); ++i) EXPECT_EQ(narrow.store[i], i == 3 ? 5 : 9);
  PixmapReplaceValue(&narrow.map, 9, 9);
  EXPECT_EQ(narrow.store[0], 9);

  Owned<uint16_t> wide(3, 3, 2, 1, 2);
  PixmapFill(&wide.map, 0x10203);
  wide.store[10] = 7;
  // The fill stored 0x10203 as 0x0203, so this matches every element except number 10, which at
  // stride 7 is row 1, column 3, in the top margin.
  PixmapReplaceValue(&wide.map, 0x0203, 0x8001);
  for (size_t i = 0; i < wide.store.size(); ++i) EXPECT_EQ(wide.store[i], i == 10 ? 7 : 0x8001);
}

}  // namespace
}  // namespace tvk
