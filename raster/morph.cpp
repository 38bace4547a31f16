// Erosion, dilation, opening and closing by structuring elements, by
// horizontal segments and by vertical lines, on the fast (library kernel)
// and the portable (shifted blit) paths, with the generic slots.
#include "raster/morph.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/rast_ops.h"
#include "raster/rast_stats.h"
#include "raster/rast_status.h"
#include "tvk/ipsmorph.h"
#include "tvk/words.h"

namespace tvk {
namespace {

using MorphFn = int (*)(RastImage*, RastImage*, Strel*);

// Both slots stay null until MorphSelectImpl runs; until then Generic returns kRastBadArgument and
// SegmentPath returns -1. A slot takes bitmaps at rest and needs a destination other than the
// source, which Generic provides.
MorphFn g_erodeSlot = nullptr;
MorphFn g_dilateSlot = nullptr;

// At 62 the first chain step has h = 31 and asks for a two-point element of h - 1 = 30, just the
// limit in StepElement. With a larger cap that limit would start to cut in.
constexpr int32_t kMaxSegment = 62;
constexpr int32_t kMaxLine = 39;

bool FastPathFits(const RastImage* source, const RastImage* destination) {
  return RastHasFrame(source) && RastHasFrame(destination);
}

// -1 for a null bitmap, -3 when the two differ in layout, else 0.
int CheckPair(const RastImage* a, const RastImage* b) {
  if (!a || !b) return kRastBadArgument;
  return RastSameLayout(a, b) ? 0 : -3;
}

// A null element is reported before the bitmaps are looked at. LineOp relies on this when no line
// element could be had: it passes the null on and returns the resulting kRastBadArgument.
int CheckArgs(const RastImage* a, const RastImage* b, const Strel* element) {
  if (!element || !element->cells) return kRastBadArgument;
  return CheckPair(a, b);
}

// Takes over size and margins but no pixels, so callers copy the image in themselves where a chain
// starts from the temporary.
RastImage* SameShape(const RastImage* image) {
  return RastCreate(image->width, image->height,
                    {image->marginTop, image->marginBottom, image->marginLeft, image->marginRight});
}

// Raster code path 1 holds bitmaps in byte order at rest: swap around kernels.
void ToWords(RastImage* image, bool swap) {
  // Swapping twice restores the bitmap, so calls come in pairs with the same flag. Even a pure
  // input is rewritten in place this way and must not be read elsewhere between the two calls.
  if (swap) RastSwapOrder(image);
}

// Whitens the margins and the row padding after the image width of a
// bitmap held in word order (first pixel in a word's high bit).
void WhitenMarginWords(RastImage* image) {
  const size_t stride = image->stride;
  std::memset(image->bits, 0, image->marginTop * stride);
  // rows counts the margins too, so this clears from the end of the last image row to the end of
  // the buffer.
  const size_t below = size_t(image->marginTop + image->height) * stride;
  std::memset(image->bits + below, 0, size_t(image->rows) * stride - below);
  // Clearing by bytes is right for a left margin of whole 32-bit words, because in word order the
  // first pixel sits in a word's high bit and not necessarily in its first byte.
  const size_t leftBytes = image->marginLeft / 8;
  const size_t endBits = size_t(image->marginLeft) + image->width;
  const size_t rightStart = (endBits + 31) / 32 * 4;
  // Example: marginLeft 32 and width 100 give endBits 132 and rightStart 20. The last image word
  // is at byte 16 and holds 132 % 32 = 4 pixels, so keep is 0xF0000000. An end on a word boundary
  // keeps the whole word.
  const uint32_t keep = endBits % 32 ? ~0u << (32 - endBits % 32) : ~0u;
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* row = image->bits + size_t(image->marginTop + y) * stride;
    std::memset(row, 0, leftBytes);
    std::memset(row + rightStart, 0, stride - rightStart);
    // Without the width test an empty image would have a margin word masked or, with no left
    // margin, the four bytes before the row.
    if (image->width > 0) Store32(row + rightStart - 4, Load32(row + rightStart - 4) & keep);
  }
}

// The same for a bitmap at rest (byte order on raster code path 1).
void WhitenMarginsAtRest(RastImage* image) {
  // The mask in WhitenMarginWords holds for word order only, so byte-order bitmaps go through
  // RastFillMargins.
  if (RastCodePath() == 1) RastFillMargins(image, 0);
  else WhitenMarginWords(image);
}

// Compiles the element's code of one kind when it is wanted and missing;
// clears compileWanted when none results. True when code exists.
bool CompileOnDemand(Strel* element, bool erode) {
  // A reference, so that the test after compiling sees the pointer the compiler has just stored in
  // the element.
  void*& code = erode ? element->erodeCode : element->dilateCode;
  if (!code && element->compileWanted) {
    if (erode) StrelCompileErode(element);
    else StrelCompileDilate(element);
    // The flag is shared by both kinds: one failed compile stops later attempts for erosion and
    // dilation alike, while code that already exists stays in use.
    if (!code) element->compileWanted = 0;
  }
  return code != nullptr;
}

// Runs the library kernel once. Both bitmaps must already be in word order, and the result is left
// in word order. Working in place goes through a temporary that is copied back only on success, so
// a failure leaves the image as it was; a separate destination is cleared first and loses its old
// content even on failure.
int Fast(bool erode, RastImage* source, RastImage* destination, Strel* element) {
  RastImage* target = destination;
  if (destination == source) {
    target = SameShape(source);
    if (!target) return kRastNoMemory;
  } else {
    RastClear(target);
  }
  const size_t cellCount = size_t(element->columns) * element->rows;
  auto* cells = static_cast<uint8_t*>(MemAlloc(cellCount));
  if (!cells) {
    if (target != destination) RastFree(&target);
    return kRastNoMemory;
  }
  // Flattens the element's row pointers into one row-major byte table for the kernel: the cell at
  // row 1, column 2 of a 5-column element lands at index 7.
  for (int32_t r = 0; r < element->rows; ++r)
    for (int32_t c = 0; c < element->columns; ++c)
      cells[size_t(r) * element->columns + c] = static_cast<uint8_t>(element->cells[r][c]);
  // Width and height cover the margins as well as the image, limited to what both buffers hold.
  // The kernel therefore writes into the target's margins, which is why they are whitened
  // afterwards.
  const int32_t w = std::min(source->marginLeft + source->marginRight + source->width,
                             target->marginLeft + target->marginRight + target->width);
  const int32_t h = std::min(source->rows, target->rows);
  auto* kernel = erode ? IpsErode : IpsDilate;
  auto* code = reinterpret_cast<IpsStrelRoutine>(erode ? element->erodeCode : element->dilateCode);
  // The 64-bit routine is optional; without it the kernel gets a null pointer and a wide step of
  // 0.
  const void* wide = erode ? element->erodeCode64 : element->dilateCode64;
  const IpsStatus status =
      kernel(RastIpsContext(), target->bits, source->bits, code, wide, w, h, source->stride, target->stride,
             int32_t(element->codeWordSize), wide ? kIpsWideStep : 0, element->columns, element->rows,
             element->anchorX, element->anchorY, cells);
  MemFree(cells);
  if (status == kIpsOk) WhitenMarginWords(target);
  if (target != destination) {
    if (status == kIpsOk) RastOp(target, destination, 1);
    RastFree(&target);
  }
  return status == kIpsOk ? 0 : -8;
}

// Whole-buffer blit of the source shifted by (dx, dy) onto the destination.
void ShiftBlit(const RastImage* source, RastImage* destination, int32_t dx, int32_t dy, int op) {
  // The whole stride is moved, margins included, so pixels shifted in at an image edge come from
  // the source's margin.
  const int32_t bits = std::min(source->stride, destination->stride) * 8;
  const int32_t rows = std::min(source->rows, destination->rows);
  RastBlit(source, 0, 0, destination, dx, dy, bits, rows, op);
}

// One cell's blit: black cells copy then AND (erosion) or OR (dilation);
// white cells of an erosion NOT then AND-NOT. A dilation, like the library
// kernel, has no use for white cells. Returns whether the cell counted.
bool CellBlit(bool erode, uint16_t cell, bool first, const RastImage* source, RastImage* destination,
              int32_t dx, int32_t dy) {
  // Cells other than 1 and 2 are skipped. The caller must keep `first` true until a cell has
  // counted, since that blit overwrites the old destination while later ones combine with it.
  if (cell != 1 && (cell != 2 || !erode)) return false;
  const int op = cell == 1 ? (first ? 1 : erode ? 3 : 2) : (first ? 4 : 6);
  ShiftBlit(source, destination, dx, dy, op);
  return true;
}

// Builds the result from one shifted copy of the source per counted cell. An erosion cell one
// column right of the anchor shifts the source by -1, so pixel p receives p + 1; a dilation shifts
// by +1. Source and destination must differ, because later blits read the source again after the
// destination has been written. Word order is required for the final whitening.
int Portable(bool erode, RastImage* source, RastImage* destination, Strel* element) {
  if (source == destination) return kRastBadArgument;
  const int32_t sign = erode ? -1 : 1;  // erosion reads p + offset, dilation p - offset
  bool any = false;
  // A separable element is applied as its anchor row into temp, then its anchor column from temp:
  // a full 3 x 3 element takes 6 blits instead of 9.
  if (element->separable == 1) {
    RastImage* temp = SameShape(source);
    if (!temp) return kRastNoMemory;
    const int32_t ay = element->anchorY, ax = element->anchorX;
    bool first = true;
    for (int32_t c = 0; c < element->columns; ++c)
      if (CellBlit(erode, element->cells[ay][c], first, source, temp, sign * (c - ax), 0)) first = false;
    // When the row pass counted no cell, temp was not written, so the column pass is skipped and
    // the no-cell rule below applies.
    for (int32_t r = 0; r < element->rows && !first; ++r)
      if (CellBlit(erode, element->cells[r][ax], !any, temp, destination, 0, sign * (r - ay))) any = true;
    RastFree(&temp);
  } else {
    for (int32_t r = 0; r < element->rows; ++r)
      for (int32_t c = 0; c < element->columns; ++c)
        if (CellBlit(erode, element->cells[r][c], !any, source, destination, sign * (c - element->anchorX),
                     sign * (r - element->anchorY)))
          any = true;
  }
  // No black or white cell: erosion holds everywhere, dilation nowhere.
  if (!any) erode ? RastSetAll(destination) : RastClear(destination);
  WhitenMarginWords(destination);
  return 0;
}

// Gives fn word-order bitmaps on raster code path 1. A bitmap that is both source and destination
// must be swapped once, since a second swap would undo the first. The destination is swapped
// beforehand too, so that it comes back unchanged when fn fails before writing to it.
int Swapped(MorphFn fn, RastImage* source, RastImage* destination, Strel* element) {
  RastSwapOrder(source);
  if (destination != source) RastSwapOrder(destination);
  const int result = fn(source, destination, element);
  RastSwapOrder(source);
  if (destination != source) RastSwapOrder(destination);
  return result;
}

// Calls the selected slot with bitmaps at rest; the slot does its own swapping. In place, the
// result goes to a temporary and is copied back only on success.
int Generic(bool erode, RastImage* source, RastImage* destination, Strel* element) {
  const MorphFn slot = erode ? g_erodeSlot : g_dilateSlot;
  if (!slot) return kRastBadArgument;
  if (destination != source) return slot(source, destination, element);
  RastImage* temp = SameShape(source);
  if (!temp) return kRastNoMemory;
  const int result = slot(source, temp, element);
  if (result == 0) RastOp(temp, destination, 1);
  RastFree(&temp);
  return result;
}

// Erosion or dilation by MorphErode / MorphDilate's dispatch.
int Dispatch(bool erode, RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  // Working in place takes the slot route even where the kernel would fit.
  if (!FastPathFits(source, destination) || source == destination)
    return Generic(erode, source, destination, element);
  const int path = RastCodePath();
  if (path != 0 && path != 1) return kRastKernelFailed;
  // The outcome is not tested: Fast also runs without compiled code, handing the kernel a null
  // routine together with the cell table.
  CompileOnDemand(element, erode);
  ToWords(source, path == 1);
  const int result = Fast(erode, source, destination, element);
  ToWords(source, path == 1);
  // The destination needs no swap before the kernel, because Fast clears it and writes it in word
  // order; only the way back is due.
  ToWords(destination, path == 1);
  return result;
}

// ---- Segment chains ---------------------------------------------------------

// The element of step `step` for a remaining length n >= 2, and the length
// left after it (0 when it is the last step).
Strel* StepElement(int32_t n, int step, int32_t* rest) {
  *rest = 0;
  if (n == 2) return StrelGetStd(6);
  if (n == 3) return StrelGetStd(step == 0 ? 8 : 10);
  const int32_t h = n / 2;
  *rest = n - h;
  // The two parts are h and n - h with h rounded down, so 5 splits into 2 and a rest of 3. Step 0
  // differs from the later steps only in the element variant it asks for.
  return StrelGetTwoPoint(std::min(h - 1, 30), step == 0 ? 1 : 2);
}

// Must halve exactly as StepElement does, since SegmentOne picks its start bitmap by this count.
// For n = 10 the lengths are 10, 5, 3, which makes 3 steps; for 62 they are 62, 31, 16, 8, 4, 2,
// which makes 6.
int32_t StepCount(int32_t n) {
  int32_t count = 1;
  for (int32_t k = n; k >= 4; k -= k / 2) ++count;
  return count;
}

// Runs the steps back and forth between the two bitmaps and returns the index of the last step, or
// of the one that failed. From the second step on, `first` is overwritten too. n must be at least
// 2; SegmentPrologue deals with 1 before a chain starts.
int Chain(MorphFn fn, RastImage* first, RastImage* second, int32_t n, int step, int* result) {
  *result = 0;
  for (;;) {
    int32_t rest = 0;
    Strel* element = StepElement(n, step, &rest);
    if (!element) {
      *result = -1;
      return step;
    }
    if (const int r = fn(first, second, element); r != 0) {
      *result = r;
      return step;
    }
    if (rest == 0) return step;
    n = rest;
    std::swap(first, second);
    ++step;
  }
}

// MorphErodeFast does not compile by itself, so the chain's elements get their code here on first
// use.
int ErodeFastStep(RastImage* s, RastImage* d, Strel* e) {
  CompileOnDemand(e, true);
  return MorphErodeFast(s, d, e);
}

int DilateFastStep(RastImage* s, RastImage* d, Strel* e) {
  CompileOnDemand(e, false);
  return MorphDilateFast(s, d, e);
}

// The chain that runs from `from`, and the bitmap its result lands in.
struct ChainRun {
  int result;
  RastImage* holder;
};

ChainRun RunChain(bool erode, bool fast, RastImage* from, RastImage* other, int32_t n, int step) {
  int result = 0;
  const int last =
      fast ? (erode ? MorphErodeStepsFast : MorphDilateStepsFast)(from, other, n, step, &result)
           : (erode ? MorphErodeStepsPortable : MorphDilateStepsPortable)(from, other, n, step, &result);
  // An even difference means an odd number of steps, which ends in `other`: n = 10 from step 0
  // ends at step 2. The holder has meaning only when result is 0.
  return {result, (last - step) % 2 == 0 ? other : from};
}

// Checks and caps n for the segment operations; 1 when the operation is a
// plain copy (done here), 0 to go on, or a negative result.
int SegmentPrologue(RastImage* source, RastImage* destination, int32_t* n) {
  if (const int bad = CheckPair(source, destination); bad != 0) return bad;
  // A length above the cap is no error: 100 is worked as 62. Callers turn the 1 returned for a
  // finished copy into 0.
  if (*n < 1) return kRastBadArgument;
  *n = std::min(*n, kMaxSegment);
  if (*n > 1) return 0;
  if (destination != source) RastOp(source, destination, 1);
  return 1;
}

// The path of a segment operation: 1 fast, 0 portable, -8 unsupported.
int SegmentPath(const RastImage* source, const RastImage* destination) {
  // Testing the erosion slot is enough, as MorphSelectImpl sets both slots together.
  if (!FastPathFits(source, destination)) return g_erodeSlot ? 0 : -1;
  const int path = RastCodePath();
  return path == 0 || path == 1 ? 1 : -8;
}

// Chooses the chain's start bitmap so that the last step lands in the destination, which saves a
// final copy. An even count starts from the destination, an odd one from a temporary, or from the
// source itself when a single step suffices.
int SegmentOne(bool erode, RastImage* source, RastImage* destination, int32_t n, int step) {
  if (const int pre = SegmentPrologue(source, destination, &n); pre != 0) return pre < 0 ? pre : 0;
  const int mode = SegmentPath(source, destination);
  if (mode < 0) return mode;
  // Only the fast path swaps here. On the portable path the slots expect bitmaps at rest and would
  // otherwise swap a second time.
  const bool fast = mode == 1, swap = fast && RastCodePath() == 1;
  const int32_t count = StepCount(n);
  const bool same = source == destination;
  RastImage* temp = nullptr;
  if (same || count >= 2) {
    temp = SameShape(source);
    if (!temp) return kRastNoMemory;
  }
  ToWords(source, swap);
  ChainRun run{};
  if (count % 2 == 0) {
    if (!same) RastOp(source, destination, 1);
    run = RunChain(erode, fast, destination, temp, n, step);
  } else if (same || count >= 3) {
    // The source is copied because a chain of three or more steps writes to both of its bitmaps,
    // and because in place the start and the destination would be the same bitmap.
    RastOp(source, temp, 1);
    run = RunChain(erode, fast, temp, destination, n, step);
  } else {
    run = RunChain(erode, fast, source, destination, n, step);
  }
  ToWords(source, swap);
  // In place, the swap of the source has already brought the result back to rest order.
  if (!same) ToWords(destination, swap);
  RastFree(&temp);
  return run.result;
}

// Opening (erodeFirst) or closing through `work` and `spare`: the first
// chain from work, the second from the bitmap holding its result, ending in
// work.
int SegmentPair(bool erodeFirst, bool fast, RastImage* work, RastImage* spare, int32_t n) {
  // Both chains have the same number of steps, so the total is even and the result returns to
  // `work`. With n = 3 the single step lands in `spare` and the second chain goes back; with n = 4
  // both chains end in `work`.
  const ChainRun first = RunChain(erodeFirst, fast, work, spare, n, 0);
  if (first.result != 0) return first.result;
  RastImage* other = first.holder == work ? spare : work;
  return RunChain(!erodeFirst, fast, first.holder, other, n, 0).result;
}

RastImage* Padded(const RastImage* source, int32_t padX, int32_t padY) {
  return RastCreate(source->width + 2 * padX, source->height + 2 * padY,
                    {source->marginTop, source->marginBottom, source->marginLeft, source->marginRight});
}

// Closing on copies padded by 32 white pixels (rows too when padRows), cut
// back into the destination. op runs dilate-then-erode on word-order copies.
template <typename Op>
int PaddedClose(RastImage* source, RastImage* destination, bool padRows, Op&& op) {
  // The padding gives the dilation room to grow past the image edge. Without it, the whitening
  // after the dilation would cut those pixels off and the erosion would then eat into shapes at
  // the edge.
  RastImage* first = Padded(source, 32, padRows ? 32 : 0);
  RastImage* second = Padded(source, 32, padRows ? 32 : 0);
  int result = -2;
  if (first && second) {
    const bool swap = RastCodePath() == 1;
    // Pasting and cutting work on bitmaps at rest, so the swaps enclose op alone. op must leave
    // its result in `first`. The source is only read, and the destination is untouched until the
    // cut, so both may be the same bitmap.
    result = RastPasteAt32(source, first, 1, padRows ? 1 : 0);
    if (result == 0) {
      ToWords(first, swap);
      result = op(first, second);
      ToWords(first, swap);
    }
    if (result == 0) result = RastCutAt32(first, destination, 1, padRows ? 1 : 0);
    if (result == 0) WhitenMarginsAtRest(destination);
  }
  RastFree(&first);
  RastFree(&second);
  return result;
}

int LineOp(int (*op)(RastImage*, RastImage*, Strel*), RastImage* source, RastImage* destination, int32_t n) {
  if (n < 0) return kRastBadArgument;
  n = std::clamp(n, int32_t{1}, kMaxLine);
  // Falls back to the next shorter line while none is available. A request of 0 is worked as 1,
  // and one of 50 as 39.
  Strel* line = StrelGetLine(n);
  while (!line && n > 1) line = StrelGetLine(--n);
  return op(source, destination, line);
}

}  // namespace

