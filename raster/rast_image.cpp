// The RastImage object: layout arithmetic, constructors and views, whole-
// buffer fills, pixel access, bounding box, bit-order conversion and the
// clipped rectangle blit.
#include "raster/rast_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/lifetime_pools.h"
#include "raster/rast_context.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "tvk/ipslib.h"
#include "tvk/words.h"

namespace tvk {
namespace {

// Creates, views, fills, measures and copies 1-bit images that sit with their margins in one
// buffer. Constructors turn the requested size into a stride and a row count, refuse what the
// 16-bit header fields cannot hold, and let SetLayout write the header; owning images get cleared
// memory from AllocOwned, while views point into memory that belongs to others. Pixel access and
// margin fills count bits in byte order, whereas the blit puts its bitmaps into word order for the
// library and swaps them back. The conversions decide by RastCodePath and wordOrder, so wordOrder
// must match the real state of the buffer.
constexpr int32_t kU16Max = 65535;

size_t BufferBytes(const RastImage* image) { return size_t{image->rows} * image->stride; }

// Bytes per buffer row for an image row of imageBits, or 0 when the margins
// are not multiples of 32 or the row is empty or too long for the stride field.
int32_t RowStride(int32_t imageBits, const RastMargins& m) {
  // Margins of whole words keep image column 0 on a word boundary, which the word-based scans and
  // fills below count on.
  if (m.left % 32 != 0 || m.right % 32 != 0) return 0;
  // Callers pass imageBits already rounded up to 32 or 64, so the division by 8 is exact: width
  // 100 padded to 128 with margins of 32 gives 192 bits, a stride of 24.
  const int32_t rowBits = m.left + m.right + imageBits;
  if (rowBits == 0 || rowBits / 8 > kU16Max) return 0;
  return rowBits / 8;
}

// Buffer rows, or 0 when empty or beyond the rows field.
int32_t BufferRows(int32_t height, const RastMargins& m) {
  const int32_t rows = m.top + height + m.bottom;
  return rows > kU16Max ? 0 : rows;
}

bool SizeFits(int32_t width, int32_t height) {
  return width >= 0 && width <= kU16Max && height >= 0 && height <= kU16Max;
}

// Narrows without checking, so callers must have validated the sizes. It also resets wordOrder to
// 0, which is why RastClone copies that field afterwards.
void SetLayout(RastImage* image, int32_t width, int32_t height, const RastMargins& m, int32_t stride,
               int32_t rows) {
  image->width = static_cast<uint16_t>(width);
  image->height = static_cast<uint16_t>(height);
  image->stride = static_cast<uint16_t>(stride);
  image->rows = static_cast<uint16_t>(rows);
  image->marginTop = m.top;
  image->marginBottom = m.bottom;
  image->marginLeft = m.left;
  image->marginRight = m.right;
  image->wordOrder = 0;
}

// Header plus owned, cleared bits of stride x rows bytes; aligned puts the
// first image byte of row 0 on an 8-byte boundary (4 spare bytes).
RastImage* AllocOwned(int32_t width, int32_t height, const RastMargins& m, int32_t stride, int32_t rows,
                      bool aligned) {
  // The 4 spare bytes make room for moving the start of the buffer by one word below.
  const size_t bytes = size_t(stride) * rows + (aligned ? 4 : 0);
  auto* block = static_cast<uint8_t*>(PPAlloc(bytes));
  if (!block) return nullptr;
  auto* image = static_cast<RastImage*>(PPAlloc(sizeof(RastImage)));
  if (!image) {
    PPFree(block);
    return nullptr;
  }
  std::memset(block, 0, bytes);
  image->block = block;
  image->bits = block;
  // If the block starts on an 8-byte boundary and the left margin is 32 bits, the first image byte
  // would lie at offset 4; moving bits by 4 puts it at offset 8. The block field keeps the address
  // that must be freed.
  if (aligned && ((reinterpret_cast<uintptr_t>(block) + m.left / 8) & 4) != 0) image->bits += 4;
  image->ownsBits = 1;
  SetLayout(image, width, height, m, stride, rows);
  return image;
}

void FillBytes(uint8_t* p, size_t n, int value) { std::memset(p, value ? 0xFF : 0, n); }

}  // namespace

RastImage* RastCreateEx(int32_t width, int32_t height, const RastMargins& margins, bool aligned) {
  if (!SizeFits(width, height)) return nullptr;
  const int32_t pad = aligned ? 64 : 32;
  const int32_t stride = RowStride((width + pad - 1) / pad * pad, margins);
  const int32_t rows = BufferRows(height, margins);
  if (stride == 0 || rows == 0) return nullptr;
  return AllocOwned(width, height, margins, stride, rows, aligned);
}

RastImage* RastCreate(int32_t width, int32_t height, const RastMargins& margins) {
  return RastCreateEx(width, height, margins, true);
}

RastImage* RastCreateForBox(const Box& box) {
  if (box.bottom < box.top) return nullptr;
  return RastCreate(box.Width(), box.Height(), {32, 32, 32, 32});
}

RastImage* RastCreateFromRows(int32_t width, int32_t height, const RastMargins& margins,
                              const void* sourceRows, int32_t pitch) {
  if (!sourceRows) return nullptr;
  RastImage* image = RastCreate(width, height, margins);
  if (!image) return nullptr;
  // Whole words are read from each source row, so width 33 needs 8 readable bytes per row, even in
  // the last one.
  const size_t rowBytes = size_t(width + 31) / 32 * 4;
  const auto* source = static_cast<const uint8_t*>(sourceRows);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(RastBufferRow(image, y) + image->marginLeft / 8, source + ptrdiff_t(y) * pitch, rowBytes);
  return image;
}

RastImage* RastCreateFromRect(const RastImage* source, int32_t x, int32_t y, int32_t w, int32_t h,
                              const RastMargins& margins) {
  if (!source || w < 1 || h < 1 || x < 0 || y < 0 || x + w > source->width || y + h > source->height)
    return nullptr;
  // Counts the bytes touched, not w / 8: x = 5 and w = 10 reach from byte 0 to byte 1, so 2 bytes
  // are copied and the new image is 16 pixels wide.
  const int32_t byteCount = (x + w - 1) / 8 - x / 8 + 1;
  RastImage* image = RastCreate(byteCount * 8, h, margins);
  if (!image) return nullptr;
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(RastBufferRow(image, r) + image->marginLeft / 8,
                RastBufferRow(source, y + r) + source->marginLeft / 8 + x / 8, byteCount);
  return image;
}

RastImage* RastClone(const RastImage* source, bool copy) {
  if (!source) return nullptr;
  const RastMargins m{source->marginTop, source->marginBottom, source->marginLeft, source->marginRight};
  // Uses the source's own stride instead of going through RastCreate, whose padding to 64 bits
  // could give a different layout for a source padded to 32.
  RastImage* image = AllocOwned(source->width, source->height, m, source->stride, source->rows, true);
  if (!image) return nullptr;
  image->wordOrder = source->wordOrder;
  if (copy) RastOp(source, image, 1);
  return image;
}

RastImage* RastWrap(int32_t width, int32_t height, const RastMargins& margins, void* bits) {
  if (!bits || !SizeFits(width, height)) return nullptr;
  // The caller's memory must follow this layout: rows padded to 32 bits, not 64, and stride x rows
  // bytes in total.
  const int32_t stride = RowStride((width + 31) / 32 * 32, margins);
  const int32_t rows = BufferRows(height, margins);
  if (stride == 0 || rows == 0) return nullptr;
  auto* image = static_cast<RastImage*>(PPAlloc(sizeof(RastImage)));
  if (!image) return nullptr;
  image->block = nullptr;
  image->bits = static_cast<uint8_t*>(bits);
  image->ownsBits = 0;
  SetLayout(image, width, height, margins, stride, rows);
  return image;
}

RastImage* RastBand(const RastImage* source, int32_t first, int32_t n) {
  if (!source || n < 1 || first < 0 || source->rows < first + n) return nullptr;
  auto* band = static_cast<RastImage*>(PPAlloc(sizeof(RastImage)));
  if (!band) return nullptr;
  // The source's margin rows inside the band, rounded down to multiples of 32.
  const int32_t top = std::min(std::max(source->marginTop - first, 0), n) / 32 * 32;
  // Rows of the band that lie past the last image row of the source.
  const int32_t below = std::max(first + n - (source->marginTop + source->height), 0);
  // Limited to n - top so the band's height cannot become negative. Margin rows lost in the
  // rounding count as image rows: with 18 rows below the image, bottom is 0 and those 18 belong to
  // the band's height.
  const int32_t bottom = std::min(below, n - top) / 32 * 32;
  band->block = nullptr;
  band->bits = source->bits + size_t(first) * source->stride;
  band->ownsBits = 0;
  const RastMargins m{static_cast<uint16_t>(top), static_cast<uint16_t>(bottom), source->marginLeft,
                      source->marginRight};
  SetLayout(band, source->width, n - top - bottom, m, source->stride, n);
  return band;
}

void RastFree(RastImage** image) {
  if (!image || !*image) return;
  // Views skip this and lose only their header. The block is freed rather than bits, which may
  // have been moved 4 bytes for alignment.
  if ((*image)->ownsBits && (*image)->block) PPFree((*image)->block);
  PPFree(*image);
  *image = nullptr;
}

bool RastHasFrame(const RastImage* image) {
  return image->marginTop >= kIpsFrame && image->marginBottom >= kIpsFrame &&
         image->marginLeft >= kIpsFrame && image->marginRight >= kIpsFrame;
}

bool RastSameLayout(const RastImage* a, const RastImage* b) {
  return a->width == b->width && a->height == b->height && a->stride == b->stride && a->rows == b->rows &&
         a->marginTop == b->marginTop && a->marginLeft == b->marginLeft &&
         a->marginBottom == b->marginBottom && a->marginRight == b->marginRight;
}

void RastClear(RastImage* image) { FillBytes(image->bits, BufferBytes(image), 0); }

void RastSetAll(RastImage* image) { FillBytes(image->bits, BufferBytes(image), 1); }

int RastIsBlank(const RastImage* image) {
  // The stride is a multiple of 4, so whole words cover the buffer with no bytes left over.
  const size_t words = BufferBytes(image) / 4;
  for (size_t i = 0; i < words; ++i)
    if (Load32(image->bits + 4 * i) != 0) return 0;
  return 1;
}

void RastFillMargins(RastImage* image, int value) {
  const size_t stride = image->stride;
  FillBytes(image->bits, image->marginTop * stride, value);
  const size_t after = size_t(image->marginTop + image->height) * stride;
  FillBytes(image->bits + after, BufferBytes(image) - after, value);
  const size_t leftBytes = image->marginLeft / 32 * 4;
  const size_t rightStart = size_t(image->marginLeft + image->width + 31) / 32 * 4;
  // Unused bits between the image width and the next word boundary. Width 45 leaves 19: with a
  // left margin of 32, byte 9 holds the last 5 image bits and 3 padding bits, bytes 10 and 11 are
  // all padding, and rightStart is 12.
  const int32_t padBits = (image->width + 31) / 32 * 32 - image->width;
  const size_t tailByte = (image->marginLeft + image->width) / 8;
  // Selects the padding bits in the byte shared with the image: 19 % 8 = 3 gives 0x07. This is
  // right for byte order only, where later pixels occupy lower bits.
  const uint8_t lowMask = static_cast<uint8_t>((1u << (padBits % 8)) - 1);
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* row = RastBufferRow(image, y);
    FillBytes(row, leftBytes, value);
    FillBytes(row + rightStart, stride - rightStart, value);
    if (padBits == 0) continue;
    size_t next = tailByte;
    // Only a shared byte is masked; when the image ends on a byte boundary, whole-byte filling
    // starts at tailByte itself.
    if (padBits % 8 != 0) {
      row[tailByte] = value ? (row[tailByte] | lowMask) : (row[tailByte] & ~lowMask);
      ++next;
    }
    FillBytes(row + next, padBits / 8, value);
  }
}

