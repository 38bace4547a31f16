// Start and stop of the raster layer, run by the imaging library's start
// and stop at engine start and stop: the bit, coder, run-profile and span
// mask tables and the morphology and row-reduction implementations of the
// raster code path. The structuring elements of both predefined sets are
// built on the first demand of a pass that uses them: they hold persistent
// memory that a page which needs no morphology should keep for reading.
#pragma once

namespace tvk {

// Builds the tables; 0, kRastNoMemory when a table cannot be allocated, kRastKernelFailed for an unsupported
// code path (the first failure stops the choice; the tables that need no choice are built either way).
int RasterStart();
// Builds both predefined element sets unless built; 0 or kRastNoMemory.
int RasterElementsEnsure();
// Frees what RasterStart and RasterElementsEnsure built; a second call does nothing.
void RasterStop();

}  // namespace tvk
