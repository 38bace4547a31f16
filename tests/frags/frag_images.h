// One-bit test images for the span suppliers and the fragment stream, and
// naive references over their pixels: the black runs of every row, and the
// connected components (4- or 8-connected) as their runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "core/strip_iter.h"
#include "pageprep/pageprep_services.h"
#include "records/span_part.h"

namespace tvk::fragtest {

using SpanRun = std::tuple<int, int, int>;  // row, first, last

struct BitImage {
  int32_t width = 0, rows = 0, stride = 0;
  std::vector<uint8_t> bits;

  BitImage(int32_t w, int32_t h)
      : width(w), rows(h), stride((w + 7) / 8 + 1), bits(static_cast<size_t>(h) * stride) {}
  bool Get(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < rows && ((bits[Index(x, y)] >> (7 - x % 8)) & 1);
  }
  void Set(int32_t x, int32_t y) { bits[Index(x, y)] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
  void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) Set(x, y);
  }
  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * stride + x / 8; }
};

// The image as a 300-dpi page image.
PrepPageImage PageImageOf(const BitImage& page);
// Makes *part read *image zone by zone through the strip reader over the
// zone list (list is started in list mode); FragSourceSelect's answer. The
// image and the list must outlive the reading.
int ZoneReaderSelect(const PrepPageImage& image, StripIter& list, SpanPart& part);
// The image as a one-bit page part at the origin.
SpanPart ImagePart(const BitImage& image, int32_t xOrigin = 0, int32_t yOrigin = 0);
// Random pixels of the given density; the bits past the width are set too,
// so that a reader must never count them.
BitImage RandomImage(int32_t width, int32_t rows, double density, unsigned seed);
// Every black run of every row, left to right, moved by the origin.
std::vector<SpanRun> NaiveRuns(const BitImage& image, int32_t xOrigin = 0, int32_t yOrigin = 0);
// Every connected component as its runs sorted by row and column; the
// components sorted by their runs.
std::vector<std::vector<SpanRun>> NaiveComponents(const BitImage& image, bool eightConnected);

}  // namespace tvk::fragtest
