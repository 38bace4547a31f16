// Bitmap statistics and run filters of the raster layer: black-pixel counts
// by buffer, row, box rows and columns; the first inked row; word-aligned
// block copies between bitmaps (paste and cut); run-length histograms and
// quarter-turn rotation through the imaging library; filters that keep only
// long horizontal or vertical runs, or only the components whose runs in a
// bitmap of twice the resolution are long on average. Bitmaps are expected
// at rest in byte order; kernels that need word order get it for their
// duration only.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/rast_status.h"
#include "tvk/types.h"

namespace tvk {

// ---- Counting ---------------------------------------------------------------

// Black pixels of the whole buffer, margins included.
uint32_t RastCountBlack(const RastImage* image);
// Black pixels of buffer row row over its full stride; 0 outside the buffer.
uint32_t RowCountBlack(const RastImage* image, int32_t row);
// out[i] = RowCountBlack of image row box.top + i, for rows top..bottom.
// 0, or kRastBadArgument when the rows are empty or leave the image.
int RastRowCounts(const RastImage* image, const RectI16& box, uint32_t* out);
// First image row with a black pixel in its image words; -1 when none.
int32_t RastFirstInkRow(const RastImage* image);

// ---- Block copies (positions in 32-bit words and 32-row blocks) --------------

// Copies the small bitmap's image words (stride less margin words) of every
// image row into big at 32 * wx pixels, 32 * by rows from big's image origin.
// 0, or kRastBadArgument when the area leaves big's image rows or image words (stride
// less margins) or a position is negative.
int RastPasteAt32(const RastImage* small, RastImage* big, int32_t wx, int32_t by);
// The reverse: fills small's image words from big at the same place. 0 or kRastBadArgument.
int RastCutAt32(const RastImage* big, RastImage* small, int32_t wx, int32_t by);

// ---- Run-length histograms ----------------------------------------------------

// IpsRunHistH (IpsRunHistV) over the image area with maxLength + 1 bins,
// added into histogram; flags count as set only when 1. 0; kRastBadArgument for margins
// below 32 or maxLength below 0; kRastKernelFailed when the kernel fails.
int RastRunHistH(RastImage* image, uint32_t* histogram, int32_t maxLength, int32_t rowStep,
                 int32_t colourMode, int32_t edgeFlag, int32_t foldFlag, int32_t weightFlag);
int RastRunHistV(RastImage* image, uint32_t* histogram, int32_t maxLength, int32_t columnStep,
                 int32_t colourMode, int32_t edgeFlag, int32_t foldFlag, int32_t weightFlag);

// ---- Rotation ------------------------------------------------------------------

// Quarter turn of the image area into destination (created with exchanged
// sizes and the source's margins when null). Both bitmaps need margins of at
// least 32 and end in byte order. The destination, or null when it cannot be
// made, does not match, or the kernel fails (one created here is freed).
RastImage* RastRotate90Cw(RastImage* source, RastImage* destination);
RastImage* RastRotate90Ccw(RastImage* source, RastImage* destination);

// ---- Run filters ---------------------------------------------------------------

// Keeps the horizontal black runs longer than length pixels. A separate
// destination (created with the source's size and margins when null) is
// cleared and gets the kept runs; destination == source filters in place.
// Null when the destination cannot be made or differs in size.
RastImage* RastKeepLongRunsH(RastImage* source, int32_t length, RastImage* destination);
// The same for vertical runs, through two quarter turns (margins of at least
// 32 needed). Null on failure.
RastImage* RastKeepLongRunsV(RastImage* source, int32_t length, RastImage* destination);

// Draws into destination (created cleared with the source's size and margins
// when null; otherwise added to) every component of the source, 4-connected
// for connectivity 4 and 8-connected otherwise, that is at least minHeight
// rows high, at most maxWidth wide, and whose black runs in fine (twice the
// source's resolution, under the component's runs, lengths capped at
// lengthCap) have a length-weighted mean of at least meanLimit / 100.
// Clears fine's margins; the source needs margins of at least 32 and is
// handed back in the order it came in. The destination, or null when fine is
// the source, the destination is either of them or of another size, a size
// is bad, the code path is unsupported, or labelling fails (also when a
// component's histogram cannot be had); one created here is then freed.
RastImage* RastComponentRunFilter(RastImage* source, RastImage* fine, int32_t meanLimit, int32_t lengthCap,
                                  int32_t minHeight, int32_t maxWidth, RastImage* destination,
                                  int32_t connectivity);

}  // namespace tvk
