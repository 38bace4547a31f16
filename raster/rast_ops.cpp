// Whole-buffer and shifted raster operations, row-word operations,
// reconstruction on both paths and hole filling.
#include "raster/rast_ops.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/rast_status.h"
#include "raster/row_tables.h"
#include "tvk/ipsfill.h"
#include "tvk/words.h"

namespace tvk {
namespace {

// Combines bitmaps a 32-bit word at a time and builds seed filling and hole filling on top of
// that. Whole-buffer, shifted and image-area operations all end in the same Combine step, chosen
// once per call. Reconstruction checks its bitmaps, then either repeats library passes until one
// changes nothing or alternates a seed search with a run-based fill. The portable fill moves
// pixels from mask to output, so the mask doubles as the record of what is still unvisited. Hole
// filling inverts the image, grows the border frame through the background and inverts what was
// reached.
template <int kOp>
inline uint32_t Combine(uint32_t d, uint32_t s) {
  if constexpr (kOp == 1) return s;
  else if constexpr (kOp == 2) return d | s;
  else if constexpr (kOp == 3) return d & s;
  else if constexpr (kOp == 4) return ~s;
  else if constexpr (kOp == 5) return d | ~s;
  else if constexpr (kOp == 6) return d & ~s;
  else return d ^ s;
}

// Calls fn with the operation as a compile-time constant, so that the word
// loops compile without a switch per word.
template <typename Fn>
void WithOp(int op, Fn&& fn) {
  // The default stands for 7, so callers must reject codes outside 1..7 first, or a bad code would
  // act as XOR.
  switch (op) {
    case 1: fn(std::integral_constant<int, 1>{}); break;
    case 2: fn(std::integral_constant<int, 2>{}); break;
    case 3: fn(std::integral_constant<int, 3>{}); break;
    case 4: fn(std::integral_constant<int, 4>{}); break;
    case 5: fn(std::integral_constant<int, 5>{}); break;
    case 6: fn(std::integral_constant<int, 6>{}); break;
    default: fn(std::integral_constant<int, 7>{}); break;
  }
}

// Each destination word is read before it is written and no neighbour is touched, so source and
// destination may be the same row.
template <int kOp>
void WordsOp(const uint8_t* s, uint8_t* d, int32_t count) {
  for (int32_t i = 0; i < count; ++i) Store32(d + 4 * i, Combine<kOp>(Load32(d + 4 * i), Load32(s + 4 * i)));
}

// Source word i of a row shifted right by dx (left for negative dx), with
// white shifted in at the row's ends.
uint32_t ShiftedWord(const uint8_t* row, int32_t i, int32_t words, int32_t dx) {
  const uint32_t s = Load32(row + 4 * i);
  // The leftmost pixel is the high bit, so with dx = 4 a word takes its own top 28 bits moved
  // right and the low 4 bits of the word before it. The amount must stay within 1..31 here,
  // because shifting a 32-bit value by 32 is undefined.
  if (dx > 0) return (s >> dx) | (i > 0 ? Load32(row + 4 * (i - 1)) << (32 - dx) : 0);
  if (dx < 0) return (s << -dx) | (i + 1 < words ? Load32(row + 4 * (i + 1)) >> (32 + dx) : 0);
  return s;
}

// Compares only the image area; margins and stride are left to RastSameLayout.
bool SameSize(const RastImage* a, const RastImage* b) {
  return a->width == b->width && a->height == b->height;
}

// Here y counts from the top of the buffer, so callers working in image rows add marginTop
// themselves. The product is formed in size_t so that large bitmaps don't overflow 32 bits.
uint8_t* BufferRow(const RastImage* image, int32_t y) { return image->bits + size_t(y) * image->stride; }

// First pixel of the black run that holds pixel x.
int32_t RunFirstPixel(const uint8_t* row, int32_t x) {
  int32_t i = x >> 3;
  // For x = 13 the mask is 0xF8, the five pixels of byte 1 before x. If that byte is 00111100, the
  // white bits left are 11000000 with six trailing zeros, giving 8 + 8 - 6 = 10 as the start of
  // the run. When x is a multiple of 8 the mask is empty and the search goes straight to the byte
  // before.
  uint32_t white = ~uint32_t{row[i]} & (0xFF00u >> (x & 7)) & 0xFF;  // pixels before x
  while (white == 0 && i > 0) white = ~uint32_t{row[--i]} & 0xFF;
  // No white pixel down to byte 0 means the run touches the start of the buffer row.
  if (white == 0) return 0;
  return i * 8 + 8 - std::countr_zero(white);
}

// The width is rounded up to words, so up to 31 pixels to the right of the common area are
// combined too: a width of 33 handles 64 pixels. Both rows start at the byte holding their left
// margin's end.
void ImageWordsOp(const RastImage* source, RastImage* destination, int op) {
  const int32_t words = (std::min(source->width, destination->width) + 31) / 32;
  const int32_t rows = std::min(source->height, destination->height);
  for (int32_t y = 0; y < rows; ++y)
    RowWordsOp(BufferRow(source, source->marginTop + y) + source->marginLeft / 8,
               BufferRow(destination, destination->marginTop + y) + destination->marginLeft / 8, words, op);
}

// ---- Fast path -------------------------------------------------------------

// Library passes, on bitmaps in byte order when the code path keeps them so
// and in word order otherwise, repeated until one changes nothing, however
// winding the mask. 0, or -8 when a pass fails.
int PassesUntilIdle(RastImage* seed, RastImage* mask, RastImage* output, int code, bool byteOrder) {
  // Any code other than 3 selects the 8-connected pass; callers let only 3 and 4 through.
  auto pass = byteOrder ? (code == 3 ? IpsSeedFill4PassBytes : IpsSeedFill8PassBytes)
                        : (code == 3 ? IpsSeedFill4Pass : IpsSeedFill8Pass);
  IpsContext* ctx = RastIpsContext();
  const int32_t w = output->marginLeft + output->marginRight + output->width;
  int32_t changed = 0;
  // The first pass reads the seed; the later ones read and write the output, so growth continues
  // from what has been reached so far.
  IpsStatus status = pass(ctx, output->bits, seed->bits, mask->bits, output->stride, seed->stride,
                          mask->stride, w, output->rows, 1, &changed);
  while (status == kIpsOk && changed > 0)
    status = pass(ctx, output->bits, output->bits, mask->bits, output->stride, output->stride, mask->stride,
                  w, output->rows, 0, &changed);
  return status == kIpsOk ? 0 : -8;
}

// The bitmaps stay in the order the code path keeps them: the passes read
// byte-order rows as they are, so nothing is converted.
int ReconstructByPasses(RastImage* seed, RastImage* mask, RastImage* output, int code) {
  // An unsupported code path is turned away before any bitmap is written.
  const int path = RastCodePath();
  if (path != 0 && path != 1) return kRastKernelFailed;
  if (const int result = PassesUntilIdle(seed, mask, output, code, path == 1); result != 0) return result;
  // Takes the filled pixels out of the mask, as the portable fill does while it runs, so both
  // paths leave the mask in the same state.
  RastAndNotWords(output, mask);
  return 0;
}

// Hole filling on the library path. The frame grows in place into the
// background it reaches, and the destination serves as the mask and is
// overwritten with the inverted result at the end.
int FillHolesByPasses(const RastImage* source, RastImage* destination, RastImage* reached,
                      int backgroundCode) {
  const int path = RastCodePath();
  if (path != 0 && path != 1) return kRastKernelFailed;
  // From here on the source is no longer read, which is what lets source and destination be the
  // same bitmap.
  RastOp(source, destination, 4);  // the background, margins white
  RastSetImageFrame(reached);
  // The same bitmap is seed and output, so no separate frame bitmap is needed on this path.
  if (PassesUntilIdle(reached, destination, reached, backgroundCode, path == 1) != 0)
    return kRastKernelFailed;
  // Whatever the frame did not reach turns black: the original black pixels and the enclosed white
  // regions.
  RastOp(reached, destination, 4);
  return 0;
}

// ---- Portable fill -----------------------------------------------------------

bool Push(FillStack* stack, int32_t row, int32_t left, int32_t right, int32_t direction, int32_t rows) {
  // A segment whose next row lies outside the bitmap has nothing to scan, so dropping it counts as
  // success.
  if (row + direction < 0 || row + direction >= rows) return true;
  if (stack->count == stack->capacity) {
    const int32_t capacity = stack->capacity * 2;
    auto* grown = static_cast<FillSegment*>(MemAlloc(capacity * sizeof(FillSegment)));
    // The old array is still owned by the stack at this point, so the caller's MorphFillStackFree
    // releases it after a failure.
    if (!grown) return false;
    std::memcpy(grown, stack->base, stack->count * sizeof(FillSegment));
    MemFree(stack->base);
    stack->base = grown;
    stack->capacity = capacity;
  }
  stack->base[stack->count++] = {row, left, right, direction};
  return true;
}

// Scanline fill of the 4- (or 8-) connected mask component through the run
// [left, right] of row, which is already filled.
int FillComponent(RastImage* mask, RastImage* output, int32_t row, int32_t left, int32_t right, bool eight) {
  FillStack stack{};
  if (MorphFillStackAlloc(&stack) != 0) return kRastNoMemory;
  const int32_t limit = mask->stride * 8, rows = mask->rows;
  // The starting row is already filled, so the search leaves it both downwards and upwards.
  bool ok = Push(&stack, row, left, right, 1, rows) && Push(&stack, row, left, right, -1, rows);
  while (ok && stack.count > 0) {
    const FillSegment seg = stack.base[--stack.count];
    const int32_t y = seg.row + seg.direction;
    // With 8-connectivity a run may touch the parent only at a corner, so the window grows by one
    // pixel on each side: parent 10..20 looks at 9..21. The clamps keep it inside the buffer row.
    const int32_t a = eight ? std::max(seg.left - 1, 0) : seg.left;
    const int32_t b = eight ? std::min(seg.right + 1, limit - 1) : seg.right;
    uint8_t* m = BufferRow(mask, y);
    uint8_t* o = BufferRow(output, y);
    int32_t cursor = a;
    for (int32_t x; ok && (x = RowRunStart(m, &cursor, b + 1)) >= 0;) {
      // Only a run found right at the window's left edge can begin further left; later ones were
      // reached across white pixels.
      const int32_t s = x == a ? RunFirstPixel(m, x) : x;
      // The end is bounded by the row and not by the window, so a run can reach well past the
      // parent.
      const int32_t e = RowRunEnd(m, &cursor, limit);
      RowSetBits(o, s, e);
      // Clearing the mask marks the run as visited. Without it, segments sent back towards the
      // parent would find the same pixels again and the fill would not end.
      RowClearBits(m, s, e);
      ok = Push(&stack, y, s, e, seg.direction, rows);
      // Parts sticking out beyond the parent may connect to pixels in the row the search came
      // from. For parent 10..20 and run 5..25, the pieces 5..9 and 21..25 are sent back in the
      // opposite direction.
      if (ok && s < seg.left) ok = Push(&stack, y, s, seg.left - 1, -seg.direction, rows);
      if (ok && e > seg.right) ok = Push(&stack, y, seg.right + 1, e, -seg.direction, rows);
    }
  }
  MorphFillStackFree(&stack);
  return ok ? 0 : -2;
}

}  // namespace

void RastBlit(const RastImage* source, int32_t, int32_t, RastImage* destination, int32_t dx, int32_t dy,
              int32_t w, int32_t h, int op) {
  // The limits on dx keep the word shifts defined, and dy is tested against the height asked for,
  // before it is cut to the buffers.
  if (op < 1 || op > 7 || dx < -31 || dx > 31 || dy < -h || dy > h) return;
  // Cutting to both strides keeps the rounded-up width inside each row.
  const int32_t words = std::min({(w + 31) / 32, source->stride / 4, destination->stride / 4});
  h = std::min({h, int32_t{source->rows}, int32_t{destination->rows}});
  if (words <= 0) return;
  // Rows run top down and words left to right, so a shift with positive dx or dy needs separate
  // bitmaps. In place with dy = 1, row 5 would read row 4 after it had been changed.
  WithOp(op, [&](auto kOp) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* d = BufferRow(destination, y);
      const int32_t sy = y - dy;
      if (sy < 0 || sy >= h) {
        // White source rows leave OR, AND-NOT and XOR destinations unchanged.
        if constexpr (kOp != 2 && kOp != 6 && kOp != 7)
          for (int32_t i = 0; i < words; ++i) Store32(d + 4 * i, Combine<kOp>(Load32(d + 4 * i), 0));
        continue;
      }
      const uint8_t* s = BufferRow(source, sy);
      if (dx == 0) {
        WordsOp<kOp>(s, d, words);
        continue;
      }
      for (int32_t i = 0; i < words; ++i)
        Store32(d + 4 * i, Combine<kOp>(Load32(d + 4 * i), ShiftedWord(s, i, words, dx)));
    }
  });
}

