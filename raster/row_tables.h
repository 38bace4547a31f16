// Row primitives shared by the raster layer: byte tables of first set bit,
// leading set bits and set-bit count; the tables that halve a row by OR or
// AND of pixel pairs or double it, and the bitmap resampling built on them;
// scanners of black and white runs along one byte-order bit row; setting and
// clearing a span of a row.
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/rast_status.h"

namespace tvk {

// Built by BitTablesInit. For byte b: position of its first set bit from bit 7
// (8 for 0); set bits from bit 7 down, minus 1 (-1 when bit 7 is clear); set bits.
extern int32_t BitFirstSetTable[256];
extern int32_t BitLeadOnesTable[256];
extern uint8_t BitCountTable[256];
void BitTablesInit();

// Row-resampling tables for the raster code path (persistent memory). Keyed by
// the 16-bit value loaded from two row bytes: a byte whose pixel j is the OR
// (AND) of pixels 2j and 2j + 1. Doubling: a 16-bit unit whose first byte in
// memory holds the doubled first four pixels (path 1).
extern uint8_t* RowHalveOrTable;
extern uint8_t* RowHalveAndTable;
extern uint16_t* RowDoubleTable;
// Clears the tables and picks the builder for the code path; 0, or kRastKernelFailed for a
// path other than 0 and 1.
int RowReduceTablesSelect();
// Runs the chosen builder; 0 (tables ready), kRastNoMemory, kRastKernelFailed none chosen.
int RowReduceTablesBuild();
int RowReduceTablesBuildPlain();
int RowReduceTablesBuildSwapped();
// True once RowReduceTablesBuild has succeeded and until RowReduceTablesFree.
bool RowReduceTablesReady();
void RowReduceTablesFree();

// Destination 16-bit unit i = RowDoubleTable[source byte i], for i < count.
void RowDoubleBits(const uint8_t* source, uint8_t* destination, int32_t count);

// Scanners over a byte-order bit row (positions are bit indexes; bytes before
// the limit are read). RowRunStart: first black pixel at or after *cursor and
// before limit, stored in *cursor; -1 when none (at once, cursor unchanged,
// when *cursor >= limit). RowRunEnd: with *cursor on a black pixel, the last
// pixel of its run (at most limit - 1); *cursor moves past the run.
// RowWhiteStart and RowWhiteEnd do the same for white pixels.
int32_t RowRunStart(const uint8_t* row, int32_t* cursor, int32_t limit);
int32_t RowRunEnd(const uint8_t* row, int32_t* cursor, int32_t limit);
int32_t RowWhiteStart(const uint8_t* row, int32_t* cursor, int32_t limit);
int32_t RowWhiteEnd(const uint8_t* row, int32_t* cursor, int32_t limit);
int RowGetBit(const uint8_t* row, int32_t x);
// Set or clear pixels x0 .. x1 inclusive (x0 <= x1).
void RowSetBits(uint8_t* row, int32_t x0, int32_t x1);
void RowClearBits(uint8_t* row, int32_t x0, int32_t x1);

}  // namespace tvk
