// Grey pages: greyscale and colour images are read as rows of 8-bit grey
// (0 black) and made bilevel with one threshold for the whole page taken
// from the page's grey-level histogram, the level that best separates ink
// from paper (the largest variance between the two classes). The readers
// decode a file twice, first into the histogram, then into the page's
// bits, so that a page never holds more than its bitmap and a row.
#pragma once

#include <cstdint>

#include "cli/page_readers.h"

namespace tvkcli {

// The threshold of the histogram: grey levels below it are ink; halfway
// between the ink and the paper level. 128 for a page of one level.
int GreyThreshold(const uint64_t histogram[256]);
// Luminance of an RGB pixel (ITU-R BT.601 weights), composited on white
// by alpha.
uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha = 255);

// Where a reader's grey rows go: counted on the first pass, thresholded
// into the page on the second.
class GreySink {
 public:
  explicit GreySink(Page& page) : page_(page) {}
  // The page's size and resolution, from the file's header, on each pass.
  void Begin(int32_t width, int32_t rows, int32_t xDpi, int32_t yDpi);
  // n grey pixels of row y at columns x0, x0 + dx, ...
  void Put(uint32_t y, uint32_t x0, uint32_t dx, const uint8_t* grey, uint32_t n);
  // Ends the counting pass: the threshold is taken and the page made blank.
  void StartThresholding();
  bool counting() const { return counting_; }
  // Runs pass (a decoding of the whole image into this sink, answering
  // success) to count, then again to threshold; the first failure's answer.
  template <class Pass>
  auto Twice(Pass pass) {
    auto r = pass();
    if (!r) return r;
    StartThresholding();
    return pass();
  }

 private:
  Page& page_;
  bool counting_ = true;
  uint64_t histogram_[256] = {};
};

}  // namespace tvkcli