void RastOp(const RastImage* source, RastImage* destination, int op) {
  if (op < 1 || op > 7 || op == 5) return;
  // The full stride is covered, margins and padding included, and not just the image width.
  const int32_t bits = std::min(source->stride, destination->stride) * 8;
  const int32_t rows = std::min(source->rows, destination->rows);
  RastBlit(source, 0, 0, destination, 0, 0, bits, rows, op);
  // NOT turns white margins black and XOR can leave pixels there, so these two whiten them again.
  if (op == 4 || op == 7) RastFillMargins(destination, 0);
}

void RastCopyWords(const RastImage* source, RastImage* destination) { ImageWordsOp(source, destination, 1); }

void RastAndNotWords(const RastImage* source, RastImage* destination) {
  ImageWordsOp(source, destination, 6);
}

void RowWordsOp(const void* source, void* destination, int32_t count, int op) {
  if (op < 1 || op > 7) return;
  WithOp(op, [&](auto kOp) {
    WordsOp<kOp>(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), count);
  });
}

int MorphReconstruct(RastImage* seed, RastImage* mask, RastImage* output, int code, int passes) {
  if (!SameSize(seed, mask) || !SameSize(seed, output)) return kRastLayoutMismatch;
  // The mask cannot be the output because filling clears in one the pixels it sets in the other.
  if (code < 3 || code > 6 || passes < 1 || output == mask) return kRastBadArgument;
  if (!RastSameLayout(seed, mask) || !RastSameLayout(seed, output)) return kRastLayoutMismatch;
  if ((code == 3 || code == 4) && RastHasFrame(seed)) return ReconstructByPasses(seed, mask, output, code);
  return MorphReconstructPortable(seed, mask, output, code);
}

