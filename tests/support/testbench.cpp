// Implementation of the imaging test bench: framed word images, PBM
// conversion, random fills, FreeType-rendered pages, naive references.
#include "tests/support/testbench.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tvk::testbench {
namespace {

// Builds test images, moves them between word-based and byte-based bit layouts, and computes slow
// bit-by-bit results to compare against. The reference routines, and the pixel accessors of
// WordImage, go through GetBit and SetBit, so the word layout is defined in those two functions
// alone. PBM pages keep a separate byte-wise layout, which FillRect and RenderTextPage write
// directly and FromPbm and ToPbm translate. Nothing here keeps state between calls: random content
// depends on the generator or seed passed in.
void* MallocAlloc(size_t size, int, void*) { return std::malloc(size); }
void* MallocCalloc(size_t count, size_t size, int, void*) { return std::calloc(count, size); }
void* MallocRealloc(void* p, size_t size, int, void*) { return std::realloc(p, size); }
void MallocFree(void* p, int, void*) { std::free(p); }

// Builds the word from its bytes, so the result does not depend on the host's byte order or on
// alignment. Bit column 0 is the top bit of byte 3, and column 31 is the lowest bit of byte 0.
uint32_t GetBit(const uint8_t* buf, int64_t stride, int64_t row, int64_t bit) {
  const uint8_t* word = buf + row * stride + (bit >> 5) * 4;
  const uint32_t w = word[0] | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 | uint32_t{word[3]} << 24;
  return (w >> (31 - (bit & 31))) & 1;
}

void SetBit(uint8_t* buf, int64_t stride, int64_t row, int64_t bit, uint32_t v) {
  uint8_t* word = buf + row * stride + (bit >> 5) * 4;
  // For bit column 5, pos is 26, so byte 3 is changed with mask 0x04. The other bits of that byte
  // are kept.
  const int pos = 31 - static_cast<int>(bit & 31);  // bit within the little-endian word
  uint8_t& byte = word[pos / 8];
  const uint8_t m = static_cast<uint8_t>(1u << (pos % 8));
  byte = v ? (byte | m) : (byte & ~m);
}

const char* const kWords[] = {"the",        "quick",  "brown",    "fox",    "jumps",   "over",   "lazy",
                              "dog",        "page",   "reader",   "engine", "Letters", "and",    "digits",
                              "0123456789", "rotate", "quarter",  "turn",   "count",   "pixels", "WAVE",
                              "Jolly",      "sphinx", "of",       "black",  "quartz",  "judge",  "my",
                              "vow",        "(note)", "x-height", "Tarvisk"};

// The rectangle is half-open, x1 and y1 excluded, and is clipped to the page. It only sets bits,
// so overlapping shapes merge.
void FillRect(PbmImage& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const size_t rb = p.RowBytes();
  for (int32_t y = std::max(0, y0); y < std::min(p.height, y1); ++y)
    for (int32_t x = std::max(0, x0); x < std::min(p.width, x1); ++x)
      p.bits[y * rb + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

}  // namespace

IpsContext MallocContext() {
  IpsContext ctx;
  IpsContextInit(&ctx, MallocAlloc, MallocCalloc, MallocRealloc, MallocFree, nullptr, MallocAlloc,
                 MallocCalloc, MallocRealloc, MallocFree, nullptr, 0, 0, 0, nullptr, nullptr, sizeof ctx);
  return ctx;
}

WordImage::WordImage(int32_t w, int32_t h, int32_t d, int32_t f, int32_t extraStride)
    : width(w), height(h), depth(d), frame(f) {
  // Widened to 64 bits before multiplying, so a large width times depth cannot overflow.
  const int64_t bits = (int64_t{w} + 2 * f) * d;
  // Rounds the row up to whole 8-byte units: width 100, frame 32 and depth 1 give 164 bits, hence
  // 3 units or 24 bytes, before extraStride is added.
  stride = static_cast<int32_t>((bits + 63) / 64 * 8 + extraStride);
  const int64_t bytes = int64_t{stride} * (h + 2 * f);
  // The store counts 8-byte elements, so the total is rounded up again for an extraStride that is
  // not a multiple of 8. The zero fill is what leaves the frame clear in images built from
  // scratch.
  store.assign(static_cast<size_t>((bytes + 7) / 8), 0);
}

// Shifts by the frame, so (-frame, -frame) is the first pixel of the buffer. Coordinates are not
// checked; they must stay within the frame.
uint32_t WordImage::Get(int32_t x, int32_t y) const {
  return GetBits(Bits(), stride, y + frame, int64_t{x + frame} * depth, depth);
}

void WordImage::Set(int32_t x, int32_t y, uint32_t value) {
  SetBits(Bits(), stride, y + frame, int64_t{x + frame} * depth, depth, value);
}

// The first bit read becomes the most significant of the result, so count may be at most 32.
uint32_t GetBits(const uint8_t* buf, int64_t stride, int64_t row, int64_t bit, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 1) | GetBit(buf, stride, row, bit + i);
  return v;
}

// Writes in the same order as GetBits reads: value 2 with count 2 stores a 1, then a 0.
void SetBits(uint8_t* buf, int64_t stride, int64_t row, int64_t bit, int count, uint32_t value) {
  for (int i = 0; i < count; ++i) SetBit(buf, stride, row, bit + i, (value >> (count - 1 - i)) & 1);
}

void FillRandom(WordImage& image, std::mt19937& rng, double density) {
  std::bernoulli_distribution bit(density);
  auto* b = image.Bits();
  // Covers the whole store, so stride padding and extra stride bytes get random bits as well as
  // the frame.
  const size_t n = image.store.size() * 8;
  for (size_t i = 0; i < n; ++i) {
    uint8_t v = 0;
    for (int k = 0; k < 8; ++k) v = static_cast<uint8_t>(v << 1 | bit(rng));
    b[i] = v;
  }
}

// Touches frame pixels only; padding bits to the right of the frame keep their contents.
void ClearFrame(WordImage& image) {
  for (int32_t y = -image.frame; y < image.height + image.frame; ++y)
    for (int32_t x = -image.frame; x < image.width + image.frame; ++x)
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) image.Set(x, y, 0);
}

