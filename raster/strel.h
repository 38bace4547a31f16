// Structuring elements: the Strel record (cells 0 ignore, 1 black, 2 white,
// an anchor, the separable mark, slots for compiled code), its allocation
// in persistent memory, the compile hooks, the registry of at most 200
// elements whose code is rebuilt for every page, and the two predefined
// sets built at image-library start. Morphology (morph.h) moves them over
// bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/rast_status.h"

namespace tvk {

struct Strel {
  uint16_t columns;
  uint16_t rows;
  int16_t anchorX;
  int16_t anchorY;
  uint16_t** cells;        // row table: rows pointers to rows of `columns` cells
  uint16_t separable;      // 1: a solid rectangle, its anchor row then its anchor column
  void* erodeCode;         // compiled erosion code, or null
  void* dilateCode;        // compiled dilation code, or null
  void* erodeCode64;       // wide erosion code (four word columns per call), or null
  void* dilateCode64;      // wide dilation code, or null
  uint32_t compileWanted;  // 1 while code generation may still be tried
  uint32_t codeWordSize;   // column step of the compiled code
  uint32_t columnStep64;   // kIpsWideStep while a wide code exists, else 0
};

inline constexpr int kStrelRegistryCapacity = 200;

// Zeroed persistent memory of count x size bytes, or null.
void* StrelCalloc(size_t count, size_t size);
// Row table of `rows` zeroed rows of `columns` cells; null (nothing kept) on failure.
uint16_t** StrelAllocRows(int32_t columns, int32_t rows);
// Releases the element's rows, row table, codes and record and nulls *element;
// a null pointer does nothing.
void StrelFree(Strel** element);

// Compile the element's erosion (dilation) code into its slots, replacing
// what they held: machine code of one word column and the wide code of four,
// or the portable form alone when TVK_STREL_PORTABLE=1. Returns the size of
// the codes, or 0 when no code was made (template beyond the
// generator's limits, memory or executable mapping refused); the slot is
// then empty and the per-cell path runs.
size_t StrelCompileErode(Strel* element);
size_t StrelCompileDilate(Strel* element);

// Adds the element to the registry (flag bit 0 dilation code, bit 1 erosion
// code wanted at every rebuild). Its index, or -1 when 200 are registered.
int StrelRegister(Strel* element, int dilation, int erosion);
// Number of registered elements.
int StrelRegisteredCount();
// Rebuilds the codes the registry asks for; 0.
int StrelRecompileAll();
// Releases the compiled codes of every registered element; 0.
int StrelFreeCodeAll();

// Lifecycle: StrelInit empties every predefined pointer; StrelBuildAll frees,
// then builds and registers both sets (0, or kRastNoMemory when an element cannot be
// allocated); StrelQuit frees both sets and empties the registry.
int StrelInit();
int StrelBuildAll();
void StrelQuit();

// ---- The first set ---------------------------------------------------------

// Numbered element 0 .. 16 of the first set; null for any other id.
Strel* StrelGetStd(int id);
// Two-point element i (0 .. 30: cells 0 and i + 1 of one row) of the
// left-anchored (kind 1) or right-anchored (other kinds) family; null when
// not built or out of range.
Strel* StrelGetTwoPoint(int index, int kind);
// Vertical line element n (1 .. 21, 24, 27, ..., 39); null for the missing lengths.
Strel* StrelGetLine(int n);
// The unnumbered named shapes of the first set by name: "unit", "plus",
// "round4", "round6", "oval4x3", "oval3x4", "diag-up", "diag-down"; null otherwise.
Strel* StrelGetNamed(const char* name);

// Makes and registers a two-point element (kind 1 left-anchored) or a line.
Strel* StrelMakeTwoPoint(int index, int kind, int dilation, int erosion);
Strel* StrelMakeLine(int n, int dilation, int erosion);

// Build (0 or kRastNoMemory), free, reset (pointers emptied without freeing) and
// register the first set.
int StrelBuildStd();
void StrelStdFree();
void StrelStdReset();
void StrelRegisterStd();

// ---- The second set -----------------------------------------------------------

// Element 1 .. 48 of the second set (build order); null otherwise.
Strel* StrelSetGet(int number);
int StrelSetBuild();
void StrelSetFree();
void StrelSetReset();
// Registers all 48 with their erosion flags; 0.
int StrelSetCompile();

}  // namespace tvk