// Has to run before the generic operations and again after a change of raster code path. On an
// unsupported path the slots keep their earlier values.
int MorphSelectImpl() {
  switch (RastCodePath()) {
    case 0:
      g_erodeSlot = MorphErodePortable;
      g_dilateSlot = MorphDilatePortable;
      return 0;
    case 1:
      g_erodeSlot = MorphErodePortableSwapped;
      g_dilateSlot = MorphDilatePortableSwapped;
      return 0;
    default: return kRastKernelFailed;
  }
}

int MorphErode(RastImage* source, RastImage* destination, Strel* element) {
  return Dispatch(true, source, destination, element);
}

int MorphDilate(RastImage* source, RastImage* destination, Strel* element) {
  return Dispatch(false, source, destination, element);
}

int MorphErodeGeneric(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  return Generic(true, source, destination, element);
}

int MorphDilateGeneric(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  return Generic(false, source, destination, element);
}

// For callers that already hold word-order bitmaps and have compiled the element: neither is done
// here, and the result stays in word order. Gives -1 when a bitmap lacks the frame.
int MorphErodeFast(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  return FastPathFits(source, destination) ? Fast(true, source, destination, element) : -1;
}

int MorphDilateFast(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  return FastPathFits(source, destination) ? Fast(false, source, destination, element) : -1;
}