WordImage FromPbm(const PbmImage& pbm, int32_t frame) {
  WordImage out(pbm.width, pbm.height, 1, frame);
  const size_t rb = pbm.RowBytes();
  for (int32_t y = 0; y < pbm.height; ++y)
    for (int32_t x = 0; x < pbm.width; ++x) out.Set(x, y, (pbm.bits[y * rb + x / 8] >> (7 - x % 8)) & 1);
  return out;
}

// Any nonzero pixel value becomes 1, so deeper images are accepted too. The bits start at zero
// because the loop only ORs ones in.
PbmImage ToPbm(const WordImage& image) {
  PbmImage out;
  out.width = image.width;
  out.height = image.height;
  const size_t rb = out.RowBytes();
  out.bits.assign(rb * static_cast<size_t>(out.height), 0);
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x)
      if (image.Get(x, y)) out.bits[y * rb + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return out;
}

PbmImage RenderTextPage(int32_t width, int32_t height, int pixelSize, uint32_t seed) {
  static const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("FreeType did not start");
  if (FT_New_Face(lib, kFont, 0, &face) != 0) {
    // Nothing else releases the library, so it must be closed before the throw.
    FT_Done_FreeType(lib);
    throw std::runtime_error(std::string("cannot load font ") + kFont);
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  PbmImage page;
  page.width = width;
  page.height = height;
  page.bits.assign(page.RowBytes() * static_cast<size_t>(height), 0);
  const size_t rb = page.RowBytes();
  std::mt19937 rng(seed);
  const int32_t margin = width / 12;
  const int32_t lineStep = pixelSize * 3 / 2;
  // base is the baseline of a line. With width 850, height 1100 and pixelSize 20, margin is 70 and
  // lineStep 30, so baselines run from 90 to 990, 31 lines.
  for (int32_t base = margin + pixelSize; base + pixelSize / 2 < height - margin; base += lineStep) {
    int32_t pen = margin;
    while (true) {
      // Takes the raw generator output modulo the word count, not a standard distribution, whose
      // results may differ between library implementations.
      const std::string word = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
      for (char ch : word) {
        // Mono rendering yields one bit per pixel, leftmost in the high bit, which the copy below
        // relies on. A character that fails to load is skipped without moving the pen.
        if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
          continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r) {
          // bitmap_top is measured upwards from the baseline while page rows grow downwards:
          // baseline 90 with a top of 15 puts glyph row 0 at row 75.
          const int32_t py = base - g->bitmap_top + static_cast<int32_t>(r);
          for (unsigned c = 0; c < bm.width; ++c) {
            const int32_t px = pen + g->bitmap_left + static_cast<int32_t>(c);
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            if ((bm.buffer[r * bm.pitch + c / 8] >> (7 - c % 8)) & 1)
              page.bits[py * rb + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
          }
        }
        // The advance is in 1/64 pixel, so 640 moves the pen by 10 pixels.
        pen += static_cast<int32_t>(g->advance.x >> 6);
      }
      pen += pixelSize / 3;
      // Tested after a word is drawn, so a line holds at least one word. A long last word may pass
      // the margin; the clipping above keeps it on the page.
      if (pen > width - margin - 4 * pixelSize) break;
    }
  }
  // A rule under the first line and a frame round the text block.
  FillRect(page, margin, margin + pixelSize + 4, width - margin, margin + pixelSize + 6);
  FillRect(page, margin / 2, margin / 2, width - margin / 2, margin / 2 + 2);
  FillRect(page, margin / 2, height - margin / 2 - 2, width - margin / 2, height - margin / 2);
  FillRect(page, margin / 2, margin / 2, margin / 2 + 2, height - margin / 2);
  FillRect(page, width - margin / 2 - 2, margin / 2, width - margin / 2, height - margin / 2);
  // The face goes first, because closing the library destroys the faces still attached to it.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return page;
}

IpsStatus NaiveRasterOp(uint8_t* dest, int32_t destWidth, int32_t destHeight, int32_t destOriginX,
                        int32_t destOriginY, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t depth, int32_t destStride, int32_t code, const uint8_t* source,
                        int32_t sourceWidth, int32_t sourceHeight, int32_t sourceX, int32_t sourceY,
                        int32_t sourceOriginX, int32_t sourceOriginY, int32_t sourceStride) {
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return kIpsBadDepth;
  const int64_t d = depth;
  // Bit 0 of code clear means clipping to the destination and source areas; set, only the cuts at
  // the buffer's top and left remain. Bits 1 to 4 hold the truth table, and anything above them
  // makes the constant source 1.
  const bool clipBoth = (code & 1) == 0;
  // Size left after the cuts at the left and top edges decides the status.
  int64_t w = width * d, h = height;
  if (clipBoth) {
    if (x < 0) w += x * d;
    if (y < 0) h += y;
    // A cut at the destination's left or top also advances the source start. With width 10, x -2
    // and sourceX -5 at depth 1, w drops to 8, sx is -3, and 5 columns remain.
    const int64_t sx = sourceX - std::min(x, 0), sy = sourceY - std::min(y, 0);
    if (sx < 0) w += sx * d;
    if (sy < 0) h += sy;
  } else {
    w += std::min<int64_t>(0, (int64_t{destOriginX} + x) * d);
    h += std::min<int64_t>(0, int64_t{destOriginY} + y);
  }
  // Zero is tested before negative, so a zero extent in one direction returns kIpsOk even if the
  // other is negative. Cuts at the right and bottom never affect the status.
  if (w == 0 || h == 0) return kIpsOk;
  if (w < 0 || h < 0) return kIpsBadArgument;

  const int t = (code >> 1) & 15;
  const uint32_t constant = (code >> 5) != 0 ? 1 : 0;
  for (int64_t j = 0; j < height; ++j) {
    for (int64_t i = 0; i < int64_t{width} * d; ++i) {
      // Columns are counted in bits, not pixels, because the operation acts on each bit of a pixel
      // independently.
      const int64_t dcol = x * d + i, drow = y + j, scol = sourceX * d + i, srow = sourceY + j;
      if (clipBoth) {
        if (dcol < 0 || dcol >= destWidth * d || drow < 0 || drow >= destHeight) continue;
        // Applies even without a source buffer, matching the size computation above; the far
        // source edges are tested only when there is one.
        if (scol < 0 || srow < 0) continue;
        if (source && (scol >= sourceWidth * d || srow >= sourceHeight)) continue;
      } else if (destOriginX * d + dcol < 0 || destOriginY + drow < 0) {
        continue;
      }
      const int64_t dbit = destOriginX * d + dcol, dr = destOriginY + drow;
      const uint32_t db = GetBit(dest, destStride, dr, dbit);
      const uint32_t sb =
          source ? GetBit(source, sourceStride, sourceOriginY + srow, sourceOriginX * d + scol) : constant;
      // The source and destination bits select one of four table bits. Table 12 (binary 1100)
      // copies the source, and table 6 (0110) gives exclusive or.
      SetBit(dest, destStride, dr, dbit, (t >> (2 * sb + db)) & 1);
    }
  }
  return kIpsOk;
}

// Counts one bits, not pixels: at depth 8 a pixel of value 255 adds 8.
int64_t NaiveCount(const uint8_t* bits, int32_t x, int32_t y, int32_t w, int32_t h, int32_t depth,
                   int32_t stride) {
  int64_t n = 0;
  for (int64_t j = y; j < int64_t{y} + h; ++j)
    for (int64_t b = int64_t{x} * depth; b < (int64_t{x} + w) * depth; ++b) n += GetBit(bits, stride, j, b);
  return n;
}

// Adds to hist without clearing it, so calls accumulate. step must be positive for the loops to
// advance, and fold needs a non-empty hist.
void NaiveRunHist(bool vertical, const uint8_t* bits, int32_t stride, int32_t x, int32_t y, int32_t w,
                  int32_t h, std::vector<uint32_t>& hist, int32_t step, int32_t mode, bool edge, bool fold,
                  bool weight) {
  const int64_t len = static_cast<int64_t>(hist.size());
  auto add = [&](int64_t run) {
    const uint32_t v = weight ? static_cast<uint32_t>(run) : 1u;
    // With 8 entries, a run of 11 is dropped, or with fold goes to entry 7; with weight it adds 11
    // there instead of 1.
    if (run < len) hist[run] += v;
    else if (fold) hist[len - 1] += v;
  };
  auto scan = [&](const std::vector<uint8_t>& p) {
    const int64_t n = static_cast<int64_t>(p.size());
    if (mode == 2) {
      int64_t previous = -1;
      for (int64_t i = 1; i < n; ++i) {
        if (p[i] && !p[i - 1]) {
          if (previous >= 0) add(i - previous);
          previous = i;
        }
      }
      return;
    }
    const uint8_t c = mode == 1 ? 1 : 0;
    for (int64_t i = 0; i < n;) {
      if (p[i] != c) {
        ++i;
        continue;
      }
      int64_t e = i;
      while (e < n && p[e] == c) ++e;
      // Without edge, a run touching either end of the window is ignored, so a line of a single
      // colour adds nothing.
      if (edge || (i > 0 && e < n)) add(e - i);
      i = e;
    }
  };
  std::vector<uint8_t> line;
  if (!vertical) {
    for (int64_t j = y; j < int64_t{y} + h; j += step) {
      line.clear();
      for (int64_t i = x; i < int64_t{x} + w; ++i)
        line.push_back(static_cast<uint8_t>(GetBit(bits, stride, j, i)));
      scan(line);
    }
    return;
  }
  // Here step counts groups of eight pixel columns. With x 5, w 10 and step 1, groups 0 and 1 give
  // columns 5 to 14; with step 2 only columns 5 to 7 are scanned.
  for (int64_t b = x / 8; b <= (int64_t{x} + w - 1) / 8; b += step) {
    for (int64_t c = b * 8; c < b * 8 + 8; ++c) {
      if (c < x || c >= int64_t{x} + w) continue;
      line.clear();
      for (int64_t j = y; j < int64_t{y} + h; ++j)
        line.push_back(static_cast<uint8_t>(GetBit(bits, stride, j, c)));
      scan(line);
    }
  }
}

// Width and height swap. Clockwise, the output's top-left pixel comes from the source's
// bottom-left; otherwise from its top-right. The output has a frame of the same size, left at
// zero.
WordImage NaiveRotate(const WordImage& source, bool clockwise) {
  WordImage out(source.height, source.width, source.depth, source.frame);
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x)
      out.Set(x, y, clockwise ? source.Get(y, source.height - 1 - x) : source.Get(source.width - 1 - y, x));
  return out;
}

