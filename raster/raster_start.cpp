// The raster layer's start and stop.
#include "raster/raster_start.h"

#include "raster/img_encode.h"
#include "raster/morph.h"
#include "raster/row_tables.h"
#include "raster/run_prof.h"
#include "raster/span_masks.h"
#include "raster/strel.h"

namespace tvk {

int RasterStart() {
  CmprsTablesInit();
  BitTablesInit();
  StrelInit();
  int r = MorphSelectImpl();
  // Each step runs only if the previous one succeeded, and RunProfInit and SpanMaskTablesInit run
  // even after a failure.
  if (r == 0) r = RowReduceTablesSelect();
  if (r == 0) r = RowReduceTablesBuild();
  RunProfInit();
  SpanMaskTablesInit();
  return r;
}

// Element 0 stands for both sets: once it exists, nothing is built again.
int RasterElementsEnsure() { return StrelGetStd(0) ? 0 : StrelBuildAll(); }

void RasterStop() {
  RunProfQuit();
  RowReduceTablesFree();
  CmprsTablesRelease();
  StrelQuit();
}

}  // namespace tvk
