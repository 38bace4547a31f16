// The raster layer's results: what its operations answer besides their
// values, one set for every file of raster/. Success is 0; the imaging
// library's own positive statuses stay inside the layer.
#pragma once

namespace tvk {

enum RastStatus : int {
  kRastOk = 0,
  kRastBadArgument = -1,     // a null or out-of-range argument, or margins below 32
  kRastNoMemory = -2,        // a work buffer or list could not be had
  kRastLayoutMismatch = -3,  // the bitmaps' sizes, margins or strides differ, or do not fit
  kRastTooManyRuns = -4,     // more runs than a run list holds
  kRastKernelFailed = -8,    // a kernel failed, or the raster code path is unsupported
};

}  // namespace tvk
