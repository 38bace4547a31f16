// Morphology through runs rather than templates: one-sided growing and
// shrinking of horizontal black runs, filling of short white gaps along
// rows or columns through the imaging library's run-length filter, and the
// iterated hit-or-miss fill with the 3 x 3 elements of the second
// predefined set. Source and destination share width, height, margins and
// stride. Results: 0, kRastBadArgument, kRastNoMemory, kRastLayoutMismatch (layouts differ),
// kRastKernelFailed (a kernel failed).
#pragma once

#include <cstdint>

#include "raster/rast_image.h"
#include "raster/rast_status.h"
#include "raster/strel.h"

namespace tvk {

// Every black source run keeps its start and its end moves n - 1 pixels
// right (clamped to the last column); the runs are ORed into the
// destination, which is not cleared. n >= 1. The destination may be the source.
int RastRunsGrowRight(const RastImage* source, RastImage* destination, int32_t n);
// Destination = the source's black runs longer than n pixels, each less its
// last n - 1 pixels. n >= 1. The destination may be the source.
int RastRunsShrinkRight(const RastImage* source, RastImage* destination, int32_t n);

// Fills with black the white horizontal (vertical) gaps of 1 to longestGap
// pixels; with outsideColour 0 a gap touching the row (column) end stays,
// with 1 it counts at its own length. Margins of at least 32 on every side.
// The destination may be the source; on failure it is left white.
int RastRunFilterRangeH(RastImage* source, RastImage* destination, int32_t longestGap, int outsideColour);
int RastRunFilterRangeV(RastImage* source, RastImage* destination, int32_t longestGap, int outsideColour);

// Destination = source, then `iterations` rounds of the group's (1 .. 5)
// steps, each ORing into the destination the erosions of its state before
// the step by the step's 3 x 3 elements; directions 1, 2 or 3 choose which
// steps run. elementSize must be 3. The first failing step ends the work.
int MorphHitMissFill(RastImage* source, RastImage* destination, int elementSize, int group, int directions,
                     uint16_t iterations);

// destination |= erosion of the source by each element, through the
// temporaries (same layout); every erosion is done before the destination
// changes. The first erosion failure, or 0.
int MorphErodeOr(RastImage* source, RastImage* destination, RastImage* temp, Strel* element);
int MorphErodeOr2(RastImage* source, RastImage* destination, RastImage* temp1, RastImage* temp2,
                  Strel* element1, Strel* element2);
int MorphErodeOr3(RastImage* source, RastImage* destination, RastImage* temp1, RastImage* temp2,
                  Strel* element1, Strel* element2, Strel* element3);

}  // namespace tvk
