// A page for the page-preparation tests: 1-bit rows in byte order, the
// stride a multiple of 4, with 32 blank rows above and below the image.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/pageprep_services.h"

namespace tvk::testbench {

struct PaddedPage {
  int32_t width, rows, stride;
  std::vector<uint8_t> store;
  PaddedPage(int32_t w, int32_t h)
      : width(w), rows(h), stride((w + 31) / 32 * 4), store(static_cast<size_t>(h + 64) * stride, 0) {}
  uint8_t* Row(int32_t y) { return store.data() + static_cast<size_t>(y + 32) * stride; }
  bool Get(int32_t x, int32_t y) { return Row(y)[x / 8] & (0x80 >> (x % 8)); }
  void Set(int32_t x, int32_t y, bool on = true) {
    if (on) Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    else Row(y)[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  }
  // The page at 300 dpi, its margins not offered to the pipeline.
  PrepPageImage Image() {
    return PrepPageImage{Row(0), width, rows, stride, 300, 300, false, static_cast<size_t>(rows) * stride, 0};
  }
  // The page at dpi with the blank rows above and below it the pipeline's
  // to use.
  PrepPageImage FramedImage(int32_t dpi) {
    return PrepPageImage{Row(0), width, rows, stride, dpi, dpi, false, static_cast<size_t>(rows) * stride,
                         stride};
  }
};

}  // namespace tvk::testbench