int MorphReconstructPortable(RastImage* seed, RastImage* mask, RastImage* output, int code) {
  if (!SameSize(seed, mask) || !SameSize(seed, output)) return kRastLayoutMismatch;
  if (code < 3 || code > 6 || output == mask) return kRastBadArgument;
  if (!RastSameLayout(seed, mask) || !RastSameLayout(seed, output)) return kRastLayoutMismatch;
  // The search skips pixels already black in the output, so with a shared bitmap it would find
  // nothing to fill. The copy differs from the output, so the recursion goes one level deep, and
  // running out of memory is noticed before the output is cleared.
  if (output == seed) {  // the search needs the seed apart from a white output
    RastImage* copy = RastClone(seed, true);
    if (!copy) return kRastNoMemory;
    RastClear(output);
    const int result = MorphReconstructPortable(copy, mask, output, code);
    RastFree(&copy);
    return result;
  }
  // The search tests only the first pixel of a seed run, so runs must not start outside the mask.
  // With seed 4..9 and mask 6..9, the test at 4 would fail and the component would be missed;
  // after the AND the run starts at 6.
  RastOp(mask, seed, 3);
  int32_t column = 0, row = 0;
  // The position is kept between calls, so the search goes on from the last hit, which is now
  // black in the output and gets passed over.
  while (MorphSeedFind(&column, &row, seed, mask, output, code))
    if (const int result = MorphSeedFillRuns(column, row, mask, output, code); result != 0) return result;
  return 0;
}