WordImage NaiveReduce(const WordImage& source, int32_t dstWidth, int32_t dstHeight,
                      const std::vector<int>& thresholds) {
  WordImage cur = source;
  for (int t : thresholds) {
    const int need = t >= 1 && t <= 3 ? t : 4;
    // Halving rounds down, so an odd last column or row is dropped: width 7 becomes 3.
    WordImage next(cur.width / 2, cur.height / 2, 1, 0);
    for (int32_t y = 0; y < next.height; ++y)
      for (int32_t x = 0; x < next.width; ++x) {
        // The sum equals the number of set pixels only because the values are 0 or 1, so the
        // source must be 1 bit deep.
        const int n = static_cast<int>(cur.Get(2 * x, 2 * y) + cur.Get(2 * x + 1, 2 * y) +
                                       cur.Get(2 * x, 2 * y + 1) + cur.Get(2 * x + 1, 2 * y + 1));
        next.Set(x, y, n >= need ? 1 : 0);
      }
    cur = std::move(next);
  }
  WordImage out(dstWidth, dstHeight, 1, 0);
  // Get does not check its range, so the requested size must fit the reduced image: width 100
  // after two stages allows at most 25.
  for (int32_t y = 0; y < dstHeight; ++y)
    for (int32_t x = 0; x < dstWidth; ++x) out.Set(x, y, cur.Get(x, y));
  return out;
}

}  // namespace tvk::testbench
