// The clean-up of a broken word's image for the chunking evaluator: the
// word's page rectangle closed and dilated, so that the evaluator cuts
// characters whose strokes the print broke.
#pragma once

#include <cstdint>

namespace tvk {

struct EvalCtx;

// Morphological operations of PageRectToBytes.
enum PageRectOperation : int { kRectDilate = 0, kRectClose = 1, kRectErode = 2, kRectOpen = 3 };

// The page's pixels in the rectangle (inclusive; outside the page white)
// after count operations in turn, each by the standard element of the same
// position, unpacked into buffer: (right - left + 1) bytes a row, 1 for
// black. 0, or -1 when there is no page, a bitmap cannot be made, or an
// operation or element is unknown.
int PageRectToBytes(int left, int right, int top, int bottom, uint8_t* buffer, int count,
                    const int* operations, const int* elements);

// For a broken word (broken class at least 2, touching class at most 2):
// the context's label image becomes the word box's page rectangle, closed
// then dilated by standard element 7. Every pixel keeps the label of the
// fragment it belongs to; the ink the clean-up adds takes the label of the
// nearest labelled pixel. 1 when the image was replaced.
int WordImageClean(EvalCtx* ctx, int mode);

}  // namespace tvk