int MorphErodePortable(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  return Portable(true, source, destination, element);
}

int MorphDilatePortable(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  return Portable(false, source, destination, element);
}

int MorphErodePortableSwapped(RastImage* source, RastImage* destination, Strel* element) {
  // The check has to come before Swapped, which touches both bitmaps before the inner function can
  // test them.
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  return Swapped(MorphErodePortable, source, destination, element);
}

int MorphDilatePortableSwapped(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  return Swapped(MorphDilatePortable, source, destination, element);
}

int MorphOpen(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  RastImage* temp = SameShape(source);
  if (!temp) return kRastNoMemory;
  int result = 0;
  if (FastPathFits(source, destination)) {
    const int path = RastCodePath();
    if (path == 0 || path == 1) {
      // Dilation code is compiled only once erosion code exists.
      if (CompileOnDemand(element, true)) CompileOnDemand(element, false);
      ToWords(source, path == 1);
      result = Fast(true, source, temp, element);
      if (result == 0) result = Fast(false, temp, destination, element);
      ToWords(source, path == 1);
      // Compares the pixel buffers, not the structures, so two descriptors of one buffer are also
      // swapped back just once.
      if (destination->bits != source->bits) ToWords(destination, path == 1);
    } else {
      result = -8;
    }
  } else {
    result = Generic(true, source, temp, element);
    if (result == 0) result = Generic(false, temp, destination, element);
  }
  RastFree(&temp);
  return result;
}

