// Quarter and half turns of the page image in its own buffer, and the
// dark-page test. The page record is updated for the turned page: a quarter
// turn makes the old row width in bits the height, the height rounded up to
// 32 rows the width, and exchanges the resolutions; a half turn rounds width
// and height up to multiples of 32.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"

namespace tvk {

// Turns the page by kPrepTurnQuarterA (clockwise: pixel (x, y) goes to
// (H - 1 - y, x)), kPrepTurnQuarterB (counter-clockwise: to (y, W - 1 - x))
// or kPrepTurnHalf. A pass result: 0; -1 for more than one turn bit or none;
// -10 for a page in parts, a page whose turned rows would not fit the buffer
// or its margins, or a side the bitmaps cannot hold; -2 without memory. The
// page is left untouched on every failure.
int PageRotateOrtho(PrepPageImage& page, uint32_t flags);
// Reverses the page's rows and each row's bits in place; 0 or -2.
int PageRotate180(const PrepPageImage& page);
// Dark when more than half of the page's pixels are black; sets
// kStateDarkPage. 0.
int PageDarkTest(const PrepPageImage& page, bool* dark);

inline constexpr int kPrepPageUnfit = -10;

}  // namespace tvk