void RastMarginsGrow32(RastImage* image) {
  image->marginTop += 32;
  image->marginBottom += 32;
  image->marginLeft += 32;
  image->marginRight += 32;
  image->rows += 64;
  // The stride stays the same, so the origin moves up 32 rows and left one word. The larger top
  // and left margins cancel that move, and image pixel (0, 0) keeps its address.
  image->bits -= 32 * size_t(image->stride) + 4;
}

// Exact inverse of RastMarginsGrow32. Each margin must be at least 32, or its unsigned 16-bit
// field wraps round.
void RastMarginsShrink32(RastImage* image) {
  image->marginTop -= 32;
  image->marginBottom -= 32;
  image->marginLeft -= 32;
  image->marginRight -= 32;
  image->rows -= 64;
  image->bits += 32 * size_t(image->stride) + 4;
}

int RastGetPixel(const RastImage* image, int32_t x, int32_t y) {
  // Column 10 is in byte 1, shifted down by 7 - 2 = 5.
  return (image->bits[size_t(y) * image->stride + x / 8] >> (7 - x % 8)) & 1;
}

int RastGetImagePixel(const RastImage* image, int32_t x, int32_t y) {
  return RastGetPixel(image, x + image->marginLeft, y + image->marginTop);
}

void RastSetPixel(RastImage* image, int32_t x, int32_t y, int value) {
  uint8_t& byte = image->bits[size_t(y) * image->stride + x / 8];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  byte = value ? (byte | bit) : (byte & ~bit);
}

