// The imaging library's morphology kernels: erosion and dilation of a 1-bit
// image by a byte template (hit, miss and ignored cells), and the run-length
// filter that keeps or repaints runs of one colour by their length, along
// rows or along columns.
//
// Every image here is a buffer in the library's row layout (ipslib.h) whose
// outer 32 columns and rows on each side are a margin; the kernels work on
// the interior of (w - 64) x (h - 64) pixels that starts 32 rows down and
// 4 bytes across. Source pixels outside the interior count as white.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk {

// Compiled code of a template: computes one 32-pixel word column of the
// destination from the source row at src to the destination row before
// dstEnd, using scratch of (rows + 64) x columns words. Strides in bytes.
using IpsStrelRoutine = void (*)(const uint8_t* src, uint8_t* dst, intptr_t srcStride, intptr_t dstStride,
                                 const uint8_t* dstEnd, uint32_t* scratch);

// The wide form of compiled code: the same rows, four adjacent word columns
// (16 bytes) per call; it needs no scratch.
inline constexpr int32_t kIpsWideStep = 16;

// Erosion (hit-or-miss with miss cells) and dilation of the source interior
// into the destination interior by a columns x rows template (cells row by
// row: 1 hit, 2 miss, other values ignored) with origin (anchorX, anchorY).
// Without code (null) one raster operation per cell; with code, one call per
// word column and 64-row strip (it then reads the margins, which must be
// white). code64, a wide routine with step64 kIpsWideStep (2 for another
// step), takes the place of code wherever the interior is at least four
// words wide, the last call moved left to end at the last word. IpsDilate
// steps columnStep bytes between code calls. 0; 1 no scratch memory; 2 bad
// argument; 12 word size.
IpsStatus IpsErode(IpsContext* ctx, void* dstBits, const void* srcBits, IpsStrelRoutine code,
                   const void* code64, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                   int32_t columnStep, int32_t step64, int32_t columns, int32_t rows, int32_t anchorX,
                   int32_t anchorY, const uint8_t* cells);
IpsStatus IpsDilate(IpsContext* ctx, void* dstBits, const void* srcBits, IpsStrelRoutine code,
                    const void* code64, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                    int32_t columnStep, int32_t step64, int32_t columns, int32_t rows, int32_t anchorX,
                    int32_t anchorY, const uint8_t* cells);

// Work-buffer sizes of the run-length filters for a w x h buffer; direction
// 0 vertical, 1 horizontal, 2 both (the larger run buffer). 2 for another
// direction or an interior below 1 x 1.
IpsStatus IpsRunFilterSizes(IpsContext* ctx, int32_t w, int32_t h, int32_t direction, int32_t* runBytes,
                            int32_t* stripBytes, int32_t* stripStride);

// Run-length filter along rows. Runs of colour runColour (0 white, 1 black)
// are measured (a run touching a row end continues beyond it when
// outsideColour equals runColour); mode 0 keeps the lengths in [min, max],
// mode 1 those outside it; a run not kept takes the other colour. In place
// when dst == src; otherwise the destination interior must hold the colour
// opposite to runColour and only the kept runs are written. runs (pairs of
// int32, first pair reserved) may be null. 0; 1 no memory; 2 bad argument;
// 7 a row has more runs than the run buffer (rows above are filtered).
IpsStatus IpsRunFilterH(IpsContext* ctx, int32_t* runs, int32_t runBytes, const void* srcBits, int32_t w,
                        int32_t h, int32_t srcStride, int32_t dstStride, int32_t runColour,
                        int32_t outsideColour, int32_t min, int32_t max, int32_t mode, void* dstBits);
// The same along columns, through 32-column bands turned into a strip buffer
// (zero-filled, IpsRunFilterSizes direction 0; may be null). The destination
// needs no preparation; its right margin is cleared. Also the status of a
// failed quarter turn (14 when cancelled).
IpsStatus IpsRunFilterV(IpsContext* ctx, int32_t* runs, int32_t runBytes, uint8_t* strip, int32_t stripStride,
                        const void* srcBits, int32_t w, int32_t h, int32_t srcStride, int32_t dstStride,
                        int32_t runColour, int32_t outsideColour, int32_t min, int32_t max, int32_t mode,
                        void* dstBits);

// ---- Compiled forms of a template ------------------------------------------
// A template compiles to an IpsStrelRoutine in one of two forms: x86-64
// machine code (ips/strel_codegen.cpp) in code memory, or a portable plan of shifts and
// operations run by a loop (strel_plan), which is the reference of the
// machine code. Both check the same limits: every cell within 31 pixels of
// the origin (anchor x and y <= 31, columns - anchor x - 1 and rows -
// anchor y - 1 <= 31), and a counted cell (erosion 1 or 2, dilation 1);
// status 5 otherwise. Dilation compiles the template reflected through its
// origin. The routines give the per-cell result on images with white margins.

