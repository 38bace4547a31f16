// The portable compiled form of a structuring element: the plan built from
// the template, the loop that runs it under the compiled-routine contract,
// and the fixed table of routines through which a plan is handed to the
// erosion and dilation kernels (template_morph.cpp) like generated code, where
// executable memory is not wanted.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ips/ips_words.h"
#include "ips/strel_plan.h"

namespace tvk {
namespace {

// Upper limit on plans bound at the same time. Each index has its own instantiated function and
// its own entry in g_bound, so raising it enlarges both.
constexpr int kBindings = 512;

// Erosion uses cells of value 1 and 2, dilation only those of value 1; other values take no part
// in the plan.
bool Counted(bool erode, uint8_t cell) { return cell == 1 || (erode && cell == 2); }

// The shifted words of one source row for the slots in mask.
void ShiftRow(const uint8_t* s, int32_t dxMin, uint64_t mask, uint32_t* out) {
  // Reads one word to either side of s, so both neighbours must be readable even at the ends of a
  // row.
  const uint32_t left = ips::Load32(s - 4), centre = ips::Load32(s), right = ips::Load32(s + 4);
  for (; mask; mask &= mask - 1) {
    const int slot = __builtin_ctzll(mask);
    out[slot] = ips::ShiftedWord(left, centre, right, dxMin + slot);
  }
}

// Null marks a free entry. Only the pointer is kept, so a plan must outlive its binding.
const IpsStrelPlan* g_bound[kBindings];

// The routine contract has no plan argument, so the index is fixed in the function and the plan is
// looked up on each call.
template <size_t I>
void BoundRoutine(const uint8_t* src, uint8_t* dst, intptr_t srcStride, intptr_t dstStride,
                  const uint8_t* dstEnd, uint32_t* scratch) {
  IpsStrelPlanRun(g_bound[I], src, dst, srcStride, dstStride, dstEnd, scratch);
}

template <size_t... I>
constexpr std::array<IpsStrelRoutine, kBindings> RoutineTable(std::index_sequence<I...>) {
  return {&BoundRoutine<I>...};
}

constexpr std::array<IpsStrelRoutine, kBindings> kRoutines =
    RoutineTable(std::make_index_sequence<kBindings>{});

}  // namespace

namespace ips {

// Keeps both ends of the shift range, -ax and columns - 1 - ax, within the reach, and likewise for
// rows. At least one counted cell is required, or the plan's bounding box would be empty.
bool StrelLimitsHold(bool erode, int32_t columns, int32_t rows, int32_t ax, int32_t ay,
                     const uint8_t* cells) {
  if (columns < 1 || rows < 1 || ax > kStrelMaxReach || ay > kStrelMaxReach ||
      columns - ax - 1 > kStrelMaxReach || rows - ay - 1 > kStrelMaxReach)
    return false;
  for (int32_t i = 0; i < columns * rows; ++i)
    if (Counted(erode, cells[i])) return true;
  return false;
}

IpsStatus BuildStrelPlan(bool erode, int32_t columns, int32_t rows, int32_t ax, int32_t ay,
                         const uint8_t* cells, void* memory, size_t bytes) {
  if (!cells) return kIpsBadArgument;
  if (!StrelLimitsHold(erode, columns, rows, ax, ay, cells)) return kIpsStrelUnsupported;
  if (!memory || bytes < IpsStrelPlanBytes(columns, rows)) return kIpsBadArgument;
  // Shift of template cell (c, r); dilation reads the reflected template.
  const int32_t sign = erode ? 1 : -1;
  int32_t dxMin = kStrelMaxSpan, dxMax = -kStrelMaxSpan, dyMin = kStrelMaxSpan, dyMax = -kStrelMaxSpan;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      if (Counted(erode, cells[r * columns + c])) {
        // The box covers counted cells only, so blank margins cost nothing at run time. With ax 0
        // and counted columns 0 to 2, erosion gets dx 0..2 and dilation -2..0.
        dxMin = std::min(dxMin, sign * (c - ax)), dxMax = std::max(dxMax, sign * (c - ax));
        dyMin = std::min(dyMin, sign * (r - ay)), dyMax = std::max(dyMax, sign * (r - ay));
      }
  auto* plan = static_cast<IpsStrelPlan*>(memory);
  *plan = {erode ? 1 : 0, dyMin, dyMax - dyMin + 1, dxMax - dxMin + 1, dxMin, 0, 0, 0};
  // Cells are appended in ascending row order; the wide generator depends on this when it groups
  // cells by row.
  for (int32_t row = 0; row < plan->rows; ++row)
    for (int32_t slot = 0; slot < plan->columns; ++slot) {
      // Inverts the shift formula, which works because sign is its own inverse. For dilation with
      // ax 0 and dxMin -2, slot 0 reads template column 2.
      const int32_t c = ax + sign * (dxMin + slot), r = ay + sign * (dyMin + row);
      const uint8_t cell = cells[r * columns + c];
      if (!Counted(erode, cell)) continue;
      plan->Cells()[plan->cellCount++] = {static_cast<uint16_t>(row * plan->columns + slot),
                                          static_cast<uint8_t>(row), static_cast<uint8_t>(slot),
                                          cell == 2 ? ~0u : 0u};
      (row + 1 < plan->rows ? plan->aboveMask : plan->lastMask) |= uint64_t{1} << slot;
    }
  return kIpsOk;
}

}  // namespace ips

size_t IpsStrelPlanBytes(int32_t columns, int32_t rows) {
  if (columns < 1 || rows < 1) return 0;
  // Sized for a template whose cells all count, so a trimmed plan fits as well.
  return sizeof(IpsStrelPlan) + static_cast<size_t>(columns) * rows * sizeof(IpsStrelCell);
}

IpsStatus IpsStrelPlanErode(int32_t columns, int32_t rows, int32_t anchorX, int32_t anchorY,
                            const uint8_t* cells, void* plan, size_t bytes) {
  return ips::BuildStrelPlan(true, columns, rows, anchorX, anchorY, cells, plan, bytes);
}

IpsStatus IpsStrelPlanDilate(int32_t columns, int32_t rows, int32_t anchorX, int32_t anchorY,
                             const uint8_t* cells, void* plan, size_t bytes) {
  return ips::BuildStrelPlan(false, columns, rows, anchorX, anchorY, cells, plan, bytes);
}

// Rows above the plan's last are shifted into scratch once; each destination
// row then shifts one new source row and combines every cell from scratch.
void IpsStrelPlanRun(const IpsStrelPlan* plan, const uint8_t* src, uint8_t* dst, intptr_t srcStride,
                     intptr_t dstStride, const uint8_t* dstEnd, uint32_t* scratch) {
  const int32_t columns = plan->columns, last = plan->rows - 1;
  const IpsStrelCell* cells = plan->Cells();
  const IpsStrelCell* cellsEnd = cells + plan->cellCount;
  const uint8_t* s = src + static_cast<intptr_t>(plan->up) * srcStride;
  for (int32_t r = 0; r < last; ++r, s += srcStride)
    ShiftRow(s, plan->dxMin, plan->aboveMask, scratch + r * columns);
  // The new row also needs the slots of the rows above, because it becomes one of those rows for
  // later destination rows.
  const uint64_t mask = plan->aboveMask | plan->lastMask;
  uint32_t* base = scratch;
  // The end test comes after the store and compares for equality, so dstEnd must lie a whole
  // number of strides, at least one, beyond dst.
  do {
    ShiftRow(s, plan->dxMin, mask, base + last * columns);
    uint32_t acc;
    if (plan->erode) {
      acc = ~0u;
      for (const IpsStrelCell* c = cells; c != cellsEnd; ++c) acc &= base[c->offset] ^ c->invert;
    } else {
      acc = 0;
      // No invert is needed here, since cells of value 2 never enter a dilation plan.
      for (const IpsStrelCell* c = cells; c != cellsEnd; ++c) acc |= base[c->offset];
    }
    ips::Store32(dst, acc);
    dst += dstStride;
    s += srcStride;
    // Moves the window instead of copying rows, so scratch needs (last + destination rows) *
    // columns words: 3 plan rows, 5 columns and 100 destination rows take 510.
    base += columns;
  } while (dst != dstEnd);
}

// Takes the lowest free entry and returns null when all are in use. Binding a plan twice uses two
// entries.
IpsStrelRoutine IpsStrelPlanBind(const IpsStrelPlan* plan) {
  for (int i = 0; i < kBindings; ++i)
    if (!g_bound[i]) {
      g_bound[i] = plan;
      return kRoutines[i];
    }
  return nullptr;
}

// Hands the plan back so the caller can release it; null if the routine is not from this table or
// has nothing bound.
const IpsStrelPlan* IpsStrelPlanUnbind(IpsStrelRoutine routine) {
  for (int i = 0; i < kBindings; ++i)
    if (routine && kRoutines[i] == routine) return std::exchange(g_bound[i], nullptr);
  return nullptr;
}

bool IpsStrelPortableForced() {
  // The environment is read on the first call only; later changes have no effect.
  static const bool forced = [] {
    const char* value = std::getenv("TVK_STREL_PORTABLE");
    return value && std::strcmp(value, "1") == 0;
  }();
  return forced;
}

}  // namespace tvk