void RastSetRowSpan(RastImage* image, int32_t x0, int32_t x1, int32_t y) {
  for (int32_t x = x0; x <= x1; ++x) RastSetPixel(image, x, y, 1);
}

// Nothing is clipped or checked here, so both rectangles must lie inside their buffers, and the
// row copies must not overlap because memcpy is used.
int RastCopyBytesRect(const RastImage* source, RastImage* destination, int32_t sourceByteX, int32_t sourceRow,
                      int32_t destByteX, int32_t destRow, int32_t byteCount, int32_t rowCount) {
  for (int32_t r = 0; r < rowCount; ++r)
    std::memcpy(destination->bits + size_t(destRow + r) * destination->stride + destByteX,
                source->bits + size_t(sourceRow + r) * source->stride + sourceByteX, byteCount);
  return 0;
}

void RastBlackBox(const RastImage* image, uint16_t box[4]) {
  // Set first, so that the early returns below report an image without black pixels.
  std::fill(box, box + 4, uint16_t{0xFFFF});
  const size_t stride = image->stride, words = stride / 4;
  const uint8_t* first = RastBufferRow(image, 0);
  // The rows are scanned as one run of words from both ends; dividing a word index by the words
  // per row then gives its row. Testing for zero does not depend on the bit order.
  const size_t total = image->height * words;
  size_t lo = 0, hi = total;
  while (lo < total && Load32(first + 4 * lo) == 0) ++lo;
  if (lo == total) return;
  while (Load32(first + 4 * (hi - 1)) == 0) --hi;
  const int32_t y0 = static_cast<int32_t>(lo / words), y1 = static_cast<int32_t>((hi - 1) / words);
  const bool wordPath = RastCodePath() == 0;
  // Pixel index within a word: bit 31 down in word order, byte by byte otherwise.
  auto ordered = [wordPath](uint32_t w) { return wordPath ? w : __builtin_bswap32(w); };
  // Merges one word column over rows y0 to y1, so a single result shows which of its 32 pixel
  // columns hold black.
  auto columnOr = [&](size_t c) {
    uint32_t acc = 0;
    for (int32_t y = y0; y <= y1; ++y) acc |= Load32(first + y * stride + 4 * c);
    return ordered(acc);
  };
  // Column words are limited to the image, leaving out the left and right margins.
  const size_t c0 = image->marginLeft / 32, c1 = words - image->marginRight / 32;
  size_t left = c0;
  while (left < c1 && columnOr(left) == 0) ++left;
  if (left == c1) return;  // black only in the margins: no image pixel
  // The walk back needs no lower bound, because column `left` is known to be nonzero.
  size_t right = c1 - 1;
  while (columnOr(right) == 0) --right;
  // The leftmost pixel is the highest bit after ordering: one word past c0 with 5 leading zeros
  // gives 32 + 5 = 37.
  box[0] = static_cast<uint16_t>(32 * (left - c0) + std::countl_zero(columnOr(left)));
  box[1] = static_cast<uint16_t>(y0);
  // Counted from the low end: one word past c0 with 4 trailing zeros gives 32 + 31 - 4 = 59.
  box[2] = static_cast<uint16_t>(32 * (right - c0) + 31 - std::countr_zero(columnOr(right)));
  box[3] = static_cast<uint16_t>(y1);
}

