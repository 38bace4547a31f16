// Word-level combination of bitmaps (whole-buffer raster operations, the
// shifted blit of the portable morphology, word copies, row-word operations)
// and morphological reconstruction: filling, inside a mask, everything
// connected to a seed, through the imaging library's seed-fill passes or a
// portable scanline fill with a segment stack, plus hole filling.
//
// Operation codes (d destination, s source word): 1 copy, 2 OR, 3 AND, 4 NOT
// (d = ~s), 5 OR-NOT, 6 AND-NOT, 7 XOR. Reconstruction codes: 3 the
// 4-connected and 4 the 8-connected component, 5 the column run of the mask
// through each seed pixel, 6 the row run of the mask through each seed run.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/rast_status.h"

namespace tvk {

// Operation codes of RastOp and RowWordsOp.
enum RastOpCode : int {
  kRastOpCopy = 1,
  kRastOpOr = 2,
  kRastOpAnd = 3,
  kRastOpNot = 4,     // destination = NOT source
  kRastOpAndNot = 6,  // destination &= NOT source
  kRastOpXor = 7,
};

// The operation over the whole buffers from the buffer origin (the smaller
// stride and row count): codes 1, 2, 3 and 6 as they are; 4 and 7 then clear
// the destination's margins and row padding; other codes do nothing.
void RastOp(const RastImage* source, RastImage* destination, int op);
// Destination pixel (X, Y) = op of itself and source pixel (X - dx, Y - dy)
// for X below w rounded up to words and Y below h (cut to both buffers), in
// buffer coordinates and word order; source pixels outside count as white.
// Nothing for dx outside -31..31, dy outside -h..h or op outside 1..7.
// sourceX and sourceY are ignored.
void RastBlit(const RastImage* source, int32_t sourceX, int32_t sourceY, RastImage* destination, int32_t dx,
              int32_t dy, int32_t w, int32_t h, int op);
// Copies (AND-NOTs into the destination) the words of the common image area,
// from each image's first image word.
void RastCopyWords(const RastImage* source, RastImage* destination);
void RastAndNotWords(const RastImage* source, RastImage* destination);
// Destination word i = op of itself and source word i, i < count; nothing for
// count 0 or op outside 1..7.
void RowWordsOp(const void* source, void* destination, int32_t count, int op);

// Reconstruction of the seed inside the mask into the output, repeated until
// nothing changes (passes, at least 1, no longer bounds the work). The three
// bitmaps must share size, margins and stride (kRastLayoutMismatch otherwise); kRastBadArgument for a code
// outside 3..6, passes below 1 or the mask as output; kRastNoMemory; kRastKernelFailed a
// library pass failed or an unsupported code path. Codes 3 and 4 on bitmaps
// with margins of 32 or more take the library passes (output overwritten);
// otherwise the portable fill adds to the output (expected white, unless it
// is the seed) and turns the seed into seed AND mask. The output may be the
// seed. On success the mask loses the filled pixels.
int MorphReconstruct(RastImage* seed, RastImage* mask, RastImage* output, int code, int passes);
int MorphReconstructPortable(RastImage* seed, RastImage* mask, RastImage* output, int code);
// Next seed pixel to fill at or after (*column, *row) in buffer coordinates:
// black in seed and mask, white in output (codes other than 5 test only the
// first pixel of each seed run). 1 and the position, or 0.
int MorphSeedFind(int32_t* column, int32_t* row, const RastImage* seed, const RastImage* mask,
                  const RastImage* output, int code);
// Fills one component (or run) from buffer pixel (column, row): each pixel
// set in the output is cleared in the mask. 0, kRastNoMemory, kRastLayoutMismatch mask and
// output differ in stride or rows.
int MorphSeedFillRuns(int32_t column, int32_t row, RastImage* mask, RastImage* output, int code);

// The portable fill's stack of segments {row, left, right, direction}; it
// grows as needed.
struct FillSegment {
  int32_t row, left, right, direction;
};
struct FillStack {
  FillSegment* base;
  int32_t count, capacity;
};
// Room for 5000 segments (fewer when memory is short, down to 500); kRastNoMemory without.
int MorphFillStackAlloc(FillStack* stack);
void MorphFillStackFree(FillStack* stack);

// Destination = source with every hole (white region not reaching the image
// border) filled; code 3 fills 4-connected, 4 8-connected holes. kRastBadArgument bad code,
// kRastLayoutMismatch sizes differ, kRastNoMemory; arguments are checked before anything is
// written. Source and destination may be the same bitmap.
int MorphFillHoles(const RastImage* source, RastImage* destination, int code);
// Sets the first and last image rows and columns black (byte order).
void RastSetImageFrame(RastImage* image);

}  // namespace tvk