int MorphClose(RastImage* source, RastImage* destination, Strel* element) {
  if (const int bad = CheckArgs(source, destination, element); bad != 0) return bad;
  if (FastPathFits(source, destination)) {
    const int path = RastCodePath();
    if (path != 0 && path != 1) return kRastKernelFailed;
    return PaddedClose(source, destination, true, [&](RastImage* first, RastImage* second) {
      // Dilates into `second` and erodes back into `first`, the bitmap PaddedClose cuts from.
      if (CompileOnDemand(element, true)) CompileOnDemand(element, false);
      const int result = Fast(false, first, second, element);
      return result != 0 ? result : Fast(true, second, first, element);
    });
  }
  RastImage* temp = SameShape(source);
  if (!temp) return kRastNoMemory;
  int result = Generic(false, source, temp, element);
  if (result == 0) result = Generic(true, temp, destination, element);
  RastFree(&temp);
  return result;
}

int MorphErodeN(RastImage* source, RastImage* destination, int32_t n) {
  return SegmentOne(true, source, destination, n, 0);
}

int MorphDilateN(RastImage* source, RastImage* destination, int32_t n, bool rightAnchor) {
  // Starting at step 1 skips the step 0 variants: n = 3 takes standard element 10 instead of 8.
  // For n = 2 both anchors use the same element.
  return SegmentOne(false, source, destination, n, rightAnchor ? 1 : 0);
}