// Unlike RastBlitRect, moving x or y into the image does not shorten w or h by the same amount: x
// = -5 and w = 20 in an image 100 wide become 0 and 20.
int RastClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h, const RastImage* image) {
  *x = std::clamp<int32_t>(*x, 0, std::max(image->width - 1, 0));
  *y = std::clamp<int32_t>(*y, 0, std::max(image->height - 1, 0));
  *w = std::max(std::min<int32_t>(*w, image->width - *x), 0);
  *h = std::max(std::min<int32_t>(*h, image->height - *y), 0);
  return 0;
}

void RastSwapOrder(RastImage* image) {
  // Margin rows above and below are not swapped; while they are uniformly white or black, they
  // read the same in both orders.
  IpsSwapRowBytes(RastIpsContext(), RastBufferRow(image, 0), image->stride, image->height);
}

bool RastHeldInWords(const RastImage* image) { return RastCodePath() != 1 || image->wordOrder == 1; }

// The result tells the caller whether bytes really moved, which RastWordOrderScope uses to decide
// on the way back. On code path 0 only the mark changes.
int RastToAsmOrder(RastImage* image) {
  const bool convert = RastCodePath() == 1 && image->wordOrder == 0;
  if (convert) RastSwapOrder(image);
  image->wordOrder = 1;
  return convert ? 1 : 0;
}

