// Run-based growing and shrinking, the gap filters over the library's
// run-length filter, and the hit-or-miss fill groups.
#include "raster/morph_runs.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "raster/morph.h"
#include "raster/rast_context.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "tvk/ipsmorph.h"

namespace tvk {
namespace {

// Works on black pixels as runs, either found here row by row or filtered by the imaging library,
// and fills pixels matched by small elements. For growing and shrinking, ForEachRowRuns collects a
// row's runs through RowRuns and only then lets the writer change the destination row. The gap
// filters share RunFilterRange, which brings the bitmaps into word order, runs the kernel and
// restores the order each had. The fill copies the source to the destination, then repeatedly
// erodes it into two temporary bitmaps and merges the matches back. CheckPair guards these paths,
// so both bitmaps must agree in layout.
struct Run {
  int32_t start, end;  // inclusive image columns
};

// -1 for a null bitmap, -3 when the two differ in layout, else 0.
int CheckPair(const RastImage* a, const RastImage* b) {
  if (!a || !b) return kRastBadArgument;
  return RastSameLayout(a, b) ? 0 : -3;
}

// Byte of an image row holding image pixel x; the bit is 7 - x % 8 in both
// orders (word order reverses the bytes of each word).
size_t ByteOf(const RastImage* image, int32_t x, bool words) {
  // Example with marginLeft 32 and x 10: b is 42, which lies in byte 5 in byte order. In word
  // order the word starts at byte 4 and the byte is 4 + 3 - 1 = 6. The fixed bit position holds
  // only while marginLeft is a multiple of 8.
  const int32_t b = image->marginLeft + x;
  return size_t(words ? (b & ~31) / 8 + 3 - ((b >> 3) & 3) : b >> 3);
}

// The black runs of image row y; their count.
int32_t RowRuns(const RastImage* image, int32_t y, Run* runs) {
  const uint8_t* row = RastBufferRow(image, y);
  const bool words = RastHeldInWords(image);
  int32_t count = 0;
  for (int32_t x = 0; x < image->width;) {
    const uint8_t byte = row[ByteOf(image, x, words)];
    // The jump of eight is allowed only on a byte boundary; from the middle of a byte it would
    // pass over pixels of the next one.
    if (byte == 0 && x % 8 == 0) {
      x += 8;
      continue;
    }
    if (!(byte >> (7 - x % 8) & 1)) {
      ++x;
      continue;
    }
    const int32_t start = x;
    while (x < image->width && (row[ByteOf(image, x, words)] >> (7 - x % 8) & 1)) ++x;
    runs[count++] = {start, x - 1};
  }
  return count;
}

// Sets the pixels x0 to x1 inclusive and leaves the others as they are. There is no clipping, so
// callers must keep both ends inside the image; a span with x1 below x0 writes nothing.
void SetSpan(RastImage* image, int32_t y, int32_t x0, int32_t x1) {
  uint8_t* row = RastBufferRow(image, y);
  const bool words = RastHeldInWords(image);
  for (int32_t x = x0; x <= x1;) {
    uint8_t& byte = row[ByteOf(image, x, words)];
    // A byte is written whole only when its eight pixels all lie in the span. For 6 to 17, pixels
    // 6 and 7 are set singly, 8 to 15 as one byte, then 16 and 17 singly.
    if (x % 8 == 0 && x + 7 <= x1) {
      byte = 0xFF;
      x += 8;
    } else {
      byte |= uint8_t(0x80 >> (x % 8));
      ++x;
    }
  }
}

// Row by row: the source runs, then the destination row changed from them.
template <typename Write>
int ForEachRowRuns(const RastImage* source, RastImage* destination, int32_t n, Write&& write) {
  if (const int bad = CheckPair(source, destination); bad != 0) return bad;
  if (n < 1) return kRastBadArgument;
  // Runs are separated by at least one white pixel, so a row holds at most (width + 1) / 2 of
  // them. A width of 5 gives up to 3 runs, and 5 / 2 + 1 is 3.
  auto* runs = static_cast<Run*>(MemAlloc(sizeof(Run) * (size_t(source->width) / 2 + 1)));
  if (!runs) return kRastNoMemory;
  for (int32_t y = 0; y < source->height; ++y) {
    // The runs of the row are complete before write is called, which is what lets the destination
    // be the source.
    const int32_t count = RowRuns(source, y, runs);
    write(y, runs, count);
  }
  MemFree(runs);
  return 0;
}

// Clears the image words of row y (the row padding with them).
void ClearImageRow(RastImage* image, int32_t y) {
  std::memset(RastBufferRow(image, y) + image->marginLeft / 8, 0,
              image->stride - image->marginLeft / 8 - image->marginRight / 8);
}

// Pointer 32 rows above and 32 pixels left of the image origin: the
// filters' interior is then exactly the image area.
uint8_t* FilterOrigin(const RastImage* image) {
  // The top and left margins must be at least 32, or the pointer falls before the buffer or the
  // row. A left margin of 64 puts it 4 bytes into the row.
  return image->bits + size_t(image->marginTop - 32) * image->stride + (image->marginLeft - 32) / 8;
}

// Filters in word order and returns 0, -2 when the kernel reports no memory, or -8 for its other
// failures. In place, one bitmap serves as both ends and is neither cleared nor blackened
// beforehand.
int RunFilterRange(bool vertical, RastImage* source, RastImage* destination, int32_t longestGap,
                   int outsideColour) {
  if (const int bad = CheckPair(source, destination); bad != 0) return bad;
  if (longestGap < 1 || (outsideColour != 0 && outsideColour != 1) || !RastHasFrame(source))
    return kRastBadArgument;
  const bool separate = destination != source;
  const bool sourceBack = source->wordOrder == 0;
  // Must be read before wordOrder is overwritten below, or the destination's own order would be
  // forgotten.
  const bool destinationBack = separate && destination->wordOrder == 0;
  RastToAsmOrder(source);
  IpsContext* ctx = RastIpsContext();
  // The kernel gets the image plus 32 pixels on each side, so a width of 100 is passed as 164.
  const int32_t w = source->width + 64, h = source->height + 64;
  if (separate) {
    // The order is only relabelled, with no bytes swapped, because the clear that follows discards
    // the old pixels anyway.
    destination->wordOrder = 1;
    RastClear(destination);
    if (!vertical)  // a separate destination must start black where white runs are filtered
      IpsRasterOp(ctx, FilterOrigin(destination), 0, 0, 32, 32, 0, 0, destination->width, destination->height,
                  1, destination->stride, 31, nullptr, 0, 0, 0, 0, 0, 0, 1, 0);
  }
  int32_t runBytes = 0, stripBytes = 0, stripStride = 0;
  IpsStatus status = IpsRunFilterSizes(ctx, w, h, vertical ? 0 : 1, &runBytes, &stripBytes, &stripStride);
  // Buffers that cannot be had are left to the kernel, which makes its own.
  auto* runs = status == kIpsOk ? static_cast<int32_t*>(MemCalloc(size_t(runBytes), 1)) : nullptr;
  auto* strip =
      status == kIpsOk && vertical ? static_cast<uint8_t*>(MemCalloc(size_t(stripBytes), 1)) : nullptr;
  if (status == kIpsOk && vertical)
    status = IpsRunFilterV(ctx, runs, runs ? runBytes : 0, strip, stripStride, FilterOrigin(source), w, h,
                           source->stride, destination->stride, 0, outsideColour, 1, longestGap, 1,
                           FilterOrigin(destination));
  else if (status == kIpsOk)
    status =
        IpsRunFilterH(ctx, runs, runs ? runBytes : 0, FilterOrigin(source), w, h, source->stride,
                      destination->stride, 0, outsideColour, 1, longestGap, 1, FilterOrigin(destination));
  MemFree(runs);
  MemFree(strip);
  // A failed filter leaves a blank destination instead of a half-filtered one; in place this also
  // loses the source pixels. The orders are still restored afterwards.
  if (status != kIpsOk) RastClear(destination);
  if (sourceBack) RastToCOrder(source);
  if (destinationBack) RastToCOrder(destination);
  return status == kIpsOk ? 0 : status == kIpsNoMemory ? -2 : -8;
}

// One step of a hit-or-miss fill group: the directions mark (A or B) and up
// to three element numbers of the second set.
struct FillStep {
  char mark;
  // Zero marks an unused place. Used numbers must come first, because RunFillStep picks its
  // operation by which of the later places are filled.
  int elements[3];
};

// Steps in use per group; the remaining entries of the shorter rows are zero and must not be run.
constexpr int kGroupSteps[5] = {4, 4, 4, 4, 8};
// The second group widens each step of the first by two elements. The fifth uses the same elements
// and marks as the third, but one per step, so later steps already see what earlier ones filled.
constexpr FillStep kGroups[5][8] = {
    {{'A', {6}}, {'B', {16}}, {'A', {21}}, {'B', {11}}},
    {{'A', {6, 4, 5}}, {'B', {16, 14, 15}}, {'A', {21, 19, 20}}, {'B', {11, 9, 10}}},
    {{'A', {11, 12}}, {'B', {21, 22}}, {'A', {16, 17}}, {'B', {6, 7}}},
    {{'A', {6, 7, 12}}, {'B', {16, 17, 7}}, {'A', {21, 22, 17}}, {'B', {11, 12, 22}}},
    {{'A', {11}}, {'B', {21}}, {'A', {16}}, {'B', {6}}, {'A', {12}}, {'B', {22}}, {'A', {17}}, {'B', {7}}},
};

int RunFillStep(const FillStep& step, RastImage* image, RastImage* temp1, RastImage* temp2) {
  Strel* e[3] = {};
  // The elements are looked up before any erosion, so a missing one fails the step with the image
  // untouched by it.
  for (int i = 0; i < 3; ++i)
    if (step.elements[i] && !(e[i] = StrelSetGet(step.elements[i]))) return kRastBadArgument;
  if (!e[1]) return MorphErodeOr(image, image, temp1, e[0]);
  if (!e[2]) return MorphErodeOr2(image, image, temp1, temp2, e[0], e[1]);
  return MorphErodeOr3(image, image, temp1, temp2, e[0], e[1], e[2]);
}

}  // namespace

// Each run gains n - 1 pixels at its right end, stopped at the last column: with n = 3, 5 to 7
// becomes 5 to 9. The result is added to the black pixels already in the destination, which is not
// cleared.
int RastRunsGrowRight(const RastImage* source, RastImage* destination, int32_t n) {
  return ForEachRowRuns(source, destination, n, [&](int32_t y, const Run* runs, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      SetSpan(destination, y, runs[i].start,
              int32_t(std::min<int64_t>(int64_t{runs[i].end} + n - 1, destination->width - 1)));
  });
}

// Takes n - 1 pixels off the right end of a run, so 5 to 9 becomes 5 to 7 with n = 3.
int RastRunsShrinkRight(const RastImage* source, RastImage* destination, int32_t n) {
  return ForEachRowRuns(source, destination, n, [&](int32_t y, const Run* runs, int32_t count) {
    // Clearing is needed because SetSpan can only add black; in place it is harmless, as the runs
    // are already collected.
    ClearImageRow(destination, y);
    for (int32_t i = 0; i < count; ++i)
      if (runs[i].end - runs[i].start > n - 1) SetSpan(destination, y, runs[i].start, runs[i].end - (n - 1));
  });
}

int RastRunFilterRangeH(RastImage* source, RastImage* destination, int32_t longestGap, int outsideColour) {
  return RunFilterRange(false, source, destination, longestGap, outsideColour);
}

int RastRunFilterRangeV(RastImage* source, RastImage* destination, int32_t longestGap, int outsideColour) {
  return RunFilterRange(true, source, destination, longestGap, outsideColour);
}

// Runs the chosen group's steps on the destination, iterations times over, without stopping early
// when nothing changes. The first failure ends the work and leaves the steps done so far in the
// destination.
int MorphHitMissFill(RastImage* source, RastImage* destination, int elementSize, int group, int directions,
                     uint16_t iterations) {
  if (const int bad = CheckPair(source, destination); bad != 0) return bad;
  const RastMargins m{source->marginTop, source->marginBottom, source->marginLeft, source->marginRight};
  // The temporaries take the source's size and margins because the erosions need matching layouts.
  RastImage* temp1 = RastCreate(source->width, source->height, m);
  RastImage* temp2 = RastCreate(source->width, source->height, m);
  int result = 0;
  if (temp1 && temp2) {
    if (destination != source) RastOp(source, destination, 1);
  } else {
    result = -2;
  }
  // Checked after the source has been transferred, so a bad argument can still change the
  // destination. Running out of memory takes precedence over it.
  if (elementSize != 3 || group < 1 || group > 5 || directions < 1 || directions > 3)
    result = result == -2 ? -2 : -1;
  for (uint32_t k = 0; result == 0 && k < iterations; ++k)
    for (int i = 0; result == 0 && i < kGroupSteps[group - 1]; ++i) {
      const FillStep& step = kGroups[group - 1][i];
      // Directions 1 runs the B steps, 2 the A steps and 3 both. In group 5 that is four, four or
      // eight steps per iteration.
      const bool runs = step.mark == 'A' ? directions >= 2 : directions != 2;
      if (runs) result = RunFillStep(step, destination, temp1, temp2);
    }
  RastFree(&temp1);
  RastFree(&temp2);
  return result;
}

// The destination is written only after the erosion has succeeded, so it may be the source. The
// temporary must be a separate bitmap.
int MorphErodeOr(RastImage* source, RastImage* destination, RastImage* temp, Strel* element) {
  if (const int r = MorphErode(source, temp, element); r != 0) return r;
  RastOp(temp, destination, 2);
  return 0;
}

// Both erosions read the source before the destination changes, so in place the second element
// does not see the first one's matches.
int MorphErodeOr2(RastImage* source, RastImage* destination, RastImage* temp1, RastImage* temp2,
                  Strel* element1, Strel* element2) {
  if (const int r = MorphErode(source, temp1, element1); r != 0) return r;
  if (const int r = MorphErode(source, temp2, element2); r != 0) return r;
  RastOp(temp2, temp1, 2);
  RastOp(temp1, destination, 2);
  return 0;
}

int MorphErodeOr3(RastImage* source, RastImage* destination, RastImage* temp1, RastImage* temp2,
                  Strel* element1, Strel* element2, Strel* element3) {
  if (const int r = MorphErode(source, temp1, element1); r != 0) return r;
  if (const int r = MorphErode(source, temp2, element2); r != 0) return r;
  // Merging into temp1 here frees temp2 for the third erosion, so three elements need only two
  // temporaries.
  RastOp(temp2, temp1, 2);
  if (const int r = MorphErode(source, temp2, element3); r != 0) return r;
  RastOp(temp2, temp1, 2);
  RastOp(temp1, destination, 2);
  return 0;
}

}  // namespace tvk
