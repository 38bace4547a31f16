// The analysed form of a structuring element shared by its two compiled
// forms: the counted cells as shifts (dx, dy) from the origin, rows and
// columns numbered from the topmost and leftmost counted cell. The portable
// routine (strel_plan.cpp) runs it directly; the code generator
// (strel_codegen.cpp) turns it into machine code. Both keep the shifted source
// words of each row in scratch word row x columns + column.
#pragma once

#include <cstdint>

#include "tvk/ipsmorph.h"

namespace tvk {

inline constexpr int32_t kStrelMaxReach = 31;  // largest |dx| and |dy| of a cell
inline constexpr int32_t kStrelMaxSpan = 2 * kStrelMaxReach + 1;

struct IpsStrelCell {
  uint16_t offset;  // scratch word of the cell: row x columns + slot
  uint8_t row;      // 0 .. plan rows - 1 (dy - up)
  uint8_t slot;     // dx - dxMin
  uint32_t invert;  // ~0 for a miss cell (erosion only), else 0
};

struct IpsStrelPlan {
  int32_t erode;       // 1: AND of the cells (miss cells inverted); 0: OR
  int32_t up;          // dy of the plan's first row: source rows from a destination row
  int32_t rows;        // rows spanned by the cells
  int32_t columns;     // columns spanned by the cells
  int32_t dxMin;       // dx of slot 0
  int32_t cellCount;   // cells in row order, then column order
  uint64_t aboveMask;  // slots with a cell above the last row (kept in scratch)
  uint64_t lastMask;   // slots with a cell in the last row
  IpsStrelCell* Cells() { return reinterpret_cast<IpsStrelCell*>(this + 1); }
  const IpsStrelCell* Cells() const { return reinterpret_cast<const IpsStrelCell*>(this + 1); }
};

namespace ips {

// True when the template keeps to the limits of IpsStrelPlanErode (dilation
// when erode is false); cells must not be null.
bool StrelLimitsHold(bool erode, int32_t columns, int32_t rows, int32_t anchorX, int32_t anchorY,
                     const uint8_t* cells);
// Checks the limits and builds the plan; the status of IpsStrelPlanErode.
IpsStatus BuildStrelPlan(bool erode, int32_t columns, int32_t rows, int32_t anchorX, int32_t anchorY,
                         const uint8_t* cells, void* plan, size_t bytes);

// The source word of the slot's shift, from the row's words at the column
// (centre) and either side: pixel x of the result is pixel x + dx.
inline uint32_t ShiftedWord(uint32_t left, uint32_t centre, uint32_t right, int32_t dx) {
  if (dx > 0) return (centre << dx) | (right >> (32 - dx));
  if (dx < 0) return (centre >> -dx) | (left << (32 + dx));
  return centre;
}

}  // namespace ips
}  // namespace tvk