struct IpsStrelPlan;

// Bytes of the plan of a columns x rows template; 0 when either is below 1.
size_t IpsStrelPlanBytes(int32_t columns, int32_t rows);
// Builds the erosion (dilation) plan into `plan` of `bytes` bytes. 0; 2 null
// pointers or fewer bytes than IpsStrelPlanBytes; 5 the limits.
IpsStatus IpsStrelPlanErode(int32_t columns, int32_t rows, int32_t anchorX, int32_t anchorY,
                            const uint8_t* cells, void* plan, size_t bytes);
IpsStatus IpsStrelPlanDilate(int32_t columns, int32_t rows, int32_t anchorX, int32_t anchorY,
                             const uint8_t* cells, void* plan, size_t bytes);
// Runs a plan under the contract of IpsStrelRoutine.
void IpsStrelPlanRun(const IpsStrelPlan* plan, const uint8_t* src, uint8_t* dst, intptr_t srcStride,
                     intptr_t dstStride, const uint8_t* dstEnd, uint32_t* scratch);
// A routine that runs the plan (which must outlive the binding); null when
// every one of the 512 bindings is taken.
IpsStrelRoutine IpsStrelPlanBind(const IpsStrelPlan* plan);
// Ends a binding; the plan it ran, or null (nothing done) for a routine
// that is not a binding of IpsStrelPlanBind.
const IpsStrelPlan* IpsStrelPlanUnbind(IpsStrelRoutine routine);
// True when the environment variable TVK_STREL_PORTABLE is "1" (read once):
// elements then compile to the portable form instead of machine code.
bool IpsStrelPortableForced();

// Upper bound in bytes of the machine code for a columns x rows template,
// stored in *size; 0 (the template is not checked).
IpsStatus IpsStrelCodeSizeErode(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                                int32_t anchorY, int32_t* size);
IpsStatus IpsStrelCodeSizeDilate(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                                 int32_t anchorY, int32_t* size);
// Generates the routine's position-independent machine code into *code, a
// buffer of the size bound (null: one is taken from the context's class-0
// allocate and stored in *code for the caller to free; freed and nulled on
// failure), and stores the word size 4 and the code length. 0; 1 no context
// or memory for the buffer; 5 the limits; 7 the code would exceed the bound.
IpsStatus IpsStrelCompileErode(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                               int32_t anchorY, const uint8_t* cells, int32_t* wordSize, uint8_t** code,
                               int32_t* length);
IpsStatus IpsStrelCompileDilate(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                                int32_t anchorY, const uint8_t* cells, int32_t* wordSize, uint8_t** code,
                                int32_t* length);

// Upper bound in bytes of the wide code of a columns x rows template; 0 when
// either is below 1.
int32_t IpsStrelWideCodeSize(int32_t columns, int32_t rows);
// Generates the wide routine (SSE2) into code, a buffer of bound bytes, and
// stores its length. 0; 1 no context or memory for the plan; 2 null
// pointers; 5 the limits; 7 the code would exceed the bound.
IpsStatus IpsStrelCompileWideErode(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                                   int32_t anchorY, const uint8_t* cells, uint8_t* code, int32_t bound,
                                   int32_t* length);
IpsStatus IpsStrelCompileWideDilate(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                                    int32_t anchorY, const uint8_t* cells, uint8_t* code, int32_t bound,
                                    int32_t* length);

// ---- Code memory ----------------------------------------------------------
// Every installed routine gets fresh pages: mapped read-write while the code
// is copied in, switched to read-execute before the entry is returned, and
// unmapped when released. No page is ever writable and executable at once.

// The system calls behind code memory: map read-write pages (null when
// refused), protect them read-execute (0, or -1 when refused), unmap.
struct IpsCodeMapper {
  void* (*map)(size_t bytes);
  int (*protectExec)(void* pages, size_t bytes);
  void (*unmap)(void* pages, size_t bytes);
};
// Replaces the mapper (tests simulate refusal); null restores mmap, mprotect
// and munmap.
void IpsCodeSetMapper(const IpsCodeMapper* mapper);
// Copies `length` bytes of code into new read-execute pages; the entry (the
// first byte of the copy), or null when mapping or protection is refused
// (nothing is kept).
void* IpsCodeInstall(const uint8_t* code, size_t length);
// Unmaps the pages of an entry that IpsCodeInstall gave; null does nothing.
void IpsCodeRelease(void* entry);

}  // namespace tvk