int MorphOpenN(RastImage* source, RastImage* destination, int32_t n) {
  if (const int pre = SegmentPrologue(source, destination, &n); pre != 0) return pre < 0 ? pre : 0;
  const int mode = SegmentPath(source, destination);
  if (mode < 0) return mode;
  const bool fast = mode == 1, swap = fast && RastCodePath() == 1;
  RastImage* temp = SameShape(source);
  if (!temp) return kRastNoMemory;
  ToWords(source, swap);
  // Copied after the source is in word order, so the destination needs a swap only on the way
  // back.
  if (destination != source) RastOp(source, destination, 1);
  const int result = SegmentPair(true, fast, destination, temp, n);
  ToWords(source, swap);
  if (destination != source) ToWords(destination, swap);
  RastFree(&temp);
  return result;
}

int MorphCloseN(RastImage* source, RastImage* destination, int32_t n) {
  if (const int pre = SegmentPrologue(source, destination, &n); pre != 0) return pre < 0 ? pre : 0;
  const int mode = SegmentPath(source, destination);
  if (mode < 0) return mode;
  if (mode == 1)
    return PaddedClose(source, destination, false, [&](RastImage* first, RastImage* second) {
      return SegmentPair(false, true, first, second, n);
    });
  // The portable route works without padding and without swaps, directly on the destination and
  // one temporary.
  RastImage* temp = SameShape(source);
  if (!temp) return kRastNoMemory;
  if (destination != source) RastOp(source, destination, 1);
  const int result = SegmentPair(false, false, destination, temp, n);
  RastFree(&temp);
  return result;
}

