// The imaging test bench: images in the imaging library's row layout with
// a frame, conversion from and to PBM pages, random and rendered test pages,
// a malloc-backed library context, and naive per-pixel reference
// implementations that the kernels are checked against. The references
// read and write single pixels through GetBits / SetBits and share no code
// with the library.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/image/pbm.h"
#include "tvk/ipslib.h"

namespace tvk::testbench {

// A context whose entries are malloc, calloc, realloc and free.
IpsContext MallocContext();

// An image in the library's layout: rows of 32-bit little-endian words, the
// first pixel in the most significant bits; `frame` pixels on every side;
// stride a multiple of 8 bytes plus `extraStride` bytes.
struct WordImage {
  int32_t width = 0, height = 0, depth = 1, frame = 0;
  int32_t stride = 0;
  std::vector<uint64_t> store;

  WordImage() = default;
  WordImage(int32_t width, int32_t height, int32_t depth = 1, int32_t frame = 32, int32_t extraStride = 0);
  uint8_t* Bits() { return reinterpret_cast<uint8_t*>(store.data()); }
  const uint8_t* Bits() const { return reinterpret_cast<const uint8_t*>(store.data()); }
  int32_t FullWidth() const { return width + 2 * frame; }
  int32_t FullHeight() const { return height + 2 * frame; }
  // Pixel (x, y) of the inner area; the frame lies at negative and large coordinates.
  uint32_t Get(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y, uint32_t value);
};

// bitCount bits starting at bit column `bit` of row `row` of a buffer in the
// library's layout (row and bit from the buffer's first byte).
uint32_t GetBits(const uint8_t* buf, int64_t stride, int64_t row, int64_t bit, int count);
void SetBits(uint8_t* buf, int64_t stride, int64_t row, int64_t bit, int count, uint32_t value);

// Fills every bit of the buffer (frame included) with probability `density` of 1.
void FillRandom(WordImage& image, std::mt19937& rng, double density = 0.5);
// Clears the frame.
void ClearFrame(WordImage& image);

// A 1-bit image from a PBM page and back (inner area only).
WordImage FromPbm(const PbmImage& pbm, int32_t frame = 32);
PbmImage ToPbm(const WordImage& image);

// A page of text lines rendered with a DejaVu font through FreeType, plus a
// few rules and boxes. pixelSize is the font size in pixels. Aborts the test
// run (throws) when the font cannot be loaded.
PbmImage RenderTextPage(int32_t width, int32_t height, int pixelSize, uint32_t seed);

// ---- Naive references ------------------------------------------------------

// Raster operation with the blitter's argument meaning, pixel by pixel.
IpsStatus NaiveRasterOp(uint8_t* dest, int32_t destWidth, int32_t destHeight, int32_t destOriginX,
                        int32_t destOriginY, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t depth, int32_t destStride, int32_t code, const uint8_t* source,
                        int32_t sourceWidth, int32_t sourceHeight, int32_t sourceX, int32_t sourceY,
                        int32_t sourceOriginX, int32_t sourceOriginY, int32_t sourceStride);
int64_t NaiveCount(const uint8_t* bits, int32_t x, int32_t y, int32_t w, int32_t h, int32_t depth,
                   int32_t stride);
// Run histograms by the definitions: runs of a colour (modes 0 and 1) or
// distances between black-run starts (mode 2), along sampled rows or pixel
// columns of the sampled byte columns.
void NaiveRunHist(bool vertical, const uint8_t* bits, int32_t stride, int32_t x, int32_t y, int32_t w,
                  int32_t h, std::vector<uint32_t>& histogram, int32_t step, int32_t mode, bool edge,
                  bool fold, bool weight);
// Quarter turns of the inner area by the pixel mapping.
WordImage NaiveRotate(const WordImage& source, bool clockwise);

// Reduction by 2^stages.size(): each stage maps a 2 x 2 block to 1 when at
// least t of its pixels are 1 (t outside 1..3 acts as 4); the result is cut
// to dstWidth x dstHeight (no frame).
WordImage NaiveReduce(const WordImage& source, int32_t dstWidth, int32_t dstHeight,
                      const std::vector<int>& thresholds);

}  // namespace tvk::testbench
