// Naive per-pixel references for the morphology tests: erosion and dilation
// by a template with white outside the inner area, and the run-length filter
// by its definition along rows or columns. They read and write single pixels
// of testbench images and share no code with the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/testbench.h"

namespace tvk::morphref {

struct Template {
  int32_t columns = 1, rows = 1, anchorX = 0, anchorY = 0;
  std::vector<uint8_t> cells;  // row by row: 1 hit, 2 miss, else ignored
};

// Erosion (hit-or-miss) of the inner area; all-ignored templates give black.
testbench::WordImage NaiveErode(const testbench::WordImage& src, const Template& t);
// Dilation: OR over hit cells of the source shifted by the cell's offset.
testbench::WordImage NaiveDilate(const testbench::WordImage& src, const Template& t);
// Run-length filter of the inner area along rows (vertical: along columns).
testbench::WordImage NaiveRunFilter(const testbench::WordImage& src, bool vertical, int colour, int outside,
                                    int32_t min, int32_t max, int mode);
// True when every inner pixel of the two images agrees.
bool InnerEqual(const testbench::WordImage& a, const testbench::WordImage& b);
// True when every pixel outside the inner area of the buffer's frame is white.
bool FrameWhite(const testbench::WordImage& image);

}  // namespace tvk::morphref
