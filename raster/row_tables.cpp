// Bit tables, row-resampling tables and the resampling built on them, and
// the bit-row scanners.
#include "raster/row_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/rast_ops.h"
#include "raster/rast_status.h"
#include "raster/resample.h"

namespace tvk {

// Shared lookup state: BitTablesInit fills the three byte tables, the first two of which let the
// run scanners turn a byte into a pixel position, while the row tables below come from
// RowReduceTablesSelect followed by RowReduceTablesBuild and serve the width resampling.
int32_t BitFirstSetTable[256];
int32_t BitLeadOnesTable[256];
uint8_t BitCountTable[256];

// Whenever BuildTables or RowReduceTablesFree returns, these three are either all set or all null.
uint8_t* RowHalveOrTable = nullptr;
uint8_t* RowHalveAndTable = nullptr;
uint16_t* RowDoubleTable = nullptr;

namespace {

using TableBuilder = int (*)();
// Survives RowReduceTablesFree, so the tables can be built again without a new Select.
TableBuilder chosenBuilder = nullptr;
// Only RowReduceTablesBuild sets this to true; calling one of the two builders directly leaves it
// false.
bool tablesReady = false;

// Masks by bit position k within a byte (pixel k in bit 7 - k).
constexpr uint8_t kFromBit[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
// Complement of kFromBit, as kAfterBit is of kThroughBit: the clearing code keeps exactly the bits
// the setting code would leave alone.
constexpr uint8_t kBeforeBit[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
constexpr uint8_t kThroughBit[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
constexpr uint8_t kAfterBit[8] = {0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};

uint16_t Swap16(uint32_t v) { return static_cast<uint16_t>(((v & 0xFF) << 8) | (v >> 8)); }

// Output bit L is the OR (or AND) of key bits 2L + 1 and 2L: key bits 15..0
// are pixels 0..15.
uint8_t HalveKey(uint32_t key, bool both) {
  uint8_t out = 0;
  for (int level = 0; level < 8; ++level) {
    // Key 0xC001 has digit 3 at level 7 and digit 1 at level 0, so OR gives 0x81 and AND gives
    // 0x80.
    const uint32_t digit = (key >> (2 * level)) & 3;
    if (both ? digit == 3 : digit != 0) out |= static_cast<uint8_t>(1u << level);
  }
  return out;
}

// Bit i spreads to bits 2i and 2i + 1: 0x81 becomes 0xC003.
uint16_t DoubleByte(uint32_t b) {
  uint16_t out = 0;
  for (int i = 0; i < 8; ++i)
    if ((b >> i) & 1) out |= static_cast<uint16_t>(3u << (2 * i));
  return out;
}

// Frees any earlier set first, so a rebuild does not leak, and a failed allocation gives back the
// blocks already obtained.
int BuildTables(bool swapped) {
  RowReduceTablesFree();
  RowHalveOrTable = static_cast<uint8_t*>(MemAllocPersistent(65536));
  RowHalveAndTable = static_cast<uint8_t*>(MemAllocPersistent(65536));
  RowDoubleTable = static_cast<uint16_t*>(MemAllocPersistent(256 * sizeof(uint16_t)));
  if (!RowHalveOrTable || !RowHalveAndTable || !RowDoubleTable) {
    RowReduceTablesFree();
    return kRastNoMemory;
  }
  for (uint32_t k = 0; k < 65536; ++k) {
    // k is in pixel order, but a two-byte load on a little-endian machine puts the first byte low:
    // bytes C0 01 load as 0x01C0, so the answer for 0xC001 must sit there. Swapping is one-to-one,
    // so every entry still gets filled.
    const uint32_t index = swapped ? Swap16(k) : k;
    RowHalveOrTable[index] = HalveKey(k, false);
    RowHalveAndTable[index] = HalveKey(k, true);
  }
  // Here the value is swapped, not the index, because the key is a single byte and the result is
  // stored as two.
  for (uint32_t b = 0; b < 256; ++b) RowDoubleTable[b] = swapped ? Swap16(DoubleByte(b)) : DoubleByte(b);
  return 0;
}

int32_t RowWords(const RastImage* image) { return (image->width + 31) / 32; }

// Bytes from the image start to the end of a buffer row.
int32_t RowRoom(const RastImage* image) { return image->stride - image->marginLeft / 8; }

// Start of the first set bit of the inverted-or-not byte sequence (see RowRunStart).
template <bool kWhite>
int32_t RunStart(const uint8_t* row, int32_t* cursor, int32_t limit) {
  const int32_t c = std::max(*cursor, 0);
  // Returns before the cursor is written, and before a byte at or past the limit could be read.
  if (c >= limit) return -1;
  const uint8_t flip = kWhite ? 0xFF : 0x00;
  int32_t i = c >> 3;
  // Drops pixels before the cursor; flipping turns the search for white into the same search for
  // set bits.
  uint8_t b = (row[i] ^ flip) & kFromBit[c & 7];
  while (b == 0 && i * 8 < limit - 8) b = row[++i] ^ flip;
  // An empty last byte yields 8, which lands at or past the limit and becomes -1 below. Bytes 00
  // 20 with cursor 3 and limit 16 give 8 + 2 = 10.
  const int32_t start = i * 8 + BitFirstSetTable[b];
  *cursor = start;
  return start < limit ? start : -1;
}

template <bool kWhite>
int32_t RunEnd(const uint8_t* row, int32_t* cursor, int32_t limit) {
  const int32_t c = *cursor;
  const uint8_t flip = kWhite ? 0xFF : 0x00;
  int32_t i = c >> 3;
  // Pixels before the cursor are forced on so that the count of leading ones reaches through them
  // into the run.
  uint8_t b = (row[i] ^ flip) | kBeforeBit[c & 7];
  while (b == 0xFF && (i + 1) * 8 < limit) b = row[++i] ^ flip;
  // A byte that starts with the other colour yields -1, the last pixel of the byte before: 1F 00
  // from cursor 3 gives 8 - 1 = 7.
  const int32_t last = i * 8 + BitLeadOnesTable[b];
  *cursor = last + 1;
  // Only the result is clipped; the cursor may pass the limit, which makes the next start call
  // return -1.
  return std::min(last, limit - 1);
}

}  // namespace

// Built at load as well, so that the scanners work before library start.
static const bool bitTablesBuilt = (BitTablesInit(), true);

void BitTablesInit() {
  for (int b = 0; b < 256; ++b) {
    // The bit functions count within the width of their argument, so the 8-bit type is what makes
    // zero give 8.
    const uint8_t v = static_cast<uint8_t>(b);
    BitFirstSetTable[b] = std::countl_zero(v);
    BitLeadOnesTable[b] = std::countl_one(v) - 1;
    BitCountTable[b] = static_cast<uint8_t>(std::popcount(v));
  }
}

int RowReduceTablesSelect() {
  RowReduceTablesFree();
  // Cleared first so that an unknown path makes a later Build fail instead of reusing the previous
  // choice.
  chosenBuilder = nullptr;
  const int path = RastCodePath();
  if (path == 0) chosenBuilder = RowReduceTablesBuildPlain;
  else if (path == 1) chosenBuilder = RowReduceTablesBuildSwapped;
  else return kRastKernelFailed;
  return 0;
}

int RowReduceTablesBuild() {
  if (!chosenBuilder) return kRastKernelFailed;
  const int result = chosenBuilder();
  // Must follow the builder call, since BuildTables clears the flag through RowReduceTablesFree.
  tablesReady = result == 0;
  return result;
}

int RowReduceTablesBuildPlain() { return BuildTables(false); }

int RowReduceTablesBuildSwapped() { return BuildTables(true); }

bool RowReduceTablesReady() { return tablesReady; }

void RowReduceTablesFree() {
  tablesReady = false;
  MemFree(RowHalveOrTable);
  MemFree(RowHalveAndTable);
  MemFree(RowDoubleTable);
  RowHalveOrTable = RowHalveAndTable = nullptr;
  RowDoubleTable = nullptr;
}

// Widths need to agree only in 32-pixel words. Source rows past twice the destination height are
// ignored: heights 7 and 3 use rows 0 to 5.
int RastReduceRowPairs(const RastImage* source, RastImage* destination, int op) {
  if (RowWords(source) != RowWords(destination) || source->height < 2 * destination->height)
    return kRastLayoutMismatch;
  const int32_t words = RowWords(destination);
  for (int32_t i = 0; i < destination->height; ++i) {
    RowWordsOp(RastImageStart(source, 2 * i), RastImageStart(destination, i), words, 1);
    RowWordsOp(RastImageStart(source, 2 * i + 1), RastImageStart(destination, i), words, op);
  }
  return 0;
}

// Mode 2 selects OR, 3 AND. The tables must have been built. Each 16 source pixels make one byte,
// padding included: width 100 is 4 words, 8 keys and 8 output bytes.
int RastHalveWidthByTable(const RastImage* source, RastImage* destination, int mode) {
  if (mode != 2 && mode != 3) return kRastKernelFailed;
  const int32_t groups = RowWords(source) * 2;
  if (source->height != destination->height || RowRoom(destination) < groups) return kRastLayoutMismatch;
  const uint8_t* table = mode == 2 ? RowHalveOrTable : RowHalveAndTable;
  for (int32_t y = 0; y < source->height; ++y) {
    const uint8_t* s = RastImageStart(source, y);
    uint8_t* d = RastImageStart(destination, y);
    for (int32_t i = 0; i < groups; ++i) {
      uint16_t key;
      // Loaded in the machine's own byte order, the order the table index was arranged for; memcpy
      // also avoids any alignment demand on the row.
      std::memcpy(&key, s + 2 * i, 2);
      d[i] = table[key];
    }
  }
  return 0;
}

int RastDoubleRows(const RastImage* source, RastImage* destination) {
  if (RowWords(source) != RowWords(destination) || destination->height < 2 * source->height)
    return kRastLayoutMismatch;
  const size_t bytes = size_t(RowWords(source)) * 4;
  for (int32_t i = 0; i < source->height; ++i) {
    std::memcpy(RastImageStart(destination, 2 * i), RastImageStart(source, i), bytes);
    std::memcpy(RastImageStart(destination, 2 * i + 1), RastImageStart(source, i), bytes);
  }
  return 0;
}

int RastDoubleWidthByTable(const RastImage* source, RastImage* destination) {
  // One source byte feeds each 16-bit unit, so a destination 70 pixels wide takes 3 words, 6 units
  // and 6 source bytes.
  const int32_t count = RowWords(destination) * 2;
  if (source->height != destination->height || RowRoom(source) < count) return kRastLayoutMismatch;
  for (int32_t y = 0; y < source->height; ++y)
    RowDoubleBits(RastImageStart(source, y), RastImageStart(destination, y), count);
  return 0;
}

// The buffers must not be the same: writing unit 0 would overwrite source byte 1 before it is
// read.
void RowDoubleBits(const uint8_t* source, uint8_t* destination, int32_t count) {
  for (int32_t i = 0; i < count; ++i) std::memcpy(destination + 2 * i, &RowDoubleTable[source[i]], 2);
}

int32_t RowRunStart(const uint8_t* row, int32_t* cursor, int32_t limit) {
  return RunStart<false>(row, cursor, limit);
}

int32_t RowRunEnd(const uint8_t* row, int32_t* cursor, int32_t limit) {
  return RunEnd<false>(row, cursor, limit);
}

int32_t RowWhiteStart(const uint8_t* row, int32_t* cursor, int32_t limit) {
  return RunStart<true>(row, cursor, limit);
}

int32_t RowWhiteEnd(const uint8_t* row, int32_t* cursor, int32_t limit) {
  return RunEnd<true>(row, cursor, limit);
}

int RowGetBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

void RowSetBits(uint8_t* row, int32_t x0, int32_t x1) {
  const int32_t b0 = x0 >> 3, b1 = x1 >> 3;
  // Within one byte the two masks must be intersected: pixels 2 to 4 give 0x3F & 0xF8 = 0x38.
  // Falling through would also make the memset length negative.
  if (b0 == b1) {
    row[b0] |= kFromBit[x0 & 7] & kThroughBit[x1 & 7];
    return;
  }
  row[b0] |= kFromBit[x0 & 7];
  std::memset(row + b0 + 1, 0xFF, size_t(b1 - b0 - 1));
  row[b1] |= kThroughBit[x1 & 7];
}

void RowClearBits(uint8_t* row, int32_t x0, int32_t x1) {
  const int32_t b0 = x0 >> 3, b1 = x1 >> 3;
  if (b0 == b1) {
    // Keeps what lies on either side of the span: for pixels 2 to 4 the mask is 0xC0 | 0x07 =
    // 0xC7.
    row[b0] &= kBeforeBit[x0 & 7] | kAfterBit[x1 & 7];
    return;
  }
  row[b0] &= kBeforeBit[x0 & 7];
  std::memset(row + b0 + 1, 0, size_t(b1 - b0 - 1));
  row[b1] &= kAfterBit[x1 & 7];
}

}  // namespace tvk
