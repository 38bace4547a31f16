// Page image steps: declaration of the page image, acquisition through a
// stream, preprocessing and recognition of the page.
#pragma once

#include <cstdint>

#include "tvk/streams.h"

namespace tvk {

// Geometry of the declared page image.
struct PageGeometry {
  int32_t width, rows, xResolution, yResolution, depth, bytesPerRow;
};

void PageSizeReset();
int AcqPoolsInit();
void PageBufferFree();
void AcqStateClear();
// Requests an image set-up mode; -120 before a page image is acquired.
int ImageModeSet(int32_t mode);
// Declares the page image (15 values as the driver passes them); -100 for
// a description that is not a 1-bit image of sensible size and resolution.
int PageImageLoad(int32_t kind, int32_t format, int32_t xRes, int32_t yRes, int32_t xOffset,
                  int32_t yOffset, int32_t rows, int32_t width, int32_t depth, int32_t bytesPerRow,
                  int32_t a, int32_t stripRows, int32_t b, int32_t c, int32_t flags);
// Reads the declared page through the stream; *status gets 0x1 when the
// input ended. -120 without a declared image, -530 when no row arrived.
int PageAcquire(const StreamCallbacks* in, int32_t* status);
int PagePreprocess(int mode);
int PageRecognizeAll();
const PageGeometry* PageDeclared();
// The acquired page in 1-bit rows of PageDeclared()->bytesPerRow, or null.
const uint8_t* PageBits();

}  // namespace tvk
