// Applying a coarse mask to a bitmap row by row: each mask pixel stands for
// 2^xShift by 2^yShift bitmap pixels, and a row operation combines the
// expanded mask row with each bitmap row word by word.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/rast_status.h"

namespace tvk {

// Row operation: (mask row words, bitmap row words, word count, argument).
using RowWordsFn = void (*)(const uint32_t* mask, uint32_t* row, int32_t words, void* argument);
void RowWordsXor(const uint32_t* mask, uint32_t* row, int32_t words, void* argument);     // ^=
void RowWordsAnd(const uint32_t* mask, uint32_t* row, int32_t words, void* argument);     // &=
void RowWordsAndNot(const uint32_t* mask, uint32_t* row, int32_t words, void* argument);  // &= ~

// Applies the operation to every image row of the bitmap with the mask row
// that covers it (mask pixels beyond the bitmap's width are not used; rows
// beyond the mask's height see a blank mask row). With skipBlank only the
// words under the mask row's inked bytes are combined and rows under a
// blank mask row stay unchanged. 0; kRastBadArgument for a null bitmap or operation or
// bad shifts. A null mask does nothing.
int RastApplyScaledMask(RastImage* bitmap, const RastImage* mask, int32_t xShift, int32_t yShift,
                        bool skipBlank, RowWordsFn operation, void* argument);

}  // namespace tvk