int MorphSeedFind(int32_t* column, int32_t* row, const RastImage* seed, const RastImage* mask,
                  const RastImage* output, int code) {
  const int32_t limit = seed->stride * 8;
  for (int32_t y = std::max(*row, 0); y < seed->rows; ++y) {
    const uint8_t* s = BufferRow(seed, y);
    const uint8_t* m = BufferRow(mask, y);
    const uint8_t* o = BufferRow(output, y);
    // Only the row where the search resumes starts at the given column; the rows below start at 0.
    int32_t cursor = y == *row ? std::max(*column, 0) : 0;
    for (int32_t x; (x = RowRunStart(s, &cursor, limit)) >= 0;) {
      if (RowGetBit(m, x) && !RowGetBit(o, x)) {
        *column = x;
        *row = y;
        return 1;
      }
      // For code 5 each pixel of a seed run stands for its own column, so all are tested. For the
      // other codes one fill covers the whole run.
      if (code == 5) cursor = x + 1;
      else RowRunEnd(s, &cursor, limit);
    }
  }
  return 0;
}

int MorphSeedFillRuns(int32_t column, int32_t row, RastImage* mask, RastImage* output, int code) {
  if (mask->stride != output->stride || mask->rows != output->rows) return kRastLayoutMismatch;
  const int32_t limit = mask->stride * 8;
  // A position outside the buffer, or one with nothing left to fill, is no error and changes
  // nothing.
  if (column < 0 || row < 0 || column >= limit || row >= mask->rows) return 0;
  uint8_t* m = BufferRow(mask, row);
  if (!RowGetBit(m, column) || RowGetBit(BufferRow(output, row), column)) return 0;
  if (code == 5) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (column & 7));
    const size_t byte = column >> 3;
    // Moves one pixel from mask to output and reports false at the first white mask pixel, which
    // ends the column run. Column 10 is bit 0x20 of byte 1.
    auto take = [&](int32_t y) {
      uint8_t* mb = BufferRow(mask, y) + byte;
      if (!(*mb & bit)) return false;
      *mb &= ~bit;
      BufferRow(output, y)[byte] |= bit;
      return true;
    };
    // The upward walk starts above the given row, and the downward walk takes that row itself, so
    // it is moved just once.
    for (int32_t y = row - 1; y >= 0 && take(y); --y) {
    }
    for (int32_t y = row; y < mask->rows && take(y); ++y) {
    }
    return 0;
  }
  int32_t cursor = column;
  // Both ends are found before the mask is cleared, since clearing would erase the run being
  // measured.
  const int32_t left = RunFirstPixel(m, column), right = RowRunEnd(m, &cursor, limit);
  RowSetBits(BufferRow(output, row), left, right);
  RowClearBits(m, left, right);
  if (code == 6) return 0;
  return FillComponent(mask, output, row, left, right, code == 4);
}

