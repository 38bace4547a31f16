// Per-page and per-call state of page preparation shared by its files: the
// page image declared last, the pipeline flags, the alternative-pass note.
#pragma once

#include <cstdint>

#include "pageprep/pageprep_services.h"

namespace tvk {

// The page declared last (PagePrepPageStart).
const PrepPageImage& PrepPage();
// Set at the end of the page pipeline; cleared by a turn, an inversion, a
// retry, a rotation and PageRotationReset.
bool PagePrepDone();
void PagePrepDoneSet();
void PagePrepDoneClear();
// Set by the pipeline when the broken-print test fires.
void PagePrepRetrySet();
// Flag 0x200 of the last dispatch.
bool PagePrepAltPasses();
// One progress tick between the steps of a pass.
void PipelineCheckpoint();
// Ready = 1, the row counters and element choices of the pipeline reset; 0.
int PagePrepStateInit();
// Accumulated rotation 0, pipeline done 0, kStatePageRotation = 0.
void PageRotationReset();

}  // namespace tvk
