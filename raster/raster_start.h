// Start and stop of the raster layer, run by the imaging library's start
// and stop at engine start and stop: the bit, coder, run-profile and span
// mask tables, the structuring elements of both predefined sets, and the
// morphology and row-reduction implementations of the raster code path.
#pragma once

namespace tvk {

// Builds the tables and elements; 0, kRastNoMemory when an element or table
// cannot be allocated, kRastKernelFailed for an unsupported code path (the
// first failure stops the choice; the tables that need no choice are built
// either way).
int RasterStart();
// Frees what RasterStart built; a second call does nothing.
void RasterStop();

}  // namespace tvk