int RastToCOrder(RastImage* image) {
  const bool convert = RastCodePath() == 1 && image->wordOrder == 1;
  if (convert) RastSwapOrder(image);
  image->wordOrder = 0;
  return convert ? 1 : 0;
}

void RastSwapRectWords(uint8_t* bits, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  // Rounds outwards to whole words: x = 40 and width = 30 touch words 1 and 2. Neighbouring pixels
  // in those words are reversed as well, so undoing it takes a second call covering the same
  // words.
  const int32_t w0 = x / 32, w1 = (x + width - 1) / 32;
  for (int32_t r = y; r < y + height; ++r) {
    uint8_t* p = bits + size_t(r) * stride + 4 * w0;
    for (int32_t i = 0; i <= w1 - w0; ++i) Store32(p + 4 * i, __builtin_bswap32(Load32(p + 4 * i)));
  }
}

int RastBlitRect(RastImage* source, int32_t x, int32_t y, int32_t w, int32_t h, RastImage* destination,
                 int32_t dx, int32_t dy, int32_t op) {
  // Checked before any swap, so an unsupported path leaves both bitmaps unchanged.
  const int path = RastCodePath();
  if (path != 0 && path != 1) return kRastKernelFailed;
  // Cut away what lies before either image, then what lies beyond either.
  if (x < 0) {
    // The part cut off also shifts the other image's position, keeping pixels paired: x = -3, w =
    // 10, dx = 5 become x = 0, w = 7, dx = 8.
    w += x;
    dx -= x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    dy -= y;
    y = 0;
  }
  if (dx < 0) {
    // Runs after the source cuts, which may already have raised dx; what is still negative is
    // taken from the source side.
    w += dx;
    x -= dx;
    dx = 0;
  }
  if (dy < 0) {
    h += dy;
    y -= dy;
    dy = 0;
  }
  // All positions are nonnegative by now, so only the far edges remain; a start beyond an image
  // makes the size negative, which the next test catches.
  w = std::min({w, source->width - x, destination->width - dx});
  h = std::min({h, source->height - y, destination->height - dy});
  if (w <= 0 || h <= 0) return -1;

  const int32_t sx = source->marginLeft + x, sy = source->marginTop + y;
  // One bitmap as both source and destination is converted once, as a whole.
  const bool swapSource = path == 1 && source->wordOrder == 0 && source != destination;
  // The destination is swapped over all its image rows, the source only over the words under the
  // rectangle. A bitmap already in word order is left alone.
  const bool swapDest = path == 1 && destination->wordOrder == 0;
  if (swapSource) RastSwapRectWords(source->bits, source->stride, sx, sy, w, h);
  if (swapDest) RastSwapOrder(destination);
  IpsRasterOp(RastIpsContext(), destination->bits, 0, 0, 0, 0, destination->marginLeft + dx,
              destination->marginTop + dy, w, h, 1, destination->stride, op | 1, source->bits, 0, 0, sx, sy,
              0, 0, 1, source->stride);
  // Reversing the bytes of a word twice restores it, so the same calls with the same arguments
  // bring back byte order. The rectangle must therefore not change between the two pairs of calls.
  if (swapDest) RastSwapOrder(destination);
  if (swapSource) RastSwapRectWords(source->bits, source->stride, sx, sy, w, h);
  return 0;
}

int RastCopyRect(RastImage* source, int32_t x, int32_t y, int32_t w, int32_t h, RastImage* destination,
                 int32_t dx, int32_t dy) {
  // 24 sets bits 3 and 4, the entries 2s + d = 2 and 3, so the result is black exactly where the
  // source is. A rectangle clipped away entirely gives -1 from the blit and counts as success
  // here.
  return RastBlitRect(source, x, y, w, h, destination, dx, dy, 24) == -8 ? -8 : 0;
}

}  // namespace tvk