int MorphFillStackAlloc(FillStack* stack) {
  // Tries 5000, 4500 and so on down to 500 entries, so short memory costs only earlier growth in
  // Push.
  for (int32_t entries = 5000; entries >= 500; entries -= 500) {
    stack->base = static_cast<FillSegment*>(MemAlloc(entries * sizeof(FillSegment)));
    if (stack->base) {
      stack->count = 0;
      stack->capacity = entries;
      return 0;
    }
  }
  *stack = {};
  return kRastNoMemory;
}

void MorphFillStackFree(FillStack* stack) {
  MemFree(stack->base);
  *stack = {};
}

// The background takes the opposite connectivity. In a ring of black pixels touching only at
// corners, code 3 lets the background slip through diagonally and the centre stays white, while
// code 4 fills it.
int MorphFillHoles(const RastImage* source, RastImage* destination, int code) {
  if (code != 3 && code != 4) return kRastBadArgument;
  if (!RastSameLayout(source, destination)) return kRastLayoutMismatch;
  // The background reachable from the border, with the complementary
  // connectivity, is everything but the filled image.
  const int backgroundCode = code == 3 ? 4 : 3;
  RastImage* reached = RastClone(source, false);
  if (!reached) return kRastNoMemory;
  if (RastHasFrame(source)) {
    const int result = FillHolesByPasses(source, destination, reached, backgroundCode);
    RastFree(&reached);
    return result;
  }
  // The portable fill needs its seed apart from the output, so the frame gets a bitmap of its own
  // on this path.
  RastImage* frame = RastClone(source, false);
  int result = kRastNoMemory;
  if (frame) {
    RastOp(source, destination, 4);
    RastSetImageFrame(frame);
    result = MorphReconstruct(frame, destination, reached, backgroundCode, 1);
    if (result == 0) RastOp(reached, destination, 4);
  }
  RastFree(&frame);
  RastFree(&reached);
  return result;
}

void RastSetImageFrame(RastImage* image) {
  // An empty image has no first or last pixel; x1 would fall before x0.
  if (image->width == 0 || image->height == 0) return;
  const int32_t x0 = image->marginLeft, x1 = image->marginLeft + image->width - 1;
  RowSetBits(BufferRow(image, image->marginTop), x0, x1);
  RowSetBits(BufferRow(image, image->marginTop + image->height - 1), x0, x1);
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* row = BufferRow(image, image->marginTop + y);
    RowSetBits(row, x0, x0);
    RowSetBits(row, x1, x1);
  }
}

}  // namespace tvk