// Both bitmaps must be in word order, unlike the portable chains, which take them at rest. The
// caller finds the bitmap holding the result from the parity of the steps run, as RunChain does.
int MorphErodeStepsFast(RastImage* first, RastImage* second, int32_t n, int step, int* result) {
  return Chain(ErodeFastStep, first, second, n, step, result);
}

int MorphErodeStepsPortable(RastImage* first, RastImage* second, int32_t n, int step, int* result) {
  return Chain(MorphErodeGeneric, first, second, n, step, result);
}

int MorphDilateStepsFast(RastImage* first, RastImage* second, int32_t n, int step, int* result) {
  return Chain(DilateFastStep, first, second, n, step, result);
}

int MorphDilateStepsPortable(RastImage* first, RastImage* second, int32_t n, int step, int* result) {
  return Chain(MorphDilateGeneric, first, second, n, step, result);
}

int MorphErodeLine(RastImage* source, RastImage* destination, int32_t n) {
  return LineOp(MorphErode, source, destination, n);
}

int MorphDilateLine(RastImage* source, RastImage* destination, int32_t n) {
  return LineOp(MorphDilate, source, destination, n);
}

int MorphOpenLine(RastImage* source, RastImage* destination, int32_t n) {
  return LineOp(MorphOpen, source, destination, n);
}

int MorphCloseLine(RastImage* source, RastImage* destination, int32_t n) {
  return LineOp(MorphClose, source, destination, n);
}

}  // namespace tvk
